// The picture of a run: its bars are the window's bars of each histogram,
// its captions the window's, and its curve the theorem's normal density
// scaled as the bars are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "batch.h"
#include "run_chart.h"
#include "shape_theory.h"
#include "test_support.h"

namespace {

// Slightly above 1/75, like the layout's scale rounded to float: a height of 75 gives 800.00002,
// which is cut to 800.
constexpr double BarHeightScale = 0.013333333656191826;

// Leaves the run in the global SimState, which both the layout and the tests read afterwards, so a
// picture must be laid out before the next run starts.
void RunForTest(int16_t shape, int16_t n, int batches, int16_t cellWidthCode) {
    StartRunForTest(shape, n, 1000, 23, cellWidthCode);
    for (int i = 0; i < batches; ++i) RunBatch();
}

// Compares whole texts. AddText strips outer blanks, so the caption made as "     N = 7" is found
// as "N = 7" and the label " 0" as "0".
bool HasText(const ChartPicture& picture, const std::string& text) {
    for (const ChartText& t : picture.Texts)
        if (t.Text == text) return true;
    return false;
}

TEST(RunChart, BarHeightsOfEachViewAreTheBatchs) {
    for (int16_t shape : {Uniform, Normal}) {
        RunForTest(shape, 3, 2, 1);
        for (int view = 1; view <= 3; ++view) {
            SimState.Display.ChartView = static_cast<int16_t>(view);
            // The batch computes BarHeight for the view in ChartView alone, so each change of view
            // needs this call before the heights are compared.
            FinishBatch();
            int16_t heights[MaxCells];
            ViewBarHeights(view, heights);
            for (int j = 0; j < SimState.Display.CellCount; ++j)
                EXPECT_EQ(heights[j], SimState.Cells.BarEntry[j].BarHeight)
                    << "shape " << shape << " view " << view << " cell " << j;
        }
    }
}

TEST(RunChart, BarsAreTheWindowsBarsScaledOntoThePanel) {
    for (int16_t code : {1, 2, 4}) {
        RunForTest(Skewed, 4, 3, code);
        const ChartPicture picture = LayOutChart(1, 1, ComputeVariationStats(SimState));
        ASSERT_EQ(picture.Panels.size(), 3u);
        const int cells = SimState.Display.CellCount;
        // Whole units, cut as in BarWidth: 40 cells would get 22 each and span 880 of the 900.
        const int width = 900 / cells;
        // The order in which LayOutChart adds its panels: averages, data, last sample.
        const int views[] = {1, 3, 2};
        for (size_t p = 0; p < 3; ++p) {
            const ChartPanel& panel = picture.Panels[p];
            int16_t heights[MaxCells];
            ViewBarHeights(views[p], heights);
            ASSERT_EQ(panel.Bars.size(), static_cast<size_t>(cells));
            const double left = p == 1 ? ChartPanelWidth : 0;
            for (int i = 0; i < cells; ++i) {
                const ChartBar& bar = panel.Bars[i];
                // Cell 0 holds the highest values, so bars running left to right go through the
                // cells backwards.
                const int cell = cells - 1 - i;
                EXPECT_EQ(bar.Cell, cell);
                EXPECT_EQ(bar.Box.Left, left + 50 + i * width);
                EXPECT_EQ(bar.Box.Width, width);
                // The height is cut to a whole logical unit before it is scaled to pixels: a bar
                // height of 10 gives 106.67, then 106, then 63.6 pixels rather than 64.
                const int top = static_cast<int>(800 * heights[cell] * BarHeightScale);
                EXPECT_NEAR(bar.Box.Height, top * 0.6, 1e-9);
                EXPECT_NEAR(bar.Box.Top + bar.Box.Height, panel.BaseY, 1e-9);
                const BarColorRec& c = SimState.Cells.BarEntry[cell].BarColor;
                EXPECT_EQ(bar.Fill.Red, c.Red);
                EXPECT_EQ(bar.Fill.Green, c.Green);
                EXPECT_EQ(bar.Fill.Blue, c.Blue);
            }
        }
        EXPECT_EQ(picture.Panels[0].BaseRight - picture.Panels[0].BaseLeft, cells * width);
    }
}

TEST(RunChart, CaptionsAreTheWindowsWithTheCounts) {
    RunForTest(Bimodal, 7, 2, 2);
    const VariationStats stats = ComputeVariationStats(SimState);
    const ChartPicture picture = LayOutChart(2, 5, stats);
    // Two batches of 1000 averages make 2000, and with 7 observations in each average 14000
    // samples.
    for (const char* text : {"Distribution of Averages...", "Distribution Being Sampled...",
                             "Values in Last Sample...", "N = 7", "Averages = 2000",
                             "Samples = 14000", "-5", "+5", "0"})
        EXPECT_TRUE(HasText(picture, text)) << text;
    char line[64];
    std::snprintf(line, sizeof line, "Variance of Averages = %7.3f", stats.VarianceOfAverages);
    EXPECT_TRUE(HasText(picture, line)) << line;
    // The heading is the first text laid out. Searching backwards from position 0 matches only at
    // the start, which leaves out the local time that follows.
    EXPECT_EQ(picture.Texts[0].Text.rfind("Central-Limit-Theorem Simulator, run 2 of 5, ", 0), 0u);
}

// Where the curve passes over the middle of a cell it gives the fraction of
// averages the theorem expects there; a long run's histogram comes close.
TEST(RunChart, CurveIsTheTheoremsDensityAtTheBarsScale) {
    for (int16_t shape : {Uniform, Skewed, Bimodal, Normal}) {
        RunForTest(shape, 50, 40, 1);
        const ChartPicture picture = LayOutChart(1, 1, ComputeVariationStats(SimState));
        const ChartCurve& curve = picture.Theory;
        const ChartPanel& panel = picture.Panels[0];
        ASSERT_FALSE(curve.X.empty());
        double worst = 0;
        for (const ChartBar& bar : panel.Bars) {
            const double middle = bar.Box.Left + bar.Box.Width / 2;
            // Finds the last curve point not right of the bar's middle; the height there is then
            // interpolated linearly between that point and the next.
            size_t k = 0;
            while (k + 1 < curve.X.size() && curve.X[k + 1] <= middle) ++k;
            const double t = (middle - curve.X[k]) / (curve.X[k + 1] - curve.X[k]);
            const double y = curve.Y[k] + t * (curve.Y[k + 1] - curve.Y[k]);
            // Undoes TheoryCurve's scaling: a point 240 pixels above the base is 400 logical
            // units, half of the plot height, and so half of MaxAvgFract.
            const double fraction = (panel.BaseY - y) / 0.6 / 800 * SimState.Cells.MaxAvgFract;
            // Looked up by bar.Cell, not by the bar's place in the panel, because the two run in
            // opposite directions.
            worst = std::fmax(worst, std::fabs(fraction - SimState.Cells.AvgFract[bar.Cell]));
        }
        EXPECT_LT(worst, 0.01) << "shape " << shape;
    }
}

// No batch is run, so the largest fraction is not above zero and TheoryCurve returns before
// dividing by it. Both writers skip a curve without points.
TEST(RunChart, NothingCountedDrawsNoCurve) {
    StartRunForTest(Uniform, 2, 10, 1);
    EXPECT_TRUE(LayOutChart(1, 1, ComputeVariationStats(SimState)).Theory.X.empty());
}

} // namespace
