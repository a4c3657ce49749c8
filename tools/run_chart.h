// The picture of a finished run: its three histograms (averages, data, last
// sample) drawn as the window draws its chart, the same cells, colours and
// axis from -5 to +5, with their captions, the report's statistics, and over
// the averages the normal density the theorem predicts. The picture is laid
// out once as a list of shapes; the SVG and PNG writers only render it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_state.h"
#include "stats.h"

// Every position is in pixels of the picture, x to the right, y downward.
struct ChartBox {
    double Left, Top, Width, Height;
};

struct ChartColor {
    uint8_t Red, Green, Blue;
};

struct ChartBar {
    ChartBox Box;
    ChartColor Fill;
    int Cell; // the histogram cell the bar shows, 0 for the highest values
};

struct ChartText {
    double X, Baseline, Size;
    bool Bold;
    std::string Text;
};

// One histogram: its bars, left to right, and the base line beneath them.
struct ChartPanel {
    const char* Id; // "averages", "data" or "last-sample"
    std::vector<ChartBar> Bars;
    double BaseLeft, BaseRight, BaseY;
};

// A line through points, drawn inside Clip.
struct ChartCurve {
    std::vector<double> X, Y;
    ChartBox Clip;
};

struct ChartPicture {
    int Width, Height;
    std::vector<ChartPanel> Panels;
    std::vector<ChartText> Texts;
    ChartCurve Theory;     // the normal density; no points when nothing was counted
    ChartCurve LegendLine; // a short piece of the same dashed line, in the legend
};

// The picture's size: two histograms side by side, the third beneath the
// first and the statistics beside it, under a heading line.
constexpr int ChartPanelWidth = 1000;
constexpr int ChartPanelHeight = 600;
constexpr int ChartHeadingHeight = 60;
constexpr int ChartWidth = 2 * ChartPanelWidth;
constexpr int ChartHeight = ChartHeadingHeight + 2 * ChartPanelHeight;

// The heights of the bars of `view` (ChartViews), as the batch computes them
// for the histogram it shows.
void ViewBarHeights(int view, int16_t (&heights)[MaxCells]);

// The picture of the current run, run `run` of `runs`.
ChartPicture LayOutChart(long run, long runs, const VariationStats& stats);

// The picture as an SVG document.
std::string ChartSvg(const ChartPicture& picture);

// Whether this build can write PNG pictures.
bool PngChartsAvailable();

// The picture as PNG bytes; false when it cannot be made.
bool ChartPng(const ChartPicture& picture, std::string& bytes);
