// What the desktop backend needs of an X11 window system beyond what SDL
// offers: a dialog box marked as its owner's modal dialog (transient for it,
// of the dialog type, without a minimise function), the windows shown on the
// screen, and the desktop's font resolution (Xft.dpi). On any other window
// system (Wayland) it does nothing and knows nothing.
#pragma once

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace platform {

class X11Desktop {
  public:
    X11Desktop() = default;
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // A connection of its own to SDL's display, when SDL runs on X11.
    void Open();
    // Before `dialog` is first shown: the window manager keeps it above
    // `owner`, gives it the focus instead of the owner while it is open, and
    // offers no minimising of it alone.
    void MarkModalDialog(SDL_Window* dialog, SDL_Window* owner);
    // Where the client areas of the top-level windows shown on the screen
    // begin, in the screen's pixels: the window manager's list of them, or
    // without one the root window's children.
    std::vector<std::pair<int, int>> ShownClientOrigins();
    // The value of the X resource Xft.dpi (the desktop's font resolution),
    // or "" when it is not set.
    std::string FontResolution();

  private:
    _XDisplay* display = nullptr;
};

} // namespace platform
