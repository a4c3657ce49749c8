// Surfaces and text: the layer's lowest module. Filling, framing and dotted
// frames in a surface, text and menu-style labels through the backend's
// fonts, icons, and the colours and font of the layer's own window parts.
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. This module uses only the backend interface and the
// resource types; everything above draws through it.
#pragma once

#include "backend/backend.h"
#include "winapi.h"

#include <algorithm>
#include <string>

struct IconResource;

namespace platform {

// Colours of the layer's own drawing, as surface pixels (0x00RRGGBB).
constexpr uint32_t FaceColor = 0xC0C0C0; // dialog and button face
constexpr uint32_t ShadowColor = 0x808080;
constexpr uint32_t HighlightColor = 0x000080; // selected menu item, selected text
constexpr uint32_t GrayTextColor = 0x808080;

// The system font: the stock font of every device context and of the menu bar.
constexpr FontSpec SystemFont{true, 13};

// COLORREF (0x00BBGGRR) to surface pixel (0x00RRGGBB) and back.
inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// Rectangles, inline: every drawing call clips and bounds a few.
inline bool IsEmpty(const PixelRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}
// The smallest rectangle holding both; an empty one adds nothing.
inline PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}
inline PixelRect Offset(PixelRect r, int dx, int dy) {
    return PixelRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// How many of the screen's pixels each way the backend shows a layer pixel
// with (1 to MaxSurfaceScale): the scale of every top-level window's
// surface.
int DeviceScale();

// Each clips to `clip` and to the surface.
void FillSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb);
// An outline `thickness` pixels wide inside r.
void FrameSurface(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb, int thickness);
// Every other pixel of r's outline (the focus frame of a button).
void DottedFrame(Surface& s, const PixelRect& clip, PixelRect r, uint32_t rgb);

// Text through the backend: the top of the line box at y, no background.
void DrawTextAt(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                const char* text, int count, uint32_t rgb);
int TextWidth(const FontSpec& font, const char* text, int count);
FontMetrics Metrics(const FontSpec& font);

// The box of a run of text with its pen at (0, 0), relative to the pen and
// the top of the line box: its advances by the rows any character of the
// font reaches, grown to every pixel DrawTextAt of it may touch at the
// device's scale. Opaque text's background is this box.
PixelRect TextBox(const FontSpec& font, const char* text, int count);

// The boxes of the runs measured last. A window repainted over and over
// draws the same runs in the same order (the chart after every batch: its
// captions and axis labels), and a run's box depends only on the backend,
// the font, the device's scale and the characters; so a run is measured
// once and then found here, looked for first where the run after the one
// found last is kept. A new run takes that place. A repainting of more runs
// than the memo holds is measured run by run, as without it.
struct TextBoxMemo {
    static constexpr int LongestRun = 64; // longer runs are measured every time
    static constexpr size_t Size = 16;
    struct Entry {
        FontSpec font;
        int scale = 0; // 0: the entry holds no run
        int count = 0;
        char text[LongestRun] = {};
        PixelRect box;
    };
    const Backend* backend = nullptr; // what the boxes were measured on
    Entry entries[Size];
    size_t next = 0; // the entry after the one found or stored last
};
// TextBox, found in the memo when the run is there, and kept there when not
// (a count below 0 is an empty run, as there).
PixelRect TextBox(TextBoxMemo& memo, const FontSpec& font, const char* text, int count);

// Menu-style label: '&' dropped and the following letter underlined.
void DrawMnemonicText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& font,
                      const std::string& text, uint32_t rgb);
int MnemonicTextWidth(const FontSpec& font, const std::string& text);

// The icon with its top left corner at (x, y); its transparent pixels leave
// the surface as it is. Nothing for a null icon.
void DrawIcon(Surface& s, const PixelRect& clip, int x, int y, const IconResource* icon);

} // namespace platform
