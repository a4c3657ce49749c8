// SDL2 backend. Presenting copies the layer's surface into the native
// window's own surface (SDL's window framebuffer, shared memory with the X
// server). On a high-density screen the windows are that many times larger,
// by a whole factor that comes from the desktop's settings (display_scale.h),
// and the layer draws its surfaces at that density, text in fonts that many
// times the size, so that text and lines are as sharp as the screen is.
// On X11 it tells the window manager what SDL cannot: a dialog box's owner
// and type, and where the windows shown are (x11_desktop.h). No renderer
// and no OpenGL: a software renderer would still load the system's GL
// driver, whose compiler alone is some 57 MB resident, for a copy of pixels.
//
// Text: each character of each font is rendered once by SDL2_ttf into an
// alpha mask (ttf_glyphs.h) and kept in the shared glyph cache, which blends
// the masks into the layer's surface.
#include "sdl_backend.h"

#include "backend/glyph_cache.h"
#include "display_scale.h"
#include "pump_pacing.h"
#include "ttf_glyphs.h"
#include "x11_desktop.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

struct SdlWindow {
    SDL_Window* window = nullptr;
    int width = 0, height = 0; // the window's size as the layer has it, in its pixels
};

unsigned MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<unsigned>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<unsigned>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return 0x70 + static_cast<unsigned>(k - SDLK_F1);
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0D;
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_TAB:
        return 0x09;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_INSERT:
        return 0x2D;
    case SDLK_HOME:
        return 0x24;
    case SDLK_END:
        return 0x23;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
        return 0x12;
    default:
        return 0;
    }
}

unsigned MapMods(Uint16 m) {
    return ((m & KMOD_SHIFT) ? KeyModShift : 0) | ((m & KMOD_CTRL) ? KeyModCtrl : 0) |
           ((m & KMOD_ALT) ? KeyModAlt : 0);
}

// UTF-8 to the layer's 8-bit characters (Latin-1; others become '?').
std::string ToLatin1(const char* s) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        unsigned c = *p++;
        if (c >= 0x80) {
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : 0x1F;
            for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
            if (c > 0xFF) c = '?';
        }
        out += static_cast<char>(c);
    }
    return out;
}

// With no display to reach, SDL falls back to a driver that draws off screen,
// where the program would run unseen, appending its reports, until killed.
// Such a driver is for whoever asks for it by name in SDL_VIDEODRIVER.
bool OnlyOffScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return driver && !(asked && *asked) &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// What the desktop says of the screen's density, read as the backend starts.
ScaleSources ScaleSourcesNow(X11Desktop& x11) {
    ScaleSources sources;
    if (const char* v = std::getenv("VORLEX_SCALE")) sources.override = v;
    if (const char* v = std::getenv("GDK_SCALE")) sources.desktopScale = v;
    sources.fontResolution = x11.FontResolution();
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0) sources.displayDpi = dpi;
    return sources;
}

// Copies `source` into `target` from their top left corners, each pixel
// `factor` × `factor` pixels of the target, as many whole pixels as the
// target holds; what is left of the target, white.
void PresentCut(SDL_Surface* source, SDL_Surface* target, int factor) {
    SDL_Rect from{0, 0, std::min(source->w, target->w / factor),
                  std::min(source->h, target->h / factor)};
    SDL_Rect to{0, 0, from.w * factor, from.h * factor};
    const Uint32 white = SDL_MapRGB(target->format, 255, 255, 255);
    SDL_Rect right{to.w, 0, target->w - to.w, target->h};
    SDL_Rect below{0, to.h, to.w, target->h - to.h};
    if (right.w > 0) SDL_FillRect(target, &right, white);
    if (below.h > 0) SDL_FillRect(target, &below, white);
    if (factor == 1)
        SDL_BlitSurface(source, &from, target, &to);
    else
        SDL_BlitScaled(source, &from, target, &to);
}

} // namespace

struct SdlBackend::Impl {
    X11Desktop x11;
    bool started = false;
    TtfGlyphs ttf;
    GlyphCache glyphs{ttf};
    std::map<NativeWindow, SdlWindow> windows;
    NativeWindow nextId = 1;
    int scale = 1;        // screen pixels each way per layer pixel
    int surfaceScale = 1; // the same, as the layer's surfaces hold them
    PumpPacing pumps;
    NativeWindow captureWanted = 0; // the mouse to be captured for it (an open menu)

    // The next event of SDL's queue, which is filled from the window system
    // as often as `pumps` lets it.
    bool NextEvent(SDL_Event* e) {
        if (SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
        if (!pumps.PumpDue(SDL_GetTicks64)) return false;
        SDL_PumpEvents();
        return SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    }

    SdlWindow* Get(NativeWindow w) {
        auto it = windows.find(w);
        return it == windows.end() ? nullptr : &it->second;
    }
    NativeWindow FromSdl(Uint32 sdlId) {
        SDL_Window* sw = SDL_GetWindowFromID(sdlId);
        for (auto& [id, w] : windows)
            if (w.window == sw) return id;
        return 0;
    }
    void ToSurface(NativeWindow n, int* x, int* y) {
        SdlWindow* w = Get(n);
        if (!w) return;
        int ww, wh;
        SDL_GetWindowSize(w->window, &ww, &wh);
        if (ww > 0) *x = *x * w->width / ww;
        if (wh > 0) *y = *y * w->height / wh;
    }
};

SdlBackend::SdlBackend() : impl(std::make_unique<Impl>()) {}

SdlBackend::~SdlBackend() {
    for (auto& [id, w] : impl->windows)
        if (w.window) SDL_DestroyWindow(w.window);
    impl->ttf.CloseFonts();
    if (impl->started) {
        TTF_Quit();
        SDL_Quit();
    }
}

bool SdlBackend::Start(std::string* error) {
    // The window surface in the window system's own memory, not a texture
    // of a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL would turn SIGINT and SIGTERM into a quit event, which no window
    // receives (each close button is its own event), so the program could
    // then only be killed. Left alone they end it, as closing its window
    // does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    if (OnlyOffScreen()) {
        if (error) *error = "no X11 or Wayland display to open a window on (is DISPLAY set?)";
        SDL_Quit();
        return false;
    }
    if (TTF_Init() != 0) {
        if (error) *error = std::string("TTF_Init: ") + TTF_GetError();
        SDL_Quit();
        return false;
    }
    impl->started = true;
    FcInit();
    if (!impl->ttf.FindFaces(error)) return false;
    impl->x11.Open();
    impl->scale = ChooseScale(ScaleSourcesNow(impl->x11));
    impl->surfaceScale = SurfaceScaleFor(impl->scale, MaxSurfaceScale);
    SDL_StartTextInput();
    return true;
}

NativeWindow SdlBackend::CreateNativeWindow(const std::string& caption, int x, int y, int width,
                                            int height, bool resizable) {
    int s = impl->scale;
    int px = x == INT16_MIN ? SDL_WINDOWPOS_UNDEFINED : x * s;
    int py = y == INT16_MIN ? SDL_WINDOWPOS_UNDEFINED : y * s;
    Uint32 flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Window* window = SDL_CreateWindow(caption.c_str(), px, py, width * s, height * s, flags);
    if (!window) return 0;
    SdlWindow w;
    w.window = window;
    w.width = width;
    w.height = height;
    NativeWindow id = impl->nextId++;
    impl->windows[id] = w;
    return id;
}

void SdlBackend::DestroyNativeWindow(NativeWindow n) {
    SdlWindow* w = impl->Get(n);
    if (!w) return;
    SDL_DestroyWindow(w->window);
    impl->windows.erase(n);
}

void SdlBackend::SetCaption(NativeWindow n, const std::string& caption) {
    if (SdlWindow* w = impl->Get(n)) SDL_SetWindowTitle(w->window, caption.c_str());
}

void SdlBackend::ShowNativeWindow(NativeWindow n, bool show) {
    if (SdlWindow* w = impl->Get(n)) {
        if (show)
            SDL_ShowWindow(w->window);
        else
            SDL_HideWindow(w->window);
    }
}

void SdlBackend::ResizeNativeWindow(NativeWindow n, int width, int height) {
    SdlWindow* w = impl->Get(n);
    if (!w) return;
    w->width = width;
    w->height = height;
    int ww, wh;
    SDL_GetWindowSize(w->window, &ww, &wh);
    if (ww != width * impl->scale || wh != height * impl->scale)
        SDL_SetWindowSize(w->window, width * impl->scale, height * impl->scale);
}

void SdlBackend::GetPosition(NativeWindow n, int* x, int* y) {
    SdlWindow* w = impl->Get(n);
    if (!w) return;
    int px, py;
    SDL_GetWindowPosition(w->window, &px, &py);
    *x = px / impl->scale;
    *y = py / impl->scale;
}

void SdlBackend::Activate(NativeWindow n) {
    if (SdlWindow* w = impl->Get(n)) {
        SDL_RaiseWindow(w->window);
        if (SDL_GetWindowFlags(w->window) & SDL_WINDOW_SHOWN) SDL_SetWindowInputFocus(w->window);
    }
}

void SdlBackend::SetOwner(NativeWindow n, NativeWindow owner) {
    SdlWindow *w = impl->Get(n), *o = impl->Get(owner);
    if (w && o) impl->x11.MarkModalDialog(w->window, o->window);
}

void SdlBackend::SetIcon(NativeWindow n, const Surface& icon) {
    SdlWindow* w = impl->Get(n);
    if (!w || icon.width <= 0 || icon.height <= 0) return;
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!pixels) return;
    SDL_SetWindowIcon(w->window, pixels);
    SDL_FreeSurface(pixels);
}

std::vector<std::pair<int, int>> SdlBackend::ShownWindowOrigins() {
    std::vector<std::pair<int, int>> origins = impl->x11.ShownClientOrigins();
    for (auto& [x, y] : origins) {
        x /= impl->scale;
        y /= impl->scale;
    }
    return origins;
}

void SdlBackend::CaptureMouse(NativeWindow n, bool capture) {
    // SDL captures only for a window that has the keyboard, under the
    // pointer; a window activated a moment ago gets it when the window
    // system says so (PollEvent). Without it, the loss of the focus still
    // closes the menu.
    impl->captureWanted = capture && impl->Get(n) ? n : 0;
    SDL_CaptureMouse(capture && impl->captureWanted ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::Present(NativeWindow n, const Surface& surface) {
    SdlWindow* w = impl->Get(n);
    const int width = surface.PixelWidth(), height = surface.PixelHeight();
    if (!w || width <= 0 || height <= 0) return;
    // Fetched at every present: a resize gives the window a new one.
    SDL_Surface* target = SDL_GetWindowSurface(w->window);
    if (!target) return;
    // The layer's pixels, 0x00RRGGBB, seen as an SDL surface without a copy.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(surface.pixels.data()), width,
                                           height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    // Once the layer has the window's size: from the top left corner, pixel
    // for pixel when the surface is of the window's density, else by the
    // whole factor of the rest of the scale, cut at the window's edge (a
    // window shorter than its menu bar shows what it can), so that the mouse
    // meets what is shown. While the window system is resizing it: stretched
    // over it, nearest pixels (SDL's stretch), until the layer catches up.
    const int s = impl->scale;
    const bool settled = target->w / s == w->width && target->h / s == w->height;
    const int factor = surface.scale > 0 && s % surface.scale == 0 ? s / surface.scale : 0;
    if (settled && factor > 0)
        PresentCut(source, target, factor);
    else
        SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(w->window);
}

bool SdlBackend::PollEvent(Event* out) {
    SDL_Event e;
    while (impl->NextEvent(&e)) {
        Event ev;
        switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) continue;
            Uint32 wid = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
            ev.window = impl->FromSdl(wid);
            if (!ev.window) continue;
            ev.kind = e.type == SDL_MOUSEMOTION       ? EventKind::MouseMove
                      : e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown
                                                      : EventKind::MouseUp;
            ev.x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            ev.y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            if (e.type != SDL_MOUSEMOTION) ev.clicks = e.button.clicks;
            impl->ToSurface(ev.window, &ev.x, &ev.y);
            ev.modifiers = MapMods(SDL_GetModState());
            *out = ev;
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A key for a window just destroyed (a dialog closed by the key
            // before) comes with no window: the layer gives it to the one
            // that has the keyboard now.
            ev.window = impl->FromSdl(e.key.windowID);
            ev.key = MapKey(e.key.keysym.sym);
            if (!ev.key) continue;
            ev.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
            ev.modifiers = MapMods(e.key.keysym.mod);
            *out = ev;
            return true;
        }
        case SDL_TEXTINPUT: {
            ev.window = impl->FromSdl(e.text.windowID);
            if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) continue;
            ev.kind = EventKind::Text;
            ev.text = ToLatin1(e.text.text);
            *out = ev;
            return true;
        }
        case SDL_WINDOWEVENT: {
            ev.window = impl->FromSdl(e.window.windowID);
            if (!ev.window) continue;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                SdlWindow* w = impl->Get(ev.window);
                ev.kind = EventKind::Resize;
                ev.width = std::max(1, e.window.data1 / impl->scale);
                ev.height = std::max(1, e.window.data2 / impl->scale);
                if (w->width == ev.width && w->height == ev.height) continue;
                w->width = ev.width;
                w->height = ev.height;
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                ev.kind = EventKind::Expose;
                break;
            case SDL_WINDOWEVENT_CLOSE:
                ev.kind = EventKind::Close;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (ev.window == impl->captureWanted) SDL_CaptureMouse(SDL_TRUE);
                ev.kind = EventKind::FocusGained;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                ev.kind = EventKind::FocusLost;
                break;
            default:
                continue;
            }
            *out = ev;
            return true;
        }
        default:
            continue; // SDL_QUIT among them: each window's close button is its own event
        }
    }
    return false;
}

// SDL_WaitEventTimeout wakes itself by sending an event to one of the
// program's windows over a second connection to the X server; when a dialog
// window is destroyed at that moment, the server refuses the event and Xlib
// ends the program. Short sleeps between looks at the queue send nothing.
void SdlBackend::WaitEvent(int milliseconds) {
    const Uint32 until = SDL_GetTicks() + static_cast<Uint32>(std::max(0, milliseconds));
    for (;;) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || SDL_TICKS_PASSED(SDL_GetTicks(), until))
            return;
        SDL_Delay(2);
    }
}

std::string SdlBackend::GetClipboardText() {
    char* t = SDL_GetClipboardText();
    std::string s = t ? ToLatin1(t) : "";
    SDL_free(t);
    return s;
}

void SdlBackend::SetClipboardText(const std::string& text) {
    // Latin-1 to UTF-8.
    std::string u;
    for (unsigned char c : text) {
        if (c < 0x80) {
            u += static_cast<char>(c);
        } else {
            u += static_cast<char>(0xC0 | (c >> 6));
            u += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    SDL_SetClipboardText(u.c_str());
}

uint64_t SdlBackend::NowMilliseconds() {
    const uint64_t now = SDL_GetTicks64();
    impl->pumps.Saw(now);
    return now;
}

int SdlBackend::SurfaceScale() {
    return impl->surfaceScale;
}

int SdlBackend::RefreshRate() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

bool SdlBackend::DisplaySize(int* width, int* height) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return false;
    *width = bounds.w / impl->scale;
    *height = bounds.h / impl->scale;
    return true;
}

FontMetrics SdlBackend::GetFontMetrics(const FontSpec& font) {
    return impl->glyphs.Metrics(font);
}

int SdlBackend::MeasureText(const FontSpec& font, const char* text, int count) {
    return impl->glyphs.Measure(font, text, count);
}

TextExtent SdlBackend::MeasureRun(const FontSpec& font, const char* text, int count) {
    return impl->glyphs.Extent(font, text, count);
}

void SdlBackend::DrawText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                          const char* text, int count, uint32_t rgb) {
    impl->glyphs.Draw(s, clip, x, y, font, text, count, rgb);
}

} // namespace platform
