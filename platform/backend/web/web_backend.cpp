// The web page backend's C++ half: it keeps the glyph masks (in the shared
// glyph cache) and the pixels to show, and hands the page's events to the layer. Everything that
// touches the page is in web_backend.js, reached through the imports below.
#include "web_backend.h"

#include "backend/glyph_cache.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

// The JavaScript half (web_backend.js). Coordinates and sizes in the layer's
// pixels; strings are Latin-1 bytes, null-terminated.
extern "C" {
int web_create_window(const char* caption, int x, int y, int width, int height, int resizable);
void web_destroy_window(int id);
void web_set_caption(int id, const char* caption);
void web_show_window(int id, int show);
void web_resize_window(int id, int width, int height);
void web_get_position(int id, int* x, int* y);
void web_activate(int id);
void web_present(int id, const uint32_t* rgba, int width, int height);
void web_set_edit_fields(int id, const int* rects, int count);
int web_poll_event(int32_t* record, int textCapacity);
void web_wait_event(int milliseconds); // suspends the program
void web_yield();                      // suspends the program
int web_refresh_rate();
int web_surface_scale();
char* web_clipboard_text(); // malloc'd
void web_set_clipboard_text(const char* text);
void web_font_metrics(int bold, int pixelSize, int* ascent, int* descent, int* averageWidth);
int web_glyph_advance(int bold, int pixelSize, int code);
void web_glyph_mask(int bold, int pixelSize, int code, uint8_t* alpha, int width, int height,
                    int originX);
void web_program_ended(int status);
}

namespace platform {

namespace {

// How long the program may run before it lets the browser draw and take
// input. Short enough for smooth menus, long enough that the pause (well
// under a millisecond) costs the simulation little.
constexpr double RunSliceMs = 8.0;

// An event as the page hands it over: ten 32-bit fields, then the text.
enum EventField { FKind, FWindow, FX, FY, FClicks, FModifiers, FKey, FWidth, FHeight, FTextLength };
constexpr int EventFields = 10;
constexpr int EventTextBytes = 64;

uint32_t ToRgba(uint32_t rgb) {
    // Canvas bytes R, G, B, A: little-endian 0xAABBGGRR.
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

} // namespace

struct WebBackend::Impl final : GlyphSource {
    GlyphCache glyphs{*this};
    std::map<NativeWindow, std::vector<uint32_t>> frames; // pixels being shown
    double lastYield = 0;

    FontMetrics LoadMetrics(const FontSpec& face) override {
        FontMetrics m;
        web_font_metrics(face.bold, face.pixelSize, &m.ascent, &m.descent, &m.averageWidth);
        m.height = m.ascent + m.descent;
        return m;
    }

    void LoadGlyph(const FontSpec& face, const FontMetrics& metrics, unsigned char c,
                   Glyph* g) override {
        g->advance = web_glyph_advance(face.bold, face.pixelSize, c);
        if (c <= 0x20) return;
        // Room on both sides for strokes that reach past the advance.
        g->originX = (face.pixelSize + 3) / 4;
        g->width = g->advance + 2 * g->originX;
        g->height = metrics.height;
        g->alpha.assign(static_cast<size_t>(g->width) * g->height, 0);
        web_glyph_mask(face.bold, face.pixelSize, c, g->alpha.data(), g->width, g->height,
                       g->originX);
    }

    // The page needs to know where the edit fields are, so that a tap on
    // one can bring up the on-screen keyboard while the tap is still going on.
    void PublishEditFields(NativeWindow native) {
        std::vector<int> rects;
        for (const PixelRect& r : EditFieldRects(native))
            rects.insert(rects.end(), {r.left, r.top, r.right, r.bottom});
        web_set_edit_fields(static_cast<int>(native), rects.data(),
                            static_cast<int>(rects.size() / 4));
    }
};

WebBackend::WebBackend() : impl(std::make_unique<Impl>()) {
    impl->lastYield = emscripten_get_now();
}

WebBackend::~WebBackend() = default;

NativeWindow WebBackend::CreateNativeWindow(const std::string& caption, int x, int y, int width,
                                            int height, bool resizable) {
    return static_cast<NativeWindow>(
        web_create_window(caption.c_str(), x, y, width, height, resizable ? 1 : 0));
}

void WebBackend::DestroyNativeWindow(NativeWindow window) {
    web_destroy_window(static_cast<int>(window));
    impl->frames.erase(window);
}

void WebBackend::SetCaption(NativeWindow window, const std::string& caption) {
    web_set_caption(static_cast<int>(window), caption.c_str());
}

void WebBackend::ShowNativeWindow(NativeWindow window, bool show) {
    web_show_window(static_cast<int>(window), show ? 1 : 0);
}

void WebBackend::ResizeNativeWindow(NativeWindow window, int width, int height) {
    web_resize_window(static_cast<int>(window), width, height);
}

void WebBackend::GetPosition(NativeWindow window, int* x, int* y) {
    web_get_position(static_cast<int>(window), x, y);
}

void WebBackend::Activate(NativeWindow window) {
    web_activate(static_cast<int>(window));
}

void WebBackend::Present(NativeWindow window, const Surface& surface) {
    if (surface.PixelWidth() <= 0 || surface.PixelHeight() <= 0) return;
    std::vector<uint32_t>& frame = impl->frames[window];
    frame.resize(surface.pixels.size());
    std::transform(surface.pixels.begin(), surface.pixels.end(), frame.begin(), ToRgba);
    // The page copies the frame to the canvas at its next animation frame,
    // so however often the layer presents, the canvas is drawn at most at
    // the display's rate.
    web_present(static_cast<int>(window), frame.data(), surface.PixelWidth(),
                surface.PixelHeight());
    impl->PublishEditFields(window);
}

bool WebBackend::PollEvent(Event* event) {
    int32_t record[EventFields + EventTextBytes / 4];
    if (!web_poll_event(record, EventTextBytes)) {
        // Nothing waiting: the program gets the browser's turn now and then.
        if (emscripten_get_now() - impl->lastYield < RunSliceMs) return false;
        web_yield();
        impl->lastYield = emscripten_get_now();
        if (!web_poll_event(record, EventTextBytes)) return false;
    }
    Event e;
    e.kind = static_cast<EventKind>(record[FKind]);
    e.window = static_cast<NativeWindow>(record[FWindow]);
    e.x = record[FX];
    e.y = record[FY];
    e.clicks = record[FClicks];
    e.modifiers = static_cast<unsigned>(record[FModifiers]);
    e.key = static_cast<unsigned>(record[FKey]);
    e.width = record[FWidth];
    e.height = record[FHeight];
    e.text.assign(reinterpret_cast<const char*>(record + EventFields),
                  static_cast<size_t>(std::clamp(record[FTextLength], 0, EventTextBytes)));
    *event = std::move(e);
    return true;
}

void WebBackend::WaitEvent(int milliseconds) {
    web_wait_event(std::max(0, milliseconds));
    impl->lastYield = emscripten_get_now();
}

std::string WebBackend::GetClipboardText() {
    char* text = web_clipboard_text();
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

void WebBackend::SetClipboardText(const std::string& text) {
    web_set_clipboard_text(text.c_str());
}

uint64_t WebBackend::NowMilliseconds() {
    return static_cast<uint64_t>(std::floor(emscripten_get_now()));
}

int WebBackend::RefreshRate() {
    return web_refresh_rate();
}

int WebBackend::SurfaceScale() {
    return web_surface_scale();
}

FontMetrics WebBackend::GetFontMetrics(const FontSpec& font) {
    return impl->glyphs.Metrics(font);
}

int WebBackend::MeasureText(const FontSpec& face, const char* text, int count) {
    return impl->glyphs.Measure(face, text, count);
}

TextExtent WebBackend::MeasureRun(const FontSpec& face, const char* text, int count) {
    return impl->glyphs.Extent(face, text, count);
}

void WebBackend::DrawText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& face,
                          const char* text, int count, uint32_t rgb) {
    impl->glyphs.Draw(s, clip, x, y, face, text, count, rgb);
}

void ReportProgramEnded(int status) {
    web_program_ended(status);
}

} // namespace platform
