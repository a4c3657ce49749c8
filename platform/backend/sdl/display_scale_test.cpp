// The desktop backend's scale: the override, the desktop's scale setting,
// its font resolution and the display's, in that order, and settings that
// are no numbers passed over; and the density of the layer's surfaces in
// windows of each scale.
#include "display_scale.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct ScaleCase {
    const char* name;
    platform::ScaleSources sources;
    int scale;
};

const ScaleCase Cases[] = {
    {"nothing known", {}, 1},
    {"a plain display", {"", "", "", 96}, 1},
    {"a display of 1.4", {"", "", "", 134}, 1},
    {"a display of 1.5", {"", "", "", 144}, 2},
    {"a display of 3", {"", "", "", 288}, 3},
    {"a display past 4", {"", "", "", 600}, 4},
    {"the font resolution over the display", {"", "", "192", 96}, 2},
    {"a plain font resolution over a dense display", {"", "", "96", 288}, 1},
    {"a font resolution of 1.25", {"", "", "120", 0}, 1},
    {"a font resolution of 1.5", {"", "", "144.0", 0}, 2},
    {"the desktop's scale over the font resolution", {"", "3", "96", 0}, 3},
    {"the desktop's scale kept to 4", {"", "6", "", 0}, 4},
    {"the override over everything", {"1", "2", "192", 288}, 1},
    {"the override as it is", {"6", "", "", 0}, 6},
    {"an override with blanks", {"2 ", "", "", 0}, 2},
    {"a fractional override passed over", {"1.5", "", "192", 0}, 2},
    {"a zero override passed over", {"0", "", "", 288}, 3},
    {"letters passed over", {"two", "big", "lots", 0}, 1},
    {"a negative setting passed over", {"-2", "-2", "-192", 0}, 1},
    {"an override past 64 passed over", {"100", "", "", 0}, 1},
};

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, ComesFromTheFirstSettingThatHoldsANumber) {
    EXPECT_EQ(platform::ChooseScale(GetParam().sources), GetParam().scale) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Sources, ScaleTest, ::testing::ValuesIn(Cases));

// Windows of 1 to 4 take surfaces of their own density; past the densest
// surface, the largest that shows each pixel as whole screen pixels.
TEST(SurfaceScale, IsTheLargestWholeFactorOfTheWindowsScaleUpToTheDensest) {
    const int windows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 64};
    const int surfaces[] = {1, 2, 3, 4, 1, 3, 1, 4, 3, 4, 4};
    for (size_t i = 0; i < std::size(windows); ++i)
        EXPECT_EQ(platform::SurfaceScaleFor(windows[i], 4), surfaces[i])
            << "windows of " << windows[i];
    EXPECT_EQ(platform::SurfaceScaleFor(6, 2), 2);
    EXPECT_EQ(platform::SurfaceScaleFor(3, 1), 1);
}

} // namespace
