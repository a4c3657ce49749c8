// A backend for the layer's tests whose text is drawn by the shared glyph
// cache from glyphs that reach past their advances and below the line box
// (as real fonts' do), over the headless backend for everything else.
#pragma once

#include "backend/backend.h"
#include "backend/glyph_cache.h"
#include "headless_backend.h"

#include <cstdint>
#include <string>
#include <vector>

inline uint64_t Digest(const platform::Surface& s) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto add = [&h](uint32_t v) { h = (h ^ v) * 0x100000001B3ull; };
    add(static_cast<uint32_t>(s.width));
    add(static_cast<uint32_t>(s.height));
    for (uint32_t p : s.pixels) add(p);
    return h;
}

// The headless backend with glyphs of its own, drawn by the glyph cache as
// the SDL and web backends draw theirs: masks wider than their advance on
// both sides and, as the desktop's fonts do, one row taller than the line
// box, of varied alphas with transparent holes. Every frame it presents is
// logged. A test installs it over a Session with platform::SetBackend.
class InkyBackend final : public platform::Backend, platform::GlyphSource {
  public:
    InkyBackend() = default;
    // Glyphs of fonts larger than 13 pixels reaching `largeFontReach` pixels
    // further left: text drawn at a higher density then reaches past where
    // it reaches at 1.
    explicit InkyBackend(int largeFontReach) : largeFontReach(largeFontReach) {}

    struct Entry {
        std::string what;
        uint64_t digest;
    };
    std::vector<Entry> log;

    platform::NativeWindow CreateNativeWindow(const std::string& caption, int x, int y, int width,
                                              int height, bool resizable) override {
        return base.CreateNativeWindow(caption, x, y, width, height, resizable);
    }
    void DestroyNativeWindow(platform::NativeWindow w) override { base.DestroyNativeWindow(w); }
    void SetCaption(platform::NativeWindow w, const std::string& c) override {
        base.SetCaption(w, c);
    }
    void ShowNativeWindow(platform::NativeWindow w, bool show) override {
        base.ShowNativeWindow(w, show);
    }
    void ResizeNativeWindow(platform::NativeWindow w, int width, int height) override {
        base.ResizeNativeWindow(w, width, height);
    }
    void GetPosition(platform::NativeWindow w, int* x, int* y) override {
        base.GetPosition(w, x, y);
    }
    void Activate(platform::NativeWindow w) override { base.Activate(w); }
    void Present(platform::NativeWindow w, const platform::Surface& s) override {
        log.push_back({"frame of window " + std::to_string(w), Digest(s)});
    }
    bool PollEvent(platform::Event* e) override { return base.PollEvent(e); }
    void WaitEvent(int ms) override { base.WaitEvent(ms); }
    std::string GetClipboardText() override { return base.GetClipboardText(); }
    void SetClipboardText(const std::string& t) override { base.SetClipboardText(t); }
    uint64_t NowMilliseconds() override { return base.NowMilliseconds(); }
    int RefreshRate() override { return base.RefreshRate(); }
    // The screen's density as a test sets it (a Resize of each window, as
    // the real backends send, is the test's to push).
    int scale = 1;
    int SurfaceScale() override { return scale; }

    // The runs of text measured for their ink.
    int measures = 0;
    platform::FontMetrics GetFontMetrics(const platform::FontSpec& f) override {
        return glyphs.Metrics(f);
    }
    int MeasureText(const platform::FontSpec& f, const char* text, int count) override {
        return glyphs.Measure(f, text, count);
    }
    platform::TextExtent MeasureRun(const platform::FontSpec& f, const char* text,
                                    int count) override {
        ++measures;
        return glyphs.Extent(f, text, count);
    }
    void DrawText(platform::Surface& s, const platform::PixelRect& clip, int x, int y,
                  const platform::FontSpec& f, const char* text, int count, uint32_t rgb) override {
        glyphs.Draw(s, clip, x, y, f, text, count, rgb);
    }

  private:
    platform::FontMetrics LoadMetrics(const platform::FontSpec& f) override {
        platform::FontMetrics m{f.pixelSize, f.pixelSize / 4, f.pixelSize + f.pixelSize / 4,
                                (f.pixelSize + 1) / 2};
        m.inkHeight = m.height + 1;
        return m;
    }
    void LoadGlyph(const platform::FontSpec& f, const platform::FontMetrics& m, unsigned char code,
                   platform::Glyph* g) override {
        g->advance = 3 + code % 5;
        if (code == ' ') return;
        g->originX = 1 + code % 2 + (f.pixelSize > 13 ? largeFontReach : 0);
        g->width = g->advance + g->originX + 1 + code % 3;
        g->height = m.height + 1;
        g->alpha.resize(static_cast<size_t>(g->width) * g->height);
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x)
                g->alpha[static_cast<size_t>(y) * g->width + x] =
                    (x + y + code) % 3 == 0 ? 0
                                            : static_cast<uint8_t>((code * 37 + x * 11 + y * 7));
    }

    int largeFontReach = 0;
    platform::HeadlessBackend& base = platform::TheHeadlessBackend();
    platform::GlyphCache glyphs{*this};
};
