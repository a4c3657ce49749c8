// What the window code needs from the drawing code.
#pragma once

#include "user/layer.h"

namespace platform {

// Fills part of a window's client area (client coordinates) with a brush.
void EraseWithBrush(WindowRec* window, const PixelRect& clientRect, HBRUSH brush);
// A device context for painting, clipped to `clientClip` (client coordinates).
HDC CreatePaintDc(WindowRec* window, const PixelRect& clientClip);
void FreeDc(HDC dc);
void FreeWindowDcs(HWND window);

} // namespace platform
