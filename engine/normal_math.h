// The normal shape's logarithm, sine and cosine over a block of deviate
// pairs, as the C library gives them, and a vector way to the same results.
//
// A pair is a radius deviate and an angle deviate, single-precision values
// held as doubles. For pair p the results are log(radius), and sin(theta)
// and cos(theta) with theta = angle * TwoPi: what NormalDeviate computes.
//
// The vector path evaluates all three in double-double arithmetic, far more
// accurately than the last bit, and rounds the result itself. Where the C
// library's result might differ from that rounding it calls the library
// instead: the library is not correctly rounded, but on the deviates the
// generator can produce each of its wrong roundings lies close to a rounding
// midpoint. So every result within a band of a midpoint is handed back to the
// library, and so is every result below 2^-8 in magnitude or exactly a power
// of two. That the outcome is the library's own result for every deviate the
// generator can produce is checked exhaustively by the tests, for the one
// library and variant of its functions that VectorNormalMathVerified admits.
#pragma once

// Pairs per call of the vector paths at most.
constexpr int MaxMathPairs = 64;

// logs[p], sines[p] and cosines[p] of pairs[2p] and pairs[2p + 1], by the C
// library's calls.
void NormalMathLibrary(const double* pairs, int count, double* logs, double* sines,
                       double* cosines);

// The band around a rounding midpoint, in units in the last place, inside
// which the vector paths call the library: on the generator's deviates the
// library's wrong roundings lie within 0.018 of a midpoint as the vector
// evaluation sees it, and that evaluation's error is below 0.002.
constexpr double MidpointBand = 1.0 / 40;

#if defined(VORLEX_AVX2_KERNEL)
// The same results by vectors, for count <= MaxMathPairs, handing back to the
// library every result within `band` of a midpoint (tests pass 0 to see the
// library's wrong roundings appear). Only for a processor with AVX2 and FMA;
// the second only for one with AVX-512 (F, DQ).
void NormalMathAvx2(const double* pairs, int count, double* logs, double* sines, double* cosines,
                    double band = MidpointBand);
void NormalMathAvx512(const double* pairs, int count, double* logs, double* sines, double* cosines,
                      double band = MidpointBand);

bool ProcessorHasAvx512();

// Whether the vector paths give the library's results here: the C library is
// the version, and its functions the variant, that the exhaustive check
// passed, and it answers a few known hard cases as that one does.
bool VectorNormalMathVerified();

// The rule behind VectorNormalMathVerified, for the tests: the library's
// version text and whether it runs its FMA variants (glibc takes them when
// the processor has FMA and AVX2 and they are not masked off).
bool LibraryVersionVerified(const char* version, bool fmaVariant);

// Whether the functions given answer the known hard cases as the verified
// library does.
bool LibraryAnswersHardCases(double (*log)(double), double (*sin)(double), double (*cos)(double));
#endif
