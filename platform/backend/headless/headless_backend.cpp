// The headless backend's text, and its one instance.
#include "headless_backend.h"

#include <algorithm>

namespace platform {

void HeadlessBackend::DrawText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& f,
                               const char* text, int count, uint32_t rgb) {
    const int cw = CellWidth(f);
    const int top = std::max({y + f.pixelSize / 3, clip.top, 0});
    const int bottom = std::min({y + f.pixelSize, clip.bottom, s.height});
    for (int i = 0; i < count; ++i, x += cw) {
        if (text[i] == ' ') continue;
        const int left = std::max({x + 1, clip.left, 0});
        const int right = std::min({x + cw - 1, clip.right, s.width});
        if (left >= right) continue;
        for (int row = top; row < bottom; ++row)
            std::fill(s.Row(row) + left, s.Row(row) + right, rgb);
    }
}

HeadlessBackend& TheHeadlessBackend() {
    static HeadlessBackend backend;
    return backend;
}

} // namespace platform
