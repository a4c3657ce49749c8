// Window classes, windows, focus, enabling, and the default window procedure.
#include "gdi/gdi_internal.h"
#include "resource/resource_types.h"
#include "user/layer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool SameName(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<const IconResource*> g_icons; // index = handle - kIconBase
constexpr HICON kIconBase = 0x7000;
constexpr HCURSOR kArrowCursor = 0x7800;

constexpr int kDefaultClientWidth = 800;
constexpr int kDefaultClientHeight = 600;

void SendFocusChange(HWND from, HWND to) {
    if (from && Win(from)) SendMessage(from, WM_KILLFOCUS, to, 0);
    if (to && Win(to)) SendMessage(to, WM_SETFOCUS, from, 0);
}

} // namespace

Layer& L() {
    static Layer layer;
    return layer;
}

WindowRec* Win(HWND window) {
    auto& ws = L().windows;
    if (window == 0 || window > ws.size()) return nullptr;
    return ws[window - 1].get();
}

bool IsTopLevel(const WindowRec* w) {
    return (w->style & WS_CHILD) == 0;
}

WindowRec* TopLevelOf(HWND window) {
    WindowRec* w = Win(window);
    while (w && !IsTopLevel(w)) w = Win(w->parent);
    return w;
}

bool IsDescendant(HWND window, HWND ancestor) {
    for (WindowRec* w = Win(window); w; w = IsTopLevel(w) ? nullptr : Win(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

void ClientOrigin(const WindowRec* w, int* x, int* y) {
    int ox = 0, oy = 0;
    while (w && !IsTopLevel(w)) {
        ox += w->x;
        oy += w->y;
        w = Win(w->parent);
    }
    if (w) oy += w->menuBarHeight;
    *x = ox;
    *y = oy;
}

PixelRect ClientRectInSurface(const WindowRec* w) {
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    PixelRect r{ox, oy, ox + w->width, oy + w->height};
    if (!IsTopLevel(w)) {
        if (WindowRec* p = Win(w->parent)) r = Intersect(r, ClientRectInSurface(p));
    }
    return r;
}

bool IsEnabledChain(const WindowRec* w) {
    for (; w; w = IsTopLevel(w) ? nullptr : Win(w->parent))
        if (w->explicitlyDisabled || w->disableCount > 0) return false;
    return true;
}

void MarkDirty(WindowRec* top) {
    if (top) top->dirty = true;
}

const WindowClassRec* FindClass(const char* name) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (auto& c : L().classes)
        if (SameName(c->name, name)) return c.get();
    return nullptr;
}

HBRUSH ClassBackground(const WindowRec* w) {
    return w->cls ? w->cls->background : 0;
}

const IconResource* IconOf(HICON icon) {
    if (icon < kIconBase) return nullptr;
    size_t i = icon - kIconBase;
    return i < g_icons.size() ? g_icons[i] : nullptr;
}

FontSpec DialogFont(const char* name, int points) {
    if (!name || !*name) return kSystemFont;
    std::string n(name);
    if (SameName(n, "System")) return kSystemFont;
    int px = (points * 96 + 36) / 72; // points at 96 pixels per inch, rounded
    return FontSpec{false, px > 0 ? px : 11};
}

void ResetLayerTables() {
    Layer& l = L();
    for (auto& w : l.windows)
        if (w && w->native && CurrentBackend()) CurrentBackend()->DestroyNativeWindow(w->native);
    l = Layer{};
    g_icons.clear();
    ResetGdiTables();
    ResetMenuTables();
    RegisterBuiltinClasses();
}

} // namespace platform

using namespace platform;

// ---- Classes and resources -------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    if (FindClass(wc->lpszClassName)) return 0;
    auto c = std::make_unique<WindowClassRec>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) {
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
    L().classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + L().classes.size());
}

HICON LoadIcon(HINSTANCE, LPCSTR name) {
    if (!name || IS_INTRESOURCE(name)) return 0;
    const IconResource* ic = FindIconResource(name);
    if (!ic) return 0;
    for (size_t i = 0; i < g_icons.size(); ++i)
        if (g_icons[i] == ic) return static_cast<HICON>(kIconBase + i);
    g_icons.push_back(ic);
    return static_cast<HICON>(kIconBase + g_icons.size() - 1);
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance == 0 && name == IDC_ARROW) return kArrowCursor;
    return 0;
}

// ---- Windows ------------------------------------------------------------------------

HWND CreateWindow(LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE, void* createParam) {
    Layer& l = L();
    const WindowClassRec* cls = FindClass(className);
    if (!cls) return 0;
    bool child = (style & WS_CHILD) != 0;
    WindowRec* parentRec = Win(parent);
    if (child && !parentRec) return 0;
    if (l.windows.size() >= 0x1FFF) return 0;

    auto w = std::make_unique<WindowRec>();
    w->handle = static_cast<HWND>(l.windows.size() + 1);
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
        if (menu) {
            w->menu = menu;
        } else if (!cls->menuName.empty() && !cls->menuIsId) {
            w->menu = LoadMenuFromResource(cls->menuName.c_str());
        }
        w->menuBarHeight = w->menu ? MenuBarHeightFor(w->menu) : 0;
        if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
            int step = (l.nextDefaultPos++ % 8) * 24;
            x = 40 + step;
            y = 40 + step;
        }
        // Width and height are those of the whole surface: menu bar and client.
        if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
            width = kDefaultClientWidth;
            height = kDefaultClientHeight + w->menuBarHeight;
        }
        w->x = x;
        w->y = y;
        w->width = std::max(1, width);
        w->height = std::max(1, height - w->menuBarHeight);
        w->surface.Resize(w->width, w->height + w->menuBarHeight);
        Backend* b = CurrentBackend();
        if (b) {
            w->native = b->CreateNativeWindow(w->text, x, y, w->width, w->height + w->menuBarHeight,
                                              (style & WS_THICKFRAME) != 0);
            if (!w->native) return 0;
        }
    }
    if (style & WS_DISABLED) w->explicitlyDisabled = true;
    HWND handle = w->handle;
    l.windows.push_back(std::move(w));
    if (child) parentRec->children.push_back(handle);

    if (WindowRec* r = Win(handle); r->menu) DrawMenuBar(r, -1);
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(createParam)) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    if (!Win(handle)) return 0;
    if (style & WS_VISIBLE) {
        Win(handle)->style &= ~WS_VISIBLE;
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

BOOL ShowWindow(HWND window, int showCommand) {
    WindowRec* w = Win(window);
    if (!w) return FALSE;
    BOOL was = w->visible ? TRUE : FALSE;
    bool show = showCommand != SW_HIDE;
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
            if (IsEnabledChain(w)) {
                L().active = window;
                if (CurrentBackend()) CurrentBackend()->Activate(w->native);
                if (!L().focus || TopLevelOf(L().focus) != w) SetFocus(window);
            }
        } else if (L().active == window) {
            L().active = 0;
        }
    } else {
        if (show) {
            InvalidateAll(w, true);
        } else if (WindowRec* p = Win(w->parent)) {
            RECT r{static_cast<int16_t>(w->x), static_cast<int16_t>(w->y),
                   static_cast<int16_t>(w->x + w->width), static_cast<int16_t>(w->y + w->height)};
            InvalidateRect(p->handle, &r, TRUE);
        }
    }
    return was;
}

void UpdateWindow(HWND window) {
    WindowRec* w = Win(window);
    if (!w || !w->visible) return;
    if (w->hasUpdate) SendMessage(window, WM_PAINT, 0, 0);
    // Children painted at once as well.
    std::vector<HWND> children = w->children;
    for (HWND c : children) UpdateWindow(c);
}

BOOL DestroyWindow(HWND window) {
    Layer& l = L();
    WindowRec* w = Win(window);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    bool top = IsTopLevel(w);
    if (top && w->visible && w->native && CurrentBackend())
        CurrentBackend()->ShowNativeWindow(w->native, false);
    w->visible = false;
    SendMessage(window, WM_DESTROY, 0, 0);
    // Owned top-level windows go first, then the children.
    for (auto& o : l.windows)
        if (o && o->owner == window && IsTopLevel(o.get())) DestroyWindow(o->handle);
    if ((w = Win(window)) == nullptr) return TRUE;
    std::vector<HWND> children = w->children;
    for (HWND c : children) DestroyWindow(c);
    w = Win(window);
    if (!w) return TRUE;
    if (!top) {
        if (WindowRec* p = Win(w->parent))
            p->children.erase(std::remove(p->children.begin(), p->children.end(), window),
                              p->children.end());
    }
    if (l.focus && (l.focus == window || !Win(l.focus) || IsDescendant(l.focus, window)))
        l.focus = 0;
    if (l.active == window) l.active = 0;
    if (l.capture == window) l.capture = 0;
    for (auto it = l.queue.begin(); it != l.queue.end();)
        it = it->msg.hwnd == window ? l.queue.erase(it) : it + 1;
    FreeWindowDcs(window);
    if (top && w->native && CurrentBackend()) CurrentBackend()->DestroyNativeWindow(w->native);
    l.windows[window - 1].reset();
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return Win(window) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    WindowRec* w = Win(window);
    return w && w->visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowRec* w = Win(window);
    if (!w) return FALSE;
    BOOL wasDisabled = IsWindowEnabled(window) ? FALSE : TRUE;
    w->explicitlyDisabled = !enable;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!enable && L().focus && IsDescendant(L().focus, window)) L().focus = 0;
    if ((wasDisabled != 0) == (enable != 0)) {
        SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
        if (!IsTopLevel(w)) InvalidateAll(w, true);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    WindowRec* w = Win(window);
    return w && !w->explicitlyDisabled && w->disableCount == 0 ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    Layer& l = L();
    HWND old = l.focus;
    if (window && !Win(window)) return 0;
    if (window == old) return old;
    l.focus = window;
    if (window) {
        WindowRec* top = TopLevelOf(window);
        if (top) {
            top->lastFocus = window;
            l.active = top->handle;
        }
    }
    SendFocusChange(old, window);
    return old;
}

HWND GetFocus() {
    return Win(L().focus) ? L().focus : 0;
}
HWND GetActiveWindow() {
    return Win(L().active) ? L().active : 0;
}

HWND SetCapture(HWND window) {
    HWND old = L().capture;
    L().capture = Win(window) ? window : 0;
    return old;
}

void ReleaseCapture() {
    L().capture = 0;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowRec* w = Win(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, static_cast<int16_t>(w->width), static_cast<int16_t>(w->height)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    WindowRec* w = Win(window);
    if (!w || !rect) return FALSE;
    // The screen position of the client area (below a top-level window's menu bar).
    WindowRec* top = TopLevelOf(window);
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    int x = top->x + ox, y = top->y + oy;
    *rect = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y),
                 static_cast<int16_t>(x + w->width), static_cast<int16_t>(y + w->height)};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    WindowRec* w = Win(window);
    if (!w) return FALSE;
    if (IsTopLevel(w)) {
        w->x = x;
        w->y = y;
        int clientH = std::max(1, height - w->menuBarHeight);
        bool changed = width != w->width || clientH != w->height;
        w->width = std::max(1, width);
        w->height = clientH;
        if (changed) {
            w->surface.Resize(w->width, w->height + w->menuBarHeight);
            if (w->menu) DrawMenuBar(w, -1);
            if (CurrentBackend() && w->native)
                CurrentBackend()->ResizeNativeWindow(w->native, w->width,
                                                     w->height + w->menuBarHeight);
            SendMessage(window, WM_SIZE, 0, MAKELPARAM(w->width, w->height));
            if ((w = Win(window)) != nullptr) InvalidateAll(w, true);
        }
    } else {
        if (WindowRec* p = Win(w->parent); p && repaint) {
            RECT r{static_cast<int16_t>(w->x), static_cast<int16_t>(w->y),
                   static_cast<int16_t>(w->x + w->width), static_cast<int16_t>(w->y + w->height)};
            InvalidateRect(p->handle, &r, TRUE);
        }
        w->x = x;
        w->y = y;
        w->width = std::max(0, width);
        w->height = std::max(0, height);
        SendMessage(window, WM_SIZE, 0, MAKELPARAM(w->width, w->height));
        if ((w = Win(window)) != nullptr && repaint) InvalidateAll(w, true);
    }
    return TRUE;
}

HWND GetParent(HWND window) {
    WindowRec* w = Win(window);
    if (!w) return 0;
    return IsTopLevel(w) ? w->owner : w->parent;
}

int GetDlgCtrlID(HWND window) {
    WindowRec* w = Win(window);
    return w ? w->id : 0;
}

int GetWindowText(HWND window, LPSTR buffer, int limit) {
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(limit),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

void SetWindowText(HWND window, LPCSTR text) {
    SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRec* w = Win(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

// ---- The default window procedure ------------------------------------------------------

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Layer& l = L();
    WindowRec* w = Win(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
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
        int n = std::min(static_cast<int>(w->text.size()), limit - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_NCLBUTTONDOWN:
        if (IsTopLevel(w) && w->menu && wParam == HTMENU)
            TrackMenuByMouse(window, static_cast<int16_t>(LOWORD(lParam)),
                             static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU) {
            l.altAlone = true;
            return 0;
        }
        l.altAlone = false;
        if (wParam == VK_F4 && (GetKeyState(VK_MENU) < 0)) {
            WindowRec* top = TopLevelOf(window);
            if (top) SendMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (wParam == VK_F10) {
            WindowRec* top = TopLevelOf(window);
            if (top && top->menu) TrackMenuByKeyboard(top->handle, 0, false);
        }
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU && l.altAlone) {
            l.altAlone = false;
            WindowRec* top = TopLevelOf(window);
            if (top && top->menu) TrackMenuByKeyboard(top->handle, 0, false);
        }
        return 0;
    case WM_SYSCHAR: {
        l.altAlone = false;
        WindowRec* top = TopLevelOf(window);
        if (top && top->menu) {
            int title = MenuTitleForMnemonic(top->menu, static_cast<char>(wParam));
            if (title >= 0) TrackMenuByKeyboard(top->handle, title, true);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}
