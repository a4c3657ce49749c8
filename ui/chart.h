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

// The length of the two captions that show counts, drawn at exactly that
// length whatever their text.
constexpr int CaptionLength = 45;

// A count's caption as the chart draws it: `label`, then `count` in decimal
// (a minus sign first when it is negative), cut at CaptionLength characters
// or padded with blanks to it.
void FitCountCaption(char (&out)[CaptionLength + 1], const char* label, int64_t count);
