// The fast batch's cycles with 512-bit vectors: each step of the eight lanes
// is one vector per generator, with the sampler and the cell index computed
// for all eight at once. Compiled for AVX-512 (F, DQ) function by function,
// so the rest of the program stays portable; RunBatch chooses it at run time
// on a processor that has it.
//
// The arithmetic is that of the 256-bit variant lane for lane, so the
// doubles are the same; a fused multiply-add stands only where the separate
// operations are exact.
#include "batch_kernels.h"

#include <immintrin.h>

#include "normal_math.h"

#define BATCH_KERNEL __attribute__((target("avx512f,avx512dq,avx2,fma")))
#include "batch_kernel.h"

namespace {

// Every lane, for the masked forms of the conversions and roundings, whose
// plain forms start from an undefined register that GCC 12 warns about.
constexpr __mmask8 All = 0xff;

// A constant broadcast from memory as the arithmetic's operand.
[[gnu::always_inline]] BATCH_KERNEL inline __m512d Constant(double v) {
    return _mm512_set1_pd(v);
}

struct Avx512Isa {
    // The pipeline of the 256-bit variant, one vector per stage: a step
    // hands out the deviates made at the step before, from the states of the
    // step before that; the skewed and bimodal shapes sample a step ahead.
    struct Lanes {
        alignas(64) static inline __m512d State1, State2;
        alignas(64) static inline __m512d Deviates; // made, not yet handed out
        alignas(64) static inline __m512d Values;   // sampled, not yet handed out
    };

    template <int Shape>
    static constexpr bool SamplesAhead = Shape != Uniform;

    [[gnu::always_inline]] BATCH_KERNEL static void Load(Lanes& lanes, const double state1[],
                                                         const double state2[]) {
        lanes.State1 = _mm512_loadu_pd(state1);
        lanes.State2 = _mm512_loadu_pd(state2);
        AdvanceStates(lanes);
        lanes.Deviates = DeviatesOf(lanes);
        AdvanceStates(lanes);
    }

    // The lane step of uniform_block.h for all eight lanes.
    [[gnu::always_inline]] BATCH_KERNEL static __m512d StepLanes(__m512d state,
                                                                 const LaneGenerator& g) {
        const __m512d quotient = _mm512_maskz_roundscale_pd(
            All, _mm512_mul_pd(state, Constant(g.QuotientFactor)), _MM_FROUND_TO_ZERO);
        return _mm512_fnmadd_pd(quotient, Constant(g.Modulus),
                                _mm512_mul_pd(state, Constant(g.Multiplier)));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void AdvanceStates(Lanes& lanes) {
        lanes.State1 = StepLanes(lanes.State1, LaneGenerator1);
        lanes.State2 = StepLanes(lanes.State2, LaneGenerator2);
    }

    // The eight lanes' deviates from their present states. z is a whole
    // number, so z < 1 is z <= 0, an integer compare of its bits.
    [[gnu::always_inline]] BATCH_KERNEL static __m512d DeviatesOf(const Lanes& lanes) {
        __m512d z = _mm512_sub_pd(lanes.State1, lanes.State2);
        const __mmask8 above =
            _mm512_cmpgt_epi64_mask(_mm512_castpd_si512(z), _mm512_setzero_si512());
        z = _mm512_mask_add_pd(z, static_cast<__mmask8>(~above), z, Constant(CombinedWrap));
        return _mm512_maskz_cvtps_pd(
            All, _mm512_maskz_cvtpd_ps(All, _mm512_mul_pd(z, Constant(UniformScale))));
    }

    [[gnu::always_inline]] BATCH_KERNEL static __m512d NextDeviates(Lanes& lanes) {
        const __m512d out = lanes.Deviates;
        lanes.Deviates = DeviatesOf(lanes);
        AdvanceStates(lanes);
        return out;
    }

    template <int Shape>
    [[gnu::always_inline]] BATCH_KERNEL static void Prime(Lanes& lanes) {
        if constexpr (SamplesAhead<Shape>) lanes.Values = Sample<Shape>(NextDeviates(lanes));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void StepUniforms(Lanes& lanes, double* out,
                                                                 int stride) {
        const __m512d u = NextDeviates(lanes);
        const __m128d pairs[4] = {
            _mm512_maskz_extractf64x2_pd(3, u, 0), _mm512_maskz_extractf64x2_pd(3, u, 1),
            _mm512_maskz_extractf64x2_pd(3, u, 2), _mm512_maskz_extractf64x2_pd(3, u, 3)};
        for (int q = 0; q < 4; ++q) {
            _mm_storel_pd(out + 2 * q * stride, pairs[q]);
            _mm_storeh_pd(out + (2 * q + 1) * stride, pairs[q]);
        }
    }

    template <int Shape>
    [[gnu::always_inline]] BATCH_KERNEL static __m512d Sample(__m512d u) {
        if constexpr (Shape == Skewed) {
            return _mm512_sub_pd(_mm512_mul_pd(_mm512_maskz_sqrt_pd(All, u), Constant(10.0)),
                                 Constant(5.0));
        } else if constexpr (Shape == Bimodal) {
            // sqrt(2*|d|) times -5 below the middle and 5 from it on.
            const __m512d d = _mm512_sub_pd(u, Constant(0.5));
            const __mmask8 below = _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_LT_OQ);
            const __m512d size = _mm512_abs_pd(d);
            const __m512d factor = _mm512_mask_blend_pd(below, Constant(5.0), Constant(-5.0));
            return _mm512_mul_pd(_mm512_maskz_sqrt_pd(All, _mm512_mul_pd(Constant(2.0), size)),
                                 factor);
        } else {
            // 10u is exact (see CellRule), so 10u - 5 rounds once either way.
            return _mm512_fmsub_pd(u, Constant(10.0), Constant(5.0));
        }
    }

    // Indexes no greater than CellCount - 1 as bins: a negative one, at 5 and
    // above, is clamped to NoneBin as unsigned.
    [[gnu::always_inline]] BATCH_KERNEL static __m256i Clamped(__m256i j) {
        return _mm256_min_epu32(j, _mm256_set1_epi32(NoneBin));
    }

    // The bins of eight values by the cell rule's formula (see the 256-bit
    // variant).
    [[gnu::always_inline]] BATCH_KERNEL static __m256i DirectBins(__m512d v, const CellRule& rule) {
        const __m512d k = _mm512_maskz_roundscale_pd(All, _mm512_mul_pd(v, Constant(rule.Scale)),
                                                     _MM_FROUND_TO_NEG_INF);
        return Clamped(
            _mm256_sub_epi32(_mm256_set1_epi32(rule.TopIndex), _mm512_maskz_cvttpd_epi32(All, k)));
    }

    // The bins of eight uniform observations from their deviates.
    [[gnu::always_inline]] BATCH_KERNEL static __m256i UniformBins(__m512d u,
                                                                   const CellRule& rule) {
        const __m256i k =
            _mm512_maskz_cvttpd_epi32(All, _mm512_mul_pd(u, Constant(rule.Count4[0])));
        return Clamped(_mm256_sub_epi32(_mm256_set1_epi32(rule.LastIndex4[0]), k));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void StoreBins(uint32_t* bins, __m256i j) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins), j);
    }

    [[gnu::always_inline]] BATCH_KERNEL static void Finish8(__m512d v, const CellRule& rule,
                                                            double* squares, uint32_t* bins) {
        _mm512_storeu_pd(squares, _mm512_mul_pd(v, v));
        StoreBins(bins, DirectBins(v, rule));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void Complete(const double* values, int count,
                                                             const CellRule& rule, double* squares,
                                                             uint32_t* bins) {
        if (rule.Direct && count == StreamLanes) {
            Finish8(_mm512_loadu_pd(values), rule, squares, bins);
            return;
        }
        for (int i = 0; i < count; ++i) {
            squares[i] = values[i] * values[i];
            bins[i] = BinOf(values[i], rule);
        }
    }

    // The averages of a block's cycles of two, all eight lanes at once (see
    // the 256-bit variant); each average is stored beside its square.
    [[gnu::always_inline]] BATCH_KERNEL static void PairAverages(const double* values, int steps,
                                                                 const CellRule& rule,
                                                                 SumPair* pairs, uint32_t* bins) {
        const __m512i first4 = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
        const __m512i last4 = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
        for (int k = 0; k < steps / 2; ++k) {
            const double* row = values + 2 * k * StreamLanes;
            const __m512d first = _mm512_add_pd(_mm512_setzero_pd(), _mm512_loadu_pd(row));
            const __m512d sum = _mm512_add_pd(first, _mm512_loadu_pd(row + StreamLanes));
            const __m512d average = _mm512_mul_pd(sum, Constant(0.5));
            const __m512d square = _mm512_mul_pd(average, average);
            double* out = reinterpret_cast<double*>(pairs + k * StreamLanes);
            _mm512_storeu_pd(out, _mm512_permutex2var_pd(average, first4, square));
            _mm512_storeu_pd(out + 8, _mm512_permutex2var_pd(average, last4, square));
            StoreBins(bins + k * StreamLanes, DirectBins(average, rule));
        }
    }

    // The normal shape's pairs, by the vector math where it gives the
    // library's results.
    [[gnu::always_inline]] BATCH_KERNEL static double NormalPairs(const double* deviates, int count,
                                                                  double* values) {
        if (!VectorNormalMath) return LibraryNormalPairs(deviates, count, values);
        alignas(64) double logs[MaxMathPairs], sines[MaxMathPairs], cosines[MaxMathPairs];
        NormalMathAvx512(deviates, count, logs, sines, cosines);
        // Eight pairs at a time as NormalPairsFrom forms them, sine and cosine
        // products interleaved; the rest, and the spare, one by one.
        const __m512i firstFour = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
        const __m512i lastFour = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
        int p = 0;
        for (; p + 8 <= count; p += 8) {
            const __m512d r =
                _mm512_maskz_sqrt_pd(All, _mm512_mul_pd(_mm512_loadu_pd(logs + p), Constant(-2.0)));
            const __m512d sine =
                _mm512_mul_pd(_mm512_mul_pd(_mm512_loadu_pd(sines + p), r), Constant(4.0));
            const __m512d cosine =
                _mm512_mul_pd(_mm512_mul_pd(_mm512_loadu_pd(cosines + p), r), Constant(4.0));
            _mm512_storeu_pd(values + 2 * p, _mm512_permutex2var_pd(sine, firstFour, cosine));
            _mm512_storeu_pd(values + 2 * p + 8, _mm512_permutex2var_pd(sine, lastFour, cosine));
        }
        const double spare =
            NormalPairsFrom(logs + p, sines + p, cosines + p, count - p, values + 2 * p);
        return p < count ? spare : cosines[count - 1] * std::sqrt(logs[count - 1] * (-2.0));
    }

    // A whole step of the eight lanes, made when the consumer asks for the
    // second half: one vector does what two halves do in the 256-bit variant.
    template <int Shape, bool Direct>
    [[gnu::always_inline]] BATCH_KERNEL static void StepShape(Lanes& lanes, const CellRule& rule,
                                                              int half, double* values,
                                                              double* squares, uint32_t* bins) {
        if (half == 0) return;
        const __m512d u = NextDeviates(lanes);
        __m512d v;
        if constexpr (SamplesAhead<Shape>) {
            v = lanes.Values;
            lanes.Values = Sample<Shape>(u);
        } else {
            v = Sample<Shape>(u);
        }
        _mm512_storeu_pd(values, v);
        if constexpr (Direct && Shape == Uniform) {
            _mm512_storeu_pd(squares, _mm512_mul_pd(v, v));
            StoreBins(bins, UniformBins(u, rule));
        } else if constexpr (Direct)
            Finish8(v, rule, squares, bins);
        else
            Complete(values, StreamLanes, rule, squares, bins);
    }
};

} // namespace

BATCH_KERNEL void RunBatchCyclesAvx512() {
    RunBatchCyclesWith<Avx512Isa>();
}
