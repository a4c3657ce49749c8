// When the normal shape's vector math may stand in for the C library: only
// for the library version and variant its exhaustive check passed, and only
// when the library answers the known hard cases as that one does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "normal_math.h"

#if defined(VORLEX_AVX2_KERNEL) && defined(__GLIBC__)
#include <gnu/libc-version.h>

TEST(NormalMathGate, AdmitsOnlyTheVersionAndVariantChecked) {
    struct Case {
        const char* Version;
        bool FmaVariant;
        bool Admitted;
    };
    const Case cases[] = {
        {"2.36", true, true},   {"2.36", false, false}, {"2.37", true, false},
        {"2.35", true, false},  {"2.3", true, false},   {"2.36.1", true, false},
        {"2.360", true, false}, {"", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryVersionVerified(c.Version, c.FmaVariant), c.Admitted)
            << c.Version << " " << c.FmaVariant;
}

namespace {

// The library's functions, and each a unit in the last place off.
double LogUp(double x) {
    return std::nextafter(std::log(x), INFINITY);
}
double SineUp(double x) {
    return std::nextafter(std::sin(x), INFINITY);
}
double CosineDown(double x) {
    return std::nextafter(std::cos(x), -INFINITY);
}
double Log(double x) {
    return std::log(x);
}
double Sine(double x) {
    return std::sin(x);
}
double Cosine(double x) {
    return std::cos(x);
}

} // namespace

TEST(NormalMathGate, HardCasesTellAnotherLibrary) {
    if (!LibraryVersionVerified(gnu_get_libc_version(), true))
        GTEST_SKIP() << "not the C library the hard cases come from";
    EXPECT_TRUE(LibraryAnswersHardCases(Log, Sine, Cosine));
    EXPECT_FALSE(LibraryAnswersHardCases(LogUp, Sine, Cosine));
    EXPECT_FALSE(LibraryAnswersHardCases(Log, SineUp, Cosine));
    EXPECT_FALSE(LibraryAnswersHardCases(Log, Sine, CosineDown));
}

// Run by CTest with the library told to leave AVX2 aside, so that it takes
// another variant of its functions: the vector math must then stay off.
TEST(NormalMathGate, RefusesTheLibrarysOtherVariant) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!tunables || !std::strstr(tunables, "-AVX2"))
        GTEST_SKIP() << "run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2";
    EXPECT_FALSE(VectorNormalMathVerified());
}

#endif
