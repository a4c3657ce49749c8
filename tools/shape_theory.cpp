// The moments of the four shapes, worked out from their densities (the
// derivations are in docs/theory.md):
//   uniform  f(x) = 1/10 on -5..5:            mean 0,   variance 100/12
//   skewed   f(x) = (x + 5)/50 on -5..5:      mean 5/3, variance 50/9
//   bimodal  f(x) = |x|/25 on -5..5:          mean 0,   variance 25/2
//   normal   mean 0 and variance 16 by construction (x = 4z).
#include "shape_theory.h"

#include <cmath>

#include "sim_state.h"

ShapeMoments MomentsOfShape(int16_t shapeCode) {
    switch (shapeCode) {
    case Skewed:
        return {5.0 / 3.0, 50.0 / 9.0, "50/9"};
    case Bimodal:
        return {0.0, 25.0 / 2.0, "25/2"};
    case Normal:
        return {0.0, 16.0, "16"};
    default:
        return {0.0, 100.0 / 12.0, "100/12"};
    }
}

double NormalDensity(double x, double mean, double variance) {
    const double pi = 3.14159265358979323846;
    const double d = x - mean;
    return std::exp(-d * d / (2.0 * variance)) / std::sqrt(2.0 * pi * variance);
}

const char* ShapeDescription(int16_t shapeCode) {
    switch (shapeCode) {
    case Skewed:
        return "Skewed: a right triangle with its mode at +5";
    case Bimodal:
        return "Bimodal: two triangles with modes at -5 and +5";
    case Normal:
        return "Normal with mean 0 and variance 16";
    default:
        return "Uniform over -5 to +5";
    }
}

const char* ShapeName(int16_t shapeCode) {
    switch (shapeCode) {
    case Skewed:
        return "Skewed";
    case Bimodal:
        return "Bimodal";
    case Normal:
        return "Normal";
    default:
        return "Uniform";
    }
}
