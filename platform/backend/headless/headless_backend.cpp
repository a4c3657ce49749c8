// The headless backend's text, and its one instance.
#include "headless_backend.h"

#include <algorithm>

namespace platform {

void HeadlessBackend::DrawText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& f,
                               const char* text, int count, uint32_t rgb) {
    const int cw = CellWidth(f);
    // Rows are the same for the whole string, so they are bounded once, by clip and by surface,
    // which keeps s.Row inside the pixels. For pixelSize 13 at y 0 they run from 4 to 12.
    const int top = std::max({y + f.pixelSize / 3, clip.top, 0});
    const int bottom = std::min({y + f.pixelSize, clip.bottom, s.height});
    for (int i = 0; i < count; ++i, x += cw) {
        if (text[i] == ' ') continue;
        const int left = std::max({x + 1, clip.left, 0});
        const int right = std::min({x + cw - 1, clip.right, s.width});
        // A cell wholly outside the clip gives left >= right, and std::fill must not get a
        // reversed range.
        if (left >= right) continue;
        for (int row = top; row < bottom; ++row)
            std::fill(s.Row(row) + left, s.Row(row) + right, rgb);
    }
}

void HeadlessBackend::Present(NativeWindow window, const Surface& s) {
    if (!keepingFrames) return;
    // FNV-1a, a pixel at a time, over the size and the pixels.
    uint64_t h = 0xCBF29CE484222325ull;
    // Width and height go in first, so a 2 x 3 and a 3 x 2 surface of equal pixels feed different
    // sequences.
    auto add = [&h](uint32_t v) { h = (h ^ v) * 0x100000001B3ull; };
    add(static_cast<uint32_t>(s.width));
    add(static_cast<uint32_t>(s.height));
    for (uint32_t p : s.pixels) add(p);
    frames.push_back({window, h});
}

HeadlessBackend& TheHeadlessBackend() {
    static HeadlessBackend backend;
    return backend;
}

} // namespace platform
