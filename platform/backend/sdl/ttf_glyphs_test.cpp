// The desktop backend's characters as the glyph cache gets them: the bold 4
// of the chart's axis labels (13 pixels) stands on its stem. Light hinting
// drew it a row short, its crossbar low and the stem's stub below it with
// the bar's end standing off like a full stop: "+4." at 800 x 600.
#include "ttf_glyphs.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A pixel at least half covered.
bool Ink(const platform::Glyph& g, int x, int y) {
    return g.alpha[static_cast<size_t>(y) * g.width + x] >= 128;
}

int InkInRow(const platform::Glyph& g, int y) {
    int count = 0;
    for (int x = 0; x < g.width; ++x) count += Ink(g, x, y);
    return count;
}

TEST(TtfGlyphs, TheBoldFourStandsOnItsStemBelowTheCrossbar) {
    ASSERT_EQ(TTF_Init(), 0);
    FcInit();
    platform::TtfGlyphs glyphs;
    std::string why;
    if (!glyphs.FindFaces(&why)) GTEST_SKIP() << why;
    const platform::FontSpec labels{true, 13};
    platform::Glyph four;
    glyphs.LoadGlyph(labels, glyphs.LoadMetrics(labels), '4', &four);
    ASSERT_GT(four.width, 0);
    int top = -1, bottom = -1, crossbar = -1;
    for (int y = 0; y < four.height; ++y) {
        if (InkInRow(four, y) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        // The crossbar is the widest row; the lowest of equals.
        if (crossbar < 0 || InkInRow(four, y) >= InkInRow(four, crossbar)) crossbar = y;
    }
    const int height = bottom - top + 1, stem = bottom - crossbar;
    // The faces draw the bar a quarter of the digit's height or more above
    // the foot of the stem.
    EXPECT_GE(4 * stem, height) << "rows below the crossbar: " << stem << " of " << height;
    glyphs.CloseFonts();
    TTF_Quit();
}

} // namespace
