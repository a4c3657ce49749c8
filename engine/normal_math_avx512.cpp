// The normal shape's math by 512-bit vectors, eight pairs at a time. Compiled
// for AVX-512 function by function; only called on such a processor.
#include <immintrin.h>

#include <cstdint>

// Supplies the shared kernel with its AVX-512 operations. `V` gives the vector types and the few
// steps that plain vector operators cannot express, and the kernel included further down is
// compiled against them, so the macro and `V` must both be defined before that include.
// NormalMathAvx512 then passes its arguments unchanged to NormalMathVectors.
#define NORMAL_MATH_TARGET __attribute__((target("avx512f,avx512dq,avx2,fma")))

namespace {

struct V {
    typedef double D __attribute__((vector_size(64)));
    typedef uint64_t U __attribute__((vector_size(64)));
    static constexpr int Count = 8;

    [[gnu::always_inline]] NORMAL_MATH_TARGET static D Fma(D a, D b, D c) {
        return D(_mm512_fmadd_pd(__m512d(a), __m512d(b), __m512d(c)));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static D Lookup(const double (&table)[16], U index) {
        // Bits 0 to 2 of each index pick the element and bit 3 the half of the table, so index 11
        // reads table[8 + 3].
        return D(_mm512_permutex2var_pd(_mm512_loadu_pd(table), __m512i(index),
                                        _mm512_loadu_pd(table + 8)));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static void LoadPairs(const double* at, D& radius,
                                                                    D& angle) {
        const __m512d a = _mm512_loadu_pd(at), b = _mm512_loadu_pd(at + 8);
        // The arguments run from the highest lane down. Indices from 8 on read `b`, so lane 4 of
        // `radius` is at[8].
        const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
        const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
        radius = D(_mm512_permutex2var_pd(a, even, b));
        angle = D(_mm512_permutex2var_pd(a, odd, b));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static void Store(double* at, D x) {
        _mm512_storeu_pd(at, __m512d(x));
    }

    [[gnu::always_inline]] NORMAL_MATH_TARGET static unsigned MaskOf(U flags) {
        return _mm512_test_epi64_mask(__m512i(flags), __m512i(flags));
    }
};

} // namespace

#include "normal_math_kernel.h"

NORMAL_MATH_TARGET void NormalMathAvx512(const double* pairs, int count, double* logs,
                                         double* sines, double* cosines, double band) {
    NormalMathVectors(pairs, count, logs, sines, cosines, band);
}
