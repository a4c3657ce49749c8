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

// The largest entry, kept as the cell-by-cell "if greater" keeps it; written
// as a selection so that no branch depends on the data.
double Larger(double fraction, double largest) {
    return fraction > largest ? fraction : largest;
}

typedef double Quad __attribute__((vector_size(32)));

// On x86-64 the divisions are built for AVX2 and for the baseline and chosen
// when the program loads; elsewhere (the web build) there is one version.
#if defined(VORLEX_AVX2_KERNEL)
#define CHOSEN_AT_LOAD __attribute__((target_clones("avx2", "default")))
#else
#define CHOSEN_AT_LOAD
#endif

// The three fraction tables, four cells at a time: each lane is converted
// and divided exactly as a scalar would be, and the divider takes all four at
// once.
// (Vectors are moved in and out with memcpy: the tables need not be aligned.)
CHOSEN_AT_LOAD void DivideCounts(int count, double sampleSize, double observations,
                                 double averages) {
    typedef int16_t Short4 __attribute__((vector_size(8)));
    typedef int64_t Long4 __attribute__((vector_size(32)));
    typedef int32_t Int4 __attribute__((vector_size(16)));
    const Quad ones = {1, 1, 1, 1};
    CellTables& cells = SimState.Cells;
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        Short4 obs;
        Long4 cum;
        Int4 avg;
        __builtin_memcpy(&obs, cells.ObsCount + j, sizeof obs);
        __builtin_memcpy(&cum, cells.CumCount + j, sizeof cum);
        __builtin_memcpy(&avg, cells.AvgCount + j, sizeof avg);
        const Quad obsFract = __builtin_convertvector(obs, Quad) / (ones * sampleSize);
        const Quad cumFract = __builtin_convertvector(cum, Quad) / (ones * observations);
        const Quad avgFract = __builtin_convertvector(avg, Quad) / (ones * averages);
        __builtin_memcpy(cells.ObsFract + j, &obsFract, sizeof obsFract);
        __builtin_memcpy(cells.CumFract + j, &cumFract, sizeof cumFract);
        __builtin_memcpy(cells.AvgFract + j, &avgFract, sizeof avgFract);
    }
    for (; j < count; ++j) {
        cells.ObsFract[j] = cells.ObsCount[j] / sampleSize;
        cells.CumFract[j] = static_cast<double>(cells.CumCount[j]) / observations;
        cells.AvgFract[j] = cells.AvgCount[j] / averages;
    }
}

// quotients[j] = fractions[j] / scale, four at a time, as DivideCounts.
CHOSEN_AT_LOAD void DivideFractions(const double* fractions, double scale, int count,
                                    double* quotients) {
    const Quad scales = Quad{1, 1, 1, 1} * scale;
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        Quad q;
        __builtin_memcpy(&q, fractions + j, sizeof q);
        q = q / scales;
        __builtin_memcpy(quotients + j, &q, sizeof q);
    }
    for (; j < count; ++j) quotients[j] = fractions[j] / scale;
}

// The three tables first, so that the divisions overlap; then their maxima.
void ComputeFractions() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    const int count = s.Display.CellCount;
    DivideCounts(count, s.Params.SampleSize, static_cast<double>(s.Run.TotalObservations),
                 s.Run.TotalAverages);
    double maxObs = 0.0, maxCum = 0.0, maxAvg = 0.0;
    for (int j = 0; j < count; ++j) {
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
    // With nothing counted in any cell the scale is 0 and every bar is empty
    // rather than undefined.
    const double scale = cells.BarScale;
    if (!(scale > 0.0)) {
        for (int j = 0; j < count; ++j) cells.BarEntry[j].BarHeight = 0;
    } else {
        double heights[MaxCells];
        DivideFractions(fractions, scale, count, heights);
        for (int j = 0; j < count; ++j)
            cells.BarEntry[j].BarHeight = static_cast<int16_t>(heights[j] * FullBarHeight);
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
