// The bar chart of the histogram chosen by ChartView, stretched over the main
// window's client area.
#pragma once

#include <cstdint>

#include "winapi.h"

// The client size in pixels, as the last PrepareChartMapping measured it.
extern int16_t ClientWidth;
extern int16_t ClientHeight;

// Clears the whole client area to white and measures it.
void PrepareChartMapping(HWND window);

// Draws the bars, captions and axis labels from the last batch; reads the
// simulation state only.
void DrawChart(HWND window);
