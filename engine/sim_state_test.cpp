// Cell layouts, run seeds and the elapsed-time clock.
#include <gtest/gtest.h>

#include "sim_state.h"
#include "test_support.h"

// Drives the engine's shared SimState through its public calls and compares the fields they leave
// behind. The tests begin from ResetStateForTest, directly or through StartRunForTest, because
// SimState and the test clock are globals that would otherwise carry values between tests. Time
// moves only when a test assigns TestClockNow, so seeds and elapsed seconds are exact. Cut values
// must be computed after the width is set, and a run reset after its parameters are changed.
TEST(CellWidth, CutValuesForEachWidth) {
    struct Case {
        int16_t code, cells, labelStep;
        double first, second, last;
    };
    // The code counts quarter units: code 2 is a width of 0.5, so 20 cells span 5 to -5 and the
    // first cut is 5 - 0.5 = 4.5.
    const Case cases[] = {
        {4, 10, 1, 4.0, 3.0, -5.0}, {2, 20, 2, 4.5, 4.0, -5.0}, {1, 40, 4, 4.75, 4.5, -5.0}};
    for (const Case& c : cases) {
        ResetStateForTest();
        SetCellWidth(c.code);
        ComputeCutValues();
        EXPECT_EQ(SimState.Display.CellCount, c.cells);
        EXPECT_EQ(SimState.Display.LabelStep, c.labelStep);
        EXPECT_EQ(SimState.Display.CutVal[0], c.first);
        EXPECT_EQ(SimState.Display.CutVal[1], c.second);
        EXPECT_EQ(SimState.Display.CutVal[c.cells - 1], c.last);
        // Every cut is an exact multiple of the cell width.
        for (int i = 0; i < c.cells; ++i)
            EXPECT_EQ(SimState.Display.CutVal[i], 5.0 - (i + 1) * (10.0 / c.cells));
    }
}

TEST(CellWidth, NarrowingKeepsTheUnusedCutValues) {
    ResetStateForTest();
    SetCellWidth(1);
    ComputeCutValues();
    SetCellWidth(2);
    ComputeCutValues();
    EXPECT_EQ(SimState.Display.CutVal[0], 4.5);
    EXPECT_EQ(SimState.Display.CutVal[19], -5.0);
    // With 40 cells this was 5 - 21 * 0.25 = -0.25; the 20-cell pass writes only indexes 0 to 19.
    EXPECT_EQ(SimState.Display.CutVal[20], -0.25); // still the 40-cell value
    EXPECT_EQ(SimState.Display.CutVal[39], -5.0);
}

TEST(RunSeed, ChosenFromInitialSeedOrClock) {
    struct Case {
        int16_t initialSeed;
        int64_t clock;
        int16_t seed;
    };
    // The expected seeds are negative whatever the source. Clock 49152 is already -16384 as a
    // signed 16-bit value and keeps its sign, 32768 becomes -32768, which has no positive 16-bit
    // counterpart, and 65536 * 7 has low bits of zero, so -13 stands in.
    const Case cases[] = {
        {25, 0, -25},
        {-25, 0, -25},
        {0, 1000, -1000},
        {0, 49152, -16384},
        {0, 65536 * 7, -13},
        {0, 32768, -32768},
        {0, (int64_t{1} << 40) + 5, -5}, // only the low 16 bits of a 64-bit reading
    };
    for (const Case& c : cases) {
        ResetStateForTest(c.clock);
        SimState.Params.InitialSeed = c.initialSeed;
        ResetRun();
        EXPECT_EQ(SimState.Generator.RunSeed, c.seed) << c.initialSeed << " " << c.clock;
        EXPECT_EQ(SimState.Generator.GeneratorSeed, c.seed);
    }
}

TEST(ResetRun, ClearsRunTotalsAndKeepsTheRest) {
    StartRunForTest(Normal, 3, 10, 7);
    SimState.Run.TotalAverages = 5;
    SimState.Run.TotalObservations = 15;
    SimState.Run.DataSum = 1.5;
    SimState.Run.DataSumSqBank = 2.0;
    SimState.Run.AvgSumSq = 3.0;
    SimState.Cells.CumCount[39] = 9;
    SimState.Cells.AvgCount[39] = 9;
    SimState.Cells.ObsFract[3] = 0.25;
    SimState.Cells.BarEntry[3].BarHeight = 40;
    SimState.Generator.NormalSpareReady = 1;
    SimState.Generator.NormalSpare = 0.5;
    SimState.Clock.ElapsedSeconds = 12;
    // Cell 39 lies outside the 10-cell layout, so clearing only CellCount entries would leave its
    // 9 behind.
    SetCellWidth(4); // a narrower layout must still clear all 40 cells
    ResetRun();
    EXPECT_EQ(SimState.Run.TotalAverages, 0);
    EXPECT_EQ(SimState.Run.TotalObservations, 0);
    EXPECT_EQ(SimState.Run.DataSum, 0.0);
    EXPECT_EQ(SimState.Run.DataSumSqBank, 0.0);
    EXPECT_EQ(SimState.Run.AvgSumSq, 0.0);
    EXPECT_EQ(SimState.Cells.CumCount[39], 0);
    EXPECT_EQ(SimState.Cells.AvgCount[39], 0);
    EXPECT_EQ(SimState.Clock.ElapsedSeconds, 0);
    EXPECT_EQ(SimState.Cells.ObsFract[3], 0.25);
    EXPECT_EQ(SimState.Cells.BarEntry[3].BarHeight, 40);
    EXPECT_EQ(SimState.Generator.NormalSpareReady, 1);
    EXPECT_EQ(SimState.Generator.NormalSpare, 0.5);
}

TEST(ClockDelta, FirstCallIsZeroThenSecondsSincePrevious) {
    ResetStateForTest(1000);
    EXPECT_EQ(ClockDelta(), 0);
    EXPECT_EQ(SimState.Clock.LastClock, 1000);
    TestClockNow = 1007;
    EXPECT_EQ(ClockDelta(), 7);
    // The clock has not moved, so a zero here shows that the previous call advanced the stored
    // reading.
    EXPECT_EQ(ClockDelta(), 0);
    EXPECT_EQ(SimState.Clock.ClockReading, 1007);
}

TEST(ClockDelta, ReadingsPast2038StayRight) {
    const int64_t after2038 = int64_t{1} << 31; // 19 January 2038, 03:14:08
    ResetStateForTest(after2038 - 3);
    // Sets the baseline at three seconds before 2^31; the result of a first call is zero.
    ClockDelta();
    TestClockNow = after2038 + 4;
    EXPECT_EQ(ClockDelta(), 7);
    // A 32-bit difference could wrap and still give 7, so the stored reading is checked for its
    // full width too.
    EXPECT_EQ(SimState.Clock.ClockReading, after2038 + 4);
}
