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
#include "gdi/gdi_internal.h"
#include "resource/resource_types.h"
#include "user/layer.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

struct GdiObject {
    enum Type { Free, Pen, Brush, Font } type = Free;
    COLORREF color = 0;
    int width = 1;
    bool null = false;
    bool stock = false;
    FontSpec font;
};

struct DcRec {
    bool used = false;
    HWND window = 0;
    bool paint = false;
    PixelRect clip;               // surface coordinates
    int originX = 0, originY = 0; // client origin in the surface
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

constexpr HGDIOBJ kGdiBase = 0x4000;
constexpr HDC kDcBase = 0x6000;
constexpr int kStockCount = 16;

std::vector<GdiObject> g_objects;
std::vector<DcRec> g_dcs;
HGDIOBJ g_stock[kStockCount];

GdiObject* Obj(HGDIOBJ h) {
    if (h < kGdiBase) return nullptr;
    size_t i = h - kGdiBase;
    if (i >= g_objects.size() || g_objects[i].type == GdiObject::Free) return nullptr;
    return &g_objects[i];
}

HGDIOBJ NewObject(const GdiObject& o) {
    for (size_t i = 0; i < g_objects.size(); ++i)
        if (g_objects[i].type == GdiObject::Free) {
            g_objects[i] = o;
            return static_cast<HGDIOBJ>(kGdiBase + i);
        }
    if (g_objects.size() >= 0x1FFF) return 0;
    g_objects.push_back(o);
    return static_cast<HGDIOBJ>(kGdiBase + g_objects.size() - 1);
}

DcRec* Dc(HDC h) {
    if (h < kDcBase) return nullptr;
    size_t i = h - kDcBase;
    if (i >= g_dcs.size() || !g_dcs[i].used) return nullptr;
    if (!Win(g_dcs[i].window)) return nullptr;
    return &g_dcs[i];
}

void MakeStock() {
    g_objects.clear();
    std::fill(std::begin(g_stock), std::end(g_stock), 0);
    auto brush = [](int id, COLORREF c, bool null) {
        GdiObject o;
        o.type = GdiObject::Brush;
        o.color = c;
        o.null = null;
        o.stock = true;
        g_stock[id] = NewObject(o);
    };
    auto pen = [](int id, COLORREF c, bool null) {
        GdiObject o;
        o.type = GdiObject::Pen;
        o.color = c;
        o.null = null;
        o.stock = true;
        g_stock[id] = NewObject(o);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(3, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    brush(NULL_BRUSH, 0, true);
    pen(WHITE_PEN, RGB(255, 255, 255), false);
    pen(BLACK_PEN, RGB(0, 0, 0), false);
    pen(NULL_PEN, 0, true);
    GdiObject f;
    f.type = GdiObject::Font;
    f.stock = true;
    f.font = kSystemFont;
    g_stock[SYSTEM_FONT] = NewObject(f);
}

HDC NewDc(WindowRec* w, bool paint, const PixelRect& clip) {
    DcRec d;
    d.used = true;
    d.window = w->handle;
    d.paint = paint;
    ClientOrigin(w, &d.originX, &d.originY);
    d.clip = clip;
    d.pen = g_stock[BLACK_PEN];
    d.brush = g_stock[WHITE_BRUSH];
    d.font = g_stock[SYSTEM_FONT];
    for (size_t i = 0; i < g_dcs.size(); ++i)
        if (!g_dcs[i].used) {
            g_dcs[i] = d;
            return static_cast<HDC>(kDcBase + i);
        }
    if (g_dcs.size() >= 0x0FFF) return 0;
    g_dcs.push_back(d);
    return static_cast<HDC>(kDcBase + g_dcs.size() - 1);
}

int MapX(const DcRec& d, int x) {
    if (d.mode != MM_ANISOTROPIC || d.windowExtX == 0) return x;
    return static_cast<int>(static_cast<int64_t>(x - d.windowOrgX) * d.viewExtX / d.windowExtX) +
           d.viewOrgX;
}
int MapY(const DcRec& d, int y) {
    if (d.mode != MM_ANISOTROPIC || d.windowExtY == 0) return y;
    return static_cast<int>(static_cast<int64_t>(y - d.windowOrgY) * d.viewExtY / d.windowExtY) +
           d.viewOrgY;
}

const FontSpec& DcFont(const DcRec& d) {
    GdiObject* f = Obj(d.font);
    return f ? f->font : kSystemFont;
}

WindowRec* DcTop(const DcRec& d) {
    return TopLevelOf(d.window);
}

PixelRect ToClient(const DcRec& d, PixelRect r) {
    r.left -= d.originX;
    r.right -= d.originX;
    r.top -= d.originY;
    r.bottom -= d.originY;
    return r;
}

} // namespace

// ---- Surface drawing -----------------------------------------------------------

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool IsEmpty(const PixelRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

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

void DrawIcon(Surface& s, const PixelRect& clip, int x, int y, HICON icon) {
    const IconResource* ic = IconOf(icon);
    if (!ic) return;
    PixelRect c = Intersect(clip, PixelRect{0, 0, s.width, s.height});
    for (int j = 0; j < ic->Height; ++j)
        for (int i = 0; i < ic->Width; ++i) {
            int k = j * ic->Width + i;
            if (ic->Mask && ic->Mask[k]) continue;
            int px = x + i, py = y + j;
            if (px < c.left || px >= c.right || py < c.top || py >= c.bottom) continue;
            int index = ic->Pixels[k];
            if (index < ic->PaletteSize) s.Row(py)[px] = ic->Palette[index] & 0xFFFFFF;
        }
}

// ---- The trace -------------------------------------------------------------------

TraceState& Trace() {
    static TraceState t;
    return t;
}

void TraceState::Add(TraceRecord r) {
    ++count;
    if (!enabled) return;
    if (records.size() >= limit && limit > 0)
        records.erase(records.begin(), records.begin() + static_cast<long>(records.size() / 2));
    records.push_back(std::move(r));
}

// ---- Internal services -------------------------------------------------------------

void ResetGdiTables() {
    g_dcs.clear();
    MakeStock();
    Trace().records.clear();
    Trace().count = 0;
}

uint32_t BrushPixel(HBRUSH brush, bool* isNull) {
    GdiObject* o = Obj(brush);
    if (!o || o->type != GdiObject::Brush || o->null) {
        if (isNull) *isNull = true;
        return 0xFFFFFF;
    }
    if (isNull) *isNull = false;
    return ToPixel(o->color);
}

void EraseWithBrush(WindowRec* w, const PixelRect& clientRect, HBRUSH brush) {
    bool isNull = false;
    uint32_t rgb = BrushPixel(brush, &isNull);
    if (isNull) return;
    WindowRec* top = TopLevelOf(w->handle);
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    PixelRect r{clientRect.left + ox, clientRect.top + oy, clientRect.right + ox,
                clientRect.bottom + oy};
    FillSurface(top->surface, ClientRectInSurface(w), r, rgb);
    MarkDirty(top);
    Trace().Add({0, w->handle, clientRect, 0, 0, ToColorRef(rgb), true, 0, {}});
}

HDC CreatePaintDc(WindowRec* w, const PixelRect& clientClip) {
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    PixelRect clip{clientClip.left + ox, clientClip.top + oy, clientClip.right + ox,
                   clientClip.bottom + oy};
    return NewDc(w, true, Intersect(clip, ClientRectInSurface(w)));
}

void FreeDc(HDC dc) {
    if (dc < kDcBase) return;
    size_t i = dc - kDcBase;
    if (i < g_dcs.size()) g_dcs[i].used = false;
}

void FreeWindowDcs(HWND window) {
    for (auto& d : g_dcs)
        if (d.used && d.window == window) d.used = false;
}

} // namespace platform

using namespace platform;

// ---- The program's operations ----------------------------------------------------

HDC GetDC(HWND window) {
    WindowRec* w = Win(window);
    if (!w) return 0;
    return NewDc(w, false, ClientRectInSurface(w));
}

int ReleaseDC(HWND, HDC dc) {
    if (!Dc(dc)) return 0;
    FreeDc(dc);
    return 1;
}

int SetMapMode(HDC dc, int mode) {
    DcRec* d = Dc(dc);
    if (!d || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
    int old = d->mode;
    d->mode = mode;
    return old;
}

DWORD SetWindowExt(HDC dc, int x, int y) {
    DcRec* d = Dc(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELPARAM(d->windowExtX, d->windowExtY));
    if (d->mode == MM_ANISOTROPIC && x != 0 && y != 0) {
        d->windowExtX = x;
        d->windowExtY = y;
    }
    return old;
}

DWORD SetViewportExt(HDC dc, int x, int y) {
    DcRec* d = Dc(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELPARAM(d->viewExtX, d->viewExtY));
    if (d->mode == MM_ANISOTROPIC && x != 0 && y != 0) {
        d->viewExtX = x;
        d->viewExtY = y;
    }
    return old;
}

DWORD SetViewportOrg(HDC dc, int x, int y) {
    DcRec* d = Dc(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELPARAM(d->viewOrgX, d->viewOrgY));
    d->viewOrgX = x;
    d->viewOrgY = y;
    return old;
}

HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= kStockCount) return 0;
    return g_stock[object];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    GdiObject o;
    o.type = GdiObject::Pen;
    o.color = color & 0xFFFFFF;
    o.width = width < 1 ? 1 : width;
    o.null = style != PS_SOLID;
    return NewObject(o);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.type = GdiObject::Brush;
    o.color = color & 0xFFFFFF;
    return NewObject(o);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DcRec* d = Dc(dc);
    GdiObject* o = Obj(object);
    if (!d || !o) return 0;
    HGDIOBJ old = 0;
    switch (o->type) {
    case GdiObject::Pen:
        old = d->pen;
        d->pen = object;
        break;
    case GdiObject::Brush:
        old = d->brush;
        d->brush = object;
        break;
    case GdiObject::Font:
        old = d->font;
        d->font = object;
        break;
    default:
        break;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = Obj(object);
    if (!o || o->stock) return FALSE;
    // An object still selected into a device context is not deleted.
    for (const auto& d : g_dcs)
        if (d.used && (d.pen == object || d.brush == object || d.font == object)) return FALSE;
    o->type = GdiObject::Free;
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DcRec* d = Dc(dc);
    if (!d) return FALSE;
    int x1 = MapX(*d, left), x2 = MapX(*d, right), y1 = MapY(*d, top), y2 = MapY(*d, bottom);
    PixelRect r{std::min(x1, x2) + d->originX, std::min(y1, y2) + d->originY,
                std::max(x1, x2) + d->originX, std::max(y1, y2) + d->originY};
    GdiObject* pen = Obj(d->pen);
    GdiObject* brush = Obj(d->brush);
    int penWidth = (pen && !pen->null) ? pen->width : 0;
    bool filled = brush && !brush->null;
    WindowRec* top_ = DcTop(*d);
    if (!IsEmpty(r)) {
        if (filled) {
            PixelRect inner{r.left + penWidth, r.top + penWidth, r.right - penWidth,
                            r.bottom - penWidth};
            FillSurface(top_->surface, d->clip, inner, ToPixel(brush->color));
        }
        if (penWidth > 0) FrameSurface(top_->surface, d->clip, r, ToPixel(pen->color), penWidth);
        MarkDirty(top_);
    }
    Trace().Add({1,
                 d->window,
                 ToClient(*d, r),
                 pen ? pen->color : 0,
                 penWidth,
                 filled ? brush->color : 0,
                 filled,
                 0,
                 {}});
    return TRUE;
}

BOOL FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DcRec* d = Dc(dc);
    if (!d || !rect) return FALSE;
    bool isNull = false;
    uint32_t rgb = BrushPixel(brush, &isNull);
    if (isNull) return FALSE;
    int x1 = MapX(*d, rect->left), x2 = MapX(*d, rect->right);
    int y1 = MapY(*d, rect->top), y2 = MapY(*d, rect->bottom);
    PixelRect r{std::min(x1, x2) + d->originX, std::min(y1, y2) + d->originY,
                std::max(x1, x2) + d->originX, std::max(y1, y2) + d->originY};
    WindowRec* t = DcTop(*d);
    FillSurface(t->surface, d->clip, r, rgb);
    MarkDirty(t);
    Trace().Add({1, d->window, ToClient(*d, r), 0, 0, ToColorRef(rgb), true, 0, {}});
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    DcRec* d = Dc(dc);
    if (!d || !text || count < 0) return FALSE;
    const FontSpec& font = DcFont(*d);
    int dx = MapX(*d, x) + d->originX, dy = MapY(*d, y) + d->originY;
    FontMetrics m = Metrics(font);
    int width = TextWidth(font, text, count);
    PixelRect box{dx, dy, dx + width, dy + m.height};
    WindowRec* t = DcTop(*d);
    if (d->bkMode == OPAQUE) FillSurface(t->surface, d->clip, box, ToPixel(d->bkColor));
    DrawTextAt(t->surface, d->clip, dx, dy, font, text, count, ToPixel(d->textColor));
    MarkDirty(t);
    Trace().Add({2, d->window, ToClient(*d, box), 0, 0, d->textColor, false,
                 d->bkMode == OPAQUE ? d->bkColor : 0xFFFFFFFFu, std::string(text, count)});
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    DcRec* d = Dc(dc);
    if (!d || !text) return 0;
    const FontSpec& font = DcFont(*d);
    return static_cast<DWORD>(MAKELPARAM(TextWidth(font, text, count), Metrics(font).height));
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DcRec* d = Dc(dc);
    if (!d) return 0;
    COLORREF old = d->textColor;
    d->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DcRec* d = Dc(dc);
    if (!d) return 0;
    COLORREF old = d->bkColor;
    d->bkColor = color & 0xFFFFFF;
    return old;
}

int SetBkMode(HDC dc, int mode) {
    DcRec* d = Dc(dc);
    if (!d) return 0;
    int old = d->bkMode;
    d->bkMode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE;
    return old;
}
