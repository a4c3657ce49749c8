// Dialog units and base units, shared by the dialog code and its tests.
#pragma once

#include "user/layer.h"

namespace platform {

// Base units of a dialog font: average character width and line height.
void DialogBaseUnits(const FontSpec& font, int* baseX, int* baseY);
// Dialog units to pixels, rounded to the nearest pixel.
int DialogUnitsToPixelsX(int dlu, int baseX);
int DialogUnitsToPixelsY(int dlu, int baseY);

} // namespace platform
