// Uniform and normal deviates and the four samplers.
#include "generator.h"

#include <cmath>

#include "sim_state.h"

namespace {

// One step of x <- a*x mod m by Schrage's decomposition, exact in 32 bits.
int32_t StepGenerator(int32_t x, int32_t a, int32_t m) {
    // Both multipliers give r < q (the first has q = 53668, r = 12211), so each product below
    // stays under m and fits in 32 bits. Their difference lies above -m, which is why a single
    // addition corrects it.
    const int32_t q = m / a, r = m % a;
    const int32_t k = x / q;
    int32_t next = a * (x - k * q) - k * r;
    if (next < 0) next += m;
    return next;
}

} // namespace

void PrepareGenerator(int16_t& seedWord) {
    GeneratorState& g = SimState.Generator;
    if (seedWord < 0 || g.GeneratorReady == 0) {
        // The absolute value is taken in 16 bits: -32768 stays -32768.
        const int16_t magnitude =
            seedWord < 0
                ? static_cast<int16_t>(static_cast<uint16_t>(-static_cast<int32_t>(seedWord)))
                : seedWord;
        int32_t z0 = magnitude;
        // Zero would stay zero under multiplication, so a word of 0 or -32768 starts from 1.
        if (z0 < 1) z0 = 1;
        g.GenState1 = z0;
        g.GenState2 = z0;
        g.GeneratorReady = 1;
        // Left negative, the word would reseed on the next draw and repeat the same deviate.
        seedWord = 1;
    }
}

float UniformDeviate(int16_t& seedWord) {
    GeneratorState& g = SimState.Generator;
    PrepareGenerator(seedWord);
    g.GenState1 = StepGenerator(g.GenState1, Multiplier1, Modulus1);
    g.GenState2 = StepGenerator(g.GenState2, Multiplier2, Modulus2);
    int32_t z = g.GenState1 - g.GenState2;
    // Keeps z in 1..Modulus1 - 1, so u is never 0 and its logarithm stays finite: seed 1 gives
    // 40014 - 40692 = -678, which becomes 2147482884.
    if (z < 1) z += Modulus1 - 1;
    return static_cast<float>(z * UniformScale);
}

double NormalDeviate(int16_t& seedWord) {
    GeneratorState& g = SimState.Generator;
    if (g.NormalSpareReady != 0) {
        g.NormalSpareReady = 0;
        return g.NormalSpare;
    }
    const float u1 = UniformDeviate(seedWord);
    const double r = std::sqrt(std::log(static_cast<double>(u1)) * (-2.0));
    // The radius deviate is drawn before the angle deviate; the order fixes which normals a seed
    // yields.
    const float u2 = UniformDeviate(seedWord);
    const double theta = u2 * TwoPi;
    g.NormalSpare = std::cos(theta) * r;
    g.NormalSpareReady = 1;
    return std::sin(theta) * r;
}

double SampleValue() {
    int16_t& seed = SimState.Generator.GeneratorSeed;
    switch (SimState.Params.ShapeCode) {
    case Skewed:
        return std::sqrt(static_cast<double>(UniformDeviate(seed))) * 10.0 - 5.0;
    case Bimodal: {
        // The sign of d picks the half and the root thins out the middle: u = 0.625 gives 2.5, u =
        // 0.375 gives -2.5.
        const double d = UniformDeviate(seed) - 0.5;
        if (d < 0) return std::sqrt(2.0 * (-d)) * (-5.0);
        return std::sqrt(2.0 * d) * 5.0;
    }
    case Normal:
        // Standard deviation 4, so values can fall outside -5..+5.
        return NormalDeviate(seed) * 4.0;
    default:
        return UniformDeviate(seed) * 10.0 - 5.0;
    }
}
