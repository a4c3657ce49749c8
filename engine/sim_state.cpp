// The state record and the run set-up operations.
#include "sim_state.h"

#include <ctime>

// Holds the shared state and prepares it for a run. SetUpFirstRun resets the seed, clock and
// totals through ResetRun, then sets the cell width before the cut values, which depend on
// CellCount. ClockSeed and ClockDelta both read time through ClockSource, so replacing it changes
// both.
SimStateRecord SimState;

int64_t SystemClock() {
    return static_cast<int64_t>(std::time(nullptr));
}

ClockFunction ClockSource = SystemClock;

void SetCellWidth(int16_t code) {
    SimState.Display.CellWidthCode = code;
    // The code must not be 0, as it divides here; code 2 gives 2 rows per unit and 20 cells.
    SimState.Display.LabelStep = static_cast<int16_t>(4 / code);
    SimState.Display.CellCount = static_cast<int16_t>(40 / code);
}

void ComputeCutValues() {
    DisplaySettings& d = SimState.Display;
    // With 10 cells the bounds run from 4.0 down to -5.0.
    for (int i = 0; i < d.CellCount; ++i)
        d.CutVal[i] = (static_cast<double>(i + 1) / d.CellCount) * (-10.0) + 5.0;
}

int16_t ClockSeed() {
    const int64_t t = ClockSource();
    // The result is negative in every case: low bits of 40000 wrap to -25536, and 7 becomes -7
    // below.
    const int16_t w = static_cast<int16_t>(static_cast<uint16_t>(t & 0xFFFF));
    if (w > 0) return static_cast<int16_t>(-w);
    if (w == 0) return -13;
    return w;
}

int32_t ClockDelta() {
    ElapsedTime& c = SimState.Clock;
    const int64_t t = ClockSource();
    c.ClockReading = t;
    if (c.LastClock == 0) {
        c.LastClock = t;
        return 0;
    }
    const int64_t delta = t - c.LastClock;
    c.LastClock = t;
    return static_cast<int32_t>(delta);
}

void ResetRun() {
    SimStateRecord& s = SimState;
    const int16_t initial = s.Params.InitialSeed;
    int16_t seed;
    if (initial == 0)
        seed = ClockSeed();
    else if (initial > 0)
        seed = static_cast<int16_t>(-initial);
    else
        seed = initial;
    s.Generator.GeneratorSeed = seed;
    s.Generator.RunSeed = seed;

    s.Run.TotalObservations = 0;
    s.Clock.ElapsedSeconds = 0;
    s.Run.TotalAverages = 0;
    // Called only to move LastClock to now, so the next delta leaves out the time before the
    // reset.
    ClockDelta();

    for (int i = 0; i < MaxCells; ++i) {
        s.Cells.AvgCount[i] = 0;
        s.Cells.CumCount[i] = 0;
    }
    s.Run.DataSumSqBank = 0.0;
    s.Run.AvgSumSqBank = 0.0;
    s.Run.AvgSumSq = 0.0;
    s.Run.AvgSum = 0.0;
    s.Run.DataSumSq = 0.0;
    s.Run.DataSum = 0.0;
}

void SetUpFirstRun(int16_t cellWidthCode) {
    ResetRun();
    SimState.Display.ChartView = AveragesView;
    SetCellWidth(cellWidthCode);
    SimState.Display.ColorCursor = 0;
    ComputeCutValues();
}
