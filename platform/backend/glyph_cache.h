// The glyph cache and text blending that the backends drawing real fonts
// share (SDL2 and the web page): each character of each font is rendered
// once into an alpha mask by the backend's own renderer, kept, and blended
// into the layer's surfaces from then on.
//
// Beneath the layer: it uses only backend.h, and a backend uses it to answer
// the text calls of its Backend interface.
#pragma once

#include "backend/backend.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace platform {

// One character of one font: its advance, and its alpha mask (0 transparent,
// 255 opaque) of width x height, whose top row is the top of the line box and
// whose left column lies originX pixels left of the pen. A mask reaches no
// lower than the font's line box or, when the metrics give one, its
// inkHeight: the cache cuts what a renderer gives beyond.
struct Glyph {
    int advance = 0;
    int originX = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
    PixelRect ink; // the pixels of the mask that are not transparent, relative to the pen
};

// The backend's renderer, asked once per font and once per character.
class GlyphSource {
  public:
    virtual ~GlyphSource() = default;
    virtual FontMetrics LoadMetrics(const FontSpec& font) = 0;
    // Fills `glyph` (empty on entry) for the 8-bit character `code`.
    virtual void LoadGlyph(const FontSpec& font, const FontMetrics& metrics, unsigned char code,
                           Glyph* glyph) = 0;
};

class GlyphCache {
  public:
    explicit GlyphCache(GlyphSource& source) : source(source) {}
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    const FontMetrics& Metrics(const FontSpec& font);
    const Glyph& GlyphOf(const FontSpec& font, unsigned char code);
    // The sum of the characters' advances.
    int Measure(const FontSpec& font, const char* text, int count);
    // That sum, and every pixel Draw of the text with its pen at (0, 0)
    // touches (its masks' pixels that are not transparent).
    TextExtent Extent(const FontSpec& font, const char* text, int count);
    // Blends the characters in `rgb` into the surface, the first with its pen
    // at x and the line box's top at y, each pixel as
    //   (colour * alpha + pixel * (255 - alpha) + 127) / 255
    // per channel; nothing outside `clip` or the surface is touched.
    void Draw(Surface& surface, const PixelRect& clip, int x, int y, const FontSpec& font,
              const char* text, int count, uint32_t rgb);

  private:
    struct Face {
        FontMetrics metrics;
        bool loaded[256] = {};
        Glyph glyphs[256];
        // Each glyph's advance and ink again, side by side: measuring a run
        // goes through them alone.
        int advance[256] = {};
        PixelRect ink[256] = {};
    };
    Face& FaceOf(const FontSpec& font);
    const Glyph& GlyphOf(Face& face, const FontSpec& font, unsigned char code);

    GlyphSource& source;
    std::map<std::pair<bool, int>, Face> faces; // by (bold, pixel size)
    // The face asked for last: text comes in runs of one font.
    FontSpec lastFont;
    Face* lastFace = nullptr;
};

} // namespace platform
