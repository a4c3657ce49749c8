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

// The largest entry, kept as the cell-by-cell "if greater" keeps it; written
// as a selection so that no branch depends on the data.
double Larger(double fraction, double largest) {
    return fraction > largest ? fraction : largest;
}

// Two doubles in one register: each lane is divided exactly as a scalar
// division would, and the divider takes both at once.
typedef double Pair __attribute__((vector_size(16)));

// The three tables first, two cells at a time, so that the divisions overlap;
// then their maxima.
void ComputeFractions() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    const int count = s.Display.CellCount;
    const Pair sampleSize = Pair{1, 1} * static_cast<double>(s.Params.SampleSize);
    const Pair observations = Pair{1, 1} * static_cast<double>(s.Run.TotalObservations);
    const Pair averages = Pair{1, 1} * static_cast<double>(s.Run.TotalAverages);
    int j = 0;
    for (; j + 2 <= count; j += 2) {
        const Pair obs =
            Pair{double(cells.ObsCount[j]), double(cells.ObsCount[j + 1])} / sampleSize;
        const Pair cum =
            Pair{double(cells.CumCount[j]), double(cells.CumCount[j + 1])} / observations;
        const Pair avg = Pair{double(cells.AvgCount[j]), double(cells.AvgCount[j + 1])} / averages;
        for (int k = 0; k < 2; ++k) {
            cells.ObsFract[j + k] = obs[k];
            cells.CumFract[j + k] = cum[k];
            cells.AvgFract[j + k] = avg[k];
        }
    }
    for (; j < count; ++j) {
        cells.ObsFract[j] = cells.ObsCount[j] / sampleSize[0];
        cells.CumFract[j] = static_cast<double>(cells.CumCount[j]) / observations[0];
        cells.AvgFract[j] = cells.AvgCount[j] / averages[0];
    }
    double maxObs = 0.0, maxCum = 0.0, maxAvg = 0.0;
    for (j = 0; j < count; ++j) {
        maxObs = Larger(cells.ObsFract[j], maxObs);
        maxCum = Larger(cells.CumFract[j], maxCum);
        maxAvg = Larger(cells.AvgFract[j], maxAvg);
    }
    cells.MaxObsFract = maxObs;
    cells.MaxCumFract = maxCum;
    cells.MaxAvgFract = maxAvg;
}

// The colour of every cell in turn. After the first step the cursor lies
// strictly between -CellCount and CellCount, where adding one modulo
// CellCount is adding one and wrapping at CellCount.
void ComputeColors() {
    DisplaySettings& d = SimState.Display;
    if (d.CellCount <= 0) return;
    BarEntryRec* bars = SimState.Cells.BarEntry;
    bars[0].BarColor = NextBarColor();
    int cursor = d.ColorCursor;
    for (int j = 1; j < d.CellCount; ++j) {
        cursor = cursor + 1 == d.CellCount ? 0 : cursor + 1;
        bars[j].BarColor = BarColorRec{static_cast<int16_t>(cursor & 1 ? 255 : 0),
                                       static_cast<int16_t>(cursor & 2 ? 255 : 0),
                                       static_cast<int16_t>(cursor & 4 ? 255 : 0)};
    }
    d.ColorCursor = static_cast<int16_t>(cursor);
}

void ComputeBars() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    const int count = s.Display.CellCount;
    if (count <= 0) return;
    const double uniformFactor = s.Params.ShapeCode == Uniform ? 2.0 : 1.0;
    const double* fractions;
    if (s.Display.ChartView <= 1) {
        fractions = cells.AvgFract;
        cells.BarScale = cells.MaxAvgFract;
    } else if (s.Display.ChartView == 2) {
        fractions = cells.ObsFract;
        cells.BarScale = cells.MaxObsFract * uniformFactor;
    } else {
        fractions = cells.CumFract;
        cells.BarScale = cells.MaxCumFract * uniformFactor;
    }
    const double scale = cells.BarScale;
    if (!(scale > 0.0)) {
        for (int j = 0; j < count; ++j) cells.BarEntry[j].BarHeight = 0;
    } else {
        int j = 0;
        for (; j + 2 <= count; j += 2) {
            const Pair heights =
                Pair{fractions[j], fractions[j + 1]} / (Pair{1, 1} * scale) * FullBarHeight;
            cells.BarEntry[j].BarHeight = static_cast<int16_t>(heights[0]);
            cells.BarEntry[j + 1].BarHeight = static_cast<int16_t>(heights[1]);
        }
        for (; j < count; ++j) cells.BarEntry[j].BarHeight = BarHeightFor(fractions[j], scale);
    }
    ComputeColors();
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
