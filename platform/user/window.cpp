// Window classes, windows, focus, enabling, and the default window procedure.
#include "resource/resource_types.h"
#include "user/user.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Compares names without regard to case. The lengths are matched first, so the loop can index both
// strings up to n. The casts to unsigned char are needed because toupper is undefined for negative
// char values.
bool SameName(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

constexpr int DefaultClientWidth = 800;
constexpr int DefaultClientHeight = 600;

// Default positions cascade down and right in eight steps, as the
// platform's do. A step is taken when a window shown already begins there:
// its client area starts at most a step right of the step's corner and, a
// window manager's title bar being taller, at most 64 pixels below it. So a
// second copy of a program opens beside the first rather than over it.
constexpr int CascadeOrigin = 40, CascadeStep = 24, CascadeSteps = 8, TitleBarAllowance = 64;

// Tests one cascade corner against the origins of the windows shown. Step 1 has its corner at 40 +
// 24 = 64, so an origin with x from 64 to 87 and y from 64 to 127 takes it. The x range is exactly
// one step wide, so an origin can take at most one step.
bool CascadeStepTaken(int step, const std::vector<std::pair<int, int>>& origins) {
    const int corner = CascadeOrigin + step * CascadeStep;
    for (const auto& [x, y] : origins)
        if (x >= corner && x < corner + CascadeStep && y >= corner &&
            y < corner + TitleBarAllowance)
            return true;
    return false;
}

// The corner of the next free cascade step (the next in turn when all are
// taken), for both coordinates.
int DefaultPosition() {
    UserTables& user = TheUserTables();
    // Origins come from two sources: those the backend reports, and this layer's own visible
    // top-level windows, which count even with no backend.
    std::vector<std::pair<int, int>> origins;
    if (CurrentBackend()) origins = CurrentBackend()->ShownWindowOrigins();
    for (auto& w : user.windows)
        if (w && IsTopLevel(w.get()) && w->visible) origins.emplace_back(w->x, w->y);
    // This value stands only when the loop finds all eight steps taken; the windows then overlap
    // in turn.
    int step = user.nextDefaultPos % CascadeSteps;
    for (int i = 0; i < CascadeSteps; ++i) {
        int candidate = (user.nextDefaultPos + i) % CascadeSteps;
        if (!CascadeStepTaken(candidate, origins)) {
            step = candidate;
            break;
        }
    }
    // This may store 8, which the modulo above turns back into step 0. After step 7, at 40 + 7 *
    // 24 = 208, the search therefore starts again at 40.
    user.nextDefaultPos = step + 1;
    return CascadeOrigin + step * CascadeStep;
}

// A window made at the default size fits the display it opens on: the
// default client area, narrowed and shortened by what the window's position,
// the window manager's frame and title bar take of the display (the program
// draws at any size). With no display known, the default client area.
constexpr int FrameAllowance = 8;

// Gives the size of the whole window, menu bar included. The width is settled first because the
// bar's height depends on it. On a 640 by 480 display at (40, 40) with a bar of 20, the width is
// 640 - 40 - 8 = 592, the room 480 - 40 - 64 = 376, the client 356, and the height 376 again.
void DefaultSurfaceSize(HMENU menu, int x, int y, int* width, int* height) {
    int client = DefaultClientHeight, displayWidth = 0, displayHeight = 0;
    *width = DefaultClientWidth;
    Backend* b = CurrentBackend();
    if (b && b->DisplaySize(&displayWidth, &displayHeight)) {
        *width = std::clamp(displayWidth - std::max(0, x) - FrameAllowance, 1, DefaultClientWidth);
        const int room = displayHeight - std::max(0, y) - TitleBarAllowance;
        client = std::clamp(room - MenuBarHeightFor(menu, *width), 1, DefaultClientHeight);
    }
    *height = client + MenuBarHeightFor(menu, *width);
}

// The icon's pixels as the window system takes them: 0xAARRGGBB, the
// masked ones transparent.
Surface IconPixels(const IconResource* icon) {
    Surface pixels;
    pixels.Resize(icon->Width, icon->Height, 0);
    for (int i = 0; i < icon->Width * icon->Height; ++i) {
        int index = icon->Pixels[i];
        // A pixel whose index lies outside the palette is treated like a masked one. The test also
        // guards the next line, which reads the palette only for shown pixels.
        bool shown = !(icon->Mask && icon->Mask[i]) && index < icon->PaletteSize;
        pixels.pixels[i] = shown ? 0xFF000000u | (icon->Palette[index] & 0xFFFFFF) : 0;
    }
    return pixels;
}

// What the window system is told of a new top-level window before it is
// shown: its owner, and its class's icon.
void TellWindowSystem(Backend* b, const WindowRecord* w) {
    if (const WindowRecord* owner = WindowOf(w->owner); owner && owner->native)
        b->SetOwner(w->native, owner->native);
    if (const IconResource* icon = IconOf(w->cls->icon)) b->SetIcon(w->native, IconPixels(icon));
}

// Both messages run window procedures, which may destroy either window. The receiver is therefore
// looked up only after WM_KILLFOCUS has returned. Each message carries the other window's handle
// in wParam.
void SendFocusChange(HWND from, HWND to) {
    if (from && WindowOf(from)) SendMessage(from, WM_KILLFOCUS, to, 0);
    if (to && WindowOf(to)) SendMessage(to, WM_SETFOCUS, from, 0);
}

void DrawMenuBarOf(WindowRecord* top) {
    const MenuBarHandlers& bar = TheUserTables().menuBar;
    if (top->menu && bar.draw) bar.draw(top, -1);
}

void TrackMenuByKeyboard(WindowRecord* top, int title, bool open) {
    const MenuBarHandlers& bar = TheUserTables().menuBar;
    if (top && top->menu && bar.trackByKeyboard) bar.trackByKeyboard(top->handle, title, open);
}

} // namespace

// Handle 0 gives null, since handles are given out from 1 and slot 0 is never filled. The pointer
// is good only while the window lives, so code that sends a message must look the handle up again
// before using the record further.
WindowRecord* WindowOf(HWND window) {
    const std::vector<WindowRecord*>& byHandle = TheUserTables().windowByHandle;
    return window < byHandle.size() ? byHandle[window] : nullptr;
}

// Works on the size of the whole window, menu bar included. With the assumed display of 1920 by
// 1200 the limits are 3840 by 2400. Taking at least 1 for the display keeps the upper bound from
// falling below the lower one, for which std::clamp is undefined.
void ClampTopLevelSize(int* width, int* height) {
    int displayWidth = AssumedDisplayWidth, displayHeight = AssumedDisplayHeight;
    if (Backend* b = CurrentBackend()) b->DisplaySize(&displayWidth, &displayHeight);
    *width = std::clamp(*width, 1, std::max(1, displayWidth) * DisplayMultiple);
    *height = std::clamp(*height, 1, std::max(1, displayHeight) * DisplayMultiple);
}

bool IsTopLevel(const WindowRecord* w) {
    return (w->style & WS_CHILD) == 0;
}

// Climbs the parent links until a window without WS_CHILD. The result is null when the handle, or
// a parent on the way, names no live window, so callers have to allow for that.
WindowRecord* TopLevelOf(HWND window) {
    WindowRecord* w = WindowOf(window);
    while (w && !IsTopLevel(w)) w = WindowOf(w->parent);
    return w;
}

// A window counts as its own descendant. The climb ends at the top-level window and does not
// follow its owner, so a dialog box is no descendant of the window that owns it.
bool IsDescendant(HWND window, HWND ancestor) {
    for (WindowRecord* w = WindowOf(window); w; w = IsTopLevel(w) ? nullptr : WindowOf(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// Adds up the offsets of the child windows on the way up. The top-level window's own x and y are
// left out because they are a screen position; only its menu bar shifts the result. A child at
// (10, 5) inside one at (20, 30), under a bar of 19, starts at (30, 54).
void ClientOrigin(const WindowRecord* w, int* x, int* y) {
    int ox = 0, oy = 0;
    while (w && !IsTopLevel(w)) {
        ox += w->x;
        oy += w->y;
        w = WindowOf(w->parent);
    }
    if (w) oy += w->menuBarHeight;
    *x = ox;
    *y = oy;
}

// Each parent's rectangle has already been clipped by its own parent, so one intersection per
// level takes in every ancestor. A child lying wholly outside its parent shows nothing.
PixelRect ClientRectInSurface(const WindowRecord* w) {
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    PixelRect r{ox, oy, ox + w->width, oy + w->height};
    if (!IsTopLevel(w)) {
        if (WindowRecord* p = WindowOf(w->parent)) r = Intersect(r, ClientRectInSurface(p));
    }
    return r;
}

// Unlike IsWindowEnabled, which looks at the window alone, this also fails when a parent is
// disabled. The owner of a top-level window plays no part.
bool IsEnabledChain(const WindowRecord* w) {
    for (; w; w = IsTopLevel(w) ? nullptr : WindowOf(w->parent))
        if (w->explicitlyDisabled || w->disableCount > 0) return false;
    return true;
}

int MenuBarHeightFor(HMENU menu, int width) {
    const MenuBarHandlers& bar = TheUserTables().menuBar;
    return menu && bar.height ? bar.height(menu, width) : 0;
}

void MarkDirty(WindowRecord* top) {
    if (top) top->dirty = true;
}

// An integer in place of a name finds nothing, so the atom RegisterClass returns cannot be used
// here or in CreateWindow to name a class.
const WindowClass* FindClass(const char* name) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (auto& c : TheUserTables().classes)
        if (SameName(c->name, name)) return c.get();
    return nullptr;
}

const IconResource* IconOf(HICON icon) {
    const std::vector<const IconResource*>& icons = TheUserTables().icons;
    if (icon < IconBase) return nullptr;
    size_t i = icon - IconBase;
    return i < icons.size() ? icons[i] : nullptr;
}

// Sends no messages and leaves the native handles in the records, so it suits only a reset that
// drops the tables straight afterwards.
void DestroyNativeWindows() {
    for (auto& w : TheUserTables().windows)
        if (w && w->native && CurrentBackend()) CurrentBackend()->DestroyNativeWindow(w->native);
}

} // namespace platform

using namespace platform;

// ---- Classes and resources -------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    // Class names are unique without regard to case. A second registration fails and the first
    // class stays as it was.
    if (FindClass(wc->lpszClassName)) return 0;
    auto c = std::make_unique<WindowClass>();
    // Names are copied into the class, so the caller's strings need not outlive this call.
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) {
            // An integer resource name such as 7 is kept as "#7". The flag makes CreateWindow skip
            // loading a menu for it.
            c->menuIsId = true;
            // Formatted whole: "#" + std::to_string(...) draws a false
            // -Wrestrict from GCC 12 at -O3.
            char name[32];
            std::snprintf(name, sizeof name, "#%ju",
                          static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(wc->lpszMenuName)));
            c->menuName = name;
        } else {
            c->menuName = wc->lpszMenuName;
        }
    }
    UserTables& user = TheUserTables();
    // Windows keep plain pointers to their class. Holding each class through a unique_ptr keeps
    // its address fixed when this vector grows.
    user.classes.push_back(std::move(c));
    // The size is read after the push, so the first class gets ClassAtomBase + 1 and no success
    // returns 0.
    return static_cast<ATOM>(ClassAtomBase + user.classes.size());
}

HICON LoadIcon(HINSTANCE, LPCSTR name) {
    if (!name || IS_INTRESOURCE(name)) return 0;
    const IconResource* ic = FindIconResource(name);
    if (!ic) return 0;
    std::vector<const IconResource*>& icons = TheUserTables().icons;
    // Loading the same resource again returns the handle it already has, so repeated calls do not
    // lengthen the table.
    for (size_t i = 0; i < icons.size(); ++i)
        if (icons[i] == ic) return static_cast<HICON>(IconBase + i);
    icons.push_back(ic);
    return static_cast<HICON>(IconBase + icons.size() - 1);
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance == 0 && name == IDC_ARROW) return ArrowCursor;
    return 0;
}

// ---- Windows ------------------------------------------------------------------------

namespace {

// The next handle after the last one given out that no live window has;
// 0 when every handle is taken. The empty places that destroyed windows
// left go at the same time: no loop over the windows runs while one is made.
HWND NewWindowHandle() {
    UserTables& user = TheUserTables();
    std::erase(user.windows, nullptr);
    // This check is also what ends the search below: with fewer than MaxWindows live windows, some
    // handle must be free.
    if (user.windowCount >= MaxWindows) return 0;
    HWND handle = user.lastHandle;
    // The modulo wraps the range onto 1 to MaxWindows and never yields 0. After 5 comes 6; after
    // 0x1FFF the remainder is 0, so the next is 1.
    do handle = static_cast<HWND>(handle % MaxWindows + 1);
    while (WindowOf(handle));
    user.lastHandle = handle;
    return handle;
}

} // namespace

HWND CreateWindow(LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE, void* createParam) {
    UserTables& user = TheUserTables();
    const WindowClass* cls = FindClass(className);
    if (!cls) return 0;
    bool child = (style & WS_CHILD) != 0;
    WindowRecord* parentRec = WindowOf(parent);
    if (child && !parentRec) return 0;
    // Taken only after the class and parent have been checked, so a call refused for either does
    // not use up a handle.
    const HWND newHandle = NewWindowHandle();
    if (!newHandle) return 0;

    auto w = std::make_unique<WindowRecord>();
    w->handle = newHandle;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->text = caption ? caption : "";
    if (child) {
        w->parent = parent;
        w->id = static_cast<int16_t>(menu); // a child's "menu" is its identifier
        w->x = x;
        w->y = y;
        w->width = std::max(0, width);
        w->height = std::max(0, height);
    } else {
        w->owner = parent;
        // A menu passed by the caller takes precedence over the class's menu, which is loaded only
        // if it has a textual name and the menu module has lent its loader.
        if (menu) {
            w->menu = menu;
        } else if (!cls->menuName.empty() && !cls->menuIsId && user.menuBar.load) {
            w->menu = user.menuBar.load(cls->menuName.c_str());
        }
        // Asking for the default in either coordinate replaces both.
        if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) x = y = DefaultPosition();
        // Width and height are those of the whole window: menu bar and
        // client. The surface holds at least the bar and a row of client;
        // a window shorter than that shows what it can of it.
        const bool defaultSize = width == CW_USEDEFAULT || height == CW_USEDEFAULT;
        // Needs the menu and the final position, both settled above. A default in either dimension
        // replaces both, and the height that comes back includes the bar.
        if (defaultSize) DefaultSurfaceSize(w->menu, x, y, &width, &height);
        ClampTopLevelSize(&width, &height);
        // Measured after the clamp, because the bar may wrap differently at the clamped width.
        w->menuBarHeight = MenuBarHeightFor(w->menu, width);
        w->x = x;
        w->y = y;
        w->width = width;
        // With a bar of 20, a height of 100 leaves a client of 80. A height of 15 leaves a client
        // of 1, so the surface has 21 rows while the native window is still made 15 high.
        w->height = std::max(1, height - w->menuBarHeight);
        w->canvas.pixels.scale = DeviceScale();
        w->canvas.pixels.Resize(w->width, w->height + w->menuBarHeight);
        Backend* b = CurrentBackend();
        if (b) {
            w->native = b->CreateNativeWindow(w->text, x, y, w->width, height,
                                              (style & WS_THICKFRAME) != 0);
            if (!w->native) return 0;
            TellWindowSystem(b, w.get());
        }
    }
    if (style & WS_DISABLED) w->explicitlyDisabled = true;
    HWND handle = w->handle;
    if (user.windowByHandle.size() <= handle) user.windowByHandle.resize(handle + 1);
    // The pointer is taken before the record moves into the list below. It stays valid there,
    // since moving a unique_ptr does not move the record.
    user.windowByHandle[handle] = w.get();
    ++user.windowCount;
    user.windows.push_back(std::move(w));
    if (child) parentRec->children.push_back(handle);

    // The record is in the tables by now, so the bar can be drawn and the WM_CREATE handler can
    // use the handle in any call.
    DrawMenuBarOf(WindowOf(handle));
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(createParam)) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    // The WM_CREATE handler may have destroyed the window itself while returning something other
    // than -1.
    if (!WindowOf(handle)) return 0;
    if (style & WS_VISIBLE) {
        WindowOf(handle)->style &= ~WS_VISIBLE;
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

BOOL ShowWindow(HWND window, int showCommand) {
    WindowRecord* w = WindowOf(window);
    if (!w) return FALSE;
    BOOL was = w->visible ? TRUE : FALSE;
    bool show = showCommand != SW_HIDE;
    // Showing a visible window or hiding a hidden one ends here, with no repaint and no change of
    // activation.
    if (show == w->visible) return was;
    w->visible = show;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    if (IsTopLevel(w)) {
        if (CurrentBackend() && w->native) CurrentBackend()->ShowNativeWindow(w->native, show);
        if (show) {
            InvalidateAll(w, true);
            w->dirty = true;
            // A disabled window, such as one beneath a modal dialog box, may appear but does not
            // take the activation or the focus.
            if (IsEnabledChain(w)) {
                UserTables& user = TheUserTables();
                user.active = window;
                if (CurrentBackend()) CurrentBackend()->Activate(w->native);
                // Focus already inside this window is left where it is. The record is not used
                // after this call, whose messages may destroy the window.
                if (!user.focus || TopLevelOf(user.focus) != w) SetFocus(window);
            }
        } else if (TheUserTables().active == window) {
            TheUserTables().active = 0;
        }
    } else {
        if (show) {
            InvalidateAll(w, true);
        } else if (WindowRecord* p = WindowOf(w->parent)) {
            // The parent has to repaint what the child covered. The child is already marked
            // hidden, so the invalidation passes it by but reaches visible siblings under the same
            // area.
            RECT r{static_cast<int16_t>(w->x), static_cast<int16_t>(w->y),
                   static_cast<int16_t>(w->x + w->width), static_cast<int16_t>(w->y + w->height)};
            InvalidateRect(p->handle, &r, TRUE);
        }
    }
    return was;
}

void UpdateWindow(HWND window) {
    WindowRecord* w = WindowOf(window);
    if (!w || !w->visible) return;
    if (w->hasUpdate) SendMessage(window, WM_PAINT, 0, 0);
    // Children painted at once as well.
    std::vector<HWND> children = w->children;
    // Walking a copy of the list lets paint handlers add or remove children. Each handle is looked
    // up afresh, and one that no longer lives is ignored.
    for (HWND c : children) UpdateWindow(c);
}

BOOL DestroyWindow(HWND window) {
    UserTables& user = TheUserTables();
    WindowRecord* w = WindowOf(window);
    if (!w || w->destroying) return FALSE;
    // Guards against re-entry: a handler that destroys this window again during WM_DESTROY gets
    // FALSE, and the outer call carries on.
    w->destroying = true;
    bool top = IsTopLevel(w);
    if (top && w->visible && w->native && CurrentBackend())
        CurrentBackend()->ShowNativeWindow(w->native, false);
    w->visible = false;
    // Sent while the children and owned windows still exist, so the handler can still read their
    // state.
    SendMessage(window, WM_DESTROY, 0, 0);
    // Owned top-level windows go first, then the children.
    for (auto& o : user.windows)
        if (o && o->owner == window && IsTopLevel(o.get())) DestroyWindow(o->handle);
    if ((w = WindowOf(window)) == nullptr) return TRUE;
    // A copy is needed because each child removes itself from this list as it is destroyed.
    std::vector<HWND> children = w->children;
    for (HWND c : children) DestroyWindow(c);
    w = WindowOf(window);
    if (!w) return TRUE;
    if (!top) {
        if (WindowRecord* p = WindowOf(w->parent))
            p->children.erase(std::remove(p->children.begin(), p->children.end(), window),
                              p->children.end());
    }
    // The focus is dropped without WM_KILLFOCUS, as it is when a window is disabled.
    if (user.focus &&
        (user.focus == window || !WindowOf(user.focus) || IsDescendant(user.focus, window)))
        user.focus = 0;
    if (user.active == window) user.active = 0;
    if (user.capture == window) user.capture = 0;
    // Messages still waiting for this window are discarded; otherwise they could reach a later
    // window that is given the same handle.
    for (auto it = user.queue.begin(); it != user.queue.end();)
        it = it->msg.hwnd == window ? user.queue.erase(it) : it + 1;
    // A device context points at the canvas and dirty flag inside the top-level record, so the
    // window's contexts are freed before the record is.
    FreeWindowDcs(window);
    if (top && w->native && CurrentBackend()) CurrentBackend()->DestroyNativeWindow(w->native);
    assert(user.focus != window && user.capture != window && user.active != window);
    if (top && w->menu && user.menuBar.destroy) user.menuBar.destroy(w->menu);
    user.windowByHandle[window] = nullptr;
    --user.windowCount;
    // The slot is emptied rather than erased, because an outer DestroyWindow may be walking this
    // same list over its owned windows, and erasing would shift the elements under it.
    for (auto& slot : user.windows)
        if (slot.get() == w) slot.reset();
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return WindowOf(window) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    WindowRecord* w = WindowOf(window);
    return w && w->visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowRecord* w = WindowOf(window);
    if (!w) return FALSE;
    // Read before the flag changes, since it is both the return value and the basis for detecting
    // a change below.
    BOOL wasDisabled = IsWindowEnabled(window) ? FALSE : TRUE;
    w->explicitlyDisabled = !enable;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    UserTables& user = TheUserTables();
    // Keyboard input must not stay with a disabled window or anything inside it.
    if (!enable && user.focus && IsDescendant(user.focus, window)) user.focus = 0;
    // True only for a change: a disabled window being enabled or an enabled one being disabled.
    // Repeating the present state sends nothing.
    if ((wasDisabled != 0) == (enable != 0)) {
        SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
        if (!IsTopLevel(w)) InvalidateAll(w, true);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    WindowRecord* w = WindowOf(window);
    return w && !w->explicitlyDisabled && w->disableCount == 0 ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    UserTables& user = TheUserTables();
    HWND old = user.focus;
    if (window && !WindowOf(window)) return 0;
    if (window == old) return old;
    // Stored before the messages go out, so a handler that calls GetFocus sees the new window and
    // one that calls SetFocus starts from it. A window of 0 clears the focus and leaves the active
    // window alone.
    user.focus = window;
    if (window) {
        WindowRecord* top = TopLevelOf(window);
        if (top) {
            top->lastFocus = window;
            user.active = top->handle;
        }
    }
    SendFocusChange(old, window);
    return old;
}

HWND GetFocus() {
    HWND focus = TheUserTables().focus;
    return WindowOf(focus) ? focus : 0;
}
HWND GetActiveWindow() {
    HWND active = TheUserTables().active;
    return WindowOf(active) ? active : 0;
}

HWND SetCapture(HWND window) {
    UserTables& user = TheUserTables();
    HWND old = user.capture;
    // A handle that names no live window releases the capture. The window that loses it is not
    // told.
    user.capture = WindowOf(window) ? window : 0;
    return old;
}

void ReleaseCapture() {
    TheUserTables().capture = 0;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowRecord* w = WindowOf(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, static_cast<int16_t>(w->width), static_cast<int16_t>(w->height)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    WindowRecord* w = WindowOf(window);
    if (!w || !rect) return FALSE;
    // The screen position of the client area (below a top-level window's menu bar).
    WindowRecord* top = TopLevelOf(window);
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    // For a top-level window at (40, 40) with a bar of 20, a child at (10, 5) has the origin (10,
    // 25) and so the screen position (50, 65).
    int x = top->x + ox, y = top->y + oy;
    *rect = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y),
                 static_cast<int16_t>(x + w->width), static_cast<int16_t>(y + w->height)};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* w = WindowOf(window);
    if (!w) return FALSE;
    if (IsTopLevel(w)) {
        // The clamp comes first because the bar's height, and with it the client's, follows from
        // the final width.
        ClampTopLevelSize(&width, &height);
        w->x = x;
        w->y = y;
        int bar = MenuBarHeightFor(w->menu, width);
        int clientH = std::max(1, height - bar);
        // A move alone leaves this false, so it sends no WM_SIZE and repaints nothing. A wider
        // window whose bar needs fewer lines counts as changed through any of the three.
        bool changed = width != w->width || clientH != w->height || bar != w->menuBarHeight;
        w->width = width;
        w->height = clientH;
        w->menuBarHeight = bar;
        // The native window is as asked, even when only a bar that fills
        // it changes nothing else.
        if (CurrentBackend() && w->native)
            CurrentBackend()->ResizeNativeWindow(w->native, w->width, height);
        if (changed) {
            // The surface takes its new size before the bar is drawn on it and before WM_SIZE,
            // whose handler may draw at once.
            Rasterised(w->canvas).Resize(w->width, w->height + w->menuBarHeight);
            DrawMenuBarOf(w);
            SendMessage(window, WM_SIZE, 0, MAKELPARAM(w->width, w->height));
            // The WM_SIZE handler may have destroyed the window, so the old pointer cannot be
            // trusted.
            if ((w = WindowOf(window)) != nullptr) InvalidateAll(w, true);
        }
    } else {
        // Uses the old position and size, so it has to run before they are overwritten; otherwise
        // the area the child leaves would keep its old pixels.
        if (WindowRecord* p = WindowOf(w->parent); p && repaint) {
            RECT r{static_cast<int16_t>(w->x), static_cast<int16_t>(w->y),
                   static_cast<int16_t>(w->x + w->width), static_cast<int16_t>(w->y + w->height)};
            InvalidateRect(p->handle, &r, TRUE);
        }
        w->x = x;
        w->y = y;
        w->width = std::max(0, width);
        w->height = std::max(0, height);
        // A child is sent WM_SIZE on every call, even when only its position changed.
        SendMessage(window, WM_SIZE, 0, MAKELPARAM(w->width, w->height));
        if ((w = WindowOf(window)) != nullptr && repaint) InvalidateAll(w, true);
    }
    return TRUE;
}

HWND GetParent(HWND window) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    return IsTopLevel(w) ? w->owner : w->parent;
}

int GetDlgCtrlID(HWND window) {
    WindowRecord* w = WindowOf(window);
    return w ? w->id : 0;
}

int GetWindowText(HWND window, LPSTR buffer, int limit) {
    // The text is fetched through the window's procedure, so a window that answers WM_GETTEXT
    // itself decides what is returned; DefWindowProc supplies the stored text.
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(limit),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

void SetWindowText(HWND window, LPCSTR text) {
    SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// Calls the procedure directly, bypassing the queue, and returns its result. The procedure may
// destroy any window, including this one, before it returns.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = WindowOf(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

// ---- The default window procedure ------------------------------------------------------

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UserTables& user = TheUserTables();
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    // Beginning the paint empties the update region and fills it with the class's background where
    // an erase is due, so a program without its own WM_PAINT still gets a plain background.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        if (IsTopLevel(w) && w->native && CurrentBackend())
            CurrentBackend()->SetCaption(w->native, w->text);
        return TRUE;
    }
    case WM_GETTEXT: {
        // At most limit - 1 characters and a terminating null.
        char* buffer = reinterpret_cast<char*>(lParam);
        int limit = wParam;
        if (!buffer || limit <= 0) return 0;
        // One place is kept for the terminator: with a limit of 5, "Settings" is copied as "Sett"
        // and 4 is returned.
        int n = std::min(static_cast<int>(w->text.size()), limit - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_NCLBUTTONDOWN:
        if (IsTopLevel(w) && w->menu && wParam == HTMENU && user.menuBar.trackByMouse)
            user.menuBar.trackByMouse(window, static_cast<int16_t>(LOWORD(lParam)),
                                      static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_SYSKEYDOWN:
        // Alt going down may be the start of a shortcut, so it is only noted here. Any other
        // system key clears the note, which is why releasing Alt after Alt+F4 does not open the
        // menu.
        if (wParam == VK_MENU) {
            user.altAlone = true;
            return 0;
        }
        user.altAlone = false;
        if (wParam == VK_F4 && (GetKeyState(VK_MENU) < 0)) {
            WindowRecord* top = TopLevelOf(window);
            // Goes to the top-level window even when a child has the focus. From there
            // WM_SYSCOMMAND leads to WM_CLOSE and then DestroyWindow, each sent through the
            // window's procedure, so a program can intercept either message.
            if (top) SendMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (wParam == VK_F10) TrackMenuByKeyboard(TopLevelOf(window), 0, false);
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released with no other system key between highlights the first title
        // without opening its pop-up, just as F10 does.
        if (wParam == VK_MENU && user.altAlone) {
            user.altAlone = false;
            TrackMenuByKeyboard(TopLevelOf(window), 0, false);
        }
        return 0;
    case WM_SYSCHAR: {
        user.altAlone = false;
        WindowRecord* top = TopLevelOf(window);
        if (top && top->menu && user.menuBar.titleForMnemonic) {
            int title = user.menuBar.titleForMnemonic(top->menu, static_cast<char>(wParam));
            // A negative title means that no menu title has this letter. A match opens its pop-up
            // at once.
            if (title >= 0) TrackMenuByKeyboard(top, title, true);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so SC_CLOSE + 3 still closes the window.
        if ((wParam & SystemCommandMask) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}
