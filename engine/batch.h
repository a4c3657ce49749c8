// One batch of simulation cycles and the histogram tables it keeps: cell
// lookup, the cycle loop, and the once-per-batch fractions, bar heights and
// bar colours.
#pragma once

#include "sim_state.h"

constexpr double BankThreshold = 100000.0; // a partial sum of squares above this is banked
constexpr int NoCell = -1;

// The height of a full bar: the chart's bars, and the report's text bars in
// bytes, are this tall for a fraction equal to their scale.
constexpr double FullBarHeight = 75.0;

// The uniform shape's histograms of values are scaled by twice their largest
// fraction, so that their flat top fills about half the height.
constexpr double UniformValuesScaleFactor = 2.0;

// The fractions histogram `view` (ChartViews; below AveragesView counts as
// AveragesView) shows, one per cell, from the last batch.
inline const double* ViewFractions(int16_t view) {
    const CellTables& cells = SimState.Cells;
    if (view <= AveragesView) return cells.AvgFract;
    return view == LastSampleView ? cells.ObsFract : cells.CumFract;
}

// The scale of that histogram's bars: its largest fraction, times
// UniformValuesScaleFactor for the values of the uniform shape.
inline double ViewBarScale(int16_t view) {
    const CellTables& cells = SimState.Cells;
    if (view <= AveragesView) return cells.MaxAvgFract;
    const double factor = SimState.Params.ShapeCode == Uniform ? UniformValuesScaleFactor : 1.0;
    return (view == LastSampleView ? cells.MaxObsFract : cells.MaxCumFract) * factor;
}

// The cell 0..CellCount-1 holding v (each cell holds its lower cut value and
// excludes its upper one), or NoCell below -5 and at or above 5.
int FindCell(double v);

// RefreshDelay cycles of SampleSize observations, then the batch's fractions
// and bars. The observations, sums, counts and generator states are exactly
// those of drawing and adding one observation at a time.
void RunBatch();

// The variants of the batch's cycles. RunBatch takes the widest the processor
// (or, in a web build made with SIMD, WebAssembly's vectors) has; tests and
// benchmarks may choose one.
enum class BatchKernel { Portable, Avx2, Avx512, WasmSimd };

// Makes RunBatch use `kernel`; false, with nothing changed, when the program
// or the processor lacks it.
bool UseBatchKernel(BatchKernel kernel);

// The variant named "portable", "avx2", "avx512" or "wasm-simd" when the
// program and the processor have it, and otherwise (an unknown name, or none)
// the widest they have: what RunBatch takes first, by the name in
// VORLEX_BATCH_KERNEL.
BatchKernel KernelNamed(const char* name);

// How the vector variants take the normal shape's log, sin and cos: by the
// library's calls, or by the vector path with the same results, which
// RunBatch takes where that is verified (normal_math.h).
enum class NormalMathPath { Library, Vector };

// Makes the vector variants use `path`; false, with nothing changed, when it
// is not verified here.
bool UseNormalMath(NormalMathPath path);

// The fractions, maxima, bar heights and colours from the counts, as every
// batch ends.
void FinishBatch();

// Every cell's counts, fractions, bars and the maxima back to 0, as at load.
// A new cell layout drops them: until its first batch they would describe
// cells no longer shown, and the old maxima would scale the bars.
void ClearCellTables();

// The next bar colour; advances ColorCursor modulo CellCount.
BarColorRec NextBarColor();
