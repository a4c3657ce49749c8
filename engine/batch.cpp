// The simulation batch and the per-batch histogram tables.
#include "batch.h"

#include "batch_kernels.h"

int FindCell(double v) {
    const DisplaySettings& d = SimState.Display;
    if (v >= d.CutVal[0]) return v < 5.0 ? 0 : NoCell;
    for (int j = 1; j < d.CellCount; ++j)
        if (v < d.CutVal[j - 1] && v >= d.CutVal[j]) return j;
    return NoCell;
}

namespace {

using CycleKernel = void (*)();
CycleKernel Cycles = nullptr;

CycleKernel WidestKernel() {
#if defined(VORLEX_AVX2_KERNEL)
    if (ProcessorHasAvx2()) return RunBatchCyclesAvx2;
#endif
    return RunBatchCyclesPortable;
}

} // namespace

bool UseBatchKernel(BatchKernel kernel) {
    if (kernel == BatchKernel::Portable) {
        Cycles = RunBatchCyclesPortable;
        return true;
    }
#if defined(VORLEX_AVX2_KERNEL)
    if (ProcessorHasAvx2()) {
        Cycles = RunBatchCyclesAvx2;
        return true;
    }
#endif
    return false;
}

void RunBatch() {
    if (!Cycles) Cycles = WidestKernel();
    Cycles();
    FinishBatch();
}

namespace {

// A fraction as a bar of 0..75. With nothing counted in any cell the scale is
// 0 and every bar is empty rather than undefined.
int16_t BarHeightFor(double fraction, double scale) {
    if (!(scale > 0.0)) return 0;
    return static_cast<int16_t>(fraction / scale * FullBarHeight);
}

void ComputeFractions() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    cells.MaxObsFract = 0.0;
    cells.MaxCumFract = 0.0;
    cells.MaxAvgFract = 0.0;
    const double sampleSize = s.Params.SampleSize;
    const double observations = static_cast<double>(s.Run.TotalObservations);
    const double averages = s.Run.TotalAverages;
    for (int j = 0; j < s.Display.CellCount; ++j) {
        cells.ObsFract[j] = cells.ObsCount[j] / sampleSize;
        if (cells.ObsFract[j] > cells.MaxObsFract) cells.MaxObsFract = cells.ObsFract[j];
        cells.CumFract[j] = static_cast<double>(cells.CumCount[j]) / observations;
        if (cells.CumFract[j] > cells.MaxCumFract) cells.MaxCumFract = cells.CumFract[j];
        cells.AvgFract[j] = cells.AvgCount[j] / averages;
        if (cells.AvgFract[j] > cells.MaxAvgFract) cells.MaxAvgFract = cells.AvgFract[j];
    }
}

void ComputeBars() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    const double uniformFactor = s.Params.ShapeCode == Uniform ? 2.0 : 1.0;
    for (int j = 0; j < s.Display.CellCount; ++j) {
        double f;
        if (s.Display.ChartView <= 1) {
            f = cells.AvgFract[j];
            cells.BarScale = cells.MaxAvgFract;
        } else if (s.Display.ChartView == 2) {
            f = cells.ObsFract[j];
            cells.BarScale = cells.MaxObsFract * uniformFactor;
        } else {
            f = cells.CumFract[j];
            cells.BarScale = cells.MaxCumFract * uniformFactor;
        }
        cells.BarEntry[j].BarHeight = BarHeightFor(f, cells.BarScale);
        cells.BarEntry[j].BarColor = NextBarColor();
    }
}

} // namespace

void FinishBatch() {
    ComputeFractions();
    ComputeBars();
}

BarColorRec NextBarColor() {
    DisplaySettings& d = SimState.Display;
    d.ColorCursor = static_cast<int16_t>((d.ColorCursor + 1) % d.CellCount);
    const int c = d.ColorCursor;
    return BarColorRec{static_cast<int16_t>(c & 1 ? 255 : 0), static_cast<int16_t>(c & 2 ? 255 : 0),
                       static_cast<int16_t>(c & 4 ? 255 : 0)};
}
