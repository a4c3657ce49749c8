// The whole factor by which the desktop backend scales the layer's pixels on
// a high-density screen, from what the desktop says of its screen.
#pragma once

#include <string>

namespace platform {

struct ScaleSources {
    std::string override;       // VORLEX_SCALE
    std::string desktopScale;   // GDK_SCALE: the desktop's own whole scale
    std::string fontResolution; // the X resource Xft.dpi, dots per inch
    float displayDpi = 0;       // the display's as SDL measures it; 0 unknown
};

// VORLEX_SCALE, as it is, when it is a whole number from 1 to 64; else the
// desktop's scale setting; else its font resolution over 96 dots per inch;
// else the display's own resolution over 96 (from 144, half as much again,
// up); these rounded to the nearest whole factor and kept to 1..4. A setting
// that is not a number from 1 up is passed over.
int ChooseScale(const ScaleSources& sources);

// The density the layer draws the windows' surfaces at for windows of
// `windowScale`: the largest whole factor of it that is at most `densest`,
// so that the present makes whole screen pixels of each surface pixel
// (windows of 6 take surfaces of 3, each pixel shown twice each way; of 5,
// surfaces of 1).
int SurfaceScaleFor(int windowScale, int densest);

} // namespace platform
