// The user module's own header: window classes, windows and their update
// regions, focus, capture and activation, the message queue with its idle
// polls and the presenting of window surfaces, and icons.
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. User draws through gdi and surfaces and knows nothing
// of the modules above it: the menu module lends it the menu bar through
// MenuBarHandlers, and the dialog module keeps what it needs of a window in
// the window's extension.
#pragma once

#include "gdi/gdi.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Handles: windows have 1 to MaxWindows, given out in turn, so that the
// handle of a destroyed window comes back only after every other handle has
// been given out once (a handle kept past its window names no new one for a
// long while); icons are IconBase + their index; one cursor, the arrow.
constexpr size_t MaxWindows = 0x1FFF;
// The most messages PostMessage leaves waiting in the queue.
constexpr size_t MaxQueuedMessages = 4096;
constexpr HICON IconBase = 0x7000;
constexpr HCURSOR ArrowCursor = 0x7800;
// RegisterClass's atoms: ClassAtomBase + the class's number, from 1.
constexpr ATOM ClassAtomBase = 0xC000;
// The bits of WM_SYSCOMMAND's wParam that name the command.
constexpr WPARAM SystemCommandMask = 0xFFF0;
// Key messages' lParam: a repeat count of 1, the Alt key held, and the
// previous-state and transition bits of a key coming up.
constexpr LPARAM KeyRepeatOnce = 1;
constexpr LPARAM KeyAltHeld = LPARAM{1} << 29;
constexpr LPARAM KeyReleased = LPARAM{3} << 30;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
    bool menuIsId = false;
};

// What a module above user keeps per window (the dialog module: dialog boxes
// and controls); it goes with the window.
struct WindowExtension {
    virtual ~WindowExtension() = default;
};

struct WindowRecord {
    HWND handle = 0;
    const WindowClass* cls = nullptr;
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
    Canvas canvas;      // its surface, with the drawing recorded on it
    bool dirty = false; // drawn since it was last presented
    uint64_t lastPresent = 0;
    bool presentedOnce = false;
    HMENU menu = 0;
    int menuBarHeight = 0;
    HWND lastFocus = 0;

    std::unique_ptr<WindowExtension> extension;
};

// The menu bar, lent by the menu module (which sets these at the layer's
// reset): loading a class's menu, its height in a window of a given width
// (its titles wrap onto more lines in a narrow one), drawing it (with one title
// highlighted, or -1), and its modal loop entered by a click on the bar at
// surface point (x, y) or from the keyboard with `title` highlighted (its
// pop-up open when `open`). Unset, a window has no menu bar.
struct MenuBarHandlers {
    HMENU (*load)(const char* name) = nullptr;
    void (*destroy)(HMENU menu) = nullptr; // with the window that has it
    int (*height)(HMENU menu, int width) = nullptr;
    void (*draw)(WindowRecord* top, int highlighted) = nullptr;
    void (*trackByMouse)(HWND window, int x, int y) = nullptr;
    void (*trackByKeyboard)(HWND window, int title, bool open) = nullptr;
    int (*titleForMnemonic)(HMENU menu, char ch) = nullptr;
};

// Pixels drawn over a top-level window's surface when it is shown (an open
// menu's pop-up), without touching the window's own pixels.
struct SurfaceOverlay {
    bool shown = false;
    HWND window = 0;
    int x = 0, y = 0;
    Surface pixels;
};

struct QueuedMessage {
    MSG msg;
    unsigned modifiers; // KeyMod* bits at the time of the input
};

// The user module's part of the layer context.
struct UserTables {
    std::vector<std::unique_ptr<WindowClass>> classes;
    // The live windows in the order they were made (a destroyed one leaves
    // an empty place until the next CreateWindow), each by its handle (null
    // for none; handles lie densely in 1 to MaxWindows), and their number.
    std::vector<std::unique_ptr<WindowRecord>> windows;
    std::vector<WindowRecord*> windowByHandle; // index = handle
    size_t windowCount = 0;
    HWND lastHandle = 0;                    // the handle given out last
    std::vector<const IconResource*> icons; // index = handle - IconBase
    std::deque<QueuedMessage> queue;
    bool buttonDown = false;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    unsigned keyModifiers = 0; // of the message last taken from the queue
    bool altAlone = false;
    std::vector<HWND> modalWindows; // modal dialog boxes, innermost last: input goes there only
    uint64_t idlePolls = 0;
    uint64_t modalPolls = 0;
    uint64_t presents = 0;
    bool pacedPresenting = false; // SetPresentPacing
    int nextDefaultPos = 0;
    // Called at every empty poll (modal: from the layer's own loops).
    std::function<void(bool modal)> idleHook;
    MenuBarHandlers menuBar;
    SurfaceOverlay overlay;
    Surface composed; // a surface with the overlay drawn over it, as presented; empty without one
};
UserTables& TheUserTables();

// ---- Windows -------------------------------------------------------------------

WindowRecord* WindowOf(HWND window); // null for no live window
WindowRecord* TopLevelOf(HWND window);
bool IsTopLevel(const WindowRecord* w);
bool IsDescendant(HWND window, HWND ancestor);
// Where the window's client area starts in its top-level surface.
void ClientOrigin(const WindowRecord* w, int* x, int* y);
// The window's client area, in its top-level surface, clipped by its parents.
PixelRect ClientRectInSurface(const WindowRecord* w);
bool IsEnabledChain(const WindowRecord* w); // the window and its parents all enabled
// Keeps a top-level window (menu bar and client) to what a screen can show:
// DisplayMultiple times the display in each direction, or that many times a
// large display when the backend knows none - as a window manager keeps a
// window's tracking size. A surface costs 4 bytes a pixel; it is the
// window's size but where a narrow window's bar wraps past it, when it holds
// the whole bar and a row of client.
constexpr int DisplayMultiple = 2;
constexpr int AssumedDisplayWidth = 1920, AssumedDisplayHeight = 1200;
void ClampTopLevelSize(int* width, int* height);
void MarkDirty(WindowRecord* top);
// The height of the menu bar `menu` in a window `width` pixels wide; 0 for none.
int MenuBarHeightFor(HMENU menu, int width);
const WindowClass* FindClass(const char* name);
void InvalidateAll(WindowRecord* w, bool erase);
// The window and all its descendants, erased.
void InvalidateTree(WindowRecord* w);
const IconResource* IconOf(HICON icon);
// Destroys every native window (the layer's reset, before its tables go).
void DestroyNativeWindows();

// ---- The queue -----------------------------------------------------------------

// Takes backend events into the queue and presents surfaces that are due.
void PumpEvents();
void PresentDue();
// The surface as shown: with the overlay drawn over it.
const Surface& ComposedSurface(WindowRecord* top);
// One message for a modal loop: false when none was waiting (after running
// the idle hook and waiting a little on a real display).
bool ModalNextMessage(MSG* message);
// The keyboard messages waiting for `from` or its children go to `to`
// instead: what was typed ahead while a dialog box closed reaches the window
// that has the keyboard next.
void PassOnKeyboardInput(HWND from, HWND to);
// The message a modal loop takes is WM_QUIT: it leaves it in place for the
// outer loop.
bool QuitPending();

} // namespace platform
