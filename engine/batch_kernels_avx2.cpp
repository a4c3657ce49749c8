// The fast batch's cycles with 256-bit vectors: each step of the eight lanes
// is two vectors of four per generator, with the sampler and the cell index
// computed four at a time. Compiled for AVX2 function by function, so the
// rest of the program stays portable; RunBatch chooses it at run time.
#include "batch_kernels.h"

#include <immintrin.h>

#define BATCH_KERNEL __attribute__((target("avx2")))
#include "batch_kernel.h"

namespace {

struct Avx2Isa {
    struct Lanes {
        __m256d State1[2], State2[2]; // lanes 0-3 and 4-7
    };

    BATCH_KERNEL static void Load(Lanes& lanes, const double state1[], const double state2[]) {
        for (int h = 0; h < 2; ++h) {
            lanes.State1[h] = _mm256_loadu_pd(state1 + 4 * h);
            lanes.State2[h] = _mm256_loadu_pd(state2 + 4 * h);
        }
    }

    [[gnu::always_inline]] BATCH_KERNEL static __m256d StepLanes(__m256d state,
                                                                 const LaneGenerator& g) {
        const __m256d quotient = _mm256_round_pd(
            _mm256_mul_pd(state, _mm256_set1_pd(g.QuotientFactor)), _MM_FROUND_TO_ZERO);
        return _mm256_sub_pd(_mm256_mul_pd(state, _mm256_set1_pd(g.Multiplier)),
                             _mm256_mul_pd(quotient, _mm256_set1_pd(g.Modulus)));
    }

    // Four lanes' next deviates, as doubles holding their single-precision values.
    [[gnu::always_inline]] BATCH_KERNEL static __m256d NextDeviates(Lanes& lanes, int h) {
        lanes.State1[h] = StepLanes(lanes.State1[h], LaneGenerator1);
        lanes.State2[h] = StepLanes(lanes.State2[h], LaneGenerator2);
        __m256d z = _mm256_sub_pd(lanes.State1[h], lanes.State2[h]);
        const __m256d wrap = _mm256_cmp_pd(z, _mm256_set1_pd(1.0), _CMP_LT_OQ);
        z = _mm256_add_pd(z, _mm256_and_pd(wrap, _mm256_set1_pd(CombinedWrap)));
        const __m128 single = _mm256_cvtpd_ps(_mm256_mul_pd(z, _mm256_set1_pd(UniformScale)));
        return _mm256_cvtps_pd(single);
    }

    BATCH_KERNEL static void StepUniforms(Lanes& lanes, double* out) {
        for (int h = 0; h < 2; ++h) _mm256_storeu_pd(out + 4 * h, NextDeviates(lanes, h));
    }

    template <int Shape>
    [[gnu::always_inline]] BATCH_KERNEL static __m256d Sample(__m256d u) {
        const __m256d ten = _mm256_set1_pd(10.0), five = _mm256_set1_pd(5.0);
        if constexpr (Shape == Skewed) {
            return _mm256_sub_pd(_mm256_mul_pd(_mm256_sqrt_pd(u), ten), five);
        } else if constexpr (Shape == Bimodal) {
            // sqrt(2*|d|) times -5 below the middle and 5 from it on; -d is |d| there.
            const __m256d d = _mm256_sub_pd(u, _mm256_set1_pd(0.5));
            const __m256d below = _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_LT_OQ);
            const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d);
            const __m256d factor = _mm256_blendv_pd(five, _mm256_set1_pd(-5.0), below);
            return _mm256_mul_pd(_mm256_sqrt_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), size)), factor);
        } else {
            return _mm256_sub_pd(_mm256_mul_pd(u, ten), five);
        }
    }

    // The bins of four values by the cell rule's formula. Below -5 the index
    // passes CellCount - 1 and lands in a bin no table receives; at 5 and
    // above it is negative and is clamped to NoneBin as unsigned.
    [[gnu::always_inline]] BATCH_KERNEL static __m128i DirectBins(__m256d v, const CellRule& rule) {
        const __m256d k = _mm256_floor_pd(_mm256_mul_pd(v, _mm256_set1_pd(rule.Scale)));
        const __m128i j = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_set1_pd(rule.Top), k));
        return _mm_min_epu32(j, _mm_set1_epi32(NoneBin));
    }

    template <int Shape>
    [[gnu::always_inline]] BATCH_KERNEL static void StepShape(Lanes& lanes, const CellRule& rule,
                                                              double* values, uint32_t* bins) {
        for (int h = 0; h < 2; ++h) {
            const __m256d v = Sample<Shape>(NextDeviates(lanes, h));
            _mm256_storeu_pd(values + 4 * h, v);
            if (rule.Direct)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(bins + 4 * h), DirectBins(v, rule));
        }
        if (!rule.Direct)
            for (int i = 0; i < StreamLanes; ++i) bins[i] = BinOf(values[i], rule);
    }
};

} // namespace

BATCH_KERNEL void RunBatchCyclesAvx2() {
    RunBatchCyclesWith<Avx2Isa>();
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init(); // the answer may be wanted before the constructors have run
    return __builtin_cpu_supports("avx2");
}
