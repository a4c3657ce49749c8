// Surfaces and text: fills, frames, text through the backend, icons.
#include "surface/surface.h"

#include "resource/resource_types.h"

#include <algorithm>

namespace platform {

void FillSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb) {
    r = Intersect(Intersect(r, clip), PixelRect{0, 0, s.width, s.height});
    if (IsEmpty(r)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = s.Row(y);
        std::fill(row + r.left, row + r.right, rgb);
    }
}

void FrameSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb, int t) {
    if (IsEmpty(r) || t <= 0) return;
    int h = std::min(t, (r.bottom - r.top + 1) / 2), v = std::min(t, (r.right - r.left + 1) / 2);
    FillSurface(s, clip, {r.left, r.top, r.right, r.top + h}, rgb);
    FillSurface(s, clip, {r.left, r.bottom - h, r.right, r.bottom}, rgb);
    FillSurface(s, clip, {r.left, r.top + h, r.left + v, r.bottom - h}, rgb);
    FillSurface(s, clip, {r.right - v, r.top + h, r.right, r.bottom - h}, rgb);
}

void DottedFrame(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb) {
    PixelRect c = Intersect(Intersect(clip, PixelRect{0, 0, s.width, s.height}), r);
    auto dot = [&](int x, int y) {
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) s.Row(y)[x] = rgb;
    };
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

FontMetrics Metrics(const FontSpec& font) {
    return CurrentBackend()->GetFontMetrics(font);
}

int TextWidth(const FontSpec& font, const char* text, int count) {
    if (count <= 0) return 0;
    return CurrentBackend()->MeasureText(font, text, count);
}

PixelRect TextInk(const FontSpec& font, const char* text, int count) {
    if (count <= 0) return PixelRect{};
    return CurrentBackend()->TextInk(font, text, count);
}

void DrawTextAt(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                const char* text, int count, uint32_t rgb) {
    if (count <= 0) return;
    PixelRect c = Intersect(clip, PixelRect{0, 0, s.width, s.height});
    if (IsEmpty(c)) return;
    CurrentBackend()->DrawText(s, c, x, y, font, text, count, rgb);
}

int MnemonicTextWidth(const FontSpec& font, const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return TextWidth(font, plain.data(), static_cast<int>(plain.size()));
}

void DrawMnemonicText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                      const std::string& text, uint32_t rgb) {
    std::string plain;
    int underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && underline < 0) underline = static_cast<int>(plain.size());
        }
        plain += text[i];
    }
    DrawTextAt(s, clip, x, y, font, plain.data(), static_cast<int>(plain.size()), rgb);
    if (underline >= 0) {
        FontMetrics m = Metrics(font);
        int x0 = x + TextWidth(font, plain.data(), underline);
        int x1 = x + TextWidth(font, plain.data(), underline + 1);
        FillSurface(s, clip, {x0, y + m.ascent + 1, x1, y + m.ascent + 2}, rgb);
    }
}

void DrawIcon(Surface& s, const PixelRect& clip, int x, int y, const IconResource* icon) {
    if (!icon) return;
    PixelRect c = Intersect(clip, PixelRect{0, 0, s.width, s.height});
    for (int j = 0; j < icon->Height; ++j)
        for (int i = 0; i < icon->Width; ++i) {
            int k = j * icon->Width + i;
            if (icon->Mask && icon->Mask[k]) continue;
            int px = x + i, py = y + j;
            if (px < c.left || px >= c.right || py < c.top || py >= c.bottom) continue;
            int index = icon->Pixels[k];
            if (index < icon->PaletteSize) s.Row(py)[px] = icon->Palette[index] & 0xFFFFFF;
        }
}

} // namespace platform
