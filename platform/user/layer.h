// The layer's own tables and the operations its parts share: windows, the
// message queue, menus, drawing objects. Not for the program: it sees only
// winapi.h.
#pragma once

#include "backend/backend.h"
#include "winapi.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IconResource;

namespace platform {

// ---- Colours and fonts of the layer's own drawing ---------------------------

constexpr uint32_t kFaceColor = 0xC0C0C0; // dialog and button face
constexpr uint32_t kShadowColor = 0x808080;
constexpr uint32_t kHighlightColor = 0x000080; // selected menu item, selected text
constexpr uint32_t kGrayTextColor = 0x808080;

// The system font: the stock font of every device context and of the menu bar.
constexpr FontSpec kSystemFont{true, 13};
// The font of a dialog template's FONT statement.
FontSpec DialogFont(const char* name, int points);

// COLORREF (0x00BBGGRR) to surface pixel (0x00RRGGBB) and back.
inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// ---- Windows -----------------------------------------------------------------

enum class ControlKind { None, Dialog, Static, Button, Edit };

struct WindowClassRec {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    bool menuIsId = false;
};

struct EditState {
    std::string text;
    int caret = 0;  // character position
    int anchor = 0; // the other end of the selection (== caret: none)
    int scroll = 0; // pixels scrolled off to the left
    bool dragging = false;
};

struct WindowRec {
    HWND handle = 0;
    const WindowClassRec* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    std::string text;
    int id = 0;
    HWND parent = 0; // child windows: the window they are drawn in
    HWND owner = 0;  // top-level windows: the owner (dialogs)
    // Children: position in the parent's client area. Top-level windows: the
    // screen position of the client area.
    int x = 0, y = 0;
    int width = 0, height = 0; // client size
    bool visible = false;
    bool explicitlyDisabled = false;
    int disableCount = 0; // modal dialogs open over this window
    bool destroying = false;

    // Update region, kept as its bounding rectangle in client coordinates.
    bool hasUpdate = false;
    bool eraseUpdate = false;
    PixelRect update;

    std::vector<HWND> children;

    // Top-level windows.
    NativeWindow native = 0;
    Surface surface;
    bool dirty = false;
    uint64_t lastPresent = 0;
    bool presentedOnce = false;
    HMENU menu = 0;
    int menuBarHeight = 0;
    HWND lastFocus = 0;

    // Dialog boxes.
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    int dialogResult = 0;
    FontSpec font = kSystemFont;
    int baseX = 8, baseY = 16;

    // Controls.
    ControlKind kind = ControlKind::None;
    EditState edit;
    bool pressed = false;  // button: drawn pushed in
    bool tracking = false; // button: mouse captured since button down
    HICON iconHandle = 0;  // SS_ICON
};

WindowRec* Win(HWND window); // null for no live window
WindowRec* TopLevelOf(HWND window);
bool IsTopLevel(const WindowRec* w);
// Where the window's client area starts in its top-level surface.
void ClientOrigin(const WindowRec* w, int* x, int* y);
// The window's client area, in its top-level surface, clipped by its parents.
PixelRect ClientRectInSurface(const WindowRec* w);
bool IsEnabledChain(const WindowRec* w); // the window and its parents all enabled
void MarkDirty(WindowRec* top);
const WindowClassRec* FindClass(const char* name);
void InvalidateAll(WindowRec* w, bool erase);
// The drawing and font of the layer's own window parts.
bool IsDescendant(HWND window, HWND ancestor);

// ---- Menus -------------------------------------------------------------------

struct MenuItemRec {
    std::string text; // with '&'; empty for a separator
    UINT id = 0;
    UINT flags = 0;
    HMENU popup = 0;
};

struct MenuRec {
    std::vector<MenuItemRec> items;
};

MenuRec* MenuOf(HMENU menu);
HMENU LoadMenuFromResource(const char* name);
// The menu bar of a top-level window: its height for the window's width, and
// drawing it into the surface.
int MenuBarHeightFor(HMENU menu);
void DrawMenuBar(WindowRec* top, int highlighted);
// The menu's modal loop, from DefWindowProc: by a click on the bar at surface
// point (x, y), or from the keyboard with title `title` highlighted (and its
// pop-up open when `open`).
void TrackMenuByMouse(HWND window, int x, int y);
void TrackMenuByKeyboard(HWND window, int title, bool open);
// The title whose mnemonic is `ch`, or -1.
int MenuTitleForMnemonic(HMENU menu, char ch);
// Geometry for the test backend: the bar title / pop-up item rectangles in
// surface coordinates; false when there is none.
bool MenuTitleRect(HWND window, const std::string& title, PixelRect* rect, int* index);
bool MenuItemRect(HWND window, int title, const std::string& item, PixelRect* rect);
// The title whose pop-up is open over the window, or -1.
int OpenMenuTitle(HWND window);
// The pop-up drawn over a window while a menu is open, for composing.
struct MenuOverlay {
    HWND window = 0;
    int x = 0, y = 0;
    Surface pixels;
};
const MenuOverlay* CurrentMenuOverlay();

// ---- Drawing -----------------------------------------------------------------

void FillSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb);
void FrameSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb, int thickness);
void DottedFrame(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb);
void DrawTextAt(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                const char* text, int count, uint32_t rgb);
int TextWidth(const FontSpec& font, const char* text, int count);
FontMetrics Metrics(const FontSpec& font);
// Menu-style label: '&' dropped and the following letter underlined.
void DrawMnemonicText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                      const std::string& text, uint32_t rgb);
int MnemonicTextWidth(const FontSpec& font, const std::string& text);
void DrawIcon(Surface& s, const PixelRect& clip, int x, int y, HICON icon);
PixelRect Intersect(const PixelRect& a, const PixelRect& b);
bool IsEmpty(const PixelRect& r);
// The surface as shown: with the open menu's pop-up drawn over it.
const Surface& ComposedSurface(WindowRec* top);

// The drawing trace (kept when enabled, for tests).
struct TraceRecord {
    int kind; // 0 erase, 1 rectangle, 2 text
    HWND window;
    PixelRect rect;
    COLORREF pen;
    int penWidth;
    COLORREF fill;
    bool filled;
    COLORREF background;
    std::string text;
};
struct TraceState {
    bool enabled = false;
    size_t limit = 200000;
    uint64_t count = 0;
    std::vector<TraceRecord> records;
    void Add(TraceRecord r);
};
TraceState& Trace();

// ---- Messages ----------------------------------------------------------------

// The layer's global state.
struct QueuedMessage {
    MSG msg;
    unsigned modifiers; // KeyMod* bits at the time of the input
};

struct Layer {
    std::vector<std::unique_ptr<WindowClassRec>> classes;
    std::vector<std::unique_ptr<WindowRec>> windows; // index = handle - 1
    std::vector<std::unique_ptr<MenuRec>> menus;     // index = handle - kMenuBase
    std::deque<QueuedMessage> queue;
    bool buttonDown = false;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    unsigned keyModifiers = 0; // of the message last taken from the queue
    bool altAlone = false;
    std::vector<HWND> modalDialogs; // innermost last
    int menuLoopDepth = 0;
    uint64_t idlePolls = 0;
    uint64_t modalPolls = 0;
    uint64_t presents = 0;
    int nextDefaultPos = 0;
    // Called at every empty poll (modal: from the layer's own loops).
    std::function<void(bool modal)> idleHook;
};
Layer& L();
void ResetLayerTables();

constexpr HMENU kMenuBase = 0x2000;

// Lower bits of the key and mouse messages' lParam/wParam: the layer keeps the
// modifiers of key messages in bits 24..26 of lParam.
constexpr int kKeyModShift = 24;

// Takes backend events into the queue and presents surfaces that are due.
void PumpEvents();
void PresentDue();
// One message for a modal loop: false when none was waiting (after running
// the idle hook and waiting a little on a real display).
bool ModalNextMessage(MSG* message);
// The message a modal loop takes is WM_QUIT: it leaves it in place for the
// outer loop.
bool QuitPending();

// Dialog manager (from the dialog loop): true when it handled the message.
bool DialogKeyMessage(HWND dialog, const MSG& message);

// Controls' window procedures.
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogWindowProc(HWND, UINT, WPARAM, LPARAM);
void RegisterBuiltinClasses();

// GDI.
void ResetGdiTables();
void ResetMenuTables();
HBRUSH ClassBackground(const WindowRec* w);
uint32_t BrushPixel(HBRUSH brush, bool* isNull);
const IconResource* IconOf(HICON icon);

} // namespace platform
