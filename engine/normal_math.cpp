// The normal shape's math by the C library's calls, and the check of
// whether the vector paths may stand in for them here.
#include "normal_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "generator.h"

#if defined(VORLEX_AVX2_KERNEL) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <gnu/libc-version.h>
// The header is written for C, where clang's C++ knows no _Bool.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define VORLEX_KNOWN_LIBRARY 1
#endif

void NormalMathLibrary(const double* pairs, int count, double* logs, double* sines,
                       double* cosines) {
    for (int p = 0; p < count; ++p) {
        const double theta = pairs[2 * p + 1] * TwoPi;
        logs[p] = std::log(pairs[2 * p]);
        sines[p] = std::sin(theta);
        cosines[p] = std::cos(theta);
    }
}

#if defined(VORLEX_AVX2_KERNEL)

bool ProcessorHasAvx512() {
    __builtin_cpu_init(); // the answer may be wanted before the constructors have run
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool LibraryVersionVerified(const char* version, bool fmaVariant) {
    return fmaVariant && std::strcmp(version, "2.36") == 0;
}

namespace {

// Results that the verified library rounds away from the nearest double, a
// few of each function over the deviates: another library would most likely
// round one of them otherwise.
enum Function { Log, Sine, Cosine };
struct HardCase {
    Function Of;
    float Deviate;
    uint64_t Result;
};
constexpr HardCase HardCases[] = {
    {Log, 0x1.00d61ap-8f, 0xc0162aebfc51fff7},    {Log, 0x1.83f8cap-2f, 0xbfef0ea7f168b913},
    {Log, 0x1.d45d6ep-1f, 0xbfb6cdbcca7bc546},    {Sine, 0x1.04a138p-8f, 0x3f9995a8a0f502ff},
    {Sine, 0x1.dc29e2p-5f, 0x3fd6db840100124c},   {Sine, 0x1.1d7b94p-1f, 0xbfd6a75e038392aa},
    {Cosine, 0x1.310612p-8f, 0x3feffc7f52ae7f75}, {Cosine, 0x1.46e864p-2f, 0xbfdaf9a55c22fa50},
    {Cosine, 0x1.8eff6ap-1f, 0x3fc76cf23aab01be},
};

uint64_t BitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

} // namespace

bool LibraryAnswersHardCases(double (*log)(double), double (*sin)(double), double (*cos)(double)) {
    for (const HardCase& c : HardCases) {
        const double theta = c.Deviate * TwoPi;
        const double result = c.Of == Log ? log(c.Deviate) : c.Of == Sine ? sin(theta) : cos(theta);
        if (BitsOf(result) != c.Result) return false;
    }
    return true;
}

bool VectorNormalMathVerified() {
#if defined(VORLEX_KNOWN_LIBRARY)
    static const bool verified =
        LibraryVersionVerified(gnu_get_libc_version(),
                               CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(AVX2)) &&
        LibraryAnswersHardCases(::log, ::sin, ::cos);
    return verified;
#else
    return false;
#endif
}

#endif
