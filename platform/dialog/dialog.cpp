// Modal dialog boxes built from templates, and the dialog manager's keys.
//
// Dialog units. A template gives positions and sizes in dialog units of its
// font: the base units are baseX = (width of "A".."Z" "a".."z" / 26 + 1) / 2
// and baseY = the font's line height; a horizontal unit is baseX / 4 pixels
// and a vertical one baseY / 8, rounded to the nearest pixel:
//   pixels x = (dlu * baseX + 2) / 4,  pixels y = (dlu * baseY + 4) / 8
// (for negative values the same with the signs mirrored). The dialog is placed
// at its template position relative to the owner's client area.
//
// Modality. DialogBox disables its owner, counted, so that nested dialogs (a
// notice opened by a repaint while another dialog is open) give each window
// back its state as each one ends; while a modal dialog is open, input goes
// only to the innermost one, but every window's paint messages are still
// dispatched.
#include "dialog/dialog.h"

#include "resource/resource_types.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

namespace platform {

namespace {

bool IsSystemFontName(const char* name) {
    static const char System[] = "SYSTEM";
    size_t i = 0;
    for (; name[i] && System[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != System[i]) return false;
    return name[i] == '\0' && System[i] == '\0';
}

int MulDivRound(int v, int base, int unit) {
    int p = v * base;
    return p >= 0 ? (p + unit / 2) / unit : -((-p + unit / 2) / unit);
}

bool IsPushButton(const WindowRecord* w) {
    return w && KindOf(w) == ControlKind::Button;
}

std::vector<HWND> TabStops(WindowRecord* dialog) {
    std::vector<HWND> stops;
    for (HWND c : dialog->children) {
        WindowRecord* w = WindowOf(c);
        if (w && w->visible && (w->style & WS_TABSTOP) && IsEnabledChain(w)) stops.push_back(c);
    }
    return stops;
}

HWND DefaultButton(WindowRecord* dialog) {
    for (HWND c : dialog->children) {
        WindowRecord* w = WindowOf(c);
        if (IsPushButton(w) && (w->style & ButtonTypeMask) == BS_DEFPUSHBUTTON) return c;
    }
    return 0;
}

void FocusControl(HWND control, bool selectAll) {
    SetFocus(control);
    WindowRecord* w = WindowOf(control);
    if (selectAll && w && KindOf(w) == ControlKind::Edit)
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// The window of `w` that gets the keyboard when `w` is activated.
HWND KeyboardTargetOf(WindowRecord* w) {
    return w->lastFocus && WindowOf(w->lastFocus) && TopLevelOf(w->lastFocus) == w ? w->lastFocus
                                                                                   : w->handle;
}

void ActivateWindow(WindowRecord* w) {
    if (!w) return;
    TheUserTables().active = w->handle;
    SetFocus(KeyboardTargetOf(w));
    if (CurrentBackend() && w->native) CurrentBackend()->Activate(w->native);
}

} // namespace

DialogData& DialogDataOf(WindowRecord* w) {
    if (!w->extension) w->extension = std::make_unique<DialogData>();
    // The dialog module is the only one that extends windows.
    assert(dynamic_cast<DialogData*>(w->extension.get()));
    return static_cast<DialogData&>(*w->extension);
}

ControlKind KindOf(const WindowRecord* w) {
    return w->extension ? static_cast<const DialogData&>(*w->extension).kind : ControlKind::None;
}

FontSpec DialogFont(const char* name, int points) {
    if (!name || !*name || IsSystemFontName(name)) return SystemFont;
    int px = (points * 96 + 36) / 72; // points at 96 pixels per inch, rounded
    return FontSpec{false, px > 0 ? px : 11};
}

int DialogUnitsToPixelsX(int dlu, int baseX) {
    return MulDivRound(dlu, baseX, 4);
}
int DialogUnitsToPixelsY(int dlu, int baseY) {
    return MulDivRound(dlu, baseY, 8);
}

void DialogBaseUnits(const FontSpec& font, int* baseX, int* baseY) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    *baseX = (TextWidth(font, Letters, 52) / 26 + 1) / 2;
    *baseY = Metrics(font).height;
}

namespace {

// The dialog manager's keys, from the dialog's loop: true when it handled
// the message.
bool DialogKeyMessage(HWND dialog, const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_CHAR) return false;
    if (m.hwnd != dialog && !IsDescendant(m.hwnd, dialog)) return false;
    WindowRecord* d = WindowOf(dialog);
    if (!d) return false;
    if (m.message == WM_CHAR) return m.wParam == 9 || m.wParam == 13 || m.wParam == 27;
    switch (m.wParam) {
    case VK_TAB: {
        auto stops = TabStops(d);
        if (stops.empty()) return true;
        HWND focus = GetFocus();
        auto it = std::find(stops.begin(), stops.end(), focus);
        int n = static_cast<int>(stops.size());
        int i = it == stops.end() ? -1 : static_cast<int>(it - stops.begin());
        bool back = GetKeyState(VK_SHIFT) < 0;
        if (i < 0)
            i = back ? n - 1 : 0;
        else
            i = (i + (back ? n - 1 : 1)) % n;
        FocusControl(stops[i], true);
        return true;
    }
    case VK_RETURN: {
        WindowRecord* f = WindowOf(GetFocus());
        HWND button = IsPushButton(f) && f->parent == dialog ? f->handle : DefaultButton(d);
        int id = button ? WindowOf(button)->id : IDOK;
        if (button && !IsEnabledChain(WindowOf(button))) return true;
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
        return true;
    }
    case VK_ESCAPE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    DLGPROC procedure = DialogDataOf(w).dialogProc;
    BOOL handled = procedure ? procedure(window, message, wParam, lParam) : FALSE;
    if (message == WM_INITDIALOG) return handled;
    if (handled) return handled;
    switch (message) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(window, IDCANCEL);
        SendMessage(window, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace platform

using namespace platform;

DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE) {
    return procedure;
}
void FreeProcInstance(DLGPROC) {}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure) {
    UserTables& user = TheUserTables();
    if (!templateName || IS_INTRESOURCE(templateName)) return -1;
    const DialogResource* t = FindDialogResource(templateName);
    if (!t) return -1;

    FontSpec font = DialogFont(t->FontName, t->FontPoints);
    int baseX, baseY;
    DialogBaseUnits(font, &baseX, &baseY);
    auto px = [&](int v) { return DialogUnitsToPixelsX(v, baseX); };
    auto py = [&](int v) { return DialogUnitsToPixelsY(v, baseY); };

    WindowRecord* ownerRec = TopLevelOf(owner);
    const HWND ownerHandle = ownerRec ? ownerRec->handle : 0;
    int x = px(t->X), y = py(t->Y);
    if (ownerRec) {
        if (CurrentBackend() && ownerRec->native)
            CurrentBackend()->GetPosition(ownerRec->native, &ownerRec->x, &ownerRec->y);
        x += ownerRec->x;
        y += ownerRec->y + ownerRec->menuBarHeight;
    }
    DWORD style = (t->Style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog =
        CreateWindow(DialogClassName, t->Caption ? t->Caption : "", style, x, y, px(t->Width),
                     py(t->Height), ownerRec ? ownerRec->handle : 0, 0, instance, nullptr);
    WindowRecord* d = WindowOf(dialog);
    if (!d) return -1;
    DialogData& data = DialogDataOf(d);
    data.kind = ControlKind::Dialog;
    data.dialogProc = procedure;
    data.font = font;

    for (int i = 0; i < t->ControlCount; ++i) {
        const DialogControlResource& c = t->Controls[i];
        HWND control = CreateWindow(c.ClassName, c.Text ? c.Text : "", c.Style | WS_CHILD, px(c.X),
                                    py(c.Y), px(c.Width), py(c.Height), dialog,
                                    static_cast<HMENU>(c.Id), instance, nullptr);
        WindowRecord* cw = WindowOf(control);
        // A dialog without one of its controls could not be answered as
        // made: it fails as a whole.
        if (!cw) {
            DestroyWindow(dialog);
            return -1;
        }
        if (KindOf(cw) == ControlKind::Static && (cw->style & StaticTypeMask) == SS_ICON) {
            HICON icon = LoadIcon(instance, cw->text.c_str());
            DialogDataOf(cw).icon = icon;
            if (const IconResource* ic = IconOf(icon)) {
                cw->width = ic->Width;
                cw->height = ic->Height;
            }
        }
    }

    HWND hadFocus = GetFocus();
    if (ownerRec) {
        ++ownerRec->disableCount;
        if (hadFocus && TopLevelOf(hadFocus) == ownerRec) ownerRec->lastFocus = hadFocus;
    }
    user.modalWindows.push_back(dialog);

    auto stops = TabStops(d);
    HWND first = stops.empty() ? 0 : stops.front();
    if (SendMessage(dialog, WM_INITDIALOG, first, 0) && WindowOf(dialog)) {
        if (first && WindowOf(first))
            FocusControl(first, true);
        else
            SetFocus(dialog);
    }
    auto ended = [dialog] {
        WindowRecord* w = WindowOf(dialog);
        return !w || DialogDataOf(w).dialogEnded;
    };
    if (!ended()) {
        ShowWindow(dialog, SW_SHOW);
        if (WindowOf(dialog) && (!GetFocus() || TopLevelOf(GetFocus()) != WindowOf(dialog)))
            SetFocus(dialog);
    }

    while (!ended()) {
        if (QuitPending()) break;
        MSG m;
        if (!ModalNextMessage(&m)) continue;
        if (DialogKeyMessage(dialog, m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }

    d = WindowOf(dialog);
    int result = d && DialogDataOf(d).dialogEnded ? DialogDataOf(d).dialogResult : -1;
    std::vector<HWND>& modal = user.modalWindows;
    modal.erase(std::remove(modal.begin(), modal.end(), dialog), modal.end());
    ownerRec = WindowOf(ownerHandle);
    if (ownerRec) --ownerRec->disableCount;
    // The keyboard goes back to the innermost dialog still open, or the owner,
    // and so do the keys typed after the one that ended this dialog.
    WindowRecord* next = !modal.empty()                         ? WindowOf(modal.back())
                         : ownerRec && IsEnabledChain(ownerRec) ? ownerRec
                                                                : nullptr;
    const HWND nextHandle = next ? next->handle : 0;
    if (d && next) PassOnKeyboardInput(dialog, KeyboardTargetOf(next));
    if (d) DestroyWindow(dialog);
    ActivateWindow(WindowOf(nextHandle));
    return result;
}

void EndDialog(HWND dialog, int result) {
    WindowRecord* d = WindowOf(dialog);
    while (d && KindOf(d) != ControlKind::Dialog && !IsTopLevel(d)) d = WindowOf(d->parent);
    if (!d || KindOf(d) != ControlKind::Dialog) return;
    DialogDataOf(d).dialogEnded = true;
    DialogDataOf(d).dialogResult = result;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowRecord* d = WindowOf(dialog);
    if (!d) return 0;
    for (HWND c : d->children) {
        WindowRecord* w = WindowOf(c);
        if (w && static_cast<int16_t>(w->id) == static_cast<int16_t>(id)) return c;
    }
    return 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND c = GetDlgItem(dialog, id)) SetWindowText(c, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int limit) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (buffer && limit > 0) buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(c, buffer, limit);
}
