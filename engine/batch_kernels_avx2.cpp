// The fast batch's cycles with 256-bit vectors: each step of the eight lanes
// is two vectors of four per generator, with the sampler and the cell index
// computed four at a time. Compiled for AVX2 and FMA function by function, so
// the rest of the program stays portable; RunBatch chooses it at run time.
//
// A fused multiply-add is used only where the separate operations are exact,
// so that its one rounding gives the same double: it moves work from the
// adders, which the running sums wait on, to the multipliers.
#include "batch_kernels.h"

#include "normal_math.h"

#include <immintrin.h>

#define BATCH_KERNEL __attribute__((target("avx2,fma")))
#include "batch_kernel.h"

namespace {

// Constants as whole vectors in memory, so that the arithmetic takes them as
// operands: the registers are kept for the lanes and the running sums.
struct alignas(32) Splat {
    double Value[4];
};
constexpr Splat SplatOf(double v) {
    return {{v, v, v, v}};
}
alignas(32) constexpr Splat Splats[] = {
    SplatOf(LaneGenerator1.Multiplier),
    SplatOf(LaneGenerator1.QuotientFactor),
    SplatOf(LaneGenerator1.Modulus),
    SplatOf(LaneGenerator2.Multiplier),
    SplatOf(LaneGenerator2.QuotientFactor),
    SplatOf(LaneGenerator2.Modulus),
    SplatOf(CombinedWrap),
    SplatOf(UniformScale),
    SplatOf(10.0),
    SplatOf(5.0),
    SplatOf(-5.0),
    SplatOf(0.5),
    SplatOf(2.0),
    SplatOf(-0.0),
};
enum SplatIndex {
    Multiplier1At,
    QuotientFactor1At,
    Modulus1At,
    Multiplier2At,
    QuotientFactor2At,
    Modulus2At,
    CombinedWrapAt,
    UniformScaleAt,
    TenAt,
    FiveAt,
    MinusFiveAt,
    HalfAt,
    TwoAt,
    SignAt,
};

[[gnu::always_inline]] BATCH_KERNEL inline __m256d Constant(SplatIndex at) {
    return _mm256_load_pd(Splats[at].Value);
}

struct Avx2Isa {
    // The lanes run two steps ahead of what they hand out, as a pipeline: a
    // step hands out the deviates made at the step before, from the states
    // of the step before that, and advances the states. Each stage works on
    // what the step before finished, so the processor has the three at hand
    // at once rather than one long chain from state to bin. The states and
    // deviates stay in memory between steps, where loading them costs less
    // than the registers they would take from the running sums. The skewed
    // and bimodal shapes, whose sampler waits on a square root, sample a
    // step ahead as well, so that their cells are found from values made at
    // the step before.
    struct Lanes {
        alignas(32) static inline __m256d State1[2], State2[2]; // lanes 0-3 and 4-7
        alignas(32) static inline __m256d Deviates[2];          // made, not yet handed out
        alignas(32) static inline __m256d Values[2];            // sampled, not yet handed out
    };

    template <int Shape>
    static constexpr bool SamplesAhead = Shape != Uniform;

    // Starts the lanes from their states and fills the pipeline.
    [[gnu::always_inline]] BATCH_KERNEL static void Load(Lanes& lanes, const double state1[],
                                                         const double state2[]) {
        for (int h = 0; h < 2; ++h) {
            lanes.State1[h] = _mm256_loadu_pd(state1 + 4 * h);
            lanes.State2[h] = _mm256_loadu_pd(state2 + 4 * h);
            AdvanceStates(lanes, h);
            lanes.Deviates[h] = DeviatesOf(lanes, h);
            AdvanceStates(lanes, h);
        }
    }

    // The lane step of uniform_block.h, four lanes at a time; `g` is the
    // index of the generator's multiplier, followed by its factor and modulus.
    // a*x, q*m and their difference are exact, so fusing the last two is too.
    [[gnu::always_inline]] BATCH_KERNEL static __m256d StepLanes(__m256d state, SplatIndex g) {
        const __m256d quotient =
            _mm256_round_pd(_mm256_mul_pd(state, Constant(SplatIndex(g + 1))), _MM_FROUND_TO_ZERO);
        return _mm256_fnmadd_pd(quotient, Constant(SplatIndex(g + 2)),
                                _mm256_mul_pd(state, Constant(g)));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void AdvanceStates(Lanes& lanes, int h) {
        lanes.State1[h] = StepLanes(lanes.State1[h], Multiplier1At);
        lanes.State2[h] = StepLanes(lanes.State2[h], Multiplier2At);
    }

    // Four lanes' deviates from their present states, as doubles holding
    // their single-precision values.
    [[gnu::always_inline]] BATCH_KERNEL static __m256d DeviatesOf(const Lanes& lanes, int h) {
        // z is a whole number, so z < 1 is z <= 0: no bit pattern of a
        // positive double is a negative or zero integer, and x - x is +0.
        __m256d z = _mm256_sub_pd(lanes.State1[h], lanes.State2[h]);
        const __m256i above = _mm256_cmpgt_epi64(_mm256_castpd_si256(z), _mm256_setzero_si256());
        z = _mm256_add_pd(z,
                          _mm256_andnot_pd(_mm256_castsi256_pd(above), Constant(CombinedWrapAt)));
        const __m128 single = _mm256_cvtpd_ps(_mm256_mul_pd(z, Constant(UniformScaleAt)));
        return _mm256_cvtps_pd(single);
    }

    // Four lanes' next deviates, the pipeline moved on by one step.
    [[gnu::always_inline]] BATCH_KERNEL static __m256d NextDeviates(Lanes& lanes, int h) {
        const __m256d out = lanes.Deviates[h];
        lanes.Deviates[h] = DeviatesOf(lanes, h);
        AdvanceStates(lanes, h);
        return out;
    }

    // Fills the sampling stage of the pipeline, for a shape that has one.
    template <int Shape>
    [[gnu::always_inline]] BATCH_KERNEL static void Prime(Lanes& lanes) {
        if constexpr (SamplesAhead<Shape>)
            for (int h = 0; h < 2; ++h) lanes.Values[h] = Sample<Shape>(NextDeviates(lanes, h));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void StepUniforms(Lanes& lanes, double* out,
                                                                 int stride) {
        for (int h = 0; h < 2; ++h) {
            const __m256d u = NextDeviates(lanes, h);
            const __m128d low = _mm256_castpd256_pd128(u), high = _mm256_extractf128_pd(u, 1);
            double* at = out + 4 * h * stride;
            _mm_storel_pd(at, low);
            _mm_storeh_pd(at + stride, low);
            _mm_storel_pd(at + 2 * stride, high);
            _mm_storeh_pd(at + 3 * stride, high);
        }
    }

    template <int Shape>
    [[gnu::always_inline]] BATCH_KERNEL static __m256d Sample(__m256d u) {
        if constexpr (Shape == Skewed) {
            return _mm256_sub_pd(_mm256_mul_pd(_mm256_sqrt_pd(u), Constant(TenAt)),
                                 Constant(FiveAt));
        } else if constexpr (Shape == Bimodal) {
            // sqrt(2*|d|) times -5 below the middle and 5 from it on; -d is |d| there.
            const __m256d d = _mm256_sub_pd(u, Constant(HalfAt));
            const __m256d below = _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_LT_OQ);
            const __m256d size = _mm256_andnot_pd(Constant(SignAt), d);
            const __m256d factor = _mm256_blendv_pd(Constant(FiveAt), Constant(MinusFiveAt), below);
            return _mm256_mul_pd(_mm256_sqrt_pd(_mm256_mul_pd(Constant(TwoAt), size)), factor);
        } else {
            // 10u is exact (see CellRule), so 10u - 5 rounds once either way.
            return _mm256_fmsub_pd(u, Constant(TenAt), Constant(FiveAt));
        }
    }

    // An index no greater than CellCount - 1 as its bin: a negative one, at 5
    // and above, is clamped to NoneBin as unsigned.
    [[gnu::always_inline]] BATCH_KERNEL static __m128i Clamped(__m128i j) {
        return _mm_min_epu32(j, _mm_set1_epi32(NoneBin));
    }

    // The bins of four values by the cell rule's formula. Below -5 the index
    // passes CellCount - 1 and lands in a bin no table receives. The floor is
    // an integer in range, so it converts exactly and is subtracted as one.
    [[gnu::always_inline]] BATCH_KERNEL static __m128i DirectBins(__m256d v, const CellRule& rule) {
        const __m256d k = _mm256_floor_pd(_mm256_mul_pd(v, _mm256_load_pd(rule.Scale4)));
        const __m128i top = _mm_load_si128(reinterpret_cast<const __m128i*>(rule.TopIndex4));
        return Clamped(_mm_sub_epi32(top, _mm256_cvttpd_epi32(k)));
    }

    // The bins of four uniform observations from their deviates (see CellRule).
    [[gnu::always_inline]] BATCH_KERNEL static __m128i UniformBins(__m256d u,
                                                                   const CellRule& rule) {
        const __m128i k = _mm256_cvttpd_epi32(_mm256_mul_pd(u, _mm256_load_pd(rule.Count4)));
        const __m128i last = _mm_load_si128(reinterpret_cast<const __m128i*>(rule.LastIndex4));
        return Clamped(_mm_sub_epi32(last, k));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void StoreBins(uint32_t* bins, __m128i j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bins), j);
    }

    // Squares and bins of four observations.
    [[gnu::always_inline]] BATCH_KERNEL static void Finish4(__m256d v, const CellRule& rule,
                                                            double* squares, uint32_t* bins) {
        _mm256_storeu_pd(squares, _mm256_mul_pd(v, v));
        StoreBins(bins, DirectBins(v, rule));
    }

    [[gnu::always_inline]] BATCH_KERNEL static void Complete(const double* values, int count,
                                                             const CellRule& rule, double* squares,
                                                             uint32_t* bins) {
        if (rule.Direct && count == StreamLanes) {
            for (int h = 0; h < 2; ++h)
                Finish4(_mm256_loadu_pd(values + 4 * h), rule, squares + 4 * h, bins + 4 * h);
            return;
        }
        for (int i = 0; i < count; ++i) {
            squares[i] = values[i] * values[i];
            bins[i] = BinOf(values[i], rule);
        }
    }

    // The averages of a block's cycles of two, four lanes at a time: lane
    // i's cycle k is its steps 2k and 2k + 1, the rows 2k and 2k + 1 of the
    // block, which need not be 32-byte aligned (the second buffer of each
    // pair is not). Each average is stored beside its square, as the
    // two-lane sum adds them.
    [[gnu::always_inline]] BATCH_KERNEL static void PairAverages(const double* values, int steps,
                                                                 const CellRule& rule,
                                                                 SumPair* pairs, uint32_t* bins) {
        for (int k = 0; k < steps / 2; ++k)
            for (int h = 0; h < 2; ++h) {
                const double* row = values + 2 * k * StreamLanes + HalfLanes * h;
                const __m256d first = _mm256_add_pd(_mm256_setzero_pd(), _mm256_loadu_pd(row));
                const __m256d sum = _mm256_add_pd(first, _mm256_loadu_pd(row + StreamLanes));
                const __m256d average = _mm256_mul_pd(sum, Constant(HalfAt));
                const __m256d square = _mm256_mul_pd(average, average);
                const __m256d even = _mm256_unpacklo_pd(average, square); // lanes 0 and 2
                const __m256d odd = _mm256_unpackhi_pd(average, square);  // lanes 1 and 3
                const int at = k * StreamLanes + HalfLanes * h;
                double* out = reinterpret_cast<double*>(pairs + at);
                _mm256_store_pd(out, _mm256_permute2f128_pd(even, odd, 0x20));
                _mm256_store_pd(out + 4, _mm256_permute2f128_pd(even, odd, 0x31));
                StoreBins(bins + at, DirectBins(average, rule));
            }
    }

    // The normal shape's pairs, by the vector math where it gives the
    // library's results.
    [[gnu::always_inline]] BATCH_KERNEL static double NormalPairs(const double* deviates, int count,
                                                                  double* values) {
        if (!VectorNormalMath) return LibraryNormalPairs(deviates, count, values);
        alignas(32) double logs[MaxMathPairs], sines[MaxMathPairs], cosines[MaxMathPairs];
        NormalMathAvx2(deviates, count, logs, sines, cosines);
        // Four pairs at a time as NormalPairsFrom forms them, sine and cosine
        // products interleaved; the rest, and the spare, one by one.
        int p = 0;
        for (; p + 4 <= count; p += 4) {
            const __m256d r =
                _mm256_sqrt_pd(_mm256_mul_pd(_mm256_loadu_pd(logs + p), _mm256_set1_pd(-2.0)));
            const __m256d four = _mm256_set1_pd(4.0);
            const __m256d sine = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(sines + p), r), four);
            const __m256d cosine =
                _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(cosines + p), r), four);
            const __m256d even = _mm256_unpacklo_pd(sine, cosine); // pairs 0 and 2
            const __m256d odd = _mm256_unpackhi_pd(sine, cosine);  // pairs 1 and 3
            _mm256_storeu_pd(values + 2 * p, _mm256_permute2f128_pd(even, odd, 0x20));
            _mm256_storeu_pd(values + 2 * p + 4, _mm256_permute2f128_pd(even, odd, 0x31));
        }
        const double spare =
            NormalPairsFrom(logs + p, sines + p, cosines + p, count - p, values + 2 * p);
        return p < count ? spare : cosines[count - 1] * std::sqrt(logs[count - 1] * (-2.0));
    }

    template <int Shape, bool Direct>
    [[gnu::always_inline]] BATCH_KERNEL static void StepShape(Lanes& lanes, const CellRule& rule,
                                                              int half, double* values,
                                                              double* squares, uint32_t* bins) {
        const int at = HalfLanes * half;
        const __m256d u = NextDeviates(lanes, half);
        __m256d v;
        if constexpr (SamplesAhead<Shape>) {
            v = lanes.Values[half];
            lanes.Values[half] = Sample<Shape>(u);
        } else {
            v = Sample<Shape>(u);
        }
        _mm256_storeu_pd(values + at, v);
        if constexpr (Direct && Shape == Uniform) {
            _mm256_storeu_pd(squares + at, _mm256_mul_pd(v, v));
            StoreBins(bins + at, UniformBins(u, rule));
        } else if constexpr (Direct)
            Finish4(v, rule, squares + at, bins + at);
        else
            Complete(values + at, HalfLanes, rule, squares + at, bins + at);
    }
};

} // namespace

BATCH_KERNEL void RunBatchCyclesAvx2() {
    RunBatchCyclesWith<Avx2Isa>();
}

bool ProcessorHasAvx2AndFma() {
    __builtin_cpu_init(); // the answer may be wanted before the constructors have run
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
