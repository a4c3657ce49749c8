// The normal shape's vector math against the C library's calls over every
// deviate the generator can produce: each of log, sin and cos must give the
// library's result bit for bit, and with no band around the rounding
// midpoints the library's wrong roundings must show, so that the walk can
// see a difference when there is one.
#include <gtest/gtest.h>

#include <algorithm>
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
};

struct Path {
    const char* Name;
    MathPath Math;
};

// Every deviate as radius and as angle, through each path with the band and
// without, against the library's functions called through pointers (so that
// the compiler joins no calls and folds nothing); the library once for all
// paths.
std::vector<Walk> WalkEveryDeviate(const std::vector<float>& deviates,
                                   const std::vector<Path>& paths) {
    double (*volatile log)(double) = ::log;
    double (*volatile sin)(double) = ::sin;
    double (*volatile cos)(double) = ::cos;
    std::vector<Walk> walks(paths.size());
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
        for (size_t p = 0; p < paths.size(); ++p) {
            paths[p].Math(pairs, count, logs, sines, cosines, MidpointBand);
            compare(count, walks[p].Banded);
            paths[p].Math(pairs, count, logs, sines, cosines, 0.0);
            compare(count, walks[p].Unbanded);
        }
    }
    return walks;
}

} // namespace

TEST(NormalMathEveryDeviate, EachVectorPathGivesTheLibrarysResults) {
    if (!VectorNormalMathVerified())
        GTEST_SKIP() << "this C library is not the one the vector math was checked against";
    std::vector<Path> paths;
    if (ProcessorHasAvx2AndFma()) paths.push_back({"256-bit", NormalMathAvx2});
    if (ProcessorHasAvx512()) paths.push_back({"512-bit", NormalMathAvx512});
    if (paths.empty()) GTEST_SKIP() << "this processor has no vector path";
    const std::vector<float> deviates = EveryDeviate();
    EXPECT_EQ(deviates.size(), size_t{9} << 23);
    const std::vector<Walk> walks = WalkEveryDeviate(deviates, paths);
    for (size_t p = 0; p < paths.size(); ++p) {
        SCOPED_TRACE(paths[p].Name);
        const Walk& walk = walks[p];
        EXPECT_EQ(walk.Banded.Log, 0);
        EXPECT_EQ(walk.Banded.Sine, 0);
        EXPECT_EQ(walk.Banded.Cosine, 0);
        // The library's wrong roundings: about 21000, 110000 and 55000.
        EXPECT_GT(walk.Unbanded.Log, 10000);
        EXPECT_GT(walk.Unbanded.Sine, 10000);
        EXPECT_GT(walk.Unbanded.Cosine, 10000);
        std::printf("%s: without the band %ld log, %ld sin, %ld cos results differ\n",
                    paths[p].Name, walk.Unbanded.Log, walk.Unbanded.Sine, walk.Unbanded.Cosine);
    }
}

#endif
