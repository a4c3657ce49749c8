// The vector evaluation of log, sin and cos behind normal_math.h, shared by
// its instruction-set variants.
//
// Only the variant sources include this file, each after defining
// NORMAL_MATH_TARGET (the target attribute of its functions) and a type `V`:
//   V::D, V::U                    a vector of V::Count doubles, and of as many
//                                 64-bit unsigned integers
//   V::Fma(a, b, c)               a * b + c with one rounding
//   V::Lookup(table, index)       table[index] for a table of 16 doubles
//   V::LoadPairs(at, radius, angle)
//                                 V::Count pairs from `at`, split
//   V::MaskOf(flags)              a bit per lane whose flag is not 0
// The arithmetic is written with the compiler's vector operators, which round
// each operation as its scalar would, so every variant computes the same
// doubles.
//
// Every result is a double-double hi + lo, hi the nearest double to the sum,
// accurate to a few 2^-64 relative: the input splits exactly into a table
// point and a small remainder, the leading terms are carried with their
// rounding errors (two-sum, two-product), and only terms far below the last
// bit are rounded plainly. The constants are the nearest doubles, and the
// table entries double-doubles, of values computed with 300-bit arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

#include "generator.h"
#include "normal_math.h"

namespace {

using D = V::D;
using U = V::U;

struct DoubleDouble {
    D Hi, Lo;
};

[[gnu::always_inline]] NORMAL_MATH_TARGET inline D Splat(double x) {
    return D{} + x;
}
[[gnu::always_inline]] NORMAL_MATH_TARGET inline U SplatBits(uint64_t x) {
    return U{} + x;
}
[[gnu::always_inline]] NORMAL_MATH_TARGET inline U BitsOf(D x) {
    return reinterpret_cast<U>(x);
}
[[gnu::always_inline]] NORMAL_MATH_TARGET inline D FromBits(U x) {
    return reinterpret_cast<D>(x);
}

// a + b exactly as hi + lo, when a is 0 or its exponent is at least b's.
[[gnu::always_inline]] NORMAL_MATH_TARGET inline DoubleDouble FastTwoSum(D a, D b) {
    const D s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly as hi + lo, whatever their sizes.
[[gnu::always_inline]] NORMAL_MATH_TARGET inline DoubleDouble TwoSum(D a, D b) {
    const D s = a + b;
    const D bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly as hi + lo.
[[gnu::always_inline]] NORMAL_MATH_TARGET inline DoubleDouble TwoProduct(D a, D b) {
    const D p = a * b;
    return {p, V::Fma(a, b, -p)};
}

constexpr uint64_t SignBit = 0x8000000000000000;
constexpr uint64_t ExponentBits = 0x7ff0000000000000;
constexpr uint64_t FractionBits = 0x000fffffffffffff;
// Adding this rounds a double below 2^51 to a whole number, held in the low
// bits.
constexpr double RoundingShift = 0x1.8p52;

// All-ones in the lanes whose result the library must give: below 2^-8 in
// magnitude, exactly a power of two, or within `band` ulp of a midpoint
// between two doubles (hi is the nearest double, so |lo| is at most half an
// ulp, and it is the midpoint that lies half an ulp from hi).
[[gnu::always_inline]] NORMAL_MATH_TARGET inline U Doubtful(DoubleDouble y, D limit) {
    const U bits = BitsOf(y.Hi);
    const D size = FromBits(bits & ~SignBit);
    const D unit = FromBits(bits & ExponentBits); // 2^e of hi
    const D away = FromBits(BitsOf(y.Lo) & ~SignBit);
    const U small = reinterpret_cast<U>(size < 0x1p-8);
    const U power = reinterpret_cast<U>((bits & FractionBits) == 0);
    const U near = reinterpret_cast<U>(away > unit * limit);
    return small | power | near;
}

// The logarithm. A deviate u = 2^k * z with z in [0.6875, 1.375) and z's
// first four bits after that offset choosing one of 16 intervals; with c the
// interval's centre, invc = 1/c rounded to 28 bits, r = z * invc - 1 is exact
// (z has 24 bits), |r| <= 2^-5, and log u = k log 2 - log invc + log1p(r).
// The interval holding z just below 1 has invc = 1, so near u = 1 nothing
// cancels.
constexpr double LogInverseCentre[16] = {
    0x1.6c16c17000000p+0, 0x1.5c9882c000000p+0, 0x1.4e5e0a7000000p+0, 0x1.4141414000000p+0,
    0x1.3521cfb000000p+0, 0x1.29e412a000000p+0, 0x1.1f7047e000000p+0, 0x1.15b1e5f000000p+0,
    0x1.0c97150000000p+0, 0x1.0000000000000p+0, 0x1.f07c1f0000000p-1, 0x1.d41d41e000000p-1,
    0x1.bacf914000000p-1, 0x1.a41a41a000000p-1, 0x1.8f9c190000000p-1, 0x1.7d05f42000000p-1,
};
// -log invc as hi + lo, hi a multiple of 2^-42 as LogTwoHigh is, so that
// k * LogTwoHigh + hi is exact.
constexpr double LogCentreHigh[16] = {
    -0x1.68ac83f4c7000p-2, -0x1.3c25278733000p-2,
    -0x1.1178e8197e000p-2, -0x1.d1037f1e56000p-3,
    -0x1.823c16431a000p-3, -0x1.365fcb0d5a000p-3,
    -0x1.da72767044000p-4, -0x1.4d31156608000p-4,
    -0x1.894aa1c9f8000p-5, 0x0.0p+0,
    0x1.f829b1e780000p-6,  0x1.6f0d284658000p-4,
    0x1.29552fba00000p-3,  0x1.9525a9e346000p-3,
    0x1.fb9186b5e4000p-3,  0x1.2e8e2b9812000p-2,
};
constexpr double LogCentreLow[16] = {
    0x1.7af9a34548a29p-44,  -0x1.83b22b606be03p-46,
    -0x1.1ef76462d07eep-44, 0x1.84a8275b6f6e6p-47,
    -0x1.e0dd17a631e74p-46, 0x1.fd3a1cfb9691ap-44,
    -0x1.a89279fa7176cp-46, 0x1.53b9202f4e858p-48,
    -0x1.9a1928be97676p-44, 0x0.0p+0,
    0x1.980367c7e0a0fp-45,  -0x1.4b44efb66466ep-44,
    -0x1.5b94f74471d8ap-44, -0x1.297105d9f1589p-44,
    -0x1.d56eaab993d31p-47, -0x1.67b0059b72c47p-45,
};
constexpr double LogTwoHigh = 0x1.62e42fefa3800p-1; // 42 bits
constexpr double LogTwoLow = 0x1.ef35793c76730p-45;
constexpr uint64_t LogOffsetBits = 0x3fe6000000000000; // 0.6875

// log1p(r) - r + r^2/2 = r^3 * (1/3 - r/4 + r^2/5 - ...), to r^13: the
// remainder is below 2^-73 for |r| <= 2^-5.
[[gnu::always_inline]] NORMAL_MATH_TARGET inline D LogSeries(D r) {
    D p = Splat(1.0 / 13);
    p = V::Fma(p, r, Splat(-1.0 / 12));
    p = V::Fma(p, r, Splat(1.0 / 11));
    p = V::Fma(p, r, Splat(-1.0 / 10));
    p = V::Fma(p, r, Splat(1.0 / 9));
    p = V::Fma(p, r, Splat(-1.0 / 8));
    p = V::Fma(p, r, Splat(1.0 / 7));
    p = V::Fma(p, r, Splat(-1.0 / 6));
    p = V::Fma(p, r, Splat(1.0 / 5));
    p = V::Fma(p, r, Splat(-1.0 / 4));
    return V::Fma(p, r, Splat(1.0 / 3));
}

[[gnu::always_inline]] NORMAL_MATH_TARGET inline DoubleDouble Log(D u) {
    const U bits = BitsOf(u);
    const U offset = bits - LogOffsetBits;
    const U index = (offset >> 48) & 15;
    const D z = FromBits(bits - (offset & 0xfff0000000000000));
    // k from the offset's top twelve bits, a signed number, by way of the
    // rounding shift: no conversion of 64-bit integers is needed.
    const U biased = ((offset + SignBit) >> 52) + BitsOf(Splat(RoundingShift));
    const D k = FromBits(biased) - (RoundingShift + 2048.0);
    const D invc = V::Lookup(LogInverseCentre, index);
    const D r = V::Fma(z, invc, Splat(-1.0));
    const D w = k * LogTwoHigh + V::Lookup(LogCentreHigh, index);
    // |w| >= |r| unless w is 0, and |w + r| > r^2/2.
    const DoubleDouble s1 = FastTwoSum(w, r);
    const DoubleDouble square = TwoProduct(r, r);
    const DoubleDouble s2 = FastTwoSum(s1.Hi, square.Hi * -0.5);
    const D lo = (((V::Lookup(LogCentreLow, index) + k * LogTwoLow) + square.Lo * -0.5) +
                  square.Hi * r * LogSeries(r)) +
                 (s1.Lo + s2.Lo);
    return FastTwoSum(s2.Hi, lo);
}

// Sine and cosine. theta = k pi/32 + r with |r| <= pi/64, r as a
// double-double (pi/32 in three parts); k = 16q + j with j in -8..7, so that
// theta = q pi/2 + alpha, alpha = j pi/32 + r, and sin and cos of theta are
// those of alpha swapped and negated by the quadrant q. Then
//   sin alpha = S + C r + S (cos r - 1) + C (sin r - r)
//   cos alpha = C - S r + C (cos r - 1) - S (sin r - r)
// with S, C the sine and cosine of j pi/32 as double-doubles.
constexpr double SineHigh[16] = {
    -0x1.6a09e667f3bcdp-1, -0x1.44cf325091dd6p-1, -0x1.1c73b39ae68c8p-1,
    -0x1.e2b5d3806f63bp-2, -0x1.87de2a6aea963p-2, -0x1.294062ed59f06p-2,
    -0x1.8f8b83c69a60bp-3, -0x1.917a6bc29b42cp-4, 0x0.0p+0,
    0x1.917a6bc29b42cp-4,  0x1.8f8b83c69a60bp-3,  0x1.294062ed59f06p-2,
    0x1.87de2a6aea963p-2,  0x1.e2b5d3806f63bp-2,  0x1.1c73b39ae68c8p-1,
    0x1.44cf325091dd6p-1,
};
constexpr double SineLow[16] = {
    0x1.bdd3413b26456p-55,  -0x1.8076a2cfdc6b3p-57, -0x1.b25dd267f6600p-55,
    -0x1.e0d891d3c6841p-58, 0x1.72cedd3d5a610p-57,  0x1.5d28da2c4612dp-56,
    0x1.26d19b9ff8d82p-57,  0x1.e2718d26ed688p-60,  0x0.0p+0,
    -0x1.e2718d26ed688p-60, -0x1.26d19b9ff8d82p-57, -0x1.5d28da2c4612dp-56,
    -0x1.72cedd3d5a610p-57, 0x1.e0d891d3c6841p-58,  0x1.b25dd267f6600p-55,
    0x1.8076a2cfdc6b3p-57,
};
constexpr double CosineHigh[16] = {
    0x1.6a09e667f3bcdp-1, 0x1.8bc806b151741p-1, 0x1.a9b66290ea1a3p-1, 0x1.c38b2f180bdb1p-1,
    0x1.d906bcf328d46p-1, 0x1.e9f4156c62ddap-1, 0x1.f6297cff75cb0p-1, 0x1.fd88da3d12526p-1,
    0x1.0000000000000p+0, 0x1.fd88da3d12526p-1, 0x1.f6297cff75cb0p-1, 0x1.e9f4156c62ddap-1,
    0x1.d906bcf328d46p-1, 0x1.c38b2f180bdb1p-1, 0x1.a9b66290ea1a3p-1, 0x1.8bc806b151741p-1,
};
constexpr double CosineLow[16] = {
    -0x1.bdd3413b26456p-55, -0x1.2c5e12ed1336dp-55, 0x1.9f630e8b6dac8p-60,
    -0x1.6e0b1757c8d07p-56, 0x1.457e610231ac2p-56,  0x1.760b1e2e3f81ep-55,
    0x1.562172a361fd3p-56,  -0x1.87df6378811c7p-55, 0x0.0p+0,
    -0x1.87df6378811c7p-55, 0x1.562172a361fd3p-56,  0x1.760b1e2e3f81ep-55,
    0x1.457e610231ac2p-56,  -0x1.6e0b1757c8d07p-56, 0x1.9f630e8b6dac8p-60,
    -0x1.2c5e12ed1336dp-55,
};
constexpr double PiOver32Parts[3] = {0x1.921fb54442d18p-4, 0x1.1a62633145c07p-58,
                                     -0x1.f1976b7ed8fbcp-114};
constexpr double ThirtyTwoOverPi = 0x1.45f306dc9c883p+3;

// (sin r - r) / (r z) and (cos r - 1 + z/2) / z^2 for z = r^2, to r^9 and
// r^12: the remainders are below 2^-72 for |r| <= pi/64.
[[gnu::always_inline]] NORMAL_MATH_TARGET inline D SineSeries(D z) {
    D p = Splat(1.0 / 362880);
    p = V::Fma(p, z, Splat(-1.0 / 5040));
    p = V::Fma(p, z, Splat(1.0 / 120));
    return V::Fma(p, z, Splat(-1.0 / 6));
}
[[gnu::always_inline]] NORMAL_MATH_TARGET inline D CosineSeries(D z) {
    D p = Splat(-1.0 / 3628800);
    p = V::Fma(p, z, Splat(1.0 / 40320));
    p = V::Fma(p, z, Splat(-1.0 / 720));
    return V::Fma(p, z, Splat(1.0 / 24));
}

// a + b + c as in sin alpha and cos alpha: a from the table, b and c
// products carried exactly, |a| >= |b| >= |c| unless a is 0 (and then c is).
[[gnu::always_inline]] NORMAL_MATH_TARGET inline DoubleDouble SumOfThree(D a, DoubleDouble b,
                                                                         DoubleDouble c, D lo) {
    const DoubleDouble s1 = FastTwoSum(a, b.Hi);
    const DoubleDouble s2 = FastTwoSum(s1.Hi, c.Hi);
    return FastTwoSum(s2.Hi, lo + ((s1.Lo + s2.Lo) + (b.Lo + c.Lo)));
}

struct SineCosine {
    DoubleDouble Sine, Cosine;
    U Swap, SineSign, CosineSign; // the quadrant's part
};

[[gnu::always_inline]] NORMAL_MATH_TARGET inline SineCosine SinCos(D theta) {
    const D shifted = theta * ThirtyTwoOverPi + RoundingShift;
    const D k = shifted - RoundingShift;
    const D r0 = V::Fma(-k, Splat(PiOver32Parts[0]), theta); // exact
    const DoubleDouble kp = TwoProduct(k, Splat(PiOver32Parts[1]));
    const DoubleDouble rs = TwoSum(r0, -kp.Hi);
    const D r = rs.Hi;
    const D rLo = rs.Lo - V::Fma(k, Splat(PiOver32Parts[2]), kp.Lo);
    const U t = BitsOf(shifted) + 8; // k + 8 in the low bits: j + 8 and q
    const U index = t & 15;
    const D sHi = V::Lookup(SineHigh, index), sLo = V::Lookup(SineLow, index);
    const D cHi = V::Lookup(CosineHigh, index), cLo = V::Lookup(CosineLow, index);

    const DoubleDouble z = TwoProduct(r, r);
    const D zLo = V::Fma(r + r, rLo, z.Lo);
    const D halfZ = z.Hi * -0.5;                                           // exact
    const D cosTail = V::Fma(z.Hi * z.Hi, CosineSeries(z.Hi), zLo * -0.5); // cos r - 1 - halfZ
    const D sinTail = r * z.Hi * SineSeries(z.Hi);                         // sin r - r

    D sinLo = V::Fma(cLo, r, sLo);
    sinLo = V::Fma(cHi, rLo, sinLo);
    sinLo = V::Fma(sHi, cosTail, sinLo);
    sinLo = V::Fma(sLo, halfZ, sinLo);
    sinLo = V::Fma(cHi, sinTail, sinLo);
    D cosLo = V::Fma(-sLo, r, cLo);
    cosLo = V::Fma(-sHi, rLo, cosLo);
    cosLo = V::Fma(cHi, cosTail, cosLo);
    cosLo = V::Fma(cLo, halfZ, cosLo);
    cosLo = V::Fma(-sHi, sinTail, cosLo);
    SineCosine out;
    out.Sine = SumOfThree(sHi, TwoProduct(cHi, r), TwoProduct(sHi, halfZ), sinLo);
    out.Cosine = SumOfThree(cHi, TwoProduct(-sHi, r), TwoProduct(cHi, halfZ), cosLo);
    out.Swap = reinterpret_cast<U>((t & 16) != 0);
    out.SineSign = (t << 58) & SignBit;
    out.CosineSign = ((t + 16) << 58) & SignBit;
    return out;
}

[[gnu::always_inline]] NORMAL_MATH_TARGET inline D Select(U mask, D a, D b) {
    return FromBits((mask & BitsOf(a)) | (~mask & BitsOf(b)));
}

// One vector of pairs: the results stored, and a bit per lane and function
// whose result the library must give.
struct Doubts {
    uint64_t Log = 0, Sine = 0, Cosine = 0;
};

[[gnu::always_inline]] NORMAL_MATH_TARGET inline void EvaluateVector(const double* pairs, D limit,
                                                                     double* logs, double* sines,
                                                                     double* cosines,
                                                                     Doubts& doubts, int shift) {
    D radius, angle;
    V::LoadPairs(pairs, radius, angle);
    const DoubleDouble log = Log(radius);
    V::Store(logs, log.Hi);
    doubts.Log |= uint64_t{V::MaskOf(Doubtful(log, limit))} << shift;
    const SineCosine sc = SinCos(angle * TwoPi);
    const U sinDoubt = Doubtful(sc.Sine, limit), cosDoubt = Doubtful(sc.Cosine, limit);
    const D sine = Select(sc.Swap, sc.Cosine.Hi, sc.Sine.Hi);
    const D cosine = Select(sc.Swap, sc.Sine.Hi, sc.Cosine.Hi);
    V::Store(sines, FromBits(BitsOf(sine) ^ sc.SineSign));
    V::Store(cosines, FromBits(BitsOf(cosine) ^ sc.CosineSign));
    doubts.Sine |= uint64_t{V::MaskOf((sc.Swap & cosDoubt) | (~sc.Swap & sinDoubt))} << shift;
    doubts.Cosine |= uint64_t{V::MaskOf((sc.Swap & sinDoubt) | (~sc.Swap & cosDoubt))} << shift;
}

// The library's results where the vectors were in doubt.
inline void AskLibrary(const double* pairs, const Doubts& doubts, double* logs, double* sines,
                       double* cosines) {
    for (uint64_t m = doubts.Log; m != 0; m &= m - 1) {
        const int p = __builtin_ctzll(m);
        logs[p] = std::log(pairs[2 * p]);
    }
    for (uint64_t m = doubts.Sine; m != 0; m &= m - 1) {
        const int p = __builtin_ctzll(m);
        sines[p] = std::sin(pairs[2 * p + 1] * TwoPi);
    }
    for (uint64_t m = doubts.Cosine; m != 0; m &= m - 1) {
        const int p = __builtin_ctzll(m);
        cosines[p] = std::cos(pairs[2 * p + 1] * TwoPi);
    }
}

// What the variants export: whole vectors by the evaluation, the pairs left
// over by the library.
NORMAL_MATH_TARGET void NormalMathVectors(const double* pairs, int count, double* logs,
                                          double* sines, double* cosines, double band) {
    const D limit = Splat((0.5 - band) * 0x1p-52);
    const int whole = count / V::Count * V::Count;
    Doubts doubts;
    for (int p = 0; p < whole; p += V::Count)
        EvaluateVector(pairs + 2 * p, limit, logs + p, sines + p, cosines + p, doubts, p);
    AskLibrary(pairs, doubts, logs, sines, cosines);
    NormalMathLibrary(pairs + 2 * whole, count - whole, logs + whole, sines + whole,
                      cosines + whole);
}

} // namespace
