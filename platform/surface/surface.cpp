// Surfaces and text: fills, frames, text through the backend, icons.
#include "surface/surface.h"

#include "resource/resource_types.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Layer pixels as the surface's own, `k` of them each way to one.
PixelRect Scaled(const PixelRect& r, int k) {
    return PixelRect{r.left * k, r.top * k, r.right * k, r.bottom * k};
}

FontSpec ScaledFont(const FontSpec& font, int k) {
    return FontSpec{font.bold, font.pixelSize * k};
}

// n pixels from p set to rgb, four at a time: a window's repaint fills most
// of its surface, and one pixel at a time the stores take four times as
// many instructions.
void FillRun(uint32_t* p, size_t n, uint32_t rgb) {
    using Quad = uint32_t __attribute__((vector_size(16)));
    // Adding the scalar to a zero vector puts rgb in each of the four lanes.
    const Quad quad = Quad{} + rgb;
    size_t i = 0;
    // The copy goes through memcpy because p + i need not lie on a 16-byte boundary: a run may
    // start at any pixel of a row. With n = 10 it stores at 0 and 4, and the loop below sets
    // pixels 8 and 9.
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, &quad, sizeof quad);
    for (; i < n; ++i) p[i] = rgb;
}

// One layer pixel, all the surface's pixels of it.
void PutPixel(Surface& s, int x, int y, uint32_t rgb) {
    // At scale 2, layer pixel (3, 5) is columns 6 and 7 of rows 10 and 11. Nothing is clipped
    // here, so callers test x and y against the clip and the surface first.
    const int k = s.scale;
    for (int py = y * k; py < (y + 1) * k; ++py) std::fill_n(s.Row(py) + x * k, k, rgb);
}

// The text's width, and every pixel DrawTextAt of it with its pen at (0, 0)
// may touch, relative to the pen and the top of the line box.
TextExtent TextExtentOf(const FontSpec& font, const char* text, int count) {
    TextExtent run = CurrentBackend()->MeasureRun(font, text, count);
    // A reference into run: widening it below changes what is returned, while the width stays that
    // of the unscaled font.
    PixelRect& ink = run.ink;
    // On a denser surface the text is drawn in the larger font, whose ink
    // may reach a little further.
    const int k = DeviceScale();
    if (k > 1) {
        const PixelRect dense = CurrentBackend()->MeasureRun(ScaledFont(font, k), text, count).ink;
        // Left and top must round down, but division truncates towards zero, so a negative
        // remainder takes one more off: at k = 2, -3 gives -1 - 1 = -2. Right and bottom round up:
        // 5 gives 3.
        ink.left = std::min(ink.left, dense.left / k - (dense.left % k < 0 ? 1 : 0));
        ink.top = std::min(ink.top, dense.top / k - (dense.top % k < 0 ? 1 : 0));
        ink.right = std::max(ink.right, (dense.right + k - 1) / k);
        ink.bottom = std::max(ink.bottom, (dense.bottom + k - 1) / k);
    }
    return run;
}

// Whether the memo's entry is of this run.
bool Holds(const TextBoxMemo::Entry& e, const FontSpec& font, int scale, const char* text,
           int count) {
    // The count is compared first, so memcmp reads no further than the stored run. An unused entry
    // has scale 0, which DeviceScale never returns, so it can't match even an empty run.
    return e.count == count && e.scale == scale && e.font == font &&
           std::memcmp(e.text, text, static_cast<size_t>(count)) == 0;
}

} // namespace

int DeviceScale() {
    Backend* b = CurrentBackend();
    return b ? std::clamp(b->SurfaceScale(), 1, MaxSurfaceScale) : 1;
}

void FillSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb) {
    // Clipping is done in layer pixels, before scaling. A rectangle wholly outside comes out empty
    // and returns, so the width cast to size_t below is positive.
    r = Intersect(Intersect(r, clip), PixelRect{0, 0, s.width, s.height});
    if (IsEmpty(r)) return;
    const PixelRect p = Scaled(r, s.scale);
    for (int y = p.top; y < p.bottom; ++y) {
        uint32_t* row = s.Row(y);
        FillRun(row + p.left, static_cast<size_t>(p.right - p.left), rgb);
    }
}

void FrameSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb, int t) {
    if (IsEmpty(r) || t <= 0) return;
    // Half the side, rounded up, is the most a bar needs: with height 5 and t = 10, h is 3, so the
    // bars take rows 0-2 and 2-4 and stay inside r.
    int h = std::min(t, (r.bottom - r.top + 1) / 2), v = std::min(t, (r.right - r.left + 1) / 2);
    FillSurface(s, clip, {r.left, r.top, r.right, r.top + h}, rgb);
    FillSurface(s, clip, {r.left, r.bottom - h, r.right, r.bottom}, rgb);
    // The sides fill only the rows between the bars. When the bars meet, this rectangle is empty
    // and FillSurface drops it.
    FillSurface(s, clip, {r.left, r.top + h, r.left + v, r.bottom - h}, rgb);
    FillSurface(s, clip, {r.right - v, r.top + h, r.right, r.bottom - h}, rgb);
}

void DottedFrame(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb) {
    PixelRect c = Intersect(Intersect(clip, PixelRect{0, 0, s.width, s.height}), r);
    auto dot = [&](int x, int y) {
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) PutPixel(s, x, y, rgb);
    };
    // The steps count from r's own corner, not the clip's, so repainting a part puts the dots on
    // the same pixels as before.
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

PixelRect TextBox(const FontSpec& font, const char* text, int count) {
    const FontMetrics m = Metrics(font);
    const int rows = std::max(m.height, m.inkHeight);
    // An empty run keeps the height of a line but has no width, so Union treats it as empty.
    if (count <= 0) return PixelRect{0, 0, 0, rows};
    const TextExtent run = TextExtentOf(font, text, count);
    // With width 20, 16 rows and ink from (-1, 2) to (21, 12), the box is (-1, 0) to (21, 16).
    return Union(PixelRect{0, 0, run.width, rows}, run.ink);
}

PixelRect TextBox(TextBoxMemo& memo, const FontSpec& font, const char* text, int count) {
    if (count < 0 || count > TextBoxMemo::LongestRun) return TextBox(font, text, count);
    // Another backend measures with fonts of its own.
    if (memo.backend != CurrentBackend()) {
        memo = TextBoxMemo{};
        memo.backend = CurrentBackend();
    }
    const int scale = DeviceScale();
    size_t at = memo.next;
    if (!Holds(memo.entries[at], font, scale, text, count)) {
        // The run is not where the order of the last repaint would put it, so every entry is
        // searched.
        at = 0;
        while (at < TextBoxMemo::Size && !Holds(memo.entries[at], font, scale, text, count)) ++at;
        if (at == TextBoxMemo::Size) {
            // A miss overwrites the entry at next, and the whole key is stored with the box: a
            // field left out would let a later run match wrongly.
            at = memo.next;
            TextBoxMemo::Entry& e = memo.entries[at];
            e.font = font;
            e.scale = scale;
            e.count = count;
            std::copy_n(text, count, e.text);
            e.box = TextBox(font, text, count);
        }
    }
    // The next lookup starts one further on, and after entry 15 at 0 again, so runs repeated in
    // order are found at the first comparison.
    memo.next = (at + 1) % TextBoxMemo::Size;
    return memo.entries[at].box;
}

void DrawTextAt(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                const char* text, int count, uint32_t rgb) {
    if (count <= 0) return;
    PixelRect c = Intersect(clip, PixelRect{0, 0, s.width, s.height});
    if (IsEmpty(c)) return;
    const int k = s.scale;
    if (k == 1) {
        CurrentBackend()->DrawText(s, c, x, y, font, text, count, rgb);
        return;
    }
    // Clip, pen and font size grow together, as the backend draws in the surface's own pixels: at
    // k = 2, a pen at (10, 20) with a 13-pixel font becomes (20, 40) with 26.
    CurrentBackend()->DrawText(s, Scaled(c, k), x * k, y * k, ScaledFont(font, k), text, count,
                               rgb);
}

int MnemonicTextWidth(const FontSpec& font, const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // The same rule as in DrawMnemonicText, so that width and drawing agree: "A&&B" measures
        // as "A&B", and an '&' at the very end is kept.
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
            // The index is into plain, where the markers are gone: "E&xit" gives 1 in "Exit". Only
            // the first marked letter counts, and "&&" marks none.
            if (text[i] != '&' && underline < 0) underline = static_cast<int>(plain.size());
        }
        plain += text[i];
    }
    DrawTextAt(s, clip, x, y, font, plain.data(), static_cast<int>(plain.size()), rgb);
    if (underline >= 0) {
        FontMetrics m = Metrics(font);
        // The letter's edges are the widths of the text before it and of the text including it, so
        // the line fits under it in a proportional font too.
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
            // A nonzero mask entry means transparent; without a mask no pixel is skipped here.
            if (icon->Mask && icon->Mask[k]) continue;
            int px = x + i, py = y + j;
            if (px < c.left || px >= c.right || py < c.top || py >= c.bottom) continue;
            int index = icon->Pixels[k];
            // An index beyond the palette draws nothing. The top byte is cleared to keep the
            // surface's 0x00RRGGBB form.
            if (index < icon->PaletteSize) PutPixel(s, px, py, icon->Palette[index] & 0xFFFFFF);
        }
}

} // namespace platform
