// The choice of the desktop backend's scale (display_scale.h).
#include "display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

constexpr int MaxScale = 4;
constexpr double BaseDpi = 96;

// The number a setting holds, whole or with a fraction; 0 for none.
double NumberIn(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Trailing blanks are allowed, other trailing text is not. Writing !(value >= 1) also rejects
    // NaN, which value < 1 would let through.
    if (end == start || !end || *end != '\0' || !(value >= 1)) return 0;
    return value;
}

int Whole(double factor) {
    return std::clamp(static_cast<int>(std::lround(factor)), 1, MaxScale);
}

} // namespace

int ChooseScale(const ScaleSources& s) {
    // An override may exceed MaxScale, up to 64, but must be whole: 1.5 is ignored and the next
    // source decides.
    if (double v = NumberIn(s.override); v > 0 && v == std::floor(v) && v <= 64)
        return static_cast<int>(v);
    if (double v = NumberIn(s.desktopScale); v > 0) return Whole(v);
    // 144 / 96 is 1.5 and rounds to 2; 120 / 96 is 1.25 and gives 1.
    if (double dpi = NumberIn(s.fontResolution); dpi > 0) return Whole(dpi / BaseDpi);
    if (s.displayDpi >= 1.5 * BaseDpi) return Whole(s.displayDpi / BaseDpi);
    return 1;
}

int SurfaceScaleFor(int windowScale, int densest) {
    // Finds the largest divisor of windowScale not above densest: 4 and 3 give 2, while 3 and 2
    // give 1.
    for (int k = std::min(windowScale, densest); k > 1; --k)
        if (windowScale % k == 0) return k;
    return 1;
}

} // namespace platform
