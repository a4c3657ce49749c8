// Update regions and the paint cycle: InvalidateRect, BeginPaint, EndPaint.
//
// A window's update region is kept as the bounding rectangle of everything
// invalidated since its last paint. Invalidating a window also invalidates
// the part of its child windows that the rectangle covers, since a parent's
// paint draws over them.
#include "gdi/gdi_internal.h"
#include "user/layer.h"

#include <algorithm>

namespace platform {

namespace {

void AddUpdate(WindowRec* w, PixelRect r, bool erase) {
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
        WindowRec* child = Win(c);
        if (!child || !child->visible) continue;
        PixelRect cr{r.left - child->x, r.top - child->y, r.right - child->x, r.bottom - child->y};
        AddUpdate(child, cr, true);
    }
}

} // namespace

void InvalidateAll(WindowRec* w, bool erase) {
    AddUpdate(w, PixelRect{0, 0, w->width, w->height}, erase);
}

} // namespace platform

using namespace platform;

void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    WindowRec* w = Win(window);
    if (!w) return;
    if (rect)
        AddUpdate(w, PixelRect{rect->left, rect->top, rect->right, rect->bottom}, erase != FALSE);
    else
        InvalidateAll(w, erase != FALSE);
}

void ValidateRect(HWND window, const RECT* rect) {
    WindowRec* w = Win(window);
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
    WindowRec* w = Win(window);
    if (!w) return 0;
    PixelRect r = w->hasUpdate ? w->update : PixelRect{};
    bool erase = w->hasUpdate && w->eraseUpdate;
    w->hasUpdate = false;
    w->eraseUpdate = false;
    if (erase) EraseWithBrush(w, r, ClassBackground(w));
    HDC dc = CreatePaintDc(w, r);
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
