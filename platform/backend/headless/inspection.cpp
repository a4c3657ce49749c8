// What headless.h lets a test look at: windows by caption, pixels as shown,
// the drawing trace and the layer's counters, all through the layer's calls
// in backend/backend.h; and the frames the headless backend presented.
#include "headless.h"

#include "backend/backend.h"
#include "headless_backend.h"

#include <cstdio>

namespace headless {

using namespace platform;

namespace {

// A live top-level window that is shown.
bool IsOpenTopLevel(const WindowView& v) {
    // A child's topLevel differs from its own handle, so this leaves children out.
    return v.topLevel == v.handle && v.visible && !v.destroying;
}

// Surface pixel (0x00RRGGBB) to COLORREF (0x00BBGGRR).
COLORREF ToColorRef(uint32_t p) {
    // Red and blue trade places and green stays: 0x00112233 becomes 0x00332211. The top byte comes
    // out 0.
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

} // namespace

// An empty caption means the active window if it is a visible top-level one, else the last open
// one that TopLevelWindows lists. Any other caption must match exactly, and the first match wins.
// The result is 0 when nothing fits.
HWND FindWindowByCaption(const std::string& caption) {
    WindowView view;
    if (caption.empty()) {
        if (ViewWindow(GetActiveWindow(), &view) && view.visible && view.topLevel == view.handle)
            return view.handle;
        HWND last = 0;
        for (WindowHandle h : TopLevelWindows())
            if (ViewWindow(h, &view) && IsOpenTopLevel(view)) last = h;
        return last;
    }
    for (WindowHandle h : TopLevelWindows())
        if (ViewWindow(h, &view) && IsOpenTopLevel(view) && view.caption == caption) return h;
    return 0;
}

std::vector<HWND> OpenWindows() {
    std::vector<HWND> out;
    WindowView view;
    for (WindowHandle h : TopLevelWindows())
        if (ViewWindow(h, &view) && IsOpenTopLevel(view)) out.push_back(h);
    return out;
}

std::vector<std::string> OpenWindowCaptions() {
    std::vector<std::string> out;
    WindowView view;
    for (HWND h : OpenWindows())
        if (ViewWindow(h, &view)) out.push_back(view.caption);
    return out;
}

HWND ActiveWindow() {
    return GetActiveWindow();
}
bool IsMenuOpen() {
    return MenuLoopRunning();
}

COLORREF SurfacePixel(HWND topLevel, int x, int y) {
    const Surface* s = ShownSurface(topLevel);
    // 0xFFFFFFFF stands for "no pixel". It cannot be mistaken for a colour, because ToColorRef
    // leaves the top byte 0.
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0xFFFFFFFF;
    return ToColorRef(s->pixels[static_cast<size_t>(y) * s->width + x]);
}

COLORREF Pixel(HWND window, int x, int y) {
    WindowView view;
    if (!ViewWindow(window, &view)) return 0xFFFFFFFF;
    const PixelRect& c = view.client;
    // The point is relative to the client area, so it is checked against that area's size before
    // the offset is added. Otherwise a point just outside would read whatever lies beside the
    // window on the same surface.
    if (x < 0 || y < 0 || x >= c.right - c.left || y >= c.bottom - c.top) return 0xFFFFFFFF;
    return SurfacePixel(window, c.left + x, c.top + y);
}

int MenuBarHeight(HWND topLevel) {
    WindowView view;
    return ViewWindow(topLevel, &view) ? view.menuBarHeight : 0;
}

bool SaveSurface(HWND topLevel, const std::string& path) {
    const Surface* shown = ShownSurface(topLevel);
    if (!shown) return false;
    const Surface& s = *shown;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // This is a binary PPM: a text header, then three bytes a pixel in the order red, green, blue.
    // The "wb" mode matters, since text mode may translate bytes that look like line ends.
    std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
    for (uint32_t p : s.pixels) {
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    return true;
}

const std::vector<TraceOp>& Trace() {
    // One static list is refilled on each call, so a reference from an earlier call shows the new
    // contents. Copy the list to compare two traces.
    static std::vector<TraceOp> ops;
    ops.clear();
    for (const TraceRecord& r : TraceRecords()) {
        TraceOp op;
        // Any kind other than Erase and Rectangle is reported as Text, so a new TraceKind needs
        // its own case here.
        op.kind = r.kind == TraceKind::Erase       ? TraceOp::Kind::Erase
                  : r.kind == TraceKind::Rectangle ? TraceOp::Kind::Rectangle
                                                   : TraceOp::Kind::Text;
        op.window = r.window;
        // Coordinates are narrowed to 16 bits, so only values from -32768 to 32767 come through
        // unchanged.
        op.rect = RECT{static_cast<int16_t>(r.rect.left), static_cast<int16_t>(r.rect.top),
                       static_cast<int16_t>(r.rect.right), static_cast<int16_t>(r.rect.bottom)};
        op.pen = r.pen;
        op.penWidth = r.penWidth;
        op.fill = r.fill;
        op.filled = r.filled;
        op.background = r.background;
        op.text = r.text;
        ops.push_back(std::move(op));
    }
    return ops;
}

void ClearTrace() {
    ClearTraceRecords();
}
uint64_t TraceCount() {
    return TraceOperationCount();
}
const std::vector<PresentedFrame>& PresentedFrames() {
    // This is the backend's own list, not a copy: Present appends to it and Reset empties it.
    return TheHeadlessBackend().Frames();
}

uint64_t IdlePolls() {
    return Counters().idlePolls;
}
uint64_t ModalPolls() {
    return Counters().modalPolls;
}
uint64_t Presents() {
    return Counters().presents;
}

} // namespace headless
