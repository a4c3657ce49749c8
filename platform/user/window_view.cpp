// What the layer tells a backend and its tools of its windows, its queue and
// its presenting (backend/backend.h), read from the user module's tables.
#include "user/user.h"

namespace platform {

// Returns false and leaves the view untouched when the handle names no window. Flags, caption and
// size are the window's own; topLevel and native come from its top-level window, or are 0 without
// one.
bool ViewWindow(WindowHandle window, WindowView* view) {
    WindowRecord* w = WindowOf(window);
    if (!w) return false;
    WindowRecord* top = TopLevelOf(window);
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    view->handle = w->handle;
    view->topLevel = top ? top->handle : 0;
    view->visible = w->visible;
    view->destroying = w->destroying;
    view->caption = w->text;
    view->native = top ? top->native : 0;
    // Right and bottom are origin plus size: a 200 by 100 window at 10,30 gives 10,30,210,130.
    view->client = PixelRect{ox, oy, ox + w->width, oy + w->height};
    view->menuBarHeight = w->menuBarHeight;
    return true;
}

std::vector<WindowHandle> TopLevelWindows() {
    std::vector<WindowHandle> handles;
    // Slots may be empty, so each is tested before IsTopLevel reads it.
    for (auto& w : TheUserTables().windows)
        if (w && IsTopLevel(w.get())) handles.push_back(w->handle);
    return handles;
}

// A child's handle yields its top-level window's surface; null if no top-level window is found.
const Surface* ShownSurface(WindowHandle window) {
    WindowRecord* top = TopLevelOf(window);
    return top ? &ComposedSurface(top) : nullptr;
}

size_t RecordedOperations(WindowHandle topLevel) {
    WindowRecord* top = TopLevelOf(topLevel);
    return top ? RecordedOperations(top->canvas) : 0;
}

LayerCounters Counters() {
    const UserTables& user = TheUserTables();
    return LayerCounters{user.idlePolls, user.modalPolls, user.presents};
}

void SetPresentPacing(bool paced) {
    TheUserTables().pacedPresenting = paced;
}

// Replaces the hook set before.
void SetIdleHook(std::function<void(bool modal)> hook) {
    TheUserTables().idleHook = std::move(hook);
}

} // namespace platform
