// The simulation batch and the per-batch histogram tables.
#include "batch.h"

#include <cstdlib>
#include <string>

#include "batch_kernels.h"
#include "normal_math.h"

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

// The variant `kernel` when the program and the processor have it.
CycleKernel KernelFor(BatchKernel kernel) {
    switch (kernel) {
    case BatchKernel::Portable:
        return RunBatchCyclesPortable;
#if defined(VORLEX_WASM_SIMD_KERNEL)
    case BatchKernel::WasmSimd:
        return RunBatchCyclesWasmSimd;
#endif
#if defined(VORLEX_AVX2_KERNEL)
    case BatchKernel::Avx2:
        return ProcessorHasAvx2AndFma() ? RunBatchCyclesAvx2 : nullptr;
    case BatchKernel::Avx512:
        return ProcessorHasAvx512() ? RunBatchCyclesAvx512 : nullptr;
#endif
    default:
        return nullptr;
    }
}

// The variant VORLEX_BATCH_KERNEL names, or the widest; the normal shape's
// math by the library's calls if VORLEX_NORMAL_MATH says "library". Both
// are for comparing the variants' results.
void ChooseKernel() {
    UseBatchKernel(KernelNamed(std::getenv("VORLEX_BATCH_KERNEL")));
    const char* math = std::getenv("VORLEX_NORMAL_MATH");
    if (math && std::string(math) == "library") UseNormalMath(NormalMathPath::Library);
}

} // namespace

#if defined(VORLEX_AVX2_KERNEL)
bool VectorNormalMath = VectorNormalMathVerified();
#endif

BatchKernel KernelNamed(const char* name) {
    const std::string named = name ? name : "";
    const struct {
        const char* Name;
        BatchKernel Kernel;
    } kernels[] = {{"portable", BatchKernel::Portable},
                   {"avx2", BatchKernel::Avx2},
                   {"avx512", BatchKernel::Avx512},
                   {"wasm-simd", BatchKernel::WasmSimd}};
    for (const auto& k : kernels)
        if (named == k.Name && KernelFor(k.Kernel)) return k.Kernel;
    for (BatchKernel widest : {BatchKernel::Avx512, BatchKernel::Avx2, BatchKernel::WasmSimd})
        if (KernelFor(widest)) return widest;
    return BatchKernel::Portable;
}

bool UseBatchKernel(BatchKernel kernel) {
    const CycleKernel chosen = KernelFor(kernel);
    if (chosen) Cycles = chosen;
    return chosen != nullptr;
}

bool UseNormalMath(NormalMathPath path) {
#if defined(VORLEX_AVX2_KERNEL)
    if (path == NormalMathPath::Vector && !VectorNormalMathVerified()) return false;
    VectorNormalMath = path == NormalMathPath::Vector;
    return true;
#else
    return path == NormalMathPath::Library;
#endif
}

void RunBatch() {
    if (!Cycles) ChooseKernel();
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

// The bar heights fractions[j] / scale * FullBarHeight, truncated, four at a time as
// DivideCounts divides.
CHOSEN_AT_LOAD void ComputeHeights(const double* fractions, double scale, int count,
                                   int16_t* heights) {
    typedef int16_t Short4 __attribute__((vector_size(8)));
    const Quad scales = Quad{1, 1, 1, 1} * scale;
    const Quad full = Quad{1, 1, 1, 1} * FullBarHeight;
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        Quad q;
        __builtin_memcpy(&q, fractions + j, sizeof q);
        const Short4 h = __builtin_convertvector(q / scales * full, Short4);
        __builtin_memcpy(heights + j, &h, sizeof h);
    }
    for (; j < count; ++j) heights[j] = static_cast<int16_t>(fractions[j] / scale * FullBarHeight);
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

// The colours by the lowest three bits of a cell's number, as NextBarColor
// gives them.
constexpr BarColorRec ColorOfBits(int bits) {
    return BarColorRec{static_cast<int16_t>(bits & 1 ? 255 : 0),
                       static_cast<int16_t>(bits & 2 ? 255 : 0),
                       static_cast<int16_t>(bits & 4 ? 255 : 0)};
}
constexpr BarColorRec ColorsByBits[8] = {ColorOfBits(0), ColorOfBits(1), ColorOfBits(2),
                                         ColorOfBits(3), ColorOfBits(4), ColorOfBits(5),
                                         ColorOfBits(6), ColorOfBits(7)};

void ComputeBars() {
    SimStateRecord& s = SimState;
    CellTables& cells = s.Cells;
    DisplaySettings& d = s.Display;
    const int count = d.CellCount;
    if (count <= 0) return;
    const double* fractions = ViewFractions(d.ChartView);
    cells.BarScale = ViewBarScale(d.ChartView);
    // With nothing counted in any cell the scale is 0 and every bar is empty
    // rather than undefined.
    const double scale = cells.BarScale;
    int16_t heights[MaxCells] = {};
    if (scale > 0.0) ComputeHeights(fractions, scale, count, heights);
    // After the first colour the cursor lies strictly between -CellCount and
    // CellCount, where adding one modulo CellCount is adding one and wrapping
    // at CellCount; bars are written whole, height and colour together.
    BarEntryRec* bars = cells.BarEntry;
    bars[0] = BarEntryRec{heights[0], NextBarColor()};
    int cursor = d.ColorCursor;
    for (int j = 1; j < count; ++j) {
        cursor = cursor + 1 == count ? 0 : cursor + 1;
        bars[j] = BarEntryRec{heights[j], ColorsByBits[cursor & 7]};
    }
    d.ColorCursor = static_cast<int16_t>(cursor);
}

} // namespace

void FinishBatch() {
    ComputeFractions();
    ComputeBars();
}

void ClearCellTables() {
    SimState.Cells = CellTables{};
}

BarColorRec NextBarColor() {
    DisplaySettings& d = SimState.Display;
    d.ColorCursor = static_cast<int16_t>((d.ColorCursor + 1) % d.CellCount);
    const int c = d.ColorCursor;
    return BarColorRec{static_cast<int16_t>(c & 1 ? 255 : 0), static_cast<int16_t>(c & 2 ? 255 : 0),
                       static_cast<int16_t>(c & 4 ? 255 : 0)};
}
