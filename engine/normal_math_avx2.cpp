// The normal shape's math by 256-bit vectors, four pairs at a time. Compiled
// for AVX2 and FMA function by function; only called on such a processor.
#include <immintrin.h>

#include <cstdint>

#define NORMAL_MATH_TARGET __attribute__((target("avx2,fma")))

namespace {

struct V {
    typedef double D __attribute__((vector_size(32)));
    typedef uint64_t U __attribute__((vector_size(32)));
    static constexpr int Count = 4;

    [[gnu::always_inline]] NORMAL_MATH_TARGET static D Fma(D a, D b, D c) {
        return D(_mm256_fmadd_pd(__m256d(a), __m256d(b), __m256d(c)));
    }

    // Four quarters of the table permuted by the index's low two bits, then
    // chosen by its upper two; vpermps moves a double as two 32-bit halves.
    [[gnu::always_inline]] NORMAL_MATH_TARGET static D Lookup(const double (&table)[16], U index) {
        const U low = (index & 3) << 1;
        const __m256i halves = __m256i(low | ((low | 1) << 32));
        const __m256 q0 = _mm256_permutevar8x32_ps(_mm256_loadu_ps((const float*)table), halves);
        const __m256 q1 =
            _mm256_permutevar8x32_ps(_mm256_loadu_ps((const float*)(table + 4)), halves);
        const __m256 q2 =
            _mm256_permutevar8x32_ps(_mm256_loadu_ps((const float*)(table + 8)), halves);
        const __m256 q3 =
            _mm256_permutevar8x32_ps(_mm256_loadu_ps((const float*)(table + 12)), halves);
        const __m256d bit2 = __m256d(index << 61), bit3 = __m256d(index << 60);
        const __m256d first = _mm256_blendv_pd(__m256d(q0), __m256d(q1), bit2);
        const __m256d second = _mm256_blendv_pd(__m256d(q2), __m256d(q3), bit2);
        return D(_mm256_blendv_pd(first, second, bit3));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static void LoadPairs(const double* at, D& radius,
                                                                    D& angle) {
        const __m256d a = _mm256_loadu_pd(at), b = _mm256_loadu_pd(at + 4);
        radius = D(_mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xd8));
        angle = D(_mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static void Store(double* at, D x) {
        _mm256_storeu_pd(at, __m256d(x));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static unsigned MaskOf(U flags) {
        return static_cast<unsigned>(_mm256_movemask_pd(__m256d(flags)));
    }
};

} // namespace

#include "normal_math_kernel.h"

NORMAL_MATH_TARGET void NormalMathAvx2(const double* pairs, int count, double* logs, double* sines,
                                       double* cosines, double band) {
    NormalMathVectors(pairs, count, logs, sines, cosines, band);
}
