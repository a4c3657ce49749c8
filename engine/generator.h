// The uniform generator (two multiplicative congruential generators combined
// by subtraction), the Box-Muller normal generator with its cached spare, and
// the samplers of the four distribution shapes.
#pragma once

#include <cstdint>

// A single-precision deviate in 0 < u <= 1. A negative seed word reseeds the
// generator from its absolute value and is then set to 1.
float UniformDeviate(int16_t& seedWord);

// The seeding that every uniform draw begins with: a negative seed word, or a
// generator never seeded, sets both states from the word's absolute value and
// the word to 1. The batch calls it once before drawing a block of deviates.
void PrepareGenerator(int16_t& seedWord);

// A standard normal deviate; every second call hands out the cached spare.
double NormalDeviate(int16_t& seedWord);

// One observation of the shape `SimState.Params.ShapeCode`, on -5..+5.
double SampleValue();

// The generator's constants, shared with the block generator of the batch.
constexpr int32_t Modulus1 = 2147483563;
constexpr int32_t Modulus2 = 2147483399;
constexpr int32_t Multiplier1 = 40014;
constexpr int32_t Multiplier2 = 40692;
constexpr double UniformScale = 4.656613e-10;
constexpr double TwoPi = 6.2831853072;
