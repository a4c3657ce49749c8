// Laying out the picture of a run. Each histogram is drawn in the window's
// logical space of 1000 x 1000 units with the window's frame, bar widths,
// bar tops, captions and axis label positions, mapped onto a panel of
// 1000 x 600 pixels: x unchanged, y turned downward and scaled by 0.6.
#include "run_chart.h"

#include <cstdio>

#include "batch.h"
#include "run_numbers.h"
#include "shape_theory.h"

namespace {

// The window's layout, in logical units.
constexpr int FrameLeft = 50;
constexpr int FrameBottom = 50;
constexpr int PlotWidth = 900;
constexpr int PlotHeight = 800;
constexpr int CaptionLine = 975;
constexpr int LabelLine = 50;
constexpr double BarHeightScale = static_cast<float>(1.0 / FullBarHeight); // as the window's
// The density is drawn up to a little above the frame, below the legend.
constexpr int CurveTop = 890;

constexpr double PanelYScale = static_cast<double>(ChartPanelHeight) / 1000.0;
// A monospaced font advances about 0.6 of its size per character and has
// its base line about 0.8 of its size below the top of the text.
constexpr double Advance = 0.6;
constexpr double Ascent = 0.8;
constexpr double CaptionSize = 20;
constexpr double LegendSize = 18;
constexpr double StatsSize = 20;
constexpr double StatsLineStep = 26;

struct PanelOrigin {
    double X, Y;
    double PixelX(double logicalX) const { return X + logicalX; }
    double PixelY(double logicalY) const { return Y + (1000.0 - logicalY) * PanelYScale; }
};

// Text whose top lies at `top`; leading blanks move it right, as they do in
// the window's fixed-pitch font, and trailing blanks are dropped.
void AddText(std::vector<ChartText>& texts, double x, double top, double size, bool bold,
             const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return;
    const size_t last = text.find_last_not_of(' ');
    texts.push_back({x + static_cast<double>(first) * Advance * size, top + Ascent * size, size,
                     bold, text.substr(first, last - first + 1)});
}

std::string Format(const char* format, double value) {
    char text[80];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatInteger(const char* format, long long value) {
    char text[80];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct Captions {
    const char* Title;
    std::string Middle, Right;
};

// The window's captions for each view.
Captions CaptionsOf(int view) {
    const SimStateRecord& s = SimState;
    const long long n = s.Params.SampleSize;
    if (view == AveragesView)
        return {"Distribution of Averages...", FormatInteger("     N = %lld", n),
                FormatInteger("Averages = %lld", s.Run.TotalAverages)};
    if (view == LastSampleView)
        return {"Values in Last Sample...", "", FormatInteger("     N = %lld", n)};
    return {"Distribution Being Sampled...", "",
            FormatInteger("Samples = %lld", static_cast<long long>(s.Run.TotalObservations))};
}

int BarWidth() {
    return static_cast<int>(static_cast<double>(PlotWidth) / SimState.Display.CellCount);
}

ChartPanel LayOutHistogram(const char* id, int view, PanelOrigin at,
                           std::vector<ChartText>& texts) {
    const int cellCount = SimState.Display.CellCount;
    const int width = BarWidth();
    int16_t heights[MaxCells];
    ViewBarHeights(view, heights);

    ChartPanel panel{id,
                     {},
                     at.PixelX(FrameLeft),
                     at.PixelX(FrameLeft + cellCount * width),
                     at.PixelY(FrameBottom)};
    for (int i = 0; i < cellCount; ++i) {
        const int cell = cellCount - 1 - i;
        const int top = FrameBottom + static_cast<int>(PlotHeight * heights[cell] * BarHeightScale);
        const BarColorRec& c = SimState.Cells.BarEntry[cell].BarColor;
        const ChartColor fill{static_cast<uint8_t>(c.Red), static_cast<uint8_t>(c.Green),
                              static_cast<uint8_t>(c.Blue)};
        const double left = at.PixelX(FrameLeft + i * width);
        panel.Bars.push_back(
            {{left, at.PixelY(top), static_cast<double>(width), (top - FrameBottom) * PanelYScale},
             fill,
             cell});
    }

    const Captions captions = CaptionsOf(view);
    AddText(texts, at.PixelX(75), at.PixelY(CaptionLine), CaptionSize, false, captions.Title);
    AddText(texts, at.PixelX(450), at.PixelY(CaptionLine), CaptionSize, false, captions.Middle);
    AddText(texts, at.PixelX(725), at.PixelY(CaptionLine), CaptionSize, false, captions.Right);

    static const char* const Labels[] = {"-5", "-4", "-3", "-2", "-1", " 0",
                                         "+1", "+2", "+3", "+4", "+5"};
    const int unit = SimState.Display.CellWidthCode == QuarterUnit ? 88 : 90;
    for (int j = 0; j <= 10; ++j)
        AddText(texts, at.PixelX(40 + unit * j), at.PixelY(LabelLine), CaptionSize, false,
                Labels[j]);
    return panel;
}

// The normal density with the shape's mean and its variance divided by N,
// scaled as the bars are: a cell of the histogram holds about density x cell
// width of the averages, and the bar of the largest fraction is full height.
ChartCurve TheoryCurve(PanelOrigin at) {
    const SimStateRecord& s = SimState;
    ChartCurve curve{{},
                     {},
                     {at.PixelX(FrameLeft), at.PixelY(CurveTop), static_cast<double>(PlotWidth),
                      (CurveTop - FrameBottom) * PanelYScale}};
    const double scale = s.Cells.MaxAvgFract;
    if (!(scale > 0.0)) return curve;
    const ShapeMoments moments = MomentsOfShape(s.Params.ShapeCode);
    const double variance = moments.Variance / s.Params.SampleSize;
    const double cellValueWidth = s.Display.CellWidthCode / 4.0;
    const double width = BarWidth();
    const int steps = 400;
    for (int k = 0; k <= steps; ++k) {
        const double v = -5.0 + 10.0 * k / steps;
        const double fraction = NormalDensity(v, moments.Mean, variance) * cellValueWidth;
        curve.X.push_back(at.PixelX(FrameLeft + (v + 5.0) / cellValueWidth * width));
        curve.Y.push_back(at.PixelY(FrameBottom + PlotHeight * fraction / scale));
    }
    return curve;
}

// A dashed sample and what it stands for, under the averages' captions.
void AddLegend(ChartPicture& picture, PanelOrigin at) {
    const ShapeMoments m = MomentsOfShape(SimState.Params.ShapeCode);
    const int n = SimState.Params.SampleSize;
    const double top = at.PixelY(930);
    const double middle = top + LegendSize / 2;
    picture.LegendLine = {
        {at.PixelX(75), at.PixelX(135)}, {middle, middle}, {at.PixelX(70), top, 70, LegendSize}};
    const std::string text = "the theorem's normal density: mean " + Format("%.3f", m.Mean) +
                             ", variance " + m.VarianceText + " / " + std::to_string(n) + " = " +
                             Format("%.3f", m.Variance / n);
    AddText(picture.Texts, at.PixelX(150), top, LegendSize, false, text);
}

// The report's parameters and statistics in the report's own wording, and
// what theory predicts for them.
void AddStatistics(std::vector<ChartText>& texts, double x, double top, const VariationStats& st) {
    const SimStateRecord& s = SimState;
    const ShapeMoments m = MomentsOfShape(s.Params.ShapeCode);
    const int n = s.Params.SampleSize;
    const std::vector<std::string> lines = {
        ShapeDescription(s.Params.ShapeCode),
        FormatInteger("Observations per Average     = %lld", n),
        FormatInteger("Total Number of Averages     = %lld", s.Run.TotalAverages),
        FormatInteger("Total Number of Observations = %lld",
                      static_cast<long long>(s.Run.TotalObservations)),
        FormatInteger("Screen Refresh Delay Cycles  = %lld", s.Params.RefreshDelay),
        FormatInteger("Random Number Seed  = %lld", s.Generator.RunSeed),
        FormatInteger("Histogram Cells     = %lld", s.Display.CellCount),
        "",
        Format("Average of Averages  = %7.3f", st.MeanOfAverages),
        Format("Average of Data      = %7.3f", st.MeanOfData),
        Format("Variance of Averages = %7.3f", st.VarianceOfAverages),
        Format("Variance of Data     = %7.3f", st.VarianceOfData),
        Format("Ratio of Variances   = %7.3f", st.VarianceRatio),
        Format("Theoretical Var.Reduc= %7.3f", st.TheoreticalVarianceReduction),
        Format("Std. Error of Data   = %7.3f", st.StdErrorOfData),
        Format("Std. Error of Averags= %7.3f", st.StdErrorOfAverages),
        Format("Ratio of Std.Errors  = %7.3f", st.StdErrorRatio),
        Format("Theory Std. Err.Reduc= %7.3f", st.TheoreticalStdErrorReduction),
        "",
        "Theory: data mean " + Format("%.3f", m.Mean) + ", variance " + m.VarianceText + " = " +
            Format("%.3f", m.Variance) + ";",
        "averages variance " + std::string(m.VarianceText) + " / " + std::to_string(n) + " = " +
            Format("%.3f", m.Variance / n),
    };
    for (size_t k = 0; k < lines.size(); ++k)
        AddText(texts, x, top + static_cast<double>(k) * StatsLineStep, StatsSize, false, lines[k]);
}

} // namespace

void ViewBarHeights(int view, int16_t (&heights)[MaxCells]) {
    const double* fractions = ViewFractions(view);
    const double scale = ViewBarScale(view);
    for (int j = 0; j < MaxCells; ++j)
        heights[j] = j < SimState.Display.CellCount && scale > 0.0
                         ? static_cast<int16_t>(fractions[j] / scale * FullBarHeight)
                         : 0;
}

ChartPicture LayOutChart(long run, long runs, const VariationStats& stats) {
    ChartPicture picture{ChartWidth, ChartHeight, {}, {}, {}, {}};
    const PanelOrigin averages{0, ChartHeadingHeight};
    const PanelOrigin data{ChartPanelWidth, ChartHeadingHeight};
    const PanelOrigin lastSample{0, ChartHeadingHeight + ChartPanelHeight};

    std::string heading = "Central-Limit-Theorem Simulator, run " + std::to_string(run);
    if (runs > 1) heading += " of " + std::to_string(runs);
    heading += ", " + LocalTimeText(SimState.Clock.ClockReading);
    AddText(picture.Texts, 40, 16, 24, true, heading);

    picture.Panels.push_back(LayOutHistogram("averages", 1, averages, picture.Texts));
    picture.Panels.push_back(LayOutHistogram("data", 3, data, picture.Texts));
    picture.Panels.push_back(LayOutHistogram("last-sample", 2, lastSample, picture.Texts));
    picture.Theory = TheoryCurve(averages);
    AddLegend(picture, averages);
    AddStatistics(picture.Texts, ChartPanelWidth + 60, ChartHeadingHeight + ChartPanelHeight + 20,
                  stats);
    return picture;
}
