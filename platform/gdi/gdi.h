// The gdi module's own header: drawing objects (pens, brushes, the system
// font), device contexts with their mapping modes, the drawing lists of
// window surfaces, and the drawing trace.
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. The gdi knows no windows: a device context is made for
// a drawing target (a surface, where a client area lies in it, and its clip),
// which the user module describes when it hands out a context for a window.
#pragma once

#include "surface/surface.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Handles: an object is ObjectBase + its index, a device context DcBase + its
// index; at most MaxObjects and MaxDcs of them.
constexpr HGDIOBJ ObjectBase = 0x4000;
constexpr HDC DcBase = 0x6000;
constexpr size_t MaxObjects = 0x1FFF;
constexpr size_t MaxDcs = 0x0FFF;
constexpr int StockCount = 16;

struct GdiObject {
    enum Type { Free, Pen, Brush, Font } type = Free;
    COLORREF color = 0;
    uint32_t pixel = 0; // the colour as the surface's pixel (ToPixel), kept for drawing
    int width = 1;
    bool null = false; // the null pen or brush: draws nothing
    bool stock = false;
    FontSpec font;
};

// ---- Drawing lists ------------------------------------------------------------
//
// Drawing on a window is recorded rather than done: each operation goes, in
// surface pixels and with its clip, into the drawing list of the surface it
// draws on, and the list is rasterised into the surface only when something
// needs the pixels (presenting them, reading them back, drawing into the
// surface by other means, resizing it). The pixels are then exactly those of
// drawing at once: the operations run in their order, each as it was called.
//
// An operation that sets every pixel of its area whatever lies beneath (a
// filled rectangle, opaque text's background box) makes each earlier
// operation whose pixels all lie in that area drop out: nothing of it could
// show, since every pixel an operation touches depends on that pixel alone.
// Recording an operation only appends it. The list is swept for operations
// that could not show, newest first, once it holds SweepGrowth times what the
// last sweep left (and SweepSlack more at least), or more than its limit,
// and before it is rasterised: so a window repainting the same things over
// and over keeps a list of at most SweepGrowth repaints, and most operations
// are looked at once, when they are found covered. A list that holds more than its limit
// after a sweep is rasterised and starts again, so that its memory stays
// bounded whatever is drawn.

struct DrawingOp {
    enum class Kind : uint8_t { Fill, Rectangle, Text };
    Kind kind = Kind::Fill;
    bool filled = false; // Rectangle: filled with its brush; Text: on an opaque background
    int penWidth = 0;    // Rectangle: the outline's width, 0 for none
    PixelRect clip;      // surface coordinates
    // Fill, Rectangle: the area; Text: the background box, grown to every
    // pixel the characters may touch. Every pixel the operation may touch
    // lies in it (within the clip); a fill, a filled rectangle and opaque
    // text set every one of its pixels whatever lies beneath.
    PixelRect rect;
    uint32_t fill = 0; // Fill, Rectangle: the brush's pixel; Text: the background's
    uint32_t line = 0; // Rectangle: the pen's pixel; Text: the characters'
    int x = 0, y = 0;  // Text: the pen's start and the top of the line box
    FontSpec font;     // Text
    uint32_t textStart = 0, textCount = 0; // Text: its characters in the list's text
};

// What the sweep looks at of an operation, kept beside it so that a sweep
// reads a few bytes of each: the pixels it may touch (its rectangle within
// its clip and the surface, never none), which fit 16 bits, and whether it
// sets every one of them.
struct TouchedPixels {
    int16_t left, top, right, bottom;
    bool setsEvery;
};
constexpr size_t SweepGrowth = 16;
constexpr size_t SweepSlack = 32;
struct DrawingList {
    std::vector<DrawingOp> ops;
    std::vector<TouchedPixels> touched; // one for each operation
    std::string text;                   // the characters of the text operations
    size_t swept = 0;                   // operations the last sweep left
    std::vector<uint8_t> kept;          // the sweep's own: which operations stay
};

// A top-level window's pixels: those rasterised so far, and the drawing
// recorded on them since. Read and write the pixels through Rasterised().
struct Canvas {
    Surface pixels;
    DrawingList list;
};

// Recording one operation drawn on the canvas. NewDrawing gives the
// operation of that kind, filled or not, with that rectangle and clip, made
// where the list keeps it, or null when it would touch no pixel; the caller
// fills in the rest, and RecordNewDrawing then keeps it, `text` holding the
// characters of a text operation (null for any other). With the limit 0 the
// operation is drawn at once. (An operation filled in elsewhere and copied
// in costs more than the rest of a drawing call: the copy's wide loads wait
// for the fields' narrow stores to land.)
inline DrawingOp* NewDrawing(Canvas& canvas, DrawingOp::Kind kind, bool filled,
                             const PixelRect& rect, const PixelRect& clip);
inline void RecordNewDrawing(Canvas& canvas, const DrawingOp& op, const char* text);
// The canvas's pixels with everything recorded on them drawn; the list is
// emptied.
Surface& Rasterised(Canvas& canvas);
// Fills r (clipped to `clip` and the surface) with rgb, recorded like the
// drawing of a device context.
void FillCanvas(Canvas& canvas, const PixelRect& clip, const PixelRect& r, uint32_t rgb);
// The operations a canvas holds recorded, after a sweep: those that could
// still show.
size_t RecordedOperations(Canvas& canvas);

// What a device context draws into: the top-level window's canvas, with the
// flag that asks for it to be presented.
struct DrawingTarget {
    HWND window = 0; // the window whose client area is drawn (named in the trace)
    Canvas* canvas = nullptr;
    bool* dirty = nullptr;
    int originX = 0, originY = 0; // the client area's origin in the surface
    PixelRect clip;               // surface coordinates
};

// Division by one divisor, truncating toward zero, exactly as `n / divisor`
// does. A dividend below 2^31 in magnitude is multiplied instead: with
// r = floor(2^(31 + b) / |divisor|) + 1, b the bits of |divisor| - 1, the
// quotient of |n| * r by 2^(31 + b) rounded down is |n| / |divisor| rounded
// down, for every such n. The product p = n * r, r given the divisor's sign,
// lies below 2^63 in magnitude; shifted right it rounds down, one below the
// quotient truncated when p < 0 (it is never a whole multiple then), so that
// 1 is added back. Any other dividend is divided. A device context keeps one
// per axis of its mapping, made when the mapping changes, for the divisions
// of every call.
struct Divider {
    int64_t divisor = 1;
    int64_t multiplier = (int64_t{1} << 31) + 1; // r, with the divisor's sign
    int shift = 31;                              // 31 + b
};
Divider MakeDivider(int divisor); // divisor != 0
inline int64_t Divide(int64_t n, const Divider& d) {
    constexpr uint64_t Fast = (uint64_t{1} << 31) - 1; // the largest |n| multiplied
    if (static_cast<uint64_t>(n) + Fast > 2 * Fast) return n / d.divisor;
    const int64_t p = n * d.multiplier;
    return (p >> d.shift) + (p < 0);
}

struct DeviceContext {
    bool used = false;
    DrawingTarget target;
    int mode = MM_TEXT;
    int windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    Divider divideX, divideY; // by windowExtX and windowExtY
    int viewOrgX = 0, viewOrgY = 0, viewExtX = 1, viewExtY = 1;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    // The objects selected, where they lie in the table, for drawing to read
    // without looking them up: one selected is never deleted, and when the
    // table grows these are set again. (Not copies: a brush made, selected
    // and drawn with at once would be read back wide from its fields' narrow
    // stores, and wait for them.)
    const GdiObject* penObject = nullptr;
    const GdiObject* brushObject = nullptr;
    const GdiObject* fontObject = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    uint32_t textPixel = 0, bkPixel = 0xFFFFFF; // the two as the surface's pixels
    int bkMode = OPAQUE;
};

// The drawing trace, kept when enabled (for tests); the oldest half is
// dropped when it reaches its limit.
struct DrawingTrace {
    bool enabled = false;
    size_t limit = 200000;
    uint64_t count = 0; // every operation, recorded or not
    std::vector<TraceRecord> records;
    void Add(TraceRecord record);
};

// The gdi's part of the layer context.
struct GdiTables {
    std::vector<GdiObject> objects; // index = handle - ObjectBase
    size_t firstFreeObject = 0;     // no free object below this index
    std::vector<DeviceContext> dcs; // index = handle - DcBase
    HGDIOBJ stock[StockCount] = {};
    // The divider made last: every device context of the chart divides by
    // the same extent, which it sets anew each time.
    Divider lastDivider;
    DrawingTrace trace;
    size_t drawingListLimit = DefaultDrawingListLimit;
    TextBoxMemo textBoxes; // TextOut's boxes of the runs drawn last
};
GdiTables& TheGdiTables();

// Creates the stock objects into empty tables (the layer's reset).
void MakeStockObjects();

// A device context drawing into `target`, with the default attributes; 0
// when the table is full.
HDC CreateDc(const DrawingTarget& target);
// Frees a device context; false when it was not in use.
bool FreeDc(HDC dc);
// Frees every device context of a window that is going away.
void FreeWindowDcs(HWND window);
// The pixel a brush paints; the null brush (or no brush) sets *isNull.
uint32_t BrushPixel(HBRUSH brush, bool* isNull);

// Recording, inline: the program records a chart's fifty operations after
// every batch. What is not the common path lies in drawing_list.cpp.

// Characters a list keeps, for its text operations, per operation of its
// limit.
constexpr size_t TextPerOperation = 64;

// The list keeps coordinates in 16 bits; a surface larger than that (never a
// real window) is drawn on at once.
inline bool ListFits(const Surface& s) {
    return s.width <= INT16_MAX && s.height <= INT16_MAX;
}
// The pixels an operation may touch: its rectangle within its clip and the
// surface; empty (right <= left or bottom <= top) when there are none. A
// fill, a filled rectangle (its outline and inside) and opaque text set
// every one of them.
inline PixelRect Touched(const PixelRect& rect, const PixelRect& clip, int width, int height) {
    return PixelRect{std::max(std::max(rect.left, clip.left), 0),
                     std::max(std::max(rect.top, clip.top), 0),
                     std::min(std::min(rect.right, clip.right), width),
                     std::min(std::min(rect.bottom, clip.bottom), height)};
}
// The list's newest operation, not yet recorded, taken out of it and drawn
// into the canvas's pixels, the rest of the list drawn first.
void DrawNewAtOnce(Canvas& canvas, const char* text);
// A list that has grown to its next sweep, or past its limit, swept, and
// rasterised when it is still past its limit.
void Shorten(Canvas& canvas, size_t limit);

[[gnu::always_inline]] inline DrawingOp* NewDrawing(Canvas& canvas, DrawingOp::Kind kind,
                                                    bool filled, const PixelRect& rect,
                                                    const PixelRect& clip) {
    const PixelRect touched = Touched(rect, clip, canvas.pixels.width, canvas.pixels.height);
    if (IsEmpty(touched)) return nullptr;
    DrawingList& list = canvas.list;
    // Kept in 16 bits only on a surface that fits them (ListFits); on any
    // other the operation is drawn at once, and this goes with it.
    list.touched.push_back(
        TouchedPixels{static_cast<int16_t>(touched.left), static_cast<int16_t>(touched.top),
                      static_cast<int16_t>(touched.right), static_cast<int16_t>(touched.bottom),
                      kind == DrawingOp::Kind::Fill || filled});
    DrawingOp& op = list.ops.emplace_back();
    op.kind = kind;
    op.filled = filled;
    op.rect = rect;
    op.clip = clip;
    return &op;
}

[[gnu::always_inline]] inline void RecordNewDrawing(Canvas& canvas, const DrawingOp& op,
                                                    const char* text) {
    DrawingList& list = canvas.list;
    const size_t limit = TheGdiTables().drawingListLimit;
    if (limit == 0 || !ListFits(canvas.pixels)) return DrawNewAtOnce(canvas, text);
    if (text) {
        list.ops.back().textStart = static_cast<uint32_t>(list.text.size());
        list.text.append(text, op.textCount);
        if (list.text.size() > limit * TextPerOperation) return Shorten(canvas, limit);
    }
    const size_t n = list.ops.size();
    if (n > limit || (n >= SweepGrowth * list.swept && n >= list.swept + SweepSlack))
        Shorten(canvas, limit);
}

} // namespace platform
