// The shared glyph cache and its blending (glyph_cache.h).
#include "backend/glyph_cache.h"

#include <algorithm>

namespace platform {

GlyphCache::Face& GlyphCache::FaceOf(const FontSpec& font) {
    const auto key = std::make_pair(font.bold, font.pixelSize);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    Face& face = faces[key];
    face.metrics = source.LoadMetrics(font);
    return face;
}

const FontMetrics& GlyphCache::Metrics(const FontSpec& font) {
    return FaceOf(font).metrics;
}

const Glyph& GlyphCache::GlyphOf(const FontSpec& font, unsigned char code) {
    Face& face = FaceOf(font);
    Glyph& glyph = face.glyphs[code];
    if (!face.loaded[code]) {
        face.loaded[code] = true;
        source.LoadGlyph(font, face.metrics, code, &glyph);
    }
    return glyph;
}

int GlyphCache::Measure(const FontSpec& font, const char* text, int count) {
    int width = 0;
    for (int i = 0; i < count; ++i)
        width += GlyphOf(font, static_cast<unsigned char>(text[i])).advance;
    return width;
}

void GlyphCache::Draw(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                      const char* text, int count, uint32_t rgb) {
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int areaLeft = std::max(clip.left, 0), areaRight = std::min(clip.right, s.width);
    const int areaTop = std::max(clip.top, 0), areaBottom = std::min(clip.bottom, s.height);
    for (int i = 0; i < count; ++i) {
        const Glyph& gl = GlyphOf(font, static_cast<unsigned char>(text[i]));
        const int left = x - gl.originX;
        const int x0 = std::max(left, areaLeft), x1 = std::min(left + gl.width, areaRight);
        const int y0 = std::max(y, areaTop), y1 = std::min(y + gl.height, areaBottom);
        for (int py = y0; py < y1; ++py) {
            uint32_t* row = s.Row(py);
            const uint8_t* mask = gl.alpha.data() + static_cast<size_t>(py - y) * gl.width;
            for (int px = x0; px < x1; ++px) {
                const unsigned al = mask[px - left];
                if (!al) continue;
                const uint32_t d = row[px];
                const unsigned dr = (r * al + ((d >> 16) & 0xFF) * (255 - al) + 127) / 255;
                const unsigned dg = (g * al + ((d >> 8) & 0xFF) * (255 - al) + 127) / 255;
                const unsigned db = (b * al + (d & 0xFF) * (255 - al) + 127) / 255;
                row[px] = (dr << 16) | (dg << 8) | db;
            }
        }
        x += gl.advance;
    }
}

} // namespace platform
