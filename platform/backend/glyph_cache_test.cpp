// The shared glyph cache: each font and character asked of the renderer once,
// the pen advanced by the advances, the mask placed by its origin, each pixel
// blended by its alpha, and nothing drawn outside the clip or the surface.
#include "backend/glyph_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace platform {
namespace {

constexpr uint32_t Background = 0x0000FF;

// 'A': advance 4, a mask of 6 x 2 starting one pixel left of the pen, its
// alphas rising along the first row; the second row opaque. ' ': advance 3,
// no mask.
class FakeSource final : public GlyphSource {
  public:
    FontMetrics LoadMetrics(const FontSpec& font) override {
        ++metricsLoads[{font.bold, font.pixelSize}];
        return FontMetrics{font.pixelSize, 2, font.pixelSize + 2, font.bold ? 6 : 5};
    }
    void LoadGlyph(const FontSpec& font, const FontMetrics&, unsigned char code,
                   Glyph* glyph) override {
        ++glyphLoads[{font.pixelSize, code}];
        if (code == ' ') {
            glyph->advance = 3;
            return;
        }
        glyph->advance = 4;
        glyph->originX = 1;
        glyph->width = 6;
        glyph->height = 2;
        glyph->alpha = {0, 1, 64, 128, 254, 255, 255, 255, 255, 255, 255, 255};
    }
    std::map<std::pair<bool, int>, int> metricsLoads;
    std::map<std::pair<int, unsigned char>, int> glyphLoads;
};

Surface Filled(int width, int height) {
    Surface s;
    s.Resize(width, height, Background);
    return s;
}

const FontSpec Font{false, 11};

TEST(GlyphCache, AsksTheRendererOnceForEachFontAndCharacter) {
    FakeSource source;
    GlyphCache cache(source);
    Surface s = Filled(40, 4);
    for (int i = 0; i < 3; ++i) {
        cache.Draw(s, PixelRect{0, 0, 40, 4}, 1, 0, Font, "AA A", 4, 0xFFFFFF);
        EXPECT_EQ(cache.Measure(Font, "A A", 3), 11);
        EXPECT_EQ(cache.Metrics(FontSpec{true, 11}).averageWidth, 6);
    }
    EXPECT_EQ(cache.Metrics(Font).height, 13);
    EXPECT_EQ(source.metricsLoads.size(), 2u);
    for (auto& [font, loads] : source.metricsLoads) EXPECT_EQ(loads, 1);
    EXPECT_EQ((source.glyphLoads[{11, 'A'}]), 1);
    EXPECT_EQ((source.glyphLoads[{11, ' '}]), 1);
}

TEST(GlyphCache, BlendsEachPixelByItsAlpha) {
    FakeSource source;
    GlyphCache cache(source);
    Surface s = Filled(8, 2);
    cache.Draw(s, PixelRect{0, 0, 8, 2}, 1, 0, Font, "A", 1, 0xFF0000);
    // Red over blue, each channel (colour * a + pixel * (255 - a) + 127) / 255.
    const struct {
        int x;
        uint32_t expected;
    } cases[] = {
        {0, 0x0000FF}, // alpha 0: untouched
        {1, 0x0100FE}, // alpha 1: (255 + 127) / 255 = 1, (254 * 255 + 127) / 255 = 254
        {2, 0x4000BF}, // alpha 64: 16447 / 255 = 64, 48832 / 255 = 191
        {3, 0x80007F}, // alpha 128: 32767 / 255 = 128, 32512 / 255 = 127
        {4, 0xFE0001}, // alpha 254
        {5, 0xFF0000}, // alpha 255: the colour itself
        {6, 0x0000FF}, // past the mask
    };
    for (auto& c : cases) EXPECT_EQ(s.Row(0)[c.x], c.expected) << "x " << c.x;
    EXPECT_EQ(s.Row(1)[0], 0xFF0000u);
    EXPECT_EQ(s.Row(1)[5], 0xFF0000u);
    EXPECT_EQ(s.Row(1)[6], Background);
}

TEST(GlyphCache, PlacesTheMaskByItsOriginAndAdvancesThePen) {
    FakeSource source;
    GlyphCache cache(source);
    Surface s = Filled(16, 2);
    // Pens at 3, 7 (after "A") and 10 (after " "): masks from 2 and 9.
    cache.Draw(s, PixelRect{0, 0, 16, 2}, 3, 0, Font, "A A", 3, 0x000000);
    for (int x = 0; x < 16; ++x) {
        bool covered = (x >= 2 && x < 8) || (x >= 9 && x < 15);
        EXPECT_EQ(s.Row(1)[x], covered ? 0x000000u : Background) << "x " << x;
    }
}

TEST(GlyphCache, DrawsNothingOutsideTheClipOrTheSurface) {
    FakeSource source;
    GlyphCache cache(source);
    const struct {
        PixelRect clip;
        int x, y;
    } cases[] = {
        {{2, 0, 5, 2}, 1, 0},         // clipped left and right
        {{0, 1, 8, 2}, 1, 0},         // clipped above
        {{-10, -10, 20, 20}, -3, -1}, // past the surface's left and top edges
        {{-10, -10, 20, 20}, 5, 1},   // past its right and bottom edges
    };
    for (auto& c : cases) {
        Surface s = Filled(8, 2);
        cache.Draw(s, c.clip, c.x, c.y, Font, "A", 1, 0xFFFFFF);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inClip =
                    x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                bool inMask = x >= c.x - 1 && x < c.x + 5 && y >= c.y && y < c.y + 2;
                if (!inClip || !inMask) {
                    EXPECT_EQ(s.Row(y)[x], Background) << x << "," << y;
                } else if (y == c.y + 1) {
                    EXPECT_EQ(s.Row(y)[x], 0xFFFFFFu) << x << "," << y;
                }
            }
    }
}

TEST(GlyphCache, ExtentIsTheAdvancesAndExactlyThePixelsThatDrawingTouches) {
    FakeSource source;
    GlyphCache cache(source);
    const struct {
        const char* text;
        PixelRect ink;
    } cases[] = {
        {"A", {-1, 0, 5, 2}},
        {"A A", {-1, 0, 12, 2}}, // the second mask from pen 7
        {" A", {2, 0, 8, 2}},
        {"  ", {0, 0, 0, 0}}, // blanks have no mask
    };
    for (auto& c : cases) {
        const int count = static_cast<int>(std::strlen(c.text));
        const TextExtent extent = cache.Extent(Font, c.text, count);
        EXPECT_EQ(extent.width, cache.Measure(Font, c.text, count)) << c.text;
        const PixelRect& ink = extent.ink;
        EXPECT_EQ(ink.left, c.ink.left) << c.text;
        EXPECT_EQ(ink.top, c.ink.top) << c.text;
        EXPECT_EQ(ink.right, c.ink.right) << c.text;
        EXPECT_EQ(ink.bottom, c.ink.bottom) << c.text;
        // Drawn with the pen at (3, 1), the changed pixels fill that rectangle.
        Surface s = Filled(20, 4);
        cache.Draw(s, PixelRect{0, 0, 20, 4}, 3, 1, Font, c.text, count, 0xFFFFFF);
        PixelRect changed{20, 4, 0, 0};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 20; ++x)
                if (s.Row(y)[x] != Background) {
                    changed.left = std::min(changed.left, x - 3);
                    changed.right = std::max(changed.right, x - 3 + 1);
                    changed.top = std::min(changed.top, y - 1);
                    changed.bottom = std::max(changed.bottom, y - 1 + 1);
                }
        if (ink.right > ink.left) {
            EXPECT_EQ(changed.left, ink.left) << c.text;
            EXPECT_EQ(changed.right, ink.right) << c.text;
            EXPECT_EQ(changed.top, ink.top) << c.text;
            EXPECT_EQ(changed.bottom, ink.bottom) << c.text;
        } else {
            EXPECT_GT(changed.left, changed.right) << c.text << ": nothing drawn";
        }
    }
}

// Masks of four opaque rows under a line box of two, with the font's ink
// height given.
class TallSource final : public GlyphSource {
  public:
    explicit TallSource(int inkHeight) : inkHeight(inkHeight) {}
    FontMetrics LoadMetrics(const FontSpec&) override {
        FontMetrics m{2, 0, 2, 2};
        m.inkHeight = inkHeight;
        return m;
    }
    void LoadGlyph(const FontSpec&, const FontMetrics&, unsigned char, Glyph* glyph) override {
        glyph->advance = 2;
        glyph->width = 2;
        glyph->height = 4;
        glyph->alpha.assign(8, 255);
    }
    int inkHeight;
};

TEST(GlyphCache, MasksReachNoLowerThanTheLineBoxOrTheFontsInkHeight) {
    const struct { int inkHeight, rows; } cases[] = {{0, 2}, {1, 2}, {3, 3}, {4, 4}, {6, 4}};
    for (auto& c : cases) {
        TallSource source(c.inkHeight);
        GlyphCache cache(source);
        Surface s = Filled(4, 8);
        cache.Draw(s, PixelRect{0, 0, 4, 8}, 0, 0, Font, "A", 1, 0xFFFFFF);
        int rows = 0;
        for (int y = 0; y < 8; ++y) rows += s.Row(y)[0] != Background;
        EXPECT_EQ(rows, c.rows) << "ink height " << c.inkHeight;
        EXPECT_EQ(cache.Extent(Font, "A", 1).ink.bottom, c.rows) << "ink height " << c.inkHeight;
    }
}

} // namespace
} // namespace platform
