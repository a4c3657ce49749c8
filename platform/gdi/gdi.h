// The gdi module's own header: drawing objects (pens, brushes, the system
// font), device contexts with their mapping modes, and the drawing trace.
//
// Module order of the layer (docs/architecture.md): surfaces and text → gdi →
// user → menu, dialog. The gdi knows no windows: a device context is made for
// a drawing target (a surface, where a client area lies in it, and its clip),
// which the user module describes when it hands out a context for a window.
#pragma once

#include "surface/surface.h"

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
    int width = 1;
    bool null = false; // the null pen or brush: draws nothing
    bool stock = false;
    FontSpec font;
};

// What a device context draws into: the top-level window's surface, with the
// flag that asks for it to be presented.
struct DrawingTarget {
    HWND window = 0; // the window whose client area is drawn (named in the trace)
    Surface* surface = nullptr;
    bool* dirty = nullptr;
    int originX = 0, originY = 0; // the client area's origin in the surface
    PixelRect clip;               // surface coordinates
};

struct DeviceContext {
    bool used = false;
    DrawingTarget target;
    int mode = MM_TEXT;
    int windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    int viewOrgX = 0, viewOrgY = 0, viewExtX = 1, viewExtY = 1;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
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
    std::vector<DeviceContext> dcs; // index = handle - DcBase
    HGDIOBJ stock[StockCount] = {};
    DrawingTrace trace;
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

} // namespace platform
