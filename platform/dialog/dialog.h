// The dialog module's own header: modal dialog boxes built from templates,
// the dialog manager's keys, dialog units, and the controls (static text and
// icons, push buttons, single-line edit) with their built-in classes.
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. Dialog uses user (windows, the queue, modal loops) and
// keeps its own state of a window in the window's extension.
#pragma once

#include "user/user.h"

#include <string>

namespace platform {

// The bits of a static control's and a button's style that give its type.
constexpr DWORD StaticTypeMask = 0x000F;
constexpr DWORD ButtonTypeMask = 0x000F;
// The built-in class of dialog boxes.
constexpr const char* DialogClassName = "#32770";

enum class ControlKind { None, Dialog, Static, Button, Edit };

struct EditState {
    int caret = 0;  // character position
    int anchor = 0; // the other end of the selection (== caret: none)
    int scroll = 0; // pixels scrolled off to the left
    bool dragging = false;
};

// What the dialog module keeps of a dialog box or a control.
struct DialogData final : WindowExtension {
    ControlKind kind = ControlKind::None;
    // Dialog boxes.
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    int dialogResult = 0;
    FontSpec font = SystemFont; // the font of the dialog and its controls
    // Controls.
    EditState edit;
    bool pressed = false;  // button: drawn pushed in
    bool tracking = false; // button: mouse captured since button down
    HICON icon = 0;        // SS_ICON
};

// The window's dialog data, made on first use.
DialogData& DialogDataOf(WindowRecord* w);
// ControlKind::None for a window that is neither a dialog box nor a control.
ControlKind KindOf(const WindowRecord* w);

// The font of a dialog template's FONT statement.
FontSpec DialogFont(const char* name, int points);
// Base units of a dialog font: average character width and line height.
void DialogBaseUnits(const FontSpec& font, int* baseX, int* baseY);
// Dialog units to pixels, rounded to the nearest pixel.
int DialogUnitsToPixelsX(int dlu, int baseX);
int DialogUnitsToPixelsY(int dlu, int baseY);

// Window procedures of the built-in classes, and their registration (the
// layer's reset).
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogWindowProc(HWND, UINT, WPARAM, LPARAM);
void RegisterBuiltinClasses();

} // namespace platform
