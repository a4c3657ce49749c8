// The backend beneath the layer: what the layer needs from a window system.
//
// The layer draws every window itself into a backing surface of its own; a
// backend only shows those surfaces in native top-level windows, delivers
// input, and measures and draws text. Three backends implement it: SDL2 for
// the desktop, an in-memory one for tests, and the web page's (canvas,
// browser fonts).
//
// All sizes and coordinates are in the layer's pixels; a backend that scales
// for a high-density screen does so on its own side.
//
// Place in the layer's module order (docs/architecture.md): beneath every
// module (surfaces and text → gdi → user → menu, dialog), which all include
// it; a backend includes nothing of the layer but this header, and learns of
// the layer only through the calls at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Pixels 0x00RRGGBB, rows top to bottom.
// A surface `width` x `height` of the layer's pixels, held as `scale` x
// `scale` pixels of the screen each (a high-density screen's): the pixels
// are PixelWidth() x PixelHeight(), and Row() takes a row of those.
struct Surface {
    int width = 0, height = 0;
    int scale = 1;
    std::vector<uint32_t> pixels;
    int PixelWidth() const { return width * scale; }
    int PixelHeight() const { return height * scale; }
    void Resize(int w, int h, uint32_t fill = 0xFFFFFF) {
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        // A fresh buffer rather than assign(): a window made smaller gives its
        // memory back instead of keeping the largest size it ever had.
        std::vector<uint32_t>(static_cast<size_t>(PixelWidth()) * PixelHeight(), fill).swap(pixels);
    }
    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * PixelWidth(); }
    const uint32_t* Row(int y) const {
        return pixels.data() + static_cast<size_t>(y) * PixelWidth();
    }
};

// The densest surfaces the layer draws: four screen pixels each way to one
// of the layer's (a surface of 800 x 600 is then 3200 x 2400).
constexpr int MaxSurfaceScale = 4;

// A rectangle of pixels left..right-1, top..bottom-1.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct FontSpec {
    bool bold =
        false; // false: the sans face ("MS Sans Serif"); true: the bold sans face ("System")
    int pixelSize = 13;
    bool operator==(const FontSpec&) const = default;
};

// A run of text as drawn: the sum of its characters' advances, and every
// pixel DrawText of it with its pen at (0, 0) may touch (the layer records
// drawing and must know what a text covers).
struct TextExtent {
    int width = 0;
    PixelRect ink;
};

struct FontMetrics {
    int ascent = 0, descent = 0, height = 0; // height = ascent + descent: one line
    int averageWidth = 0;
    // The rows below the top of the line box that a character's pixels can
    // reach, when a font's glyphs reach below the line box (0: they do not).
    int inkHeight = 0;
};

using NativeWindow = uint32_t; // 0 is no window

enum class EventKind {
    MouseMove,
    MouseDown,
    MouseUp, // left button; x, y in the surface
    KeyDown,
    KeyUp,  // key: virtual key as in winapi.h
    Text,   // text: characters typed (after the key's KeyDown)
    Resize, // width, height: the new surface size
    Expose, // part of the window was uncovered
    Close,  // the close button of the native window
    FocusGained,
    FocusLost,
};

constexpr unsigned KeyModShift = 1, KeyModCtrl = 2, KeyModAlt = 4;

struct Event {
    EventKind kind{};
    NativeWindow window = 0; // keys and text: 0 (or a window gone) for the one with the keyboard
    int x = 0, y = 0;
    int clicks = 1;         // MouseDown: 2 for a double click
    unsigned modifiers = 0; // KeyMod* bits
    unsigned key = 0;
    std::string text;
    int width = 0, height = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Native top-level windows. `x`, `y` are a screen position, or INT16_MIN
    // for the window system's choice; width and height the surface size.
    virtual NativeWindow CreateNativeWindow(const std::string& caption, int x, int y, int width,
                                            int height, bool resizable) = 0;
    virtual void DestroyNativeWindow(NativeWindow window) = 0;
    virtual void SetCaption(NativeWindow window, const std::string& caption) = 0;
    virtual void ShowNativeWindow(NativeWindow window, bool show) = 0;
    virtual void ResizeNativeWindow(NativeWindow window, int width, int height) = 0;
    // Screen position of the window's surface origin.
    virtual void GetPosition(NativeWindow window, int* x, int* y) = 0;
    // Gives the window the keyboard.
    virtual void Activate(NativeWindow window) = 0;
    // While a menu is open over the window, its clicks anywhere on the screen
    // come to the window (at points outside its surface), so that a click
    // elsewhere closes the menu; `capture` false lets them go again. A
    // backend that cannot leaves it to the loss of the focus.
    virtual void CaptureMouse(NativeWindow, bool) {}
    // Told before the window is first shown: a window owned by another (a
    // dialog box over the main window), which the window system keeps above
    // its owner and minimises only with it.
    virtual void SetOwner(NativeWindow, NativeWindow) {}
    // Told before the window is first shown: its icon for the window system
    // (title bar, task bar), pixels 0xAARRGGBB, alpha 0 transparent.
    virtual void SetIcon(NativeWindow, const Surface&) {}
    // Where the client areas of the top-level windows now shown on the screen
    // begin, those of other programs included (a window placed by default
    // steps past them); none when the backend cannot tell.
    virtual std::vector<std::pair<int, int>> ShownWindowOrigins() { return {}; }
    // Shows the surface in the window (the layer paces the calls).
    virtual void Present(NativeWindow window, const Surface& surface) = 0;

    // Input and window-system events, oldest first; false when none is waiting.
    virtual bool PollEvent(Event* event) = 0;
    // Blocks until an event arrives or `milliseconds` pass (the layer's modal
    // loops; the program's own loop never waits).
    virtual void WaitEvent(int milliseconds) = 0;
    // Blocks until the clock reads `milliseconds` or an event arrives (the
    // paced presenting's wait for the next frame). A backend whose clock
    // moves by itself needs no more than WaitEvent.
    virtual void WaitUntil(uint64_t milliseconds) {
        const uint64_t now = NowMilliseconds();
        if (now < milliseconds) WaitEvent(static_cast<int>(milliseconds - now));
    }

    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;

    // Monotonic clock.
    virtual uint64_t NowMilliseconds() = 0;
    // Presents per second at most.
    virtual int RefreshRate() = 0;
    // How many screen pixels each way the backend shows a layer pixel with
    // (1 to MaxSurfaceScale): the layer then draws its surfaces at that
    // density, text in fonts that many times the size. A change is told by a
    // Resize event of each window.
    virtual int SurfaceScale() { return 1; }
    // The size of the display, in surface pixels, when the backend knows one:
    // the layer keeps top-level windows to a few times it.
    virtual bool DisplaySize(int* width, int* height) {
        (void)width, (void)height;
        return false;
    }

    // Text: single lines of 8-bit characters, drawn with the top of the line
    // box at y and no background. What a run measures depends on its font
    // and its characters alone: the layer keeps the boxes of the runs it
    // draws over and over.
    virtual FontMetrics GetFontMetrics(const FontSpec& font) = 0;
    virtual int MeasureText(const FontSpec& font, const char* text, int count) = 0;
    virtual void DrawText(Surface& surface, const PixelRect& clip, int x, int y,
                          const FontSpec& font, const char* text, int count, uint32_t rgb) = 0;
    // The width and the ink of the text together, in one pass over it. The
    // default ink, the advances by the line box, is for a backend whose
    // characters stay within that box; one whose glyphs reach past it says
    // so here.
    virtual TextExtent MeasureRun(const FontSpec& font, const char* text, int count) {
        const int width = MeasureText(font, text, count);
        return TextExtent{width, PixelRect{0, 0, width, GetFontMetrics(font).height}};
    }
};

// The backend the layer runs on; set once before WinMain (or by a test).
Backend* CurrentBackend();
void SetBackend(Backend* backend);

// ---- The layer, as a backend sees it ------------------------------------------
//
// What a backend, and the tools that test a program on it, may know of the
// layer: the layer answers these calls, and nothing beneath it reads the
// layer's own tables. Windows are named by their handles (winapi.h's HWND).

using WindowHandle = uint16_t;

// Starts the layer afresh on the current backend: every table emptied (windows
// and their native windows, classes, the queue, focus and capture, menus,
// drawing objects, device contexts, icons, the drawing trace) and the built-in
// classes registered again. Called before WinMain and after it, and by tests
// between runs in one process.
void ResetLayer();

// The edit fields shown in a native window, in surface coordinates (a web
// page brings up its on-screen keyboard for a tap on one).
std::vector<PixelRect> EditFieldRects(NativeWindow window);

// A window as the layer keeps it.
struct WindowView {
    WindowHandle handle = 0;
    WindowHandle topLevel = 0; // the top-level window it is drawn in (itself for one)
    bool visible = false;
    bool destroying = false; // DestroyWindow has begun on it
    std::string caption;
    NativeWindow native = 0; // of its top-level window
    PixelRect client;        // its client area in the top-level surface, unclipped
    int menuBarHeight = 0;   // top-level windows with a menu
};
// False when no live window has this handle.
bool ViewWindow(WindowHandle window, WindowView* view);
// The live top-level windows, oldest first.
std::vector<WindowHandle> TopLevelWindows();
// The surface of the window's top-level window as it is shown (an open
// menu's pop-up drawn over it); null for no live window.
const Surface* ShownSurface(WindowHandle window);

// The menu bar of a top-level window: the title whose text matches `title`
// (without '&', regardless of case, a prefix being enough) and the item of
// its pop-up matching `item`, in surface coordinates; false when there is
// none. OpenMenuTitle: the title whose pop-up is open over the window, or -1.
bool MenuTitleRect(WindowHandle window, const std::string& title, PixelRect* rect, int* index);
bool MenuItemRect(WindowHandle window, int title, const std::string& item, PixelRect* rect);
int OpenMenuTitle(WindowHandle window);
// True while a menu's loop runs.
bool MenuLoopRunning();

// Looks at the queue that found nothing to do: in the program's loop (an
// empty PeekMessage) and in the layer's modal loops (dialog boxes, menus);
// and surfaces presented.
struct LayerCounters {
    uint64_t idlePolls = 0;
    uint64_t modalPolls = 0;
    uint64_t presents = 0;
};
LayerCounters Counters();
// Paced presenting, off after the reset: every surface drawn is presented,
// one per display frame, so that the look at the queue that finds one drawn
// waits for the next frame (the program then draws one chart a frame).
void SetPresentPacing(bool paced);

// Called at every idle poll, with `modal` true in the layer's own loops; the
// reset removes it.
void SetIdleHook(std::function<void(bool modal)> hook);

// Drawing on a window is recorded and rasterised only when its pixels are
// needed (presenting, ShownSurface, drawing over them by other means), with
// the same pixels as drawing at once. A recorded list longer than `limit`
// operations is rasterised; 0 draws every operation at once. The reset puts
// back the default.
constexpr size_t DefaultDrawingListLimit = 1024;
void SetDrawingListLimit(size_t limit);
// The operations recorded on a top-level window's surface and not yet
// rasterised (those that later drawing covered whole not counted).
size_t RecordedOperations(WindowHandle topLevel);

// One drawing operation, for tests: in device pixels of the window's client
// area. Colours are COLORREFs (0x00BBGGRR).
enum class TraceKind { Erase, Rectangle, Text };
struct TraceRecord {
    TraceKind kind;
    WindowHandle window;
    PixelRect rect;      // Erase, Rectangle: the pixels covered; Text: its box
    uint32_t pen;        // Rectangle: outline colour
    int penWidth;        // Rectangle: 0 for no outline
    uint32_t fill;       // Erase, Rectangle: fill colour; Text: text colour
    bool filled;         // Rectangle: false with the null brush
    uint32_t background; // Text: the opaque background, 0xFFFFFFFF when transparent
    std::string text;    // Text: the characters drawn
};
// Recording of the drawing trace (off after the reset); the oldest half is
// dropped when `limit` records are kept.
void SetTraceRecording(bool enabled, size_t limit);
const std::vector<TraceRecord>& TraceRecords();
void ClearTraceRecords();
// Drawing operations since the reset, recorded or not.
uint64_t TraceOperationCount();

} // namespace platform
