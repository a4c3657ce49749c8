// The moments of the four shapes against the densities integrated
// numerically and against the samplers themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "generator.h"
#include "shape_theory.h"
#include "test_support.h"

namespace {

// Holds what Integrate measures from a density, kept apart from ShapeMoments, which holds the
// closed-form values under test.
struct Moments {
    double Mean, Variance;
};

// Midpoint rule over -5..5: fine enough for these piecewise linear densities
// to agree to many digits.
Moments Integrate(const std::function<double(double)>& density) {
    // An even count puts a strip boundary at 0, where the bimodal density has its kink, so no
    // strip straddles it.
    const int steps = 200000;
    const double h = 10.0 / steps;
    double mass = 0, first = 0, second = 0;
    for (int k = 0; k < steps; ++k) {
        // The middle of strip k: with h = 0.00005 the first is -4.999975.
        const double x = -5.0 + (k + 0.5) * h;
        const double f = density(x) * h;
        mass += f;
        first += x * f;
        second += x * x * f;
    }
    // A density that does not integrate to 1 over -5..5 fails here, yet the moments are still
    // returned.
    EXPECT_NEAR(mass, 1.0, 1e-9);
    return {first / mass, second / mass - (first / mass) * (first / mass)};
}

TEST(ShapeTheory, MomentsAreThoseOfTheDensities) {
    // Normal is left out: with standard deviation 4, about a fifth of its mass lies outside -5..5,
    // so Integrate's mass check would fail.
    const std::pair<int16_t, std::function<double(double)>> shapes[] = {
        {Uniform, [](double) { return 0.1; }},
        {Skewed, [](double x) { return (x + 5.0) / 50.0; }},
        {Bimodal, [](double x) { return std::fabs(x) / 25.0; }},
    };
    for (const auto& [shape, density] : shapes) {
        const Moments m = Integrate(density);
        EXPECT_NEAR(MomentsOfShape(shape).Mean, m.Mean, 1e-8) << shape;
        EXPECT_NEAR(MomentsOfShape(shape).Variance, m.Variance, 1e-7) << shape;
    }
    EXPECT_EQ(MomentsOfShape(Uniform).Variance, 100.0 / 12.0);
    EXPECT_EQ(MomentsOfShape(Normal).Variance, 16.0);
    // Code 0 takes the default branch, like any code other than 2, 3 and 4.
    EXPECT_EQ(MomentsOfShape(0).Variance, MomentsOfShape(Uniform).Variance);
}

TEST(ShapeTheory, MomentsAreThoseOfTheSamplers) {
    for (int16_t shape : {Uniform, Skewed, Bimodal, Normal}) {
        StartRunForTest(shape, 2, 10, 11);
        const int draws = 2000000;
        double sum = 0, sumSq = 0;
        for (int k = 0; k < draws; ++k) {
            const double x = SampleValue();
            sum += x;
            sumSq += x * x;
        }
        const double mean = sum / draws;
        // The sum of squared deviations without storing the draws: 1, 2, 3 give (14 - 6 * 2) / 2 =
        // 1.
        const double variance = (sumSq - sum * mean) / (draws - 1);
        const ShapeMoments m = MomentsOfShape(shape);
        // Five standard errors of the sample mean and about five of the variance.
        EXPECT_NEAR(mean, m.Mean, 5 * std::sqrt(m.Variance / draws)) << shape;
        EXPECT_NEAR(variance, m.Variance, 0.007 * m.Variance) << shape;
    }
}

TEST(ShapeTheory, NormalDensityHasItsMeanAndVariance) {
    // The skewed shape's averages at N = 50: variance 1/9, so +5 lies ten standard deviations
    // above the mean and Integrate loses practically nothing.
    const double mean = 5.0 / 3.0, variance = 50.0 / 9.0 / 50.0;
    // At the mean the exponent is 0, leaving just the normalising factor.
    EXPECT_DOUBLE_EQ(NormalDensity(mean, mean, variance), 1.0 / std::sqrt(2 * M_PI * variance));
    const Moments m = Integrate([&](double x) { return NormalDensity(x, mean, variance); });
    EXPECT_NEAR(m.Mean, mean, 1e-9);
    EXPECT_NEAR(m.Variance, variance, 1e-9);
}

TEST(ShapeTheory, NamesFollowTheShapeCodes) {
    EXPECT_STREQ(ShapeName(Skewed), "Skewed");
    EXPECT_STREQ(ShapeName(9), "Uniform");
    EXPECT_STREQ(ShapeDescription(Skewed), "Skewed: a right triangle with its mode at +5");
}

} // namespace
