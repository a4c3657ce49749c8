// The literal batch: every observation drawn through SampleValue, placed by
// the linear cell search, and every sum updated in the order written; then the
// fractions and bars cell by cell with NextBarColor.
#include "reference_batch.h"

#include "batch.h"
#include "generator.h"
#include "sim_state.h"

namespace {

// Empty bars when nothing was counted in any cell, as the program draws them.
int16_t ReferenceBarHeight(double fraction, double scale) {
    // The negated test also turns away a NaN scale. A zero scale would give 0 / 0, whose
    // conversion to int16_t is undefined.
    if (!(scale > 0.0)) return 0;
    return static_cast<int16_t>(fraction / scale * FullBarHeight);
}

void ReferenceFractions() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    // Each maximum restarts at zero and moves only on a true comparison, so a NaN fraction from a
    // zero total never becomes the scale.
    cells.MaxObsFract = 0.0;
    cells.MaxCumFract = 0.0;
    cells.MaxAvgFract = 0.0;
    for (int j = 0; j < s.Display.CellCount; ++j) {
        // ObsCount covers one cycle only, so it is divided by one sample's size and not by the
        // run's total.
        cells.ObsFract[j] = cells.ObsCount[j] / static_cast<double>(s.Params.SampleSize);
        if (cells.ObsFract[j] > cells.MaxObsFract) cells.MaxObsFract = cells.ObsFract[j];
        cells.CumFract[j] =
            static_cast<double>(cells.CumCount[j]) / static_cast<double>(s.Run.TotalObservations);
        if (cells.CumFract[j] > cells.MaxCumFract) cells.MaxCumFract = cells.CumFract[j];
        cells.AvgFract[j] = cells.AvgCount[j] / static_cast<double>(s.Run.TotalAverages);
        if (cells.AvgFract[j] > cells.MaxAvgFract) cells.MaxAvgFract = cells.AvgFract[j];
    }
}

void ReferenceBars() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    for (int j = 0; j < s.Display.CellCount; ++j) {
        double f;
        if (s.Display.ChartView <= 1) {
            f = cells.AvgFract[j];
            cells.BarScale = cells.MaxAvgFract;
        } else if (s.Display.ChartView == 2) {
            f = cells.ObsFract[j];
            cells.BarScale = cells.MaxObsFract;
            // Doubling the scale halves the bars: the fullest cell of a uniform shape reaches half
            // of FullBarHeight.
            if (s.Params.ShapeCode == Uniform) cells.BarScale = cells.BarScale * 2.0;
        } else {
            f = cells.CumFract[j];
            cells.BarScale = cells.MaxCumFract;
            if (s.Params.ShapeCode == Uniform) cells.BarScale = cells.BarScale * 2.0;
        }
        cells.BarEntry[j].BarHeight = ReferenceBarHeight(f, cells.BarScale);
        cells.BarEntry[j].BarColor = NextBarColor();
    }
}

} // namespace

// ObsCount is cleared every cycle and so ends holding the last one, while the run's sums, CumCount
// and AvgCount carry on from batch to batch until ResetRun. The fractions divide by the updated
// totals, and the bars need the maxima found with the fractions, which fixes the order of the last
// two calls.
void ReferenceRunBatch() {
    SimStateRecord& s = SimState;
    RunTotals& run = s.Run;
    CellTables& cells = s.Cells;
    for (int cycle = 0; cycle < s.Params.RefreshDelay; ++cycle) {
        for (int j = 0; j < s.Display.CellCount; ++j) cells.ObsCount[j] = 0;
        run.CurrentAverage = 0.0;
        for (int n = 0; n < s.Params.SampleSize; ++n) {
            const double x = SampleValue();
            run.LastValue = x;
            run.DataSum = run.DataSum + x;
            run.DataSumSq = run.DataSumSq + x * x;
            // The full sum of squares is the bank plus this partial sum. When the sum moves to the
            // bank affects the rounding, so the test follows every single addition.
            if (run.DataSumSq > BankThreshold) {
                run.DataSumSqBank = run.DataSumSqBank + run.DataSumSq;
                run.DataSumSq = 0.0;
            }
            run.CurrentAverage = run.CurrentAverage + x;
            const int c = FindCell(x);
            // A value outside the cells is in no count but still in the sums and
            // TotalObservations, so the fractions can add up to less than 1.
            if (c != NoCell) ++cells.ObsCount[c];
        }
        run.TotalAverages = run.TotalAverages + 1;
        run.TotalObservations = run.TotalObservations + s.Params.SampleSize;
        // Until here CurrentAverage is the cycle's plain sum; AvgSum, AvgSumSq and the cell search
        // below need the quotient.
        run.CurrentAverage = run.CurrentAverage / s.Params.SampleSize;
        run.AvgSum = run.AvgSum + run.CurrentAverage;
        run.AvgSumSq = run.AvgSumSq + run.CurrentAverage * run.CurrentAverage;
        if (run.AvgSumSq > BankThreshold) {
            run.AvgSumSqBank = run.AvgSumSqBank + run.AvgSumSq;
            run.AvgSumSq = 0.0;
        }
        const int c = FindCell(run.CurrentAverage);
        if (c != NoCell) ++cells.AvgCount[c];
        for (int j = 0; j < s.Display.CellCount; ++j) cells.CumCount[j] += cells.ObsCount[j];
    }
    ReferenceFractions();
    ReferenceBars();
}
