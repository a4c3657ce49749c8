// Device contexts, drawing objects and drawing.
//
// Every window draws into its top-level window's surface; a device context
// knows where the window's client area lies in that surface and clips to it
// (and, for BeginPaint, to the area being repainted).
//
// Mapping. MM_TEXT: logical = device pixels of the client area. MM_ANISOTROPIC:
//   device x = (x - windowOrgX) * viewportExtX / windowExtX + viewportOrgX
//   device y = (y - windowOrgY) * viewportExtY / windowExtY + viewportOrgY
// in integer arithmetic, the product in 64 bits and the division truncating
// toward zero. With the chart's window extent 1000 x 1000, viewport extent
// (W, -H) and viewport origin (0, H) this is exactly
//   (x * W / 1000, H - y * H / 1000).
//
// Edge rule of Rectangle: both corners are mapped to device pixels and put in
// order (so a rectangle given with y growing upward is the same as one given
// top-down); the rectangle then covers the pixels left..right-1 and
// top..bottom-1: the right and bottom edges are exclusive. A rectangle of no
// width or no height covers no pixel. The pen's outline lies inside that area
// (its width inward), the brush fills the rest.
#include "gdi/gdi.h"

#include <algorithm>
#include <cassert>

namespace platform {

namespace {

// The entry of a handle in its table: its index is the handle less the
// table's base, in 16 bits, so that a handle below the base wraps past every
// index a table reaches (MaxObjects, MaxDcs). Compared in bytes, which
// spares dividing the table's size by its entry's: every drawing call looks
// up a context and an object or two.
template <typename T>
bool HasEntry(const std::vector<T>& table, size_t i) {
    return i * sizeof(T) < table.size() * sizeof(T);
}
constexpr size_t IndexOf(uint16_t handle, uint16_t base) {
    return static_cast<uint16_t>(handle - base);
}
static_assert(IndexOf(0, ObjectBase) > MaxObjects && IndexOf(0, DcBase) > MaxDcs);

GdiObject* ObjectOf(HGDIOBJ h) {
    std::vector<GdiObject>& objects = TheGdiTables().objects;
    const size_t i = IndexOf(h, ObjectBase);
    if (!HasEntry(objects, i)) return nullptr;
    GdiObject& o = objects[i];
    return o.type != GdiObject::Free ? &o : nullptr;
}

// Where a context's selected objects lie in the table.
void PointAtSelected(DeviceContext& d) {
    d.penObject = ObjectOf(d.pen);
    d.brushObject = ObjectOf(d.brush);
    d.fontObject = ObjectOf(d.font);
}

// The objects' table grown by one, for NewObject: null when it is full.
GdiObject* GrownObjectTable(GdiTables& gdi) {
    std::vector<GdiObject>& objects = gdi.objects;
    if (objects.size() >= MaxObjects) return nullptr;
    const GdiObject* const before = objects.data();
    GdiObject* o = &objects.emplace_back();
    if (objects.data() != before)
        for (DeviceContext& d : gdi.dcs)
            if (d.used) PointAtSelected(d);
    return o;
}

// A new object of `type`, its other fields at their defaults, with its
// handle; null (and the handle 0) when the table is full. The lowest free
// index takes it; the search starts where the last one ended, since the
// program creates and deletes an object at a time (the chart a brush for
// each bar): inlined, so that the object's fields are set where it lies.
[[gnu::always_inline]] inline GdiObject* NewObject(GdiObject::Type type, HGDIOBJ* handle) {
    GdiTables& gdi = TheGdiTables();
    std::vector<GdiObject>& objects = gdi.objects;
    size_t i = gdi.firstFreeObject;
    while (HasEntry(objects, i) && objects[i].type != GdiObject::Free) ++i;
    GdiObject* o = HasEntry(objects, i) ? &objects[i] : GrownObjectTable(gdi);
    if (!o) {
        gdi.firstFreeObject = objects.size();
        *handle = 0;
        return nullptr;
    }
    gdi.firstFreeObject = i + 1;
    *o = GdiObject{};
    o->type = type;
    *handle = static_cast<HGDIOBJ>(ObjectBase + i);
    return o;
}

void SetColor(GdiObject& o, COLORREF color) {
    o.color = color & 0xFFFFFF;
    o.pixel = ToPixel(o.color);
}

// Counts a drawing operation and, when the trace is kept, records what
// `describe` makes of it (made only then: the program draws all the time).
template <typename Describe>
void TraceOperation(Describe describe) {
    DrawingTrace& trace = TheGdiTables().trace;
    if (trace.enabled)
        trace.Add(describe());
    else
        ++trace.count;
}

DeviceContext* DcOf(HDC h) {
    std::vector<DeviceContext>& dcs = TheGdiTables().dcs;
    const size_t i = IndexOf(h, DcBase);
    if (!HasEntry(dcs, i) || !dcs[i].used) return nullptr;
    // A context in use draws into a live window's surface: DestroyWindow
    // frees a window's contexts before its surface goes.
    assert(dcs[i].target.canvas && dcs[i].target.dirty);
    return &dcs[i];
}

// Inlined, since the four mappings of a rectangle's corners do not wait on
// each other and run side by side only without the calls between them. The
// window extents are never 0 (SetWindowExt keeps the old ones instead).
[[gnu::always_inline]] inline int MapX(const DeviceContext& d, int x) {
    if (d.mode != MM_ANISOTROPIC) return x;
    return static_cast<int>(
               Divide(static_cast<int64_t>(x - d.windowOrgX) * d.viewExtX, d.divideX)) +
           d.viewOrgX;
}
[[gnu::always_inline]] inline int MapY(const DeviceContext& d, int y) {
    if (d.mode != MM_ANISOTROPIC) return y;
    return static_cast<int>(
               Divide(static_cast<int64_t>(y - d.windowOrgY) * d.viewExtY, d.divideY)) +
           d.viewOrgY;
}

// MakeDivider(divisor), made again only for another divisor than last time.
const Divider& DividerFor(int divisor) {
    Divider& last = TheGdiTables().lastDivider;
    if (last.divisor != divisor) last = MakeDivider(divisor);
    return last;
}

PixelRect ToClient(const DeviceContext& d, PixelRect r) {
    r.left -= d.target.originX;
    r.right -= d.target.originX;
    r.top -= d.target.originY;
    r.bottom -= d.target.originY;
    return r;
}

// The rectangle of two logical corners in surface pixels, in order.
PixelRect DeviceRect(const DeviceContext& d, int left, int top, int right, int bottom) {
    int x1 = MapX(d, left), x2 = MapX(d, right), y1 = MapY(d, top), y2 = MapY(d, bottom);
    return PixelRect{std::min(x1, x2) + d.target.originX, std::min(y1, y2) + d.target.originY,
                     std::max(x1, x2) + d.target.originX, std::max(y1, y2) + d.target.originY};
}

} // namespace

Divider MakeDivider(int divisor) {
    assert(divisor != 0);
    const uint64_t magnitude = divisor < 0
                                   ? 0 - static_cast<uint64_t>(static_cast<int64_t>(divisor))
                                   : static_cast<uint64_t>(divisor);
    int bits = 0;
    while ((uint64_t{1} << bits) < magnitude) ++bits;
    const auto r = static_cast<int64_t>((uint64_t{1} << (31 + bits)) / magnitude + 1);
    Divider d;
    d.divisor = divisor;
    d.multiplier = divisor < 0 ? -r : r;
    d.shift = 31 + bits;
    return d;
}

void MakeStockObjects() {
    GdiTables& gdi = TheGdiTables();
    auto make = [&](int id, GdiObject::Type type, COLORREF c, bool null) {
        GdiObject* o = NewObject(type, &gdi.stock[id]);
        SetColor(*o, c);
        o->null = null;
        o->stock = true;
    };
    make(WHITE_BRUSH, GdiObject::Brush, RGB(255, 255, 255), false);
    make(LTGRAY_BRUSH, GdiObject::Brush, RGB(192, 192, 192), false);
    make(GRAY_BRUSH, GdiObject::Brush, RGB(128, 128, 128), false);
    make(DKGRAY_BRUSH, GdiObject::Brush, RGB(64, 64, 64), false);
    make(BLACK_BRUSH, GdiObject::Brush, RGB(0, 0, 0), false);
    make(NULL_BRUSH, GdiObject::Brush, 0, true);
    make(WHITE_PEN, GdiObject::Pen, RGB(255, 255, 255), false);
    make(BLACK_PEN, GdiObject::Pen, RGB(0, 0, 0), false);
    make(NULL_PEN, GdiObject::Pen, 0, true);
    GdiObject* f = NewObject(GdiObject::Font, &gdi.stock[SYSTEM_FONT]);
    f->stock = true;
    f->font = SystemFont;
}

void DrawingTrace::Add(TraceRecord r) {
    ++count;
    if (!enabled) return;
    if (records.size() >= limit && limit > 0)
        records.erase(records.begin(), records.begin() + static_cast<long>(records.size() / 2));
    records.push_back(std::move(r));
    assert(limit == 0 || records.size() <= limit);
}

void SetTraceRecording(bool enabled, size_t limit) {
    DrawingTrace& trace = TheGdiTables().trace;
    trace.enabled = enabled;
    trace.limit = limit;
}
const std::vector<TraceRecord>& TraceRecords() {
    return TheGdiTables().trace.records;
}
void ClearTraceRecords() {
    TheGdiTables().trace.records.clear();
}
uint64_t TraceOperationCount() {
    return TheGdiTables().trace.count;
}

void SetDrawingListLimit(size_t limit) {
    TheGdiTables().drawingListLimit = limit;
}

// The lowest free context, set up where it lies (as NewObject's objects).
HDC CreateDc(const DrawingTarget& target) {
    assert(target.canvas && target.dirty);
    GdiTables& gdi = TheGdiTables();
    std::vector<DeviceContext>& dcs = gdi.dcs;
    size_t i = 0;
    while (i < dcs.size() && dcs[i].used) ++i;
    if (i == dcs.size()) {
        if (dcs.size() >= MaxDcs) return 0;
        dcs.emplace_back();
    }
    DeviceContext& d = dcs[i];
    d = DeviceContext{};
    d.used = true;
    d.target = target;
    d.pen = gdi.stock[BLACK_PEN];
    d.brush = gdi.stock[WHITE_BRUSH];
    d.font = gdi.stock[SYSTEM_FONT];
    PointAtSelected(d);
    return static_cast<HDC>(DcBase + i);
}

bool FreeDc(HDC dc) {
    DeviceContext* d = DcOf(dc);
    if (!d) return false;
    d->used = false;
    return true;
}

void FreeWindowDcs(HWND window) {
    for (DeviceContext& d : TheGdiTables().dcs)
        if (d.used && d.target.window == window) d.used = false;
}

uint32_t BrushPixel(HBRUSH brush, bool* isNull) {
    GdiObject* o = ObjectOf(brush);
    if (!o || o->type != GdiObject::Brush || o->null) {
        if (isNull) *isNull = true;
        return 0xFFFFFF;
    }
    if (isNull) *isNull = false;
    return o->pixel;
}

} // namespace platform

using namespace platform;

// ---- The program's operations ----------------------------------------------------

int SetMapMode(HDC dc, int mode) {
    DeviceContext* d = DcOf(dc);
    if (!d || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
    int old = d->mode;
    d->mode = mode;
    return old;
}

DWORD SetWindowExt(HDC dc, int x, int y) {
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELPARAM(d->windowExtX, d->windowExtY));
    if (d->mode == MM_ANISOTROPIC && x != 0 && y != 0) {
        d->windowExtX = x;
        d->windowExtY = y;
        d->divideX = DividerFor(x);
        d->divideY = DividerFor(y);
    }
    return old;
}

DWORD SetViewportExt(HDC dc, int x, int y) {
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELPARAM(d->viewExtX, d->viewExtY));
    if (d->mode == MM_ANISOTROPIC && x != 0 && y != 0) {
        d->viewExtX = x;
        d->viewExtY = y;
    }
    return old;
}

DWORD SetViewportOrg(HDC dc, int x, int y) {
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELPARAM(d->viewOrgX, d->viewOrgY));
    d->viewOrgX = x;
    d->viewOrgY = y;
    return old;
}

HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= StockCount) return 0;
    return TheGdiTables().stock[object];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    HGDIOBJ pen = 0;
    if (GdiObject* o = NewObject(GdiObject::Pen, &pen)) {
        SetColor(*o, color);
        o->width = width < 1 ? 1 : width;
        o->null = style != PS_SOLID;
    }
    return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    HGDIOBJ brush = 0;
    if (GdiObject* o = NewObject(GdiObject::Brush, &brush)) SetColor(*o, color);
    return brush;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = DcOf(dc);
    GdiObject* o = ObjectOf(object);
    if (!d || !o) return 0;
    HGDIOBJ* selected = &d->font;
    const GdiObject** pointer = &d->fontObject;
    if (o->type == GdiObject::Pen) {
        selected = &d->pen;
        pointer = &d->penObject;
    } else if (o->type == GdiObject::Brush) {
        selected = &d->brush;
        pointer = &d->brushObject;
    }
    const HGDIOBJ old = *selected;
    *selected = object;
    *pointer = o;
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = ObjectOf(object);
    // An object still selected into a device context is not deleted.
    if (!o || o->stock) return FALSE;
    GdiTables& gdi = TheGdiTables();
    for (const DeviceContext& d : gdi.dcs)
        if (d.used && (d.pen == object || d.brush == object || d.font == object)) return FALSE;
    o->type = GdiObject::Free;
    gdi.firstFreeObject = std::min(gdi.firstFreeObject, static_cast<size_t>(object - ObjectBase));
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* d = DcOf(dc);
    if (!d) return FALSE;
    PixelRect r = DeviceRect(*d, left, top, right, bottom);
    const GdiObject& pen = *d->penObject;
    const GdiObject& brush = *d->brushObject;
    const int penWidth = pen.null ? 0 : pen.width;
    const bool filled = !brush.null;
    if (!IsEmpty(r)) {
        if (filled || penWidth > 0) {
            Canvas& canvas = *d->target.canvas;
            if (DrawingOp* op =
                    NewDrawing(canvas, DrawingOp::Kind::Rectangle, filled, r, d->target.clip)) {
                op->penWidth = penWidth;
                op->fill = filled ? brush.pixel : 0;
                op->line = penWidth > 0 ? pen.pixel : 0;
                RecordNewDrawing(canvas, *op, nullptr);
            }
        }
        *d->target.dirty = true;
    }
    TraceOperation([&] {
        return TraceRecord{TraceKind::Rectangle,
                           d->target.window,
                           ToClient(*d, r),
                           pen.color,
                           penWidth,
                           filled ? brush.color : 0,
                           filled,
                           0,
                           {}};
    });
    return TRUE;
}

BOOL FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = DcOf(dc);
    if (!d || !rect) return FALSE;
    bool isNull = false;
    uint32_t rgb = BrushPixel(brush, &isNull);
    if (isNull) return FALSE;
    PixelRect r = DeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
    FillCanvas(*d->target.canvas, d->target.clip, r, rgb);
    *d->target.dirty = true;
    TraceOperation([&] {
        return TraceRecord{TraceKind::Rectangle,
                           d->target.window,
                           ToClient(*d, r),
                           0,
                           0,
                           ToColorRef(rgb),
                           true,
                           0,
                           {}};
    });
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    DeviceContext* d = DcOf(dc);
    if (!d || !text || count < 0) return FALSE;
    const FontSpec& font = d->fontObject->font;
    int dx = MapX(*d, x) + d->target.originX, dy = MapY(*d, y) + d->target.originY;
    // The box of the text's advances and line, grown to what its characters
    // can cover: the rows any character of the font reaches, and this
    // text's own pixels past its advances. Opaque, it is the background, so
    // that text drawn over other text leaves nothing of it. The chart draws
    // the same runs after every batch: their boxes are kept, not measured.
    const PixelRect box = Offset(TextBox(TheGdiTables().textBoxes, font, text, count), dx, dy);
    Canvas& canvas = *d->target.canvas;
    if (DrawingOp* op =
            NewDrawing(canvas, DrawingOp::Kind::Text, d->bkMode == OPAQUE, box, d->target.clip)) {
        op->fill = d->bkPixel;
        op->line = d->textPixel;
        op->x = dx;
        op->y = dy;
        op->font = font;
        op->textCount = static_cast<uint32_t>(count);
        RecordNewDrawing(canvas, *op, text);
    }
    *d->target.dirty = true;
    TraceOperation([&] {
        return TraceRecord{TraceKind::Text,
                           d->target.window,
                           ToClient(*d, box),
                           0,
                           0,
                           d->textColor,
                           false,
                           d->bkMode == OPAQUE ? d->bkColor : 0xFFFFFFFFu,
                           std::string(text, count)};
    });
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    DeviceContext* d = DcOf(dc);
    if (!d || !text) return 0;
    const FontSpec& font = d->fontObject->font;
    return static_cast<DWORD>(MAKELPARAM(TextWidth(font, text, count), Metrics(font).height));
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    COLORREF old = d->textColor;
    d->textColor = color & 0xFFFFFF;
    d->textPixel = ToPixel(d->textColor);
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    COLORREF old = d->bkColor;
    d->bkColor = color & 0xFFFFFF;
    d->bkPixel = ToPixel(d->bkColor);
    return old;
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    int old = d->bkMode;
    d->bkMode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE;
    return old;
}
