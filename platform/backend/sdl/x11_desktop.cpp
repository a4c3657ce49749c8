// The X11 side of the desktop backend (x11_desktop.h), through Xlib on a
// connection of its own. Each change to a window is synced before SDL maps
// the window on its own connection, so the window manager sees it at once.
#include "x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace platform {

namespace {

// The window manager hints of the Motif toolkit, which window managers read
// for the functions a window offers.
struct MotifHints {
    // Xlib takes the items of a 32-bit format property as an array of longs, even where a long has
    // 64 bits. The struct is handed to XChangeProperty as five such items, so the order and types
    // of its fields must stay.
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
};
constexpr unsigned long MotifFunctionsGiven = 1, MotifDecorationsGiven = 2;
constexpr unsigned long MotifMove = 4, MotifClose = 32, MotifAllDecorations = 1;

// Gives None for a null window, a failed query or a window system other than X11. SDL checks
// info.version before it fills the rest, so the version has to be set first.
Window X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return None;
    return info.info.x11.window;
}

Atom AtomOf(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The windows the window manager lists as its clients; none without one.
std::vector<Window> ManagedWindows(Display* display, Window root) {
    std::vector<Window> windows;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Asks for at most 4096 windows. Success alone does not mean the root has the property:
    // without it the call still succeeds but reports format 0, hence the two further tests.
    if (XGetWindowProperty(display, root, AtomOf(display, "_NET_CLIENT_LIST"), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const Window* list = reinterpret_cast<const Window*>(data);
        windows.assign(list, list + count);
    }
    if (data) XFree(data);
    return windows;
}

std::vector<Window> RootChildren(Display* display, Window root) {
    std::vector<Window> windows;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children)
        windows.assign(children, children + count);
    if (children) XFree(children);
    return windows;
}

} // namespace

X11Desktop::~X11Desktop() {
    if (display) XCloseDisplay(display);
}

void X11Desktop::Open() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // Before SDL's video has started, or under another driver, display stays null, and the other
    // methods then return without doing anything. A second call keeps the connection already open.
    if (!display && driver && std::strcmp(driver, "x11") == 0) display = XOpenDisplay(nullptr);
}

void X11Desktop::MarkModalDialog(SDL_Window* dialog, SDL_Window* owner) {
    const Window d = X11WindowOf(dialog), o = X11WindowOf(owner);
    if (!display || d == None || o == None) return;
    XSetTransientForHint(display, d, o);
    Atom dialogType = AtomOf(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display, d, AtomOf(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dialogType), 1);
    Atom modal = AtomOf(display, "_NET_WM_STATE_MODAL");
    // Appended, where the window type above is replaced, so that states already set on the window
    // are kept.
    XChangeProperty(display, d, AtomOf(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&modal), 1);
    // Flags 1 | 2 = 3 say that both of the next fields count. Functions 4 | 32 = 36 list moving
    // and closing; what is not listed, minimising included, is not offered.
    MotifHints hints{MotifFunctionsGiven | MotifDecorationsGiven, MotifMove | MotifClose,
                     MotifAllDecorations, 0, 0};
    Atom motif = AtomOf(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, d, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    XSync(display, False);
}

std::vector<std::pair<int, int>> X11Desktop::ShownClientOrigins() {
    std::vector<std::pair<int, int>> origins;
    if (!display) return origins;
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows = ManagedWindows(display, root);
    if (windows.empty()) windows = RootChildren(display, root);
    for (Window w : windows) {
        XWindowAttributes attributes;
        // Minimised and hidden windows are not viewable, and override-redirect windows are menus
        // and tips that the window manager does not handle.
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable ||
            attributes.override_redirect)
            continue;
        int x, y;
        Window child;
        // A window manager usually puts a client inside a frame window, which makes the client's
        // own x and y relative to that frame. Translating its corner (0, 0) to the root gives the
        // place on the screen.
        if (XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child))
            origins.emplace_back(x, y);
    }
    return origins;
}

std::string X11Desktop::FontResolution() {
    // The string belongs to the display connection and must not be freed. Xlib reads it when the
    // connection opens, so later changes on the desktop do not show here.
    const char* resources = display ? XResourceManagerString(display) : nullptr;
    if (!resources) return "";
    static const char Name[] = "Xft.dpi:";
    for (const char* line = resources; line && *line;) {
        const char* end = std::strchr(line, '\n');
        // The name must stand at the start of a line. For "Xft.dpi:", a tab and "96", the 8
        // characters of the name and then the tab are skipped, which leaves "96".
        if (std::strncmp(line, Name, sizeof Name - 1) == 0) {
            const char* value = line + sizeof Name - 1;
            while (*value == ' ' || *value == '\t') ++value;
            return std::string(value, end ? end : value + std::strlen(value));
        }
        line = end ? end + 1 : nullptr;
    }
    return "";
}

} // namespace platform
