// Update regions, the paint cycle (InvalidateRect, BeginPaint, EndPaint) and
// the device contexts of windows (GetDC, ReleaseDC).
//
// A window's update region is kept as the bounding rectangle of everything
// invalidated since its last paint. Invalidating a window also invalidates
// the part of its child windows that the rectangle covers, since a parent's
// paint draws over them.
//
// A window's device context draws into its top-level window's surface,
// where its client area lies, clipped to that area as its parents clip it
// (and, for BeginPaint, to the area being repainted).
#include "user/user.h"

#include <algorithm>

namespace platform {

namespace {

// A drawing target for the window's client area, clipped to `clientClip`
// (client coordinates) and to what its parents show of it.
DrawingTarget TargetOf(WindowRecord* w, const PixelRect& clientClip) {
    WindowRecord* top = TopLevelOf(w->handle);
    DrawingTarget t;
    t.window = w->handle;
    t.canvas = &top->canvas;
    t.dirty = &top->dirty;
    ClientOrigin(w, &t.originX, &t.originY);
    PixelRect clip{clientClip.left + t.originX, clientClip.top + t.originY,
                   clientClip.right + t.originX, clientClip.bottom + t.originY};
    t.clip = Intersect(clip, ClientRectInSurface(w));
    return t;
}

// Fills part of a window's client area (client coordinates) with its class's
// background brush, as the erase of a paint.
void EraseBackground(WindowRecord* w, const PixelRect& clientRect) {
    bool isNull = false;
    uint32_t rgb = BrushPixel(w->cls ? w->cls->background : 0, &isNull);
    if (isNull) return;
    WindowRecord* top = TopLevelOf(w->handle);
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    PixelRect r{clientRect.left + ox, clientRect.top + oy, clientRect.right + ox,
                clientRect.bottom + oy};
    FillCanvas(top->canvas, ClientRectInSurface(w), r, rgb);
    MarkDirty(top);
    TheGdiTables().trace.Add(
        {TraceKind::Erase, w->handle, clientRect, 0, 0, ToColorRef(rgb), true, 0, {}});
}

void AddUpdate(WindowRecord* w, PixelRect r, bool erase) {
    r = Intersect(r, PixelRect{0, 0, w->width, w->height});
    if (IsEmpty(r)) return;
    if (w->hasUpdate) {
        w->update =
            PixelRect{std::min(w->update.left, r.left), std::min(w->update.top, r.top),
                      std::max(w->update.right, r.right), std::max(w->update.bottom, r.bottom)};
    } else {
        w->update = r;
        w->hasUpdate = true;
    }
    if (erase) w->eraseUpdate = true;
    for (HWND c : w->children) {
        WindowRecord* child = WindowOf(c);
        if (!child || !child->visible) continue;
        PixelRect cr{r.left - child->x, r.top - child->y, r.right - child->x, r.bottom - child->y};
        AddUpdate(child, cr, true);
    }
}

} // namespace

void InvalidateAll(WindowRecord* w, bool erase) {
    AddUpdate(w, PixelRect{0, 0, w->width, w->height}, erase);
}

void InvalidateTree(WindowRecord* w) {
    InvalidateAll(w, true);
    for (HWND child : w->children)
        if (WindowRecord* c = WindowOf(child)) InvalidateTree(c);
}

} // namespace platform

using namespace platform;

void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    WindowRecord* w = WindowOf(window);
    if (!w) return;
    if (rect)
        AddUpdate(w, PixelRect{rect->left, rect->top, rect->right, rect->bottom}, erase != FALSE);
    else
        InvalidateAll(w, erase != FALSE);
}

void ValidateRect(HWND window, const RECT* rect) {
    WindowRecord* w = WindowOf(window);
    if (!w || !w->hasUpdate) return;
    if (!rect) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
        return;
    }
    // Validating a rectangle that covers the update area empties it; a
    // partial one leaves the bounding rectangle as it is.
    if (rect->left <= w->update.left && rect->top <= w->update.top &&
        rect->right >= w->update.right && rect->bottom >= w->update.bottom) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
    }
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    PixelRect r = w->hasUpdate ? w->update : PixelRect{};
    bool erase = w->hasUpdate && w->eraseUpdate;
    w->hasUpdate = false;
    w->eraseUpdate = false;
    if (erase) EraseBackground(w, r);
    HDC dc = CreateDc(TargetOf(w, r));
    if (paint) {
        paint->hdc = dc;
        paint->fErase = FALSE;
        paint->rcPaint = RECT{static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                              static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
    }
    return dc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint) FreeDc(paint->hdc);
}

HDC GetDC(HWND window) {
    WindowRecord* w = WindowOf(window);
    if (!w) return 0;
    return CreateDc(TargetOf(w, PixelRect{0, 0, w->width, w->height}));
}

int ReleaseDC(HWND, HDC dc) {
    return FreeDc(dc) ? 1 : 0;
}
