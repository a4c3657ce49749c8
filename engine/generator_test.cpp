// The generator's exact stream and the four samplers.
#include <gtest/gtest.h>

#include <cmath>

#include "generator.h"
#include "sim_state.h"
#include "test_support.h"

namespace {

// Rebuilds the integer behind the latest uniform deviate from the two states, without advancing
// them. Neighbouring integers can round to the same float, so comparing the integer is the
// stricter check.
int32_t CombinedValue() {
    int32_t z = SimState.Generator.GenState1 - SimState.Generator.GenState2;
    return z < 1 ? z + 2147483562 : z;
}

} // namespace

TEST(UniformDeviate, StreamFromSeedOne) {
    ResetStateForTest();
    int16_t seed = -1;
    const float u1 = UniformDeviate(seed);
    EXPECT_EQ(SimState.Generator.GenState1, 40014);
    EXPECT_EQ(SimState.Generator.GenState2, 40692);
    EXPECT_EQ(CombinedValue(), 2147482884);
    EXPECT_EQ(u1, static_cast<float>(2147482884 * 4.656613e-10));
    EXPECT_FLOAT_EQ(u1, 0.99999964f);
    EXPECT_EQ(seed, 1);
    EXPECT_EQ(SimState.Generator.GeneratorReady, 1);
    const float u2 = UniformDeviate(seed);
    // The states are now the squared multipliers, 1601120196 and 1655838864; their difference
    // -54718668 is wrapped by adding 2147483562.
    EXPECT_EQ(CombinedValue(), 2092764894);
    EXPECT_FLOAT_EQ(u2, 0.97451961f);
    UniformDeviate(seed);
    EXPECT_EQ(CombinedValue(), 1390461064);
}

TEST(UniformDeviate, SeedsAndReseeding) {
    ResetStateForTest();
    int16_t seed = -12345;
    const float u = UniformDeviate(seed);
    // 12345 * 40014 and, below, 12345 * 40692 are still under the moduli, so the first states are
    // plain products.
    EXPECT_EQ(SimState.Generator.GenState1, 493972830);
    EXPECT_EQ(SimState.Generator.GenState2, 502342740);
    EXPECT_EQ(CombinedValue(), 2139113652);
    EXPECT_FLOAT_EQ(u, 0.99610245f);

    // -32768 and a fresh generator with seed word 0 both seed with 1.
    for (int16_t start : {int16_t{-32768}, int16_t{0}}) {
        // Word 0 seeds only while the generator is not ready; without the reset it would continue
        // the previous stream.
        ResetStateForTest();
        int16_t word = start;
        UniformDeviate(word);
        EXPECT_EQ(CombinedValue(), 2147482884) << start;
    }

    // A positive seed word on a ready generator continues the stream.
    ResetStateForTest();
    seed = -1;
    UniformDeviate(seed);
    // The word is neither negative nor needed for a first seeding, so its value is ignored: the
    // result is the second value of seed 1.
    int16_t other = 77;
    UniformDeviate(other);
    EXPECT_EQ(CombinedValue(), 2092764894);
    EXPECT_EQ(other, 77);
}

TEST(UniformDeviate, StaysInRangeOverALongStream) {
    ResetStateForTest();
    int16_t seed = -4321;
    for (int i = 0; i < 200000; ++i) {
        const float u = UniformDeviate(seed);
        ASSERT_GT(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        // Each state must stay between 1 and its modulus minus 1; a state of 0 could never leave
        // 0.
        ASSERT_GE(SimState.Generator.GenState1, 1);
        ASSERT_LE(SimState.Generator.GenState1, 2147483562);
        ASSERT_GE(SimState.Generator.GenState2, 1);
        ASSERT_LE(SimState.Generator.GenState2, 2147483398);
    }
}

TEST(NormalDeviate, RadiusFirstSineFirstSpareCached) {
    ResetStateForTest();
    int16_t seed = -1;
    const double z1 = NormalDeviate(seed);
    // The first deviate is nearly 1, so the radius is only about 0.00085. The second puts the
    // angle just short of a full turn, hence a small negative sine and a cosine near 1.
    EXPECT_NEAR(z1, -0.00013482, 5e-9);
    EXPECT_EQ(SimState.Generator.NormalSpareReady, 1);
    EXPECT_NEAR(SimState.Generator.NormalSpare, 0.00083491, 5e-9);
    const int32_t state = SimState.Generator.GenState1;
    // Handing out the spare clears only its flag and leaves the value stored, so the comparison
    // holds whichever argument is evaluated first.
    EXPECT_EQ(NormalDeviate(seed), SimState.Generator.NormalSpare);
    EXPECT_EQ(SimState.Generator.GenState1, state); // the spare draws nothing
    EXPECT_EQ(SimState.Generator.NormalSpareReady, 0);
}

TEST(SampleValue, ShapesFromOneDeviate) {
    // Each shape's observation from the first deviate of seed 1, u = 0.99999964.
    const double u = static_cast<float>(2147482884 * 4.656613e-10);
    struct Case {
        int16_t shape;
        double expected;
    };
    // The expected values repeat the sampler's double arithmetic step by step, which allows exact
    // comparison. The normal shape is absent because it needs two deviates.
    const Case cases[] = {
        {Uniform, u * 10.0 - 5.0},
        {Skewed, std::sqrt(u) * 10.0 - 5.0},
        {Bimodal, std::sqrt(2.0 * (u - 0.5)) * 5.0},
        {99, u * 10.0 - 5.0}, // any other code samples the uniform shape
    };
    for (const Case& c : cases) {
        ResetStateForTest();
        SimState.Params.ShapeCode = c.shape;
        SimState.Generator.GeneratorSeed = -1;
        EXPECT_EQ(SampleValue(), c.expected) << c.shape;
    }
}

namespace {

// Binary exponentiation: base is squared for each bit of exp and multiplied into the result where
// the bit is set, so exponent 5 (binary 101) uses base and its fourth power.
int64_t PowMod(int64_t base, int64_t exp, int64_t mod) {
    int64_t result = 1;
    base %= mod;
    for (; exp > 0; exp >>= 1) {
        if (exp & 1) result = static_cast<int64_t>((__int128)result * base % mod);
        base = static_cast<int64_t>((__int128)base * base % mod);
    }
    return result;
}

// Sets both generator states so that the next deviate comes from the
// combined value z: the states after the step are z + 1 and 1, and the
// states before it are found with the multipliers' modular inverses.
void PrimeNextCombinedValue(int32_t z) {
    // A ready generator with a positive seed word keeps PrepareGenerator from overwriting the
    // states set here.
    SimState.Generator.GeneratorReady = 1;
    SimState.Generator.GeneratorSeed = 1;
    // Both moduli are prime, so by Fermat's little theorem a to the power m - 2 is the inverse of
    // a modulo m.
    const int64_t inverse1 = PowMod(Multiplier1, Modulus1 - 2, Modulus1);
    const int64_t inverse2 = PowMod(Multiplier2, Modulus2 - 2, Modulus2);
    // z + 1 must itself be a valid state, so z may run from 1 to Modulus1 - 2. The product stays
    // below 2^62 and fits in 64 bits.
    SimState.Generator.GenState1 = static_cast<int32_t>((int64_t{z} + 1) * inverse1 % Modulus1);
    SimState.Generator.GenState2 = static_cast<int32_t>(inverse2);
}

// The smallest combined value whose deviate rounds to `u`.
int32_t CombinedValueFor(float u) {
    // Starts below the estimate so that the upward search meets the smallest match first: for u =
    // 1 it starts at 2147483525, one short of the answer. The search needs a u that some combined
    // value rounds to.
    int32_t z = static_cast<int32_t>(u / UniformScale) - 64;
    while (static_cast<float>(z * UniformScale) != u) ++z;
    return z;
}

} // namespace

TEST(SampleValue, EdgeDeviates) {
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    struct Case {
        int16_t shape;
        float u;
        double expected;
    };
    // 0.5 and the float just below it straddle the bimodal sampler's change of sign; 1.0 shows
    // that the upper end, 5, is reached exactly.
    const Case cases[] = {
        {Bimodal, 0.5f, 0.0}, {Bimodal, belowHalf, std::sqrt(2.0 * (0.5 - belowHalf)) * (-5.0)},
        {Uniform, 1.0f, 5.0}, {Skewed, 1.0f, 5.0},
        {Bimodal, 1.0f, 5.0},
    };
    for (const Case& c : cases) {
        ResetStateForTest();
        SimState.Params.ShapeCode = c.shape;
        PrimeNextCombinedValue(CombinedValueFor(c.u));
        const double x = SampleValue();
        EXPECT_EQ(x, c.expected) << c.shape << " " << c.u;
    }
    // Confirms that the expected value just below one half is really negative and has not
    // collapsed to the 0.0 of the case beside it.
    EXPECT_LT(std::sqrt(2.0 * (0.5 - belowHalf)) * (-5.0), 0.0);
    // The 37 largest combined values all give exactly 1.0.
    EXPECT_EQ(CombinedValueFor(1.0f), 2147483526);
}

TEST(SampleValue, NormalHasVarianceSixteen) {
    ResetStateForTest();
    SimState.Params.ShapeCode = Normal;
    SimState.Generator.GeneratorSeed = -3;
    double sum = 0, sumSq = 0;
    int outside = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double x = SampleValue();
        sum += x;
        sumSq += x * x;
        if (x < -5.0 || x >= 5.0) ++outside;
    }
    // With 200000 draws the standard error is about 0.009 for the mean and 0.05 for the variance,
    // so the tolerances are at least about four times as wide. The fixed seed makes the outcome
    // repeatable.
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(sumSq / n, 16.0, 0.2);
    EXPECT_NEAR(static_cast<double>(outside) / n, 0.2113, 0.01); // P(|x| > 1.25 sd)
}
