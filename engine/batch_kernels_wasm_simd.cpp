// The fast batch's cycles with WebAssembly's 128-bit vectors, for the web
// build made with SIMD: each step of the eight lanes is four vectors of two
// per generator, with the sampler and the cell index computed two and four
// at a time. Built only into that build (the page loads it where the browser
// has SIMD, and the scalar build elsewhere); RunBatch chooses it there.
//
// WebAssembly has no fused multiply-add: the lane step's products are exact
// (see uniform_block.h), so their separate difference is the same double.
#include "batch_kernels.h"

#include <wasm_simd128.h>

#define BATCH_KERNEL
#include "batch_kernel.h"

namespace {

struct WasmSimdIsa {
    // Vector v of a generator holds lanes 2v and 2v + 1; half h of a step is
    // vectors 2h and 2h + 1. The lanes run two steps ahead of what they hand
    // out, as the 256-bit variant's do: a step hands out the deviates made at
    // the step before and advances the states, and the skewed and bimodal
    // shapes sample a step ahead as well.
    struct Lanes {
        static inline v128_t State1[4], State2[4];
        static inline v128_t Deviates[4]; // made, not yet handed out
        static inline v128_t Values[4];   // sampled, not yet handed out
    };

    template <int Shape>
    static constexpr bool SamplesAhead = Shape != Uniform;

    [[gnu::always_inline]] static void Load(Lanes& lanes, const double state1[],
                                            const double state2[]) {
        for (int v = 0; v < 4; ++v) {
            lanes.State1[v] = wasm_v128_load(state1 + 2 * v);
            lanes.State2[v] = wasm_v128_load(state2 + 2 * v);
            AdvanceStates(lanes, v);
            lanes.Deviates[v] = DeviatesOf(lanes, v);
            AdvanceStates(lanes, v);
        }
    }

    // The lane step of uniform_block.h, two lanes at a time: the quotient's
    // truncation to an integer is its truncation as a double.
    [[gnu::always_inline]] static v128_t StepLanes(v128_t state, const LaneGenerator& g) {
        const v128_t quotient =
            wasm_f64x2_trunc(wasm_f64x2_mul(state, wasm_f64x2_splat(g.QuotientFactor)));
        return wasm_f64x2_sub(wasm_f64x2_mul(state, wasm_f64x2_splat(g.Multiplier)),
                              wasm_f64x2_mul(quotient, wasm_f64x2_splat(g.Modulus)));
    }

    [[gnu::always_inline]] static void AdvanceStates(Lanes& lanes, int v) {
        lanes.State1[v] = StepLanes(lanes.State1[v], LaneGenerator1);
        lanes.State2[v] = StepLanes(lanes.State2[v], LaneGenerator2);
    }

    // Two lanes' deviates from their present states, as doubles holding
    // their single-precision values.
    [[gnu::always_inline]] static v128_t DeviatesOf(const Lanes& lanes, int v) {
        v128_t z = wasm_f64x2_sub(lanes.State1[v], lanes.State2[v]);
        const v128_t below = wasm_f64x2_lt(z, wasm_f64x2_splat(1.0));
        z = wasm_f64x2_add(z, wasm_v128_and(below, wasm_f64x2_splat(CombinedWrap)));
        const v128_t single =
            wasm_f32x4_demote_f64x2_zero(wasm_f64x2_mul(z, wasm_f64x2_splat(UniformScale)));
        return wasm_f64x2_promote_low_f32x4(single);
    }

    [[gnu::always_inline]] static v128_t NextDeviates(Lanes& lanes, int v) {
        const v128_t out = lanes.Deviates[v];
        lanes.Deviates[v] = DeviatesOf(lanes, v);
        AdvanceStates(lanes, v);
        return out;
    }

    template <int Shape>
    [[gnu::always_inline]] static void Prime(Lanes& lanes) {
        if constexpr (SamplesAhead<Shape>)
            for (int v = 0; v < 4; ++v) lanes.Values[v] = Sample<Shape>(NextDeviates(lanes, v));
    }

    [[gnu::always_inline]] static void StepUniforms(Lanes& lanes, double* out, int stride) {
        for (int v = 0; v < 4; ++v) {
            const v128_t u = NextDeviates(lanes, v);
            out[2 * v * stride] = wasm_f64x2_extract_lane(u, 0);
            out[(2 * v + 1) * stride] = wasm_f64x2_extract_lane(u, 1);
        }
    }

    template <int Shape>
    [[gnu::always_inline]] static v128_t Sample(v128_t u) {
        if constexpr (Shape == Skewed) {
            return wasm_f64x2_sub(wasm_f64x2_mul(wasm_f64x2_sqrt(u), wasm_f64x2_splat(10.0)),
                                  wasm_f64x2_splat(5.0));
        } else if constexpr (Shape == Bimodal) {
            // sqrt(2*|d|) times -5 below the middle and 5 from it on; -d is |d| there.
            const v128_t d = wasm_f64x2_sub(u, wasm_f64x2_splat(0.5));
            const v128_t below = wasm_f64x2_lt(d, wasm_f64x2_splat(0.0));
            const v128_t factor =
                wasm_v128_bitselect(wasm_f64x2_splat(-5.0), wasm_f64x2_splat(5.0), below);
            const v128_t size = wasm_f64x2_abs(d);
            return wasm_f64x2_mul(wasm_f64x2_sqrt(wasm_f64x2_mul(wasm_f64x2_splat(2.0), size)),
                                  factor);
        } else {
            return wasm_f64x2_sub(wasm_f64x2_mul(u, wasm_f64x2_splat(10.0)), wasm_f64x2_splat(5.0));
        }
    }

    // The low two lanes of each, as four 32-bit lanes.
    [[gnu::always_inline]] static v128_t Join(v128_t low, v128_t high) {
        return wasm_i32x4_shuffle(low, high, 0, 1, 4, 5);
    }

    // An index no greater than CellCount - 1 as its bin: a negative one, at 5
    // and above, is clamped to NoneBin as unsigned.
    [[gnu::always_inline]] static v128_t Clamped(v128_t j) {
        return wasm_u32x4_min(j, wasm_u32x4_splat(NoneBin));
    }

    // The bins of four values by the cell rule's formula; the floor is an
    // integer in range, so it converts exactly.
    [[gnu::always_inline]] static v128_t DirectBins(v128_t low, v128_t high, const CellRule& rule) {
        const v128_t scale = wasm_f64x2_splat(rule.Scale);
        const v128_t k0 =
            wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_floor(wasm_f64x2_mul(low, scale)));
        const v128_t k1 =
            wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_floor(wasm_f64x2_mul(high, scale)));
        return Clamped(wasm_i32x4_sub(wasm_i32x4_splat(rule.TopIndex), Join(k0, k1)));
    }

    // The bins of four uniform observations from their deviates (see CellRule).
    [[gnu::always_inline]] static v128_t UniformBins(v128_t low, v128_t high,
                                                     const CellRule& rule) {
        const v128_t count = wasm_f64x2_splat(rule.Count4[0]);
        const v128_t k0 = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_mul(low, count));
        const v128_t k1 = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_mul(high, count));
        return Clamped(wasm_i32x4_sub(wasm_i32x4_splat(rule.LastIndex4[0]), Join(k0, k1)));
    }

    // Squares and bins of four observations.
    [[gnu::always_inline]] static void Finish4(v128_t low, v128_t high, const CellRule& rule,
                                               double* squares, uint32_t* bins) {
        wasm_v128_store(squares, wasm_f64x2_mul(low, low));
        wasm_v128_store(squares + 2, wasm_f64x2_mul(high, high));
        wasm_v128_store(bins, DirectBins(low, high, rule));
    }

    [[gnu::always_inline]] static void Complete(const double* values, int count,
                                                const CellRule& rule, double* squares,
                                                uint32_t* bins) {
        if (rule.Direct && count == StreamLanes) {
            for (int h = 0; h < 2; ++h)
                Finish4(wasm_v128_load(values + 4 * h), wasm_v128_load(values + 4 * h + 2), rule,
                        squares + 4 * h, bins + 4 * h);
            return;
        }
        for (int i = 0; i < count; ++i) {
            squares[i] = values[i] * values[i];
            bins[i] = BinOf(values[i], rule);
        }
    }

    // The averages of a block's cycles of two, two lanes at a time (see the
    // 256-bit variant), each stored beside its square.
    static void PairAverages(const double* values, int steps, const CellRule& rule, SumPair* pairs,
                             uint32_t* bins) {
        for (int k = 0; k < steps / 2; ++k)
            for (int h = 0; h < 2; ++h) {
                const double* row = values + 2 * k * StreamLanes + HalfLanes * h;
                v128_t average[2];
                for (int v = 0; v < 2; ++v) {
                    const v128_t first =
                        wasm_f64x2_add(wasm_f64x2_splat(0.0), wasm_v128_load(row + 2 * v));
                    const v128_t sum =
                        wasm_f64x2_add(first, wasm_v128_load(row + StreamLanes + 2 * v));
                    average[v] = wasm_f64x2_mul(sum, wasm_f64x2_splat(0.5));
                }
                const int at = k * StreamLanes + HalfLanes * h;
                double* out = reinterpret_cast<double*>(pairs + at);
                for (int v = 0; v < 2; ++v) {
                    const v128_t square = wasm_f64x2_mul(average[v], average[v]);
                    wasm_v128_store(out + 4 * v, wasm_i64x2_shuffle(average[v], square, 0, 2));
                    wasm_v128_store(out + 4 * v + 2, wasm_i64x2_shuffle(average[v], square, 1, 3));
                }
                wasm_v128_store(bins + at, DirectBins(average[0], average[1], rule));
            }
    }

    static double NormalPairs(const double* deviates, int count, double* values) {
        return LibraryNormalPairs(deviates, count, values);
    }

    template <int Shape, bool Direct>
    [[gnu::always_inline]] static void StepShape(Lanes& lanes, const CellRule& rule, int half,
                                                 double* values, double* squares, uint32_t* bins) {
        const int at = HalfLanes * half;
        v128_t u[2], v[2];
        for (int i = 0; i < 2; ++i) {
            const int lane = 2 * half + i;
            u[i] = NextDeviates(lanes, lane);
            if constexpr (SamplesAhead<Shape>) {
                v[i] = lanes.Values[lane];
                lanes.Values[lane] = Sample<Shape>(u[i]);
            } else {
                v[i] = Sample<Shape>(u[i]);
            }
            wasm_v128_store(values + at + 2 * i, v[i]);
        }
        if constexpr (Direct && Shape == Uniform) {
            wasm_v128_store(squares + at, wasm_f64x2_mul(v[0], v[0]));
            wasm_v128_store(squares + at + 2, wasm_f64x2_mul(v[1], v[1]));
            wasm_v128_store(bins + at, UniformBins(u[0], u[1], rule));
        } else if constexpr (Direct) {
            Finish4(v[0], v[1], rule, squares + at, bins + at);
        } else {
            Complete(values + at, HalfLanes, rule, squares + at, bins + at);
        }
    }
};

} // namespace

void RunBatchCyclesWasmSimd() {
    RunBatchCyclesWith<WasmSimdIsa>();
}
