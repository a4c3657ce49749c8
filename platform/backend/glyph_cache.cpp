// The shared glyph cache and its blending (glyph_cache.h).
#include "backend/glyph_cache.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// The rectangle of the mask's pixels that are not transparent, relative to
// the pen; empty for a glyph without any.
PixelRect InkOf(const Glyph& g) {
    // The bounds start inside out, so the first inked pixel sets all four and a wholly transparent
    // mask leaves right at 0, which the test after the loop catches.
    int left = g.width, top = g.height, right = 0, bottom = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.alpha[static_cast<size_t>(y) * g.width + x]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    if (right <= left) return PixelRect{};
    // Only x shifts by the origin, since the mask's top row already is the line box's top: columns
    // 0 to 5 with originX 1 give left -1, right 5.
    return PixelRect{left - g.originX, top, right - g.originX, bottom};
}

} // namespace

GlyphCache::Face& GlyphCache::FaceOf(const FontSpec& font) {
    // The null test matters on the first call: lastFont starts as a default FontSpec, which a
    // caller may really ask for before any face exists.
    if (lastFace && lastFont == font) return *lastFace;
    const auto key = std::make_pair(font.bold, font.pixelSize);
    auto it = faces.find(key);
    if (it == faces.end()) {
        it = faces.emplace(key, Face{}).first;
        it->second.metrics = source.LoadMetrics(font);
    }
    lastFont = font;
    // The pointer stays good as more fonts are added, because inserting into a std::map does not
    // move its elements, and nothing here erases one.
    lastFace = &it->second;
    return it->second;
}

const FontMetrics& GlyphCache::Metrics(const FontSpec& font) {
    return FaceOf(font).metrics;
}

const Glyph& GlyphCache::GlyphOf(Face& face, const FontSpec& font, unsigned char code) {
    Glyph& glyph = face.glyphs[code];
    if (!face.loaded[code]) {
        // A character for which the renderer fills in nothing also counts as loaded: it stays an
        // empty glyph with advance 0 and is not asked for again.
        face.loaded[code] = true;
        source.LoadGlyph(font, face.metrics, code, &glyph);
        const int rows = std::max(face.metrics.height, face.metrics.inkHeight);
        if (glyph.height > rows) {
            glyph.height = rows;
            // Rows are stored top to bottom at an unchanged width, so shortening the vector drops
            // just the lowest ones: 4 rows with height 2 and inkHeight 3 become 3.
            glyph.alpha.resize(static_cast<size_t>(glyph.width) * rows);
        }
        // Taken after the cut, so that the ink Extent reports never includes rows that Draw cannot
        // reach.
        glyph.ink = InkOf(glyph);
        face.advance[code] = glyph.advance;
        face.ink[code] = glyph.ink;
    }
    return glyph;
}

const Glyph& GlyphCache::GlyphOf(const FontSpec& font, unsigned char code) {
    return GlyphOf(FaceOf(font), font, code);
}

int GlyphCache::Measure(const FontSpec& font, const char* text, int count) {
    Face& face = FaceOf(font);
    int width = 0;
    for (int i = 0; i < count; ++i) {
        // Where plain char is signed, codes from 128 up would otherwise be negative indexes into
        // the face's tables.
        const unsigned char code = static_cast<unsigned char>(text[i]);
        if (!face.loaded[code]) GlyphOf(face, font, code);
        width += face.advance[code];
    }
    return width;
}

TextExtent GlyphCache::Extent(const FontSpec& font, const char* text, int count) {
    Face& face = FaceOf(font);
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char code = static_cast<unsigned char>(text[i]);
        if (!face.loaded[code]) GlyphOf(face, font, code);
        const PixelRect& ink = face.ink[code];
        // A blank's ink is all zeros; merging it would stretch the box to the pen, so " A" with a
        // 3-pixel blank and ink from -1 would start at 0 instead of 2.
        if (ink.right > ink.left) {
            left = std::min(left, x + ink.left);
            right = std::max(right, x + ink.right);
            top = std::min(top, ink.top);
            bottom = std::max(bottom, ink.bottom);
        }
        x += face.advance[code];
    }
    // With no inked character right is still INT32_MIN; the advances are returned all the same,
    // with an empty ink.
    if (right < left) return TextExtent{x, PixelRect{}};
    return TextExtent{x, PixelRect{left, top, right, bottom}};
}

void GlyphCache::Draw(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                      const char* text, int count, uint32_t rgb) {
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Bounds are in screen pixels, as Row() takes them, so a scaled surface is limited by
    // PixelWidth() rather than width.
    const int areaLeft = std::max(clip.left, 0), areaRight = std::min(clip.right, s.PixelWidth());
    const int areaTop = std::max(clip.top, 0), areaBottom = std::min(clip.bottom, s.PixelHeight());
    Face& face = FaceOf(font);
    for (int i = 0; i < count; ++i) {
        const Glyph& gl = GlyphOf(face, font, static_cast<unsigned char>(text[i]));
        const int left = x - gl.originX;
        // A glyph wholly outside the area gets x1 <= x0 or y1 <= y0, and the loops below simply do
        // not run.
        const int x0 = std::max(left, areaLeft), x1 = std::min(left + gl.width, areaRight);
        const int y0 = std::max(y, areaTop), y1 = std::min(y + gl.height, areaBottom);
        for (int py = y0; py < y1; ++py) {
            uint32_t* row = s.Row(py);
            // Counted from y rather than y0, so a glyph clipped at the top starts at the matching
            // mask row.
            const uint8_t* mask = gl.alpha.data() + static_cast<size_t>(py - y) * gl.width;
            for (int px = x0; px < x1; ++px) {
                const unsigned al = mask[px - left];
                if (!al) continue;
                const uint32_t d = row[px];
                // Adding 127 rounds to the nearest value: 255 at alpha 64 over 0 is 16447 / 255 =
                // 64. The result cannot exceed 255, so no channel spills into its neighbour when
                // packed.
                const unsigned dr = (r * al + ((d >> 16) & 0xFF) * (255 - al) + 127) / 255;
                const unsigned dg = (g * al + ((d >> 8) & 0xFF) * (255 - al) + 127) / 255;
                const unsigned db = (b * al + (d & 0xFF) * (255 - al) + 127) / 255;
                row[px] = (dr << 16) | (dg << 8) | db;
            }
        }
        // The pen moves on for clipped glyphs too, which keeps later characters in place.
        x += gl.advance;
    }
}

} // namespace platform
