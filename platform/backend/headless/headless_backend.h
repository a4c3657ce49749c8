// The headless backend: native windows, input and a clock in memory, for
// tests. Input comes from what a test pushes; the clock moves only when a
// test advances it; presenting shows nothing, but can keep a digest of each
// surface presented (to compare the frames of two runs).
//
// Built-in text: every character of a font of pixel size S is a cell of
// (S + 1) / 2 pixels, one more when bold; a line is S + S / 4 pixels high
// (ascent S). A character other than the blank is drawn as a filled box of
// its cell from S / 3 to S below the top, one pixel in from each side. The
// system font (bold, 13) gives cells of 8 x 16 and base units 8, 16; the
// dialogs' 8-point "MS Sans Serif" (11) cells of 6 x 13.
//
// Beneath the layer: it sees only backend/backend.h.
#pragma once

#include "backend/backend.h"
#include "headless.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace platform {

using headless::PresentedFrame;

class HeadlessBackend final : public Backend {
  public:
    struct Native {
        std::string caption;
        int x = 0, y = 0, width = 0, height = 0;
        bool visible = false, alive = false;
        NativeWindow owner = 0;
        Surface icon;
    };

    void Reset(uint64_t start, int refresh, bool keepFrames) {
        keepingFrames = keepFrames;
        frames.clear();
        natives.clear();
        events.clear();
        clipboard.clear();
        clock = start;
        refreshRate = refresh;
        activeWindow = 0;
        mouseCapture = 0;
        others.clear();
        displayWidth = displayHeight = 0;
    }

    void Push(Event e) { events.push_back(std::move(e)); }
    void Advance(uint64_t ms) { clock += ms; }
    NativeWindow Active() const { return activeWindow; }
    void SetActive(NativeWindow n) { activeWindow = n; }

    NativeWindow CreateNativeWindow(const std::string& caption, int x, int y, int width, int height,
                                    bool) override {
        Native n;
        n.caption = caption;
        n.x = x == INT16_MIN ? 0 : x;
        n.y = y == INT16_MIN ? 0 : y;
        n.width = width;
        n.height = height;
        n.alive = true;
        natives.push_back(n);
        return static_cast<NativeWindow>(natives.size());
    }
    void DestroyNativeWindow(NativeWindow w) override {
        if (Native* n = Get(w)) n->alive = false;
        if (activeWindow == w) activeWindow = 0;
    }
    void SetCaption(NativeWindow w, const std::string& caption) override {
        if (Native* n = Get(w)) n->caption = caption;
    }
    void ShowNativeWindow(NativeWindow w, bool show) override {
        if (Native* n = Get(w)) n->visible = show;
    }
    void ResizeNativeWindow(NativeWindow w, int width, int height) override {
        if (Native* n = Get(w)) {
            n->width = width;
            n->height = height;
        }
    }
    void GetPosition(NativeWindow w, int* x, int* y) override {
        Native* n = Get(w);
        *x = n ? n->x : 0;
        *y = n ? n->y : 0;
    }
    void Activate(NativeWindow w) override { activeWindow = w; }
    void CaptureMouse(NativeWindow w, bool capture) override { mouseCapture = capture ? w : 0; }
    NativeWindow MouseCapture() const { return mouseCapture; }
    void SetOwner(NativeWindow w, NativeWindow owner) override {
        if (Native* n = Get(w)) n->owner = owner;
    }
    void SetIcon(NativeWindow w, const Surface& icon) override {
        if (Native* n = Get(w)) n->icon = icon;
    }
    // The window system's record of a native window; null for none.
    const Native* NativeOf(NativeWindow w) const {
        return w >= 1 && w <= natives.size() ? &natives[w - 1] : nullptr;
    }
    // Windows of other programs, by the origins of their client areas.
    void SetOtherWindows(std::vector<std::pair<int, int>> origins) { others = std::move(origins); }
    std::vector<std::pair<int, int>> ShownWindowOrigins() override { return others; }
    // The display's size in surface pixels; none is known while it is 0.
    void SetDisplaySize(int width, int height) {
        displayWidth = width;
        displayHeight = height;
    }
    bool DisplaySize(int* width, int* height) override {
        if (displayWidth <= 0 || displayHeight <= 0) return false;
        *width = displayWidth;
        *height = displayHeight;
        return true;
    }
    void Present(NativeWindow window, const Surface& surface) override;
    // Digests of the surfaces presented since the reset, when kept.
    const std::vector<PresentedFrame>& Frames() const { return frames; }

    bool PollEvent(Event* e) override {
        if (events.empty()) return false;
        *e = std::move(events.front());
        events.pop_front();
        return true;
    }
    void WaitEvent(int) override {}
    // Time passes only here and when a test advances the clock.
    void WaitUntil(uint64_t milliseconds) override { clock = std::max(clock, milliseconds); }

    std::string GetClipboardText() override { return clipboard; }
    void SetClipboardText(const std::string& t) override { clipboard = t; }
    uint64_t NowMilliseconds() override { return clock; }
    int RefreshRate() override { return refreshRate; }

    static int CellWidth(const FontSpec& f) { return (f.pixelSize + 1) / 2 + (f.bold ? 1 : 0); }

    FontMetrics GetFontMetrics(const FontSpec& f) override {
        FontMetrics m;
        m.ascent = f.pixelSize;
        m.descent = f.pixelSize / 4;
        m.height = m.ascent + m.descent;
        m.averageWidth = CellWidth(f);
        return m;
    }
    int MeasureText(const FontSpec& f, const char*, int count) override {
        return count * CellWidth(f);
    }
    void DrawText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& f,
                  const char* text, int count, uint32_t rgb) override;

  private:
    Native* Get(NativeWindow w) {
        return w >= 1 && w <= natives.size() ? &natives[w - 1] : nullptr;
    }
    std::vector<Native> natives;
    std::deque<Event> events;
    std::string clipboard;
    uint64_t clock = 0;
    int refreshRate = 60;
    NativeWindow activeWindow = 0;
    bool keepingFrames = false;
    std::vector<PresentedFrame> frames;
    NativeWindow mouseCapture = 0;
    std::vector<std::pair<int, int>> others;
    int displayWidth = 0, displayHeight = 0;
};

// The one headless backend of the process.
HeadlessBackend& TheHeadlessBackend();

} // namespace platform
