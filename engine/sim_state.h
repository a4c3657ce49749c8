// The one record that holds every piece of simulation state, and the small
// operations that set up and restart a run.
//
// All state lives in `SimState` for the life of the process; every part of
// the program reads and writes its fields directly and nothing here
// allocates. Field widths are part of the program's behaviour: 16-bit fields
// wrap and are compared as 16-bit values, so they are declared exactly.
#pragma once

#include <cstdint>

// Histogram cells at the finest width; every per-cell table has this many
// entries, of which only the first `CellCount` are in use.
constexpr int MaxCells = 40;

enum ShapeCodes : int16_t { Uniform = 1, Skewed = 2, Bimodal = 3, Normal = 4 };

// The histogram the chart shows (ChartView).
enum ChartViews : int16_t { AveragesView = 1, LastSampleView = 2, SampledView = 3 };

// The cell width in quarter units (CellWidthCode): 10, 20 or 40 cells.
enum CellWidthCodes : int16_t { OneUnit = 4, HalfUnit = 2, QuarterUnit = 1 };

// The range each parameter is brought into, whether read from the parameter
// file or typed into its dialog; the two correct a value outside in their own
// ways. The seed has no range: any 16-bit value is a seed.
struct ParamRange {
    int32_t Lowest, Highest;
};

struct ParamRangeTable {
    ParamRange ShapeCode, SampleSize, RefreshDelay, MaxReplications;
};

constexpr ParamRangeTable ParamRanges = {
    {Uniform, Normal}, {2, 100}, {10, 10000}, {1000, 2000000000}};

constexpr bool InRange(int32_t value, ParamRange range) {
    return value >= range.Lowest && value <= range.Highest;
}

// Below the range becomes its lowest value, above it its highest.
constexpr int32_t ClampToRange(int32_t value, ParamRange range) {
    return value < range.Lowest ? range.Lowest : value > range.Highest ? range.Highest : value;
}

// The five user parameters, read from the parameter file and edited in the
// dialogs, each within its ParamRanges entry.
struct SimParams {
    int16_t ShapeCode;       // see ShapeCodes
    int16_t SampleSize;      // N, observations per average
    int16_t RefreshDelay;    // cycles per batch
    int32_t MaxReplications; // averages after which a run ends
    int16_t InitialSeed;     // 0: seed from the clock; otherwise a fixed seed
};

// What the chart shows and how the value axis is cut into cells.
struct DisplaySettings {
    int16_t ChartView;                   // see ChartViews
    int16_t CellWidthCode = QuarterUnit; // see CellWidthCodes
    int16_t CellCount;                   // 40 / CellWidthCode
    int16_t LabelStep;                   // 4 / CellWidthCode: report rows per unit of value
    double CutVal[MaxCells];             // lower bound of each cell, descending
    int16_t RedrawPending;               // 1: re-establish the drawing area before the next draw
    int16_t ColorCursor;                 // rotating counter behind the bar colours
};

// Counters and sums of the current run, cleared by ResetRun.
// TotalObservations is kept in 64 bits: the default run (2000000000 averages
// of 2) draws more observations than a 32-bit count holds.
struct RunTotals {
    int32_t TotalAverages;
    int64_t TotalObservations;
    double DataSum;
    double DataSumSq; // partial sum of squared observations, banked above 100000
    double DataSumSqBank;
    double AvgSum;
    double AvgSumSq; // partial sum of squared averages, banked above 100000
    double AvgSumSqBank;
    double LastValue;      // the most recent observation
    double CurrentAverage; // running sum during a cycle, its average after it
};

struct BarColorRec {
    int16_t Blue, Green, Red; // each 0 or 255
};

struct BarEntryRec {
    int16_t BarHeight; // 0..75
    BarColorRec BarColor;
};

// Per-cell tables. CumCount is 64-bit for the same reason as TotalObservations.
struct CellTables {
    int16_t ObsCount[MaxCells]; // observations of the last cycle per cell
    int64_t CumCount[MaxCells]; // observations of the run per cell
    int32_t AvgCount[MaxCells]; // averages of the run per cell
    double ObsFract[MaxCells];
    double CumFract[MaxCells];
    double AvgFract[MaxCells];
    BarEntryRec BarEntry[MaxCells];
    double MaxObsFract;
    double MaxCumFract;
    double MaxAvgFract;
    double BarScale;
};

struct GeneratorState {
    int16_t GeneratorSeed;  // seed word; negative asks the generator to reseed
    int16_t RunSeed;        // the (negative) seed the run started from
    int16_t GeneratorReady; // 1 once seeded
    int32_t GenState1;      // 1..2147483562 once seeded
    int32_t GenState2;      // 1..2147483398 once seeded
    int16_t NormalSpareReady;
    double NormalSpare;
};

// Clock readings are seconds since 1970, kept in 64 bits so that dates after
// January 2038 stay right.
struct ElapsedTime {
    int32_t ElapsedSeconds;
    int64_t LastClock; // 0: the clock has never been read
    int64_t ClockReading;
};

struct SimStateRecord {
    SimParams Params;
    DisplaySettings Display;
    RunTotals Run;
    CellTables Cells;
    GeneratorState Generator;
    ElapsedTime Clock;
};

extern SimStateRecord SimState;

// The calendar clock in whole seconds since 1970. Tests replace it.
using ClockFunction = int64_t (*)();
extern ClockFunction ClockSource;
int64_t SystemClock();

void SetCellWidth(int16_t code);
void ComputeCutValues();
void ResetRun();

// The first run as the program's start-up sets it up, from the parameters
// in place: ResetRun, the distribution of averages shown, the given cell
// width, the colour cursor at 0 and the cut values, in that order.
void SetUpFirstRun(int16_t cellWidthCode);
int16_t ClockSeed();
int32_t ClockDelta();
