// The normal shape's vector math against the C library's calls over every
// deviate the generator can produce: each of log, sin and cos must give the
// library's result bit for bit, and with no band around the rounding
// midpoints the library's wrong roundings must show, so that the walk can
// see a difference when there is one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "batch_kernels.h"
#include "generator.h"
#include "normal_math.h"

#if defined(VORLEX_AVX2_KERNEL)

namespace {

using MathPath = void (*)(const double*, int, double*, double*, double*, double);

// The distinct deviates: below 2^-8 those of successive combined values,
// from 2^-8 to 1 every single-precision value (each one is produced).
std::vector<float> EveryDeviate() {
    std::vector<float> deviates;
    deviates.reserve(9 << 23);
    for (int64_t z = 1;; ++z) {
        const float u = static_cast<float>(z * UniformScale);
        if (u >= 0x1p-8f) break;
        if (deviates.empty() || deviates.back() != u) deviates.push_back(u);
    }
    for (float u = 0x1p-8f; u <= 1.0f; u = std::nextafter(u, 2.0f)) deviates.push_back(u);
    return deviates;
}

struct Differences {
    long Log = 0, Sine = 0, Cosine = 0;
};

bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Walk {
    Differences Banded, Unbanded;
    long Deviates = 0;
};

// Every deviate as radius and as angle, through `path` with the band and
// without, against the library's functions called through pointers (so that
// the compiler joins no calls and folds nothing).
Walk WalkEveryDeviate(MathPath path) {
    double (*volatile log)(double) = ::log;
    double (*volatile sin)(double) = ::sin;
    double (*volatile cos)(double) = ::cos;
    const std::vector<float> deviates = EveryDeviate();
    Walk walk;
    walk.Deviates = static_cast<long>(deviates.size());
    constexpr int Chunk = MaxMathPairs;
    double pairs[2 * Chunk], logs[Chunk], sines[Chunk], cosines[Chunk];
    double expectedLog[Chunk], expectedSine[Chunk], expectedCosine[Chunk];
    auto compare = [&](int count, Differences& d) {
        for (int i = 0; i < count; ++i) {
            d.Log += !Same(logs[i], expectedLog[i]);
            d.Sine += !Same(sines[i], expectedSine[i]);
            d.Cosine += !Same(cosines[i], expectedCosine[i]);
        }
    };
    for (size_t at = 0; at < deviates.size(); at += Chunk) {
        const int count = static_cast<int>(std::min<size_t>(Chunk, deviates.size() - at));
        for (int i = 0; i < count; ++i) {
            const double u = deviates[at + i];
            pairs[2 * i] = pairs[2 * i + 1] = u;
            expectedLog[i] = log(u);
            expectedSine[i] = sin(u * TwoPi);
            expectedCosine[i] = cos(u * TwoPi);
        }
        path(pairs, count, logs, sines, cosines, MidpointBand);
        compare(count, walk.Banded);
        path(pairs, count, logs, sines, cosines, 0.0);
        compare(count, walk.Unbanded);
    }
    return walk;
}

void ExpectLibraryEverywhere(MathPath path) {
    if (!VectorNormalMathVerified())
        GTEST_SKIP() << "this C library is not the one the vector math was checked against";
    const Walk walk = WalkEveryDeviate(path);
    EXPECT_EQ(walk.Deviates, 9 << 23);
    EXPECT_EQ(walk.Banded.Log, 0);
    EXPECT_EQ(walk.Banded.Sine, 0);
    EXPECT_EQ(walk.Banded.Cosine, 0);
    // The library's wrong roundings: about 21000, 110000 and 55000.
    EXPECT_GT(walk.Unbanded.Log, 10000);
    EXPECT_GT(walk.Unbanded.Sine, 10000);
    EXPECT_GT(walk.Unbanded.Cosine, 10000);
    std::printf("without the band: %ld log, %ld sin, %ld cos results differ\n", walk.Unbanded.Log,
                walk.Unbanded.Sine, walk.Unbanded.Cosine);
}

} // namespace

TEST(NormalMathEveryDeviate, Avx2GivesTheLibrarysResults) {
    if (!ProcessorHasAvx2AndFma()) GTEST_SKIP() << "this processor lacks AVX2";
    ExpectLibraryEverywhere(NormalMathAvx2);
}

TEST(NormalMathEveryDeviate, Avx512GivesTheLibrarysResults) {
    if (!ProcessorHasAvx512()) GTEST_SKIP() << "this processor lacks AVX-512";
    ExpectLibraryEverywhere(NormalMathAvx512);
}

#endif
