// Means, variances, standard errors and their ratios.
#include <gtest/gtest.h>

#include <cmath>

#include "stats.h"
#include "test_support.h"

namespace {

// The sums of the worked example: samples (1, 3) and (-1, 1) with N = 2.
SimStateRecord WorkedExample(double dataBank, double avgBank) {
    // The squares sum to 1 + 9 + 1 + 1 = 12, and the averages 2 and 0 have squares summing to 4.
    // Each total is split between bank and remainder, so the split must not affect the results.
    SimStateRecord s{};
    s.Params.SampleSize = 2;
    s.Run.TotalObservations = 4;
    s.Run.DataSum = 4.0;
    s.Run.DataSumSqBank = dataBank;
    s.Run.DataSumSq = 12.0 - dataBank;
    s.Run.TotalAverages = 2;
    s.Run.AvgSum = 2.0;
    s.Run.AvgSumSqBank = avgBank;
    s.Run.AvgSumSq = 4.0 - avgBank;
    return s;
}

} // namespace

TEST(VariationStats, WorkedExampleWhereverTheSquaresAreBanked) {
    for (double bank : {0.0, 5.0, 12.0}) {
        // The averages' bank is capped at 4, their whole sum of squares, so the remainder never
        // goes negative.
        const VariationStats st = ComputeVariationStats(WorkedExample(bank, bank > 4 ? 4 : bank));
        EXPECT_DOUBLE_EQ(st.MeanOfData, 1.0);
        // (12 - 1 * 1 * 4) / 3, dividing by one less than the four observations.
        EXPECT_DOUBLE_EQ(st.VarianceOfData, 8.0 / 3.0);
        EXPECT_DOUBLE_EQ(st.MeanOfAverages, 1.0);
        EXPECT_DOUBLE_EQ(st.VarianceOfAverages, 2.0);
        EXPECT_DOUBLE_EQ(st.VarianceRatio, 0.75);
        EXPECT_DOUBLE_EQ(st.TheoreticalVarianceReduction, 0.5);
        EXPECT_NEAR(st.StdErrorOfData, 1.63299, 5e-6);
        EXPECT_NEAR(st.StdErrorOfAverages, 1.41421, 5e-6);
        // Exact equality holds because the same square root is taken of the same ratio.
        EXPECT_EQ(st.StdErrorRatio, std::sqrt(st.VarianceRatio));
        EXPECT_NEAR(st.TheoreticalStdErrorReduction, 0.70711, 5e-6);
    }
}

TEST(VariationStats, TheoreticalReductions) {
    SimStateRecord s = WorkedExample(0, 0);
    // Only SampleSize changes; the theoretical figures do not depend on the sums.
    s.Params.SampleSize = 100;
    const VariationStats st = ComputeVariationStats(s);
    EXPECT_DOUBLE_EQ(st.TheoreticalVarianceReduction, 0.01);
    EXPECT_DOUBLE_EQ(st.TheoreticalStdErrorReduction, 0.1);
}

TEST(VariationStats, OneAverageIsNotDivided) {
    SimStateRecord s = WorkedExample(0, 0);
    s.Run.TotalAverages = 1;
    s.Run.AvgSum = 2.0;
    s.Run.AvgSumSq = 4.0 + 0.5; // a spread of 0.5 that one average cannot have
    // The mean is 2, so the spread is 4.5 - 4 = 0.5. Dividing it by m - 1 = 0 would give infinity.
    EXPECT_DOUBLE_EQ(ComputeVariationStats(s).VarianceOfAverages, 0.5);
    // The largest double below 4 makes the spread about -4.4e-16, whose square root would be NaN
    // without the clamp to zero.
    s.Run.AvgSumSq = std::nextafter(4.0, 0.0); // rounding below zero
    const VariationStats st = ComputeVariationStats(s);
    EXPECT_EQ(st.VarianceOfAverages, 0.0);
    EXPECT_EQ(st.StdErrorOfAverages, 0.0);
}

TEST(VariationStats, EmptyRunGivesZerosNotNaN) {
    SimStateRecord s{};
    // SampleSize must be nonzero even for an empty run, since the theoretical reductions divide by
    // it.
    s.Params.SampleSize = 4;
    const VariationStats st = ComputeVariationStats(s);
    const double values[] = {st.MeanOfAverages,     st.MeanOfData,    st.VarianceOfAverages,
                             st.VarianceOfData,     st.VarianceRatio, st.StdErrorOfData,
                             st.StdErrorOfAverages, st.StdErrorRatio};
    // NaN compares unequal to 0, so an unguarded 0/0 would fail here.
    for (double v : values) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(st.TheoreticalVarianceReduction, 0.25);
    EXPECT_EQ(st.TheoreticalStdErrorReduction, 0.5);
}
