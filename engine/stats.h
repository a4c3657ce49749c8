// The variation statistics: the spread of the data beside the spread of the
// averages and the reductions that theory predicts for averages of N values.
#pragma once

#include "sim_state.h"

struct VariationStats {
    double MeanOfAverages;
    double MeanOfData;
    double VarianceOfAverages;
    double VarianceOfData;
    double VarianceRatio;
    double TheoreticalVarianceReduction; // 1/N
    double StdErrorOfData;
    double StdErrorOfAverages;
    double StdErrorRatio;
    double TheoreticalStdErrorReduction; // 1/sqrt(N)
};

// Derived afresh from the run's sums; changes nothing.
VariationStats ComputeVariationStats(const SimStateRecord& state);
