// The message queue: input from the backend, posted messages, WM_QUIT and
// WM_PAINT, and the presenting of window surfaces.
//
// Order of PeekMessage, as on the platform the program was written for:
// posted and input messages first, oldest first; then WM_QUIT once
// PostQuitMessage was called; then WM_PAINT for a visible window whose update
// region is not empty (parents before their children), only when nothing else
// is waiting. WM_PAINT is not removed from the queue: it comes again until
// the window is validated (BeginPaint does that). PeekMessage never waits.
//
// Frame pacing: drawing is recorded on the window's surface (gdi.h's drawing
// lists) and marks it; each look at the queue presents marked surfaces, each
// at most once per display refresh interval, rasterising what was recorded
// just before, so drawing is never throttled and both rasterising and
// presenting cost at most the refresh rate.
#include "user/user.h"

#include <algorithm>

namespace platform {

namespace {

WindowRecord* TopForNative(NativeWindow native) {
    for (auto& w : TheUserTables().windows)
        if (w && IsTopLevel(w.get()) && w->native == native && !w->destroying) return w.get();
    return nullptr;
}

bool InputAllowed(WindowRecord* top) {
    if (!IsEnabledChain(top)) return false;
    const auto& modal = TheUserTables().modalWindows;
    return modal.empty() || modal.back() == top->handle;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, unsigned mods, int px = 0,
          int py = 0) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(CurrentBackend() ? CurrentBackend()->NowMilliseconds() : 0);
    m.pt = POINT{static_cast<int16_t>(px), static_cast<int16_t>(py)};
    TheUserTables().queue.push_back({m, mods});
}

// A queue that nobody empties stops taking posted messages there.
bool QueueFull() {
    return TheUserTables().queue.size() >= MaxQueuedMessages;
}

WindowRecord* ChildAt(WindowRecord* w, int x, int y) {
    // x, y in w's client coordinates; the last child drawn is on top.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        WindowRecord* c = WindowOf(*it);
        if (!c || !c->visible) continue;
        if (x >= c->x && x < c->x + c->width && y >= c->y && y < c->y + c->height)
            return ChildAt(c, x - c->x, y - c->y);
    }
    return w;
}

void MouseEvent(WindowRecord* top, const Event& e) {
    UserTables& user = TheUserTables();
    UINT message = e.kind == EventKind::MouseMove   ? WM_MOUSEMOVE
                   : e.kind == EventKind::MouseDown ? WM_LBUTTONDOWN
                                                    : WM_LBUTTONUP;
    if (e.kind == EventKind::MouseDown) user.buttonDown = true;
    if (e.kind == EventKind::MouseUp) user.buttonDown = false;
    WPARAM flags = (user.buttonDown ? MK_LBUTTON : 0) |
                   ((e.modifiers & KeyModShift) ? MK_SHIFT : 0) |
                   ((e.modifiers & KeyModCtrl) ? MK_CONTROL : 0);
    WindowRecord* target = nullptr;
    if (user.capture && WindowOf(user.capture) && TopLevelOf(user.capture) == top) {
        target = WindowOf(user.capture);
    } else {
        if (!InputAllowed(top)) return;
        if (e.y < top->menuBarHeight) {
            if (message == WM_LBUTTONDOWN)
                Post(top->handle, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(e.x, e.y), e.modifiers, e.x,
                     e.y);
            else if (message == WM_MOUSEMOVE)
                Post(top->handle, WM_NCMOUSEMOVE, HTMENU, MAKELPARAM(e.x, e.y), e.modifiers, e.x,
                     e.y);
            return;
        }
        target = ChildAt(top, e.x, e.y - top->menuBarHeight);
        if (!IsEnabledChain(target)) return;
    }
    // The second click of a double click, for a class that asks for it.
    if (message == WM_LBUTTONDOWN && e.clicks % 2 == 0 && target->cls &&
        (target->cls->style & CS_DBLCLKS))
        message = WM_LBUTTONDBLCLK;
    int ox, oy;
    ClientOrigin(target, &ox, &oy);
    if (message != WM_MOUSEMOVE) user.altAlone = false;
    Post(target->handle, message, flags, MAKELPARAM(e.x - ox, e.y - oy), e.modifiers, e.x, e.y);
}

HWND KeyTarget(WindowRecord* top) {
    UserTables& user = TheUserTables();
    if (user.focus && WindowOf(user.focus) && TopLevelOf(user.focus) == top) return user.focus;
    return top->handle;
}

void KeyEvent(WindowRecord* top, const Event& e) {
    if (!InputAllowed(top)) return;
    HWND target = KeyTarget(top);
    bool alt = (e.modifiers & KeyModAlt) != 0 || e.key == VK_MENU;
    bool sys = alt || e.key == VK_F10;
    UINT message = e.kind == EventKind::KeyDown ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = KeyRepeatOnce | (alt ? KeyAltHeld : 0);
    if (e.kind == EventKind::KeyUp) lParam |= KeyReleased;
    Post(target, message, static_cast<WPARAM>(e.key), lParam, e.modifiers);
}

// A new size from the window system. The menu bar may take more or fewer
// lines at the new width; the client area is what it leaves, and when the bar
// changed its height, the whole client area has moved and is repainted.
void ResizeEvent(WindowRecord* top, const Event& e) {
    int surfaceWidth = e.width, surfaceHeight = e.height;
    ClampTopLevelSize(&surfaceWidth, &surfaceHeight);
    // A window stretched past the limit is given back its largest size.
    if ((surfaceWidth != e.width || surfaceHeight != e.height) && top->native && CurrentBackend())
        CurrentBackend()->ResizeNativeWindow(top->native, surfaceWidth, surfaceHeight);
    int width = surfaceWidth;
    int bar = MenuBarHeightFor(top->menu, width);
    int height = std::max(1, surfaceHeight - bar);
    bool barChanged = bar != top->menuBarHeight;
    const int scale = DeviceScale();
    const bool denser = scale != top->canvas.pixels.scale;
    if (width == top->width && height == top->height && !barChanged && !denser) return;
    bool wider = width != top->width, taller = height != top->height;
    Surface old = std::move(Rasterised(top->canvas));
    Surface& surface = top->canvas.pixels;
    surface.scale = scale;
    surface.Resize(width, height + bar);
    if (denser) {
        // A surface of another density is drawn anew, the window's own
        // controls and all.
        top->width = width;
        top->height = height;
        top->menuBarHeight = bar;
        if (top->menu && TheUserTables().menuBar.draw) TheUserTables().menuBar.draw(top, -1);
        top->dirty = true;
        InvalidateTree(top);
        SendMessage(top->handle, WM_SIZE, 0, MAKELPARAM(width, height));
        return;
    }
    for (int y = 0; y < std::min(old.PixelHeight(), surface.PixelHeight()); ++y)
        std::copy(old.Row(y), old.Row(y) + std::min(old.PixelWidth(), surface.PixelWidth()),
                  surface.Row(y));
    int oldW = top->width, oldH = top->height;
    top->width = width;
    top->height = height;
    top->menuBarHeight = bar;
    if (top->menu && TheUserTables().menuBar.draw) TheUserTables().menuBar.draw(top, -1);
    top->dirty = true;
    HWND handle = top->handle;
    SendMessage(handle, WM_SIZE, 0, MAKELPARAM(width, height));
    WindowRecord* w = WindowOf(handle);
    if (!w) return;
    UINT style = w->cls ? w->cls->style : 0;
    if (barChanged || ((style & CS_HREDRAW) && wider) || ((style & CS_VREDRAW) && taller)) {
        InvalidateAll(w, true);
    } else {
        // Only the uncovered strips.
        if (width > oldW) {
            RECT r{static_cast<int16_t>(oldW), 0, static_cast<int16_t>(width),
                   static_cast<int16_t>(height)};
            InvalidateRect(handle, &r, TRUE);
        }
        if (height > oldH) {
            RECT r{0, static_cast<int16_t>(oldH), static_cast<int16_t>(width),
                   static_cast<int16_t>(height)};
            InvalidateRect(handle, &r, TRUE);
        }
    }
}

bool IsKeyboardEvent(const Event& e) {
    return e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp || e.kind == EventKind::Text;
}

bool IsKeyboardMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
           message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
}

// Keys typed into a window the moment it went away (a dialog box closed by
// the first of them) belong to the window that has the keyboard now.
WindowRecord* KeyboardWindowFor(const Event& e) {
    if (WindowRecord* top = TopForNative(e.window)) return top;
    if (!IsKeyboardEvent(e)) return nullptr;
    WindowRecord* active = WindowOf(TheUserTables().active);
    return active && IsTopLevel(active) && !active->destroying ? active : nullptr;
}

// The window becomes the active one, its last focused control (or itself)
// the one with the keyboard.
void TakeKeyboard(WindowRecord* top) {
    UserTables& user = TheUserTables();
    user.active = top->handle;
    HWND f = top->lastFocus && WindowOf(top->lastFocus) && TopLevelOf(top->lastFocus) == top
                 ? top->lastFocus
                 : top->handle;
    if (user.focus != f) SetFocus(f);
}

void HandleEvent(const Event& e) {
    UserTables& user = TheUserTables();
    WindowRecord* top = KeyboardWindowFor(e);
    if (!top) return;
    switch (e.kind) {
    case EventKind::MouseMove:
    case EventKind::MouseDown:
        // A click activates the window it lands on, as on the platform; with
        // no window manager to do it, nothing else would give it the keyboard.
        if (InputAllowed(top) && user.active != top->handle) {
            TakeKeyboard(top);
            if (CurrentBackend()) CurrentBackend()->Activate(top->native);
        }
        MouseEvent(top, e);
        break;
    case EventKind::MouseUp:
        MouseEvent(top, e);
        break;
    case EventKind::KeyDown:
    case EventKind::KeyUp:
        KeyEvent(top, e);
        break;
    case EventKind::Text:
        if (!InputAllowed(top)) break;
        for (unsigned char c : e.text)
            if (c >= 0x20) Post(KeyTarget(top), WM_CHAR, c, 1, e.modifiers);
        break;
    case EventKind::Resize:
        ResizeEvent(top, e);
        break;
    case EventKind::Expose:
        // The surface holds every pixel of the window: shown again, it needs
        // no repaint (which would run the program's drawing, and with it a
        // batch of its simulation, for each window moved over it).
        top->dirty = true;
        break;
    case EventKind::Close:
        if (InputAllowed(top)) Post(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0, 0);
        break;
    case EventKind::FocusGained:
        if (InputAllowed(top)) {
            TakeKeyboard(top);
        } else if (!user.modalWindows.empty()) {
            // A window under a modal dialog: the dialog comes to the front.
            if (WindowRecord* d = WindowOf(user.modalWindows.back()); d && CurrentBackend())
                CurrentBackend()->Activate(d->native);
        }
        break;
    case EventKind::FocusLost:
        // Another program has the keyboard now (the next click here takes it
        // back); a menu open here closes.
        if (user.active == top->handle) user.active = 0;
        Post(top->handle, WM_CANCELMODE, 0, 0, 0);
        break;
    }
}

bool PaintMessage(MSG* message, HWND filter) {
    for (auto& w : TheUserTables().windows) {
        if (!w || !w->hasUpdate || !w->visible || w->destroying) continue;
        WindowRecord* top = TopLevelOf(w->handle);
        if (!top || !top->visible) continue;
        if (filter && w->handle != filter && !IsDescendant(w->handle, filter)) continue;
        *message = MSG{};
        message->hwnd = w->handle;
        message->message = WM_PAINT;
        return true;
    }
    return false;
}

} // namespace

void PumpEvents() {
    Backend* b = CurrentBackend();
    if (!b) return;
    Event e;
    while (b->PollEvent(&e)) HandleEvent(e);
}

const Surface& ComposedSurface(WindowRecord* top) {
    UserTables& user = TheUserTables();
    const SurfaceOverlay& o = user.overlay;
    Surface& surface = Rasterised(top->canvas);
    if (!o.shown || o.window != top->handle) {
        // The copy made while a pop-up was open is the size of a window (on a
        // dense screen, the square of the scale times it): it goes with the
        // pop-up rather than stay for the rest of the run.
        if (!o.shown) user.composed = Surface{};
        return surface;
    }
    Surface& composed = user.composed;
    composed = surface;
    if (o.pixels.scale != composed.scale) return composed;
    const int k = composed.scale;
    for (int y = 0; y < o.pixels.PixelHeight(); ++y) {
        int sy = o.y * k + y;
        if (sy < 0 || sy >= composed.PixelHeight()) continue;
        for (int x = 0; x < o.pixels.PixelWidth(); ++x) {
            int sx = o.x * k + x;
            if (sx >= 0 && sx < composed.PixelWidth()) composed.Row(sy)[sx] = o.pixels.Row(y)[x];
        }
    }
    return composed;
}

namespace {

bool WaitsForPresent(const WindowRecord* w) {
    return w && IsTopLevel(w) && w->visible && w->dirty && w->native;
}

// When the next present of a drawn window is due, at the display's `rate`;
// 0 when one is due now, or none is drawn.
uint64_t NextFrameDue(uint64_t now, int rate) {
    uint64_t due = 0;
    for (auto& w : TheUserTables().windows) {
        if (!WaitsForPresent(w.get())) continue;
        if (!w->presentedOnce) return 0;
        const uint64_t at = w->lastPresent + static_cast<uint64_t>((1000 + rate - 1) / rate);
        if (at <= now) return 0;
        due = due == 0 ? at : std::min(due, at);
    }
    return due;
}

// Paced presenting: waits for the next display frame when a drawn window's
// present is not yet due, taking the input that comes meanwhile into the
// queue (it is answered after the present).
void WaitForFrame(Backend* b, int rate) {
    const uint64_t due = NextFrameDue(b->NowMilliseconds(), rate);
    while (due != 0 && b->NowMilliseconds() < due) {
        b->WaitUntil(due);
        PumpEvents();
    }
}

} // namespace

void PresentDue() {
    Backend* b = CurrentBackend();
    if (!b) return;
    int rate = std::max(1, b->RefreshRate());
    UserTables& user = TheUserTables();
    if (user.pacedPresenting) WaitForFrame(b, rate);
    uint64_t now = b->NowMilliseconds();
    for (auto& w : user.windows) {
        if (!WaitsForPresent(w.get())) continue;
        if (w->presentedOnce && (now - w->lastPresent) * static_cast<uint64_t>(rate) < 1000)
            continue;
        b->Present(w->native, ComposedSurface(w.get()));
        w->dirty = false;
        w->presentedOnce = true;
        w->lastPresent = now;
        ++user.presents;
    }
}

void PassOnKeyboardInput(HWND from, HWND to) {
    for (QueuedMessage& q : TheUserTables().queue)
        if (IsKeyboardMessage(q.msg.message) && IsDescendant(q.msg.hwnd, from)) q.msg.hwnd = to;
}

bool QuitPending() {
    return TheUserTables().quitPosted;
}

bool ModalNextMessage(MSG* message) {
    UserTables& user = TheUserTables();
    PumpEvents();
    PresentDue();
    if (!user.queue.empty()) {
        *message = user.queue.front().msg;
        user.keyModifiers = user.queue.front().modifiers;
        user.queue.pop_front();
        return true;
    }
    if (user.quitPosted) return false;
    if (PaintMessage(message, 0)) return true;
    ++user.modalPolls;
    if (user.idleHook) user.idleHook(true);
    if (Backend* b = CurrentBackend()) {
        // Wait for input, but not past the next present that is due.
        int wait = 50;
        uint64_t now = b->NowMilliseconds();
        int interval = 1000 / std::max(1, b->RefreshRate());
        for (auto& w : user.windows)
            if (w && IsTopLevel(w.get()) && w->visible && w->dirty) {
                int left = static_cast<int>(w->lastPresent + interval - now);
                wait = std::clamp(left, 1, wait);
            }
        if (user.queue.empty()) b->WaitEvent(wait);
    }
    return false;
}

} // namespace platform

using namespace platform;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((window && !WindowOf(window)) || QueueFull()) return FALSE;
    Post(window, message, wParam, lParam, TheUserTables().keyModifiers);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    UserTables& user = TheUserTables();
    user.quitPosted = true;
    user.quitCode = exitCode;
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    UserTables& user = TheUserTables();
    if (!message) return FALSE;
    PumpEvents();
    PresentDue();
    bool all = filterMin == 0 && filterMax == 0;
    auto accepts = [&](const MSG& m) {
        if (window && m.hwnd != window && !IsDescendant(m.hwnd, window)) return false;
        return all || (m.message >= filterMin && m.message <= filterMax);
    };
    for (auto it = user.queue.begin(); it != user.queue.end(); ++it) {
        if (!accepts(it->msg)) continue;
        *message = it->msg;
        user.keyModifiers = it->modifiers;
        if (removeFlags & PM_REMOVE) user.queue.erase(it);
        return TRUE;
    }
    if (user.quitPosted && (all || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(user.quitCode);
        if (removeFlags & PM_REMOVE) user.quitPosted = false;
        return TRUE;
    }
    if ((all || (WM_PAINT >= filterMin && WM_PAINT <= filterMax)) && PaintMessage(message, window))
        return TRUE;
    ++user.idlePolls;
    if (user.idleHook) user.idleHook(false);
    return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    if (!message) return FALSE;
    UserTables& user = TheUserTables();
    auto postFront = [&](UINT msg, WPARAM ch) {
        MSG m = *message;
        m.message = msg;
        m.wParam = ch;
        user.queue.push_front({m, user.keyModifiers});
    };
    WPARAM vk = message->wParam;
    if (message->message == WM_KEYDOWN) {
        if ((user.keyModifiers & KeyModCtrl) && vk >= 'A' && vk <= 'Z') {
            postFront(WM_CHAR, vk - 'A' + 1);
            return TRUE;
        }
        switch (vk) {
        case VK_BACK:
            postFront(WM_CHAR, 8);
            return TRUE;
        case VK_TAB:
            postFront(WM_CHAR, 9);
            return TRUE;
        case VK_RETURN:
            postFront(WM_CHAR, 13);
            return TRUE;
        case VK_ESCAPE:
            postFront(WM_CHAR, 27);
            return TRUE;
        default:
            return FALSE;
        }
    }
    if (message->message == WM_SYSKEYDOWN && (message->lParam & KeyAltHeld)) {
        if (vk >= 'A' && vk <= 'Z') {
            postFront(WM_SYSCHAR, vk - 'A' + 'a');
            return TRUE;
        }
        if (vk >= '0' && vk <= '9') {
            postFront(WM_SYSCHAR, vk);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT DispatchMessage(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD GetTickCount() {
    return static_cast<DWORD>(CurrentBackend() ? CurrentBackend()->NowMilliseconds() : 0);
}

int16_t GetKeyState(int virtualKey) {
    unsigned mods = TheUserTables().keyModifiers;
    bool down = (virtualKey == VK_SHIFT && (mods & KeyModShift)) ||
                (virtualKey == VK_CONTROL && (mods & KeyModCtrl)) ||
                (virtualKey == VK_MENU && (mods & KeyModAlt));
    return down ? static_cast<int16_t>(-128) : 0;
}
