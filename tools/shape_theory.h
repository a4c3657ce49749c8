// What theory says of the four shapes: the mean and variance of one
// observation, from the shape's density on -5..+5, and so the normal
// density that the averages of N observations approach.
#pragma once

#include <cstdint>

struct ShapeMoments {
    double Mean;
    double Variance;
    const char* VarianceText; // the variance as an exact fraction, e.g. "50/9"
};

// Any code other than 2, 3 and 4 is the uniform shape, as the samplers take it.
ShapeMoments MomentsOfShape(int16_t shapeCode);

// The density at x of the normal distribution with this mean and variance.
double NormalDensity(double x, double mean, double variance);

// A description of the shape that says where its mode lies.
const char* ShapeDescription(int16_t shapeCode);

// "Uniform", "Skewed", "Bimodal" or "Normal".
const char* ShapeName(int16_t shapeCode);
