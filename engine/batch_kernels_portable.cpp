// The fast batch's cycles for any processor: the eight lanes are plain loops,
// one value at a time.
#include "batch_kernels.h"

#define BATCH_KERNEL
#include "batch_kernel.h"

namespace {

// Nothing runs ahead here: each deviate is made when asked for, so the states are those behind the
// last one handed out.
struct PortableIsa {
    struct Lanes {
        double State1[StreamLanes], State2[StreamLanes];
    };

    // Copies the states without stepping them, because NextDeviate steps before it reads; the
    // first deviate comes from one step past the loaded states.
    [[gnu::always_inline]] static void Load(Lanes& lanes, const double state1[],
                                            const double state2[]) {
        for (int i = 0; i < StreamLanes; ++i) {
            lanes.State1[i] = state1[i];
            lanes.State2[i] = state2[i];
        }
    }

    [[gnu::always_inline]] static double NextDeviate(Lanes& lanes, int i) {
        lanes.State1[i] = StepLane(lanes.State1[i], LaneGenerator1);
        lanes.State2[i] = StepLane(lanes.State2[i], LaneGenerator2);
        return DeviateOf(lanes.State1[i], lanes.State2[i]);
    }

    // StepShape samples the deviate it has just drawn, so no value has to be made beforehand.
    template <int Shape>
    static void Prime(Lanes&) {}

    [[gnu::always_inline]] static void StepUniforms(Lanes& lanes, double* out, int stride) {
        // Lane i writes to out[i * stride]: with a stride of 3, lane 2 lands in out[6].
        for (int i = 0; i < StreamLanes; ++i) out[i * stride] = NextDeviate(lanes, i);
    }

    [[gnu::always_inline]] static void Complete(const double* values, int count,
                                                const CellRule& rule, double* squares,
                                                uint32_t* bins) {
        for (int i = 0; i < count; ++i) {
            squares[i] = values[i] * values[i];
            bins[i] = rule.Direct ? DirectBin(values[i], rule) : BinOf(values[i], rule);
        }
    }

    // Lane i's cycle k is its steps 2k and 2k + 1; its sum starts from +0.0
    // as a cycle's does, and halving it is dividing it by 2.
    static void PairAverages(const double* values, int steps, const CellRule& rule, SumPair* pairs,
                             uint32_t* bins) {
        // An odd last step has no partner and is left out.
        for (int k = 0; k < steps / 2; ++k)
            for (int lane = 0; lane < StreamLanes; ++lane) {
                // Rows are eight lanes wide: for k = 1 and lane 3 the cycle's two values are
                // values[19] and values[27].
                const double* row = values + 2 * k * StreamLanes + lane;
                const double sum = (0.0 + row[0]) + row[StreamLanes];
                const double average = sum * 0.5;
                pairs[k * StreamLanes + lane] = SumPair{average, average * average};
                // The direct formula is used without looking at rule.Direct, so the caller must
                // have a rule that allows it.
                bins[k * StreamLanes + lane] = DirectBin(average, rule);
            }
    }

    static double NormalPairs(const double* deviates, int count, double* values) {
        return LibraryNormalPairs(deviates, count, values);
    }

    // The flag goes unnamed because Complete reads rule.Direct at run time.
    template <int Shape, bool>
    [[gnu::always_inline]] static void StepShape(Lanes& lanes, const CellRule& rule, int half,
                                                 double* values, double* squares, uint32_t* bins) {
        // Half 0 is lanes 0 to 3 and half 1 lanes 4 to 7; a full step needs both calls.
        const int at = HalfLanes * half;
        for (int i = at; i < at + HalfLanes; ++i)
            values[i] = SampleOf<Shape>(NextDeviate(lanes, i));
        Complete(values + at, HalfLanes, rule, squares + at, bins + at);
    }
};

} // namespace

void RunBatchCyclesPortable() {
    RunBatchCyclesWith<PortableIsa>();
}
