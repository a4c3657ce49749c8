// Cell lookup, the batch's sums and counts, banking, bars and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "batch.h"
#include "batch_kernels.h"
#include "generator.h"
#include "normal_math.h"
#include "sim_state.h"
#include "test_support.h"

// Cells count downward from the top: with ten of them, cell 0 holds 4.0 up to but not including
// 5.0, and cell 9 starts at -5.0.
TEST(FindCell, TenCellBoundaries) {
    ResetStateForTest();
    SetCellWidth(4);
    ComputeCutValues();
    struct Case {
        double v;
        int cell;
    };
    // 3.999 falls just below cell 0's lower cut and so belongs to cell 1. The huge values check
    // that numbers far outside the range give NoCell rather than a wrapped index.
    const Case cases[] = {{4.0, 0},         {4.5, 0},      {3.999, 1},      {-5.0, 9},
                          {-5.001, NoCell}, {5.0, NoCell}, {1e300, NoCell}, {-1e300, NoCell}};
    for (const Case& c : cases) EXPECT_EQ(FindCell(c.v), c.cell) << c.v;
}

TEST(FindCell, EveryCellHoldsItsLowerCutAndNotItsUpper) {
    for (int16_t code : {int16_t{4}, int16_t{2}, int16_t{1}}) {
        ResetStateForTest();
        SetCellWidth(code);
        ComputeCutValues();
        const DisplaySettings& d = SimState.Display;
        for (int j = 0; j < d.CellCount; ++j) {
            EXPECT_EQ(FindCell(d.CutVal[j]), j);
            // Cell j's upper edge is the lower cut of cell j - 1, and 5.0 for cell 0. The largest
            // double below that edge must still be in cell j, so neighbouring cells leave no gap.
            const double upper = j == 0 ? 5.0 : d.CutVal[j - 1];
            EXPECT_EQ(FindCell(std::nextafter(upper, -10.0)), j);
        }
    }
}

// A batch of 1000 averages of 5 observations each gives the 5000 observations expected below.
TEST(RunBatch, CountsAndSumsAfterOneBatch) {
    StartRunForTest(Skewed, 5, 1000, 123);
    RunBatch();
    const SimStateRecord& s = SimState;
    EXPECT_EQ(s.Run.TotalAverages, 1000);
    EXPECT_EQ(s.Run.TotalObservations, 5000);
    int lastSample = 0;
    int64_t all = 0, averages = 0;
    // All 40 entries are summed, whatever number of cells is in use.
    for (int j = 0; j < 40; ++j) {
        lastSample += s.Cells.ObsCount[j];
        all += s.Cells.CumCount[j];
        averages += s.Cells.AvgCount[j];
    }
    EXPECT_LE(lastSample, 5);
    EXPECT_GE(lastSample, 4); // only x = 5.0 exactly falls outside the skewed shape's cells
    EXPECT_LE(all, 5000);
    EXPECT_GE(all, 4990);
    EXPECT_EQ(averages, 1000);
    // Exact equality is meant: each fraction is one division by its own total, 5 for the last
    // sample, 5000 for all observations and 1000 for the averages.
    EXPECT_EQ(s.Cells.ObsFract[0], s.Cells.ObsCount[0] / 5.0);
    EXPECT_EQ(s.Cells.CumFract[0], static_cast<double>(s.Cells.CumCount[0]) / 5000.0);
    EXPECT_EQ(s.Cells.AvgFract[0], s.Cells.AvgCount[0] / 1000.0);
}

TEST(RunBatch, FixedSeedRepeatsExactlyForShapesOneToThree) {
    for (int16_t shape : {int16_t{Uniform}, int16_t{Skewed}, int16_t{Bimodal}}) {
        StartRunForTest(shape, 7, 100, 42);
        RunBatch();
        RunBatch();
        // A copy, since ResetRun and the batches after it change SimState.Run.
        const RunTotals first = SimState.Run;
        ResetRun();
        RunBatch();
        RunBatch();
        // Floating-point sums depend on the order of addition, so these comparisons can also fail
        // when the same values are added in another order.
        EXPECT_EQ(SimState.Run.DataSum, first.DataSum) << shape;
        EXPECT_EQ(SimState.Run.AvgSumSq, first.AvgSumSq) << shape;
        EXPECT_EQ(SimState.Run.LastValue, first.LastValue) << shape;
    }
}

// Normal deviates come in pairs: three observations use one and a half pairs, so the second half
// of the last pair waits as the spare.
TEST(RunBatch, OddSampleSizeCarriesTheNormalSpareIntoTheNextCycle) {
    StartRunForTest(Normal, 3, 1, 5);
    RunBatch();
    ASSERT_EQ(SimState.Generator.NormalSpareReady, 1);
    const double spare = SimState.Generator.NormalSpare;
    const double sumBefore = SimState.Run.DataSum;
    SimState.Params.SampleSize = 1; // the next cycle hands out only the spare
    RunBatch();
    // The spare is kept before its scaling by 4, so the observation it becomes is spare * 4.0. Any
    // freshly drawn value would change the sum.
    EXPECT_EQ(SimState.Run.DataSum, sumBefore + spare * 4.0);
    EXPECT_EQ(SimState.Generator.NormalSpareReady, 0);
}

namespace {

// The first observation the next batch will draw, without drawing it.
double PeekNextObservation() {
    // Drawing changes the generator, its spare included, so the whole state is put back and the
    // next batch draws the same value.
    const GeneratorState saved = SimState.Generator;
    const double x = SampleValue();
    SimState.Generator = saved;
    return x;
}

// A partial sum p for which p + x*x rounds to exactly `target`.
double PartialSumReaching(double target, double x) {
    // The subtraction can round, so p may miss by a few units in the last place. The first loop
    // steps down while the sum is too large, the second up while it is too small; the caller
    // asserts that the target was met exactly.
    double p = target - x * x;
    while (p + x * x > target) p = std::nextafter(p, 0.0);
    while (p + x * x < target) p = std::nextafter(p, 1e300);
    return p;
}

} // namespace

// The two targets are neighbouring doubles, the threshold and the next one above it, so only a
// strict comparison made after each single square passes both cases.
TEST(RunBatch, BanksOnlyAboveTheThreshold) {
    const double justAbove = std::nextafter(BankThreshold, 1e300);
    for (double reached : {BankThreshold, justAbove}) {
        StartRunForTest(Uniform, 2, 1, 11);
        RunBatch(); // sets the generator going
        const double x1 = PeekNextObservation();
        // Replaces the running sum so that the next batch's first square brings it to exactly the
        // chosen value.
        SimState.Run.DataSumSq = PartialSumReaching(reached, x1);
        SimState.Run.DataSumSqBank = 0.0;
        ASSERT_EQ(SimState.Run.DataSumSq + x1 * x1, reached);
        RunBatch();
        // With one average of two observations in the batch, the last value is the second
        // observation.
        const double x2 = SimState.Run.LastValue;
        if (reached == BankThreshold) {
            // Not banked at 100000 itself: the second square tips it over.
            EXPECT_EQ(SimState.Run.DataSumSqBank, reached + x2 * x2);
            EXPECT_EQ(SimState.Run.DataSumSq, 0.0);
        } else {
            // Here the first square already goes over, so the bank takes the sum at once and the
            // second square starts a new one.
            EXPECT_EQ(SimState.Run.DataSumSqBank, reached);
            EXPECT_EQ(SimState.Run.DataSumSq, x2 * x2);
        }
    }
}

TEST(RunBatch, AveragesAreBankedTheSameWay) {
    StartRunForTest(Uniform, 2, 10000, 3);
    // Starting at the threshold makes the first squares tip the sum into the bank. The 10000
    // averages of two uniform values have a mean square near 4.17, so the rest adds about 41700,
    // too little to be banked again.
    SimState.Run.AvgSumSq = BankThreshold;
    RunBatch();
    EXPECT_GT(SimState.Run.AvgSumSqBank, BankThreshold);
    EXPECT_LT(SimState.Run.AvgSumSq, BankThreshold);
}

// Full scale is 75. The uniform shape reaches it only in view 1; in views 2 and 3 its tallest bar
// is half of that, 37.5 cut to 37.
TEST(Bars, TallestBarByViewAndShape) {
    struct Case {
        int16_t shape, view, tallest;
    };
    const Case cases[] = {{Uniform, 1, 75}, {Uniform, 2, 37}, {Uniform, 3, 37},
                          {Skewed, 2, 75},  {Skewed, 3, 75},  {Normal, 3, 75}};
    for (const Case& c : cases) {
        StartRunForTest(c.shape, 10, 500, 9);
        SimState.Display.ChartView = c.view;
        RunBatch();
        int tallest = 0;
        for (int j = 0; j < 40; ++j) {
            const int h = SimState.Cells.BarEntry[j].BarHeight;
            EXPECT_GE(h, 0);
            tallest = std::max(tallest, h);
        }
        EXPECT_EQ(tallest, c.tallest) << c.shape << " view " << c.view;
    }
}

// The counts are set by hand and FinishBatch is called without a batch. Cell 3 has the fraction
// 2/4 and cell 4 has 1/4, half the largest, so its bar is 37.5 cut to 37.
TEST(Bars, HalfTheScaleTruncatesTo37) {
    StartRunForTest(Skewed, 2, 10, 1);
    SimState.Display.ChartView = 2;
    // A last sample of four: two values in cell 3, one in cell 4.
    for (int j = 0; j < 40; ++j) SimState.Cells.ObsCount[j] = 0;
    // The sample size and both totals must agree with the counts set here, ten averages of four
    // making 40 observations, because the fractions are taken from them.
    SimState.Params.SampleSize = 4;
    SimState.Cells.ObsCount[3] = 2;
    SimState.Cells.ObsCount[4] = 1;
    SimState.Run.TotalAverages = 10;
    SimState.Run.TotalObservations = 40;
    FinishBatch();
    EXPECT_EQ(SimState.Cells.BarEntry[3].BarHeight, 75);
    EXPECT_EQ(SimState.Cells.BarEntry[4].BarHeight, 37);
    EXPECT_EQ(SimState.Cells.BarEntry[5].BarHeight, 0);
}

// The largest fraction is zero here, so scaling the bars by it would be 0/0; the heights must come
// out as 0 instead.
TEST(Bars, NothingInAnyCellGivesEmptyBars) {
    // View 2 when no value of the last sample fell in a cell: every bar 0.
    StartRunForTest(Normal, 2, 10, 1);
    SimState.Display.ChartView = 2;
    for (int j = 0; j < 40; ++j) SimState.Cells.ObsCount[j] = 0;
    SimState.Run.TotalAverages = 10;
    SimState.Run.TotalObservations = 20;
    FinishBatch();
    EXPECT_EQ(SimState.Cells.MaxObsFract, 0.0);
    for (int j = 0; j < 40; ++j) EXPECT_EQ(SimState.Cells.BarEntry[j].BarHeight, 0);
}

TEST(BarColors, CycleOfEightEndingInBlack) {
    StartRunForTest(Uniform, 2, 10, 1);
    RunBatch();
    // Forty bars are five full cycles of eight, so the cursor is back at its start after a batch.
    EXPECT_EQ(SimState.Display.ColorCursor, 0);
    struct Rgb {
        int16_t b, g, r;
    };
    // Blue, green and red follow bits 0, 1 and 2 of j + 1: bar 2 gives 3, blue and green, and bar
    // 7 gives 8, whose low three bits are clear, hence black.
    const Rgb expected[] = {{255, 0, 0},   {0, 255, 0},   {255, 255, 0},   {0, 0, 255},
                            {255, 0, 255}, {0, 255, 255}, {255, 255, 255}, {0, 0, 0},
                            {255, 0, 0},   {0, 255, 0}};
    for (int j = 0; j < 10; ++j) {
        const BarColorRec& c = SimState.Cells.BarEntry[j].BarColor;
        EXPECT_EQ(c.Blue, expected[j].b) << j;
        EXPECT_EQ(c.Green, expected[j].g) << j;
        EXPECT_EQ(c.Red, expected[j].r) << j;
    }
    // Bar 39 is the eighth of its cycle, as 39 % 8 is 7.
    const BarColorRec& last = SimState.Cells.BarEntry[39].BarColor;
    EXPECT_EQ(last.Blue + last.Green + last.Red, 0);
}

#if defined(VORLEX_AVX2_KERNEL)
// The expected choices are worked out from the processor running the test, so the same table holds
// on each machine.
TEST(BatchKernelChoice, TheNamedVariantWhereItRunsAndTheWidestOtherwise) {
    const bool avx512 = ProcessorHasAvx512(), avx2 = ProcessorHasAvx2AndFma();
    const BatchKernel widest = avx512 ? BatchKernel::Avx512
                               : avx2 ? BatchKernel::Avx2
                                      : BatchKernel::Portable;
    struct Case {
        const char* Name;
        BatchKernel Chosen;
    };
    // Names match by exact case, so "AVX2" counts as unknown and gives the widest. So does a known
    // variant the processor lacks: with AVX2 but no AVX-512, "avx512" gives Avx2.
    const Case cases[] = {
        {nullptr, widest},
        {"", widest},
        {"widest", widest},
        {"AVX2", widest},
        {"portable", BatchKernel::Portable},
        {"avx2", avx2 ? BatchKernel::Avx2 : widest},
        {"avx512", avx512 ? BatchKernel::Avx512 : widest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KernelNamed(c.Name), c.Chosen) << (c.Name ? c.Name : "(none)");
}
#endif
