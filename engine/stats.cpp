// Means, sample variances, standard errors and their ratios.
//
// Before the first batch of a run there is nothing to measure: a mean or
// variance of no values is shown as 0, and so is a ratio whose divisor is 0.
// Rounding can leave a variance of identical values a hair below 0; it is
// taken as 0 so that its square root exists.
#include "stats.h"

#include <cmath>

namespace {

double NonNegative(double v) {
    return v < 0.0 ? 0.0 : v;
}

} // namespace

VariationStats ComputeVariationStats(const SimStateRecord& state) {
    const RunTotals& run = state.Run;
    VariationStats st{};

    if (run.TotalObservations > 0) {
        const double n = static_cast<double>(run.TotalObservations);
        st.MeanOfData = run.DataSum / n;
        st.VarianceOfData = NonNegative(
            (run.DataSumSqBank - st.MeanOfData * st.MeanOfData * n + run.DataSumSq) / (n - 1));
    }
    if (run.TotalAverages > 0) {
        const double m = run.TotalAverages;
        st.MeanOfAverages = run.AvgSum / m;
        const double spread =
            run.AvgSumSqBank - st.MeanOfAverages * st.MeanOfAverages * m + run.AvgSumSq;
        st.VarianceOfAverages = NonNegative(run.TotalAverages > 1 ? spread / (m - 1) : spread);
    }
    st.VarianceRatio = st.VarianceOfData > 0.0 ? st.VarianceOfAverages / st.VarianceOfData : 0.0;
    const double sampleSize = state.Params.SampleSize;
    st.TheoreticalVarianceReduction = 1.0 / sampleSize;
    st.StdErrorOfData = std::sqrt(st.VarianceOfData);
    st.StdErrorOfAverages = std::sqrt(st.VarianceOfAverages);
    st.StdErrorRatio = std::sqrt(st.VarianceRatio);
    st.TheoreticalStdErrorReduction = 1.0 / std::sqrt(sampleSize);
    return st;
}
