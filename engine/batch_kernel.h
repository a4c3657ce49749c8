// The cycles of the fast batch, shared by its three instruction-set variants.
//
// Only the kernel sources include this file, each after defining BATCH_KERNEL
// (the target attribute its functions are compiled with) and an instruction
// set type `Isa` that steps the lanes of the block stream:
//   Isa::Lanes                          the eight lanes' states of both generators
//   Isa::Load(lanes, state1, state2)    start them from StartLanes' doubles
//   Isa::Prime<Shape>(lanes)            then make ready what StepShape hands out first
//   Isa::StepUniforms(lanes, out, stride)
//                                       one step of every lane: out[i * stride] is lane i's
//                                       deviate
//   Isa::StepShape<Shape, Direct>(lanes, rule, half, values, squares, bins)
//                                       one step of lanes 4*half to 4*half+3 as observations,
//                                       their squares and bins, at those entries of the arrays;
//                                       Direct is rule.Direct, known when compiled (a variant
//                                       may make the whole step at the second half instead)
//   Isa::Complete(values, count, rule, squares, bins)
//                                       squares and bins of up to eight observations
//   Isa::PairAverages(values, steps, rule, pairs, bins)
//                                       a block's averages of cycles of two (see
//                                       TakeWholePairs)
//   Isa::NormalPairs(deviates, count, values)
//                                       the normal shape's observations of `count` pairs
//                                       (see LibraryNormalPairs)
// Everything here has internal linkage, so that the variants never share a
// compiled function.
//
// The observations are exactly those of the literal batch, and every sum is
// formed in the same order. What changes is how the work is arranged:
// - The stream is produced a block ahead. The consumer of one block makes one
//   production step of the next for every eight observations it takes, so the
//   lane arithmetic runs in the shadow of the in-order additions (short cycles
//   mostly take a whole block at once instead, see TakeWholeCycles and
//   TakeWholePairs). It makes the step in two halves, one after every four
//   observations: the lanes' work of a whole step at once would need more
//   registers than there are, and the running sums would be the ones to wait
//   in memory.
// - DataSum and CurrentAverage, which add the same observations, are one
//   two-lane sum; so are AvgSum and AvgSumSq.
// - Cycles of two, the default, have their averages formed with the block,
//   four lanes at a time, so that only the in-order sums stay per cycle.
// - The cell of a value is computed from the value when the cut values are
//   the standard layout (see CellRule), and otherwise found by FindCell.
// - Cell counts are gathered per batch; only the last cycle's counts, which
//   ObsCount must hold after the batch, are kept apart. The cumulative counts
//   are integers, so adding them once per batch gives the same totals.
// - An average's count is added some time after its cell is found: the cell
//   comes at the end of a long chain (the cycle's sum, the division, the
//   index), and while a count's store waits for its address the processor
//   holds back the loads after it, which would tie every cycle to that chain.
// - The partial sum of squares is compared with the banking threshold once per
//   eight observations (or per short cycle): it never decreases (it adds
//   squares), so when it is at most the threshold after the last of them it
//   was after each, and when it is above, they are added again one by one
//   with the compare.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "batch.h"
#include "generator.h"
#include "normal_math.h"
#include "sim_state.h"
#include "uniform_block.h"

namespace {

// Cells as counting bins: 0..CellCount-1 are the cells; a value in no cell is
// counted in a bin from CellCount to NoneBin, which no table receives.
constexpr uint32_t NoneBin = MaxCells;
constexpr int BinCount = MaxCells + 1;

// The lanes of one half step.
constexpr int HalfLanes = StreamLanes / 2;

// How a value's cell is found in this batch. With the standard layout (10, 20
// or 40 cells whose cut values are 5 - (i+1)*10/CellCount exactly) and
// s = CellCount/10, a power of two, s*v is exact and cell j holds
// (CellCount/2 - 1 - j)/s <= v < (CellCount/2 - j)/s, so
// j = CellCount/2 - 1 - floor(s*v) for -5 <= v < 5 and no cell otherwise:
// the same cell as the linear search at every boundary.
//
// The uniform shape's cell also follows from its deviate u, a float in
// (0, 1]: 10u is exact, and for u >= 2^-28 so is v = 10u - 5 (at most 53 bits
// from 2^2 down to u's last bit), so floor(s*v) = floor(CellCount*u) -
// CellCount/2 and j = CellCount - 1 - floor(CellCount*u), where CellCount*u
// >= 0 is exact and its truncation is its floor. Below 2^-28, v rounds to
// -5 or just above, where j = CellCount - 1 as well; u = 1 gives v = 5 and
// j = -1, in no cell, by both.
struct CellRule {
    bool Direct;      // the standard layout: compute the cell
    double Scale;     // s
    int32_t TopIndex; // CellCount/2 - 1
    // The same four times over for vectors, with CellCount and CellCount - 1
    // for the uniform shape's rule.
    alignas(32) double Scale4[4];
    alignas(32) double Count4[4];
    alignas(16) int32_t TopIndex4[4];
    alignas(16) int32_t LastIndex4[4];
};

// The cut values of the standard layouts, 10, 20 and 40 cells.
template <int Count>
constexpr std::array<double, Count> StandardCuts() {
    std::array<double, Count> cuts{};
    for (int i = 0; i < Count; ++i) cuts[i] = 5.0 - (i + 1) * (10.0 / Count);
    return cuts;
}
constexpr auto Cuts10 = StandardCuts<10>();
constexpr auto Cuts20 = StandardCuts<20>();
constexpr auto Cuts40 = StandardCuts<40>();

inline CellRule CellRuleForLayout() {
    const DisplaySettings& d = SimState.Display;
    const int count = d.CellCount;
    const double* cuts = count == 10   ? Cuts10.data()
                         : count == 20 ? Cuts20.data()
                         : count == 40 ? Cuts40.data()
                                       : nullptr;
    // Compared as bytes, which the library does many at a time: equal bytes
    // are equal values, and the only equal values with other bytes, -0.0
    // for 0.0, merely leave the cells to FindCell.
    const bool standard =
        cuts != nullptr && std::memcmp(d.CutVal, cuts, count * sizeof(double)) == 0;
    const double scale = count / 10.0, cells = count;
    const int32_t top = count / 2 - 1, last = count - 1;
    return {standard,
            scale,
            top,
            {scale, scale, scale, scale},
            {cells, cells, cells, cells},
            {top, top, top, top},
            {last, last, last, last}};
}

// The bin of an observation by the rule's formula, without branches. Valid
// for |v| < 2^28, which holds for the samplers' values: below -5 the index
// passes CellCount - 1 and lands in a bin no table receives; at 5 and above
// it is negative and is clamped to NoneBin as unsigned. floor is taken by
// truncation and correction, exact.
BATCH_KERNEL inline uint32_t DirectBin(double v, const CellRule& rule) {
    const double y = v * rule.Scale;
    const int32_t t = static_cast<int32_t>(y);
    const int32_t k = t - static_cast<int32_t>(static_cast<double>(t) > y);
    return std::min(static_cast<uint32_t>(rule.TopIndex - k), NoneBin);
}

// The bin of any value, observation or average. Values beyond -8 or 8 (and
// NaN) are in no cell, as they are once brought to -8 or 8.
BATCH_KERNEL inline uint32_t BinOf(double v, const CellRule& rule) {
    if (rule.Direct) {
        const double below = v > -8.0 ? v : -8.0; // NaN becomes -8
        return DirectBin(below < 8.0 ? below : 8.0, rule);
    }
    const int cell = FindCell(v);
    return cell == NoCell ? NoneBin : static_cast<uint32_t>(cell);
}

// One observation of a shape from a uniform deviate, as SampleValue forms it.
template <int Shape>
BATCH_KERNEL inline double SampleOf(double u) {
    if constexpr (Shape == Skewed) {
        return std::sqrt(u) * 10.0 - 5.0;
    } else if constexpr (Shape == Bimodal) {
        const double d = u - 0.5;
        if (d < 0) return std::sqrt(2.0 * (-d)) * (-5.0);
        return std::sqrt(2.0 * d) * 5.0;
    } else {
        return u * 10.0 - 5.0;
    }
}

// The deviate of one lane of the portable kernel, as UniformDeviate forms it.
BATCH_KERNEL inline double StepLane(double state, const LaneGenerator& g) {
    const double quotient = static_cast<double>(static_cast<int32_t>(state * g.QuotientFactor));
    return state * g.Multiplier - quotient * g.Modulus;
}

BATCH_KERNEL inline double DeviateOf(double state1, double state2) {
    double z = state1 - state2;
    if (z < 1.0) z += CombinedWrap;
    return static_cast<float>(z * UniformScale);
}

// DataSum and CurrentAverage side by side: both add every observation, in
// the same order, so one two-lane addition performs both, each lane rounded
// exactly as its own scalar addition.
typedef double SumPair __attribute__((vector_size(16)));

// Block buffers, two of each: the block being consumed and the next one.
alignas(32) double BlockValues[2][MaxBlockDeviates + 1];
alignas(32) double BlockSquares[2][MaxBlockDeviates + 1];
alignas(32) uint32_t BlockBins[2][MaxBlockDeviates + 1];
alignas(32) double BlockUniforms[MaxBlockDeviates];
// The consumed block's averages of cycles of two, each with its square, and
// their bins, laid out as the lanes' values are: lane i's cycles are every
// eighth entry from entry i.
alignas(32) SumPair BlockAveragePairs[MaxBlockDeviates / 2];
alignas(32) uint32_t BlockAverageBins[MaxBlockDeviates / 2];

// The observations of shapes 1 to 3: one deviate each. A block is stored as
// the lanes leave it, step by step, so lane i's segment is every eighth entry
// from entry i. Every member function is inlined into the consumer, so that
// its running sums stay in registers across the steps.
template <class Isa, int Shape, bool Direct>
struct ShapeProducer {
    static constexpr int Stride = StreamLanes;
    static constexpr int MaxSegmentLength = MaxLaneSteps;
    // Whether TakeWholePairs makes the next block among its additions: the
    // square roots of the skewed and bimodal samplers are hidden there, but
    // the uniform lanes' step is cheap enough to make at once, and in
    // between it would only crowd the additions.
    static constexpr bool StepsAmongPairs = Shape != Uniform;
    static constexpr bool Bounded = true; // every value in -5..5

    typename Isa::Lanes Lanes;
    CellRule Rule;
    bool Pairs;               // cycles of two with the standard layout: see TakeWholePairs
    StreamPosition NextStart; // the stream after the last block begun
    int64_t DeviatesLeft;     // not yet in any block
    int Current = 0;          // which buffer is being consumed
    int CurrentSteps = 0;     // its lane length
    int NextSteps = 0, NextDone = 0;

    [[gnu::always_inline]] BATCH_KERNEL ShapeProducer(StreamPosition start, int64_t deviates,
                                                      const CellRule& rule, bool pairs)
        : Rule(rule), Pairs(pairs), NextStart(start), DeviatesLeft(deviates) {
        if (deviates == 0) return;
        Begin();
        Advance();
    }

    [[gnu::always_inline]] BATCH_KERNEL void Begin() {
        const int size = static_cast<int>(std::min<int64_t>(DeviatesLeft, MaxBlockDeviates));
        DeviatesLeft -= size;
        NextSteps = LaneStepsFor(size);
        NextDone = 0;
        double state1[StreamLanes], state2[StreamLanes];
        StartLanes(NextStart, NextSteps, state1, state2);
        Isa::Load(Lanes, state1, state2);
        Isa::template Prime<Shape>(Lanes);
        NextStart = AdvanceStream(NextStart, size);
    }

    // Half of the next block's next step; the second half completes it.
    [[gnu::always_inline]] BATCH_KERNEL void StepHalf(int half) {
        if (NextDone == NextSteps) return;
        const int next = 1 - Current;
        const int at = NextDone * StreamLanes;
        Isa::template StepShape<Shape, Direct>(Lanes, Rule, half, BlockValues[next] + at,
                                               BlockSquares[next] + at, BlockBins[next] + at);
        NextDone += half;
    }

    [[gnu::always_inline]] BATCH_KERNEL void Step() {
        StepHalf(0);
        StepHalf(1);
    }

    // The next block becomes the one consumed, and the one after it is begun.
    [[gnu::always_inline]] BATCH_KERNEL void Advance() {
        while (NextDone < NextSteps) Step();
        Current = 1 - Current;
        CurrentSteps = NextSteps;
        NextSteps = NextDone = 0;
        if (Pairs)
            Isa::PairAverages(BlockValues[Current], CurrentSteps, Rule, BlockAveragePairs,
                              BlockAverageBins);
        if (DeviatesLeft > 0) Begin();
    }

    int SegmentCount() const { return StreamLanes; }
    int SegmentLength() const { return CurrentSteps; }
    int SegmentStart(int segment) const { return segment; }
};

// The observations of `count` pairs of deviates, radius first, the sine
// product first, each times 4: sin(theta) r, cos(theta) r with r =
// sqrt(-2 log u1) and theta = u2 TwoPi, as NormalDeviate forms them. Returns
// the last cos(theta) r, the spare.
BATCH_KERNEL inline double LibraryNormalPairs(const double* deviates, int count, double* values) {
    double spare = 0.0;
    for (int pair = 0; pair < count; ++pair) {
        const double r = std::sqrt(std::log(deviates[2 * pair]) * (-2.0));
        const double theta = deviates[2 * pair + 1] * TwoPi;
        values[2 * pair] = std::sin(theta) * r * 4.0;
        spare = std::cos(theta) * r;
        values[2 * pair + 1] = spare * 4.0;
    }
    return spare;
}

// The same from the pairs' logarithms, sines and cosines (normal_math.h).
BATCH_KERNEL inline double NormalPairsFrom(const double* logs, const double* sines,
                                           const double* cosines, int count, double* values) {
    double spare = 0.0;
    for (int pair = 0; pair < count; ++pair) {
        const double r = std::sqrt(logs[pair] * (-2.0));
        values[2 * pair] = sines[pair] * r * 4.0;
        spare = cosines[pair] * r;
        values[2 * pair + 1] = spare * 4.0;
    }
    return spare;
}

// Pairs of normal observations from pairs of deviates, radius first, the
// sine product handed out first: r*sin, r*cos, each times 4. A block holds
// the observations in stream order; the first block starts with the spare
// left by an earlier batch when there is one. The deviates of a block are
// drawn when it is begun and stored in stream order, each lane's into its own
// segment, so that a pair reads two neighbours; its observations are made
// PairsPerStep pairs per step.
template <class Isa>
struct NormalProducer {
    static constexpr int Stride = 1;
    static constexpr int MaxSegmentLength = MaxBlockDeviates + 1;
    static constexpr int MaxBlockPairs = MaxBlockDeviates / 2;
    static constexpr int PairsPerStep = 32;
    static_assert(PairsPerStep <= MaxMathPairs);
    static constexpr bool Pairs = false;
    static constexpr bool Bounded = false; // see TakeWholeCycles
    static constexpr bool StepsAmongPairs = false;

    typename Isa::Lanes Lanes;
    CellRule Rule;
    StreamPosition NextStart;
    int64_t PairsLeft;
    double LastSpare = 0.0; // cos * r of the last pair drawn
    int Current = 0;
    int CurrentLength = 0;
    int NextPairs = 0, NextDone = 0, NextOffset = 0;
    int NextLaneSteps = 1;
    unsigned Calls = 0; // of StepHalf(1)

    [[gnu::always_inline]] BATCH_KERNEL NormalProducer(StreamPosition start, int64_t pairs,
                                                       const CellRule& rule, bool spareFirst,
                                                       double spare)
        : Rule(rule), NextStart(start), PairsLeft(pairs) {
        Begin();
        if (spareFirst) {
            const int next = 1 - Current;
            NextOffset = 1;
            BlockValues[next][0] = spare * 4.0;
            BlockSquares[next][0] = BlockValues[next][0] * BlockValues[next][0];
            BlockBins[next][0] = BinOf(BlockValues[next][0], Rule);
        }
        Advance();
    }

    [[gnu::always_inline]] BATCH_KERNEL void Begin() {
        NextPairs = static_cast<int>(std::min<int64_t>(PairsLeft, MaxBlockPairs));
        PairsLeft -= NextPairs;
        NextDone = NextOffset = 0;
        if (NextPairs == 0) return;
        const int deviates = 2 * NextPairs;
        NextLaneSteps = LaneStepsFor(deviates);
        double state1[StreamLanes], state2[StreamLanes];
        StartLanes(NextStart, NextLaneSteps, state1, state2);
        Isa::Load(Lanes, state1, state2);
        for (int step = 0; step < NextLaneSteps; ++step)
            Isa::StepUniforms(Lanes, BlockUniforms + step, NextLaneSteps);
        NextStart = AdvanceStream(NextStart, deviates);
    }

    [[gnu::always_inline]] BATCH_KERNEL void Step() {
        if (NextDone == NextPairs) return;
        const int end = std::min(NextDone + PairsPerStep, NextPairs);
        const int next = 1 - Current;
        double* values = BlockValues[next] + NextOffset;
        LastSpare =
            Isa::NormalPairs(BlockUniforms + 2 * NextDone, end - NextDone, values + 2 * NextDone);
        for (int at = NextOffset + 2 * NextDone; at < NextOffset + 2 * end; at += StreamLanes) {
            const int count = std::min(StreamLanes, NextOffset + 2 * end - at);
            Isa::Complete(BlockValues[next] + at, count, Rule, BlockSquares[next] + at,
                          BlockBins[next] + at);
        }
        NextDone = end;
    }

    // The consumer calls this after every four observations; a step is made
    // once it has taken as many as a step makes. The calls to the library
    // leave no running sum in a register anyway, and what they save and
    // restore is saved less often in long steps.
    [[gnu::always_inline]] BATCH_KERNEL void StepHalf(int half) {
        constexpr unsigned CallsPerStep = PairsPerStep / 4;
        if (half == 1 && (++Calls & (CallsPerStep - 1)) == 0) Step();
    }

    [[gnu::always_inline]] BATCH_KERNEL void Advance() {
        while (NextDone < NextPairs) Step();
        Current = 1 - Current;
        CurrentLength = NextOffset + 2 * NextPairs;
        NextPairs = NextDone = NextOffset = 0;
        if (PairsLeft > 0) Begin();
    }

    int SegmentCount() const { return 1; }
    int SegmentLength() const { return CurrentLength; }
    int SegmentStart(int) const { return 0; }
};

// The running sums of one batch, kept in registers while it runs.
struct Sums {
    SumPair DataAndCycle;      // DataSum, and CurrentAverage while a cycle runs
    double DataSq, DataSqBank; // DataSumSq, DataSumSqBank
};

// Where the consumer is in the blocks: an entry of the current block's buffers.
struct ReadPosition {
    int Entry = 0;
    int Left = 0;     // observations left in the current segment
    int Segment = -1; // before the first segment of the first block
    int Owed = 0;     // observations taken one by one since the last production step
};

template <class Producer>
[[gnu::always_inline]] BATCH_KERNEL inline void NextSegment(Producer& producer, ReadPosition& at) {
    if (++at.Segment == producer.SegmentCount()) {
        producer.Advance();
        at.Segment = 0;
    }
    at.Entry = producer.SegmentStart(at.Segment);
    at.Left = producer.SegmentLength();
}

// The squares of `count` observations added one by one, banking each time the
// partial sum passes the threshold.
template <int Stride>
[[gnu::always_inline]] BATCH_KERNEL inline void AddSquaresBanked(const double* squares, int count,
                                                                 Sums& sums) {
    for (int i = 0; i < count; ++i) {
        sums.DataSq = sums.DataSq + squares[i * Stride];
        if (sums.DataSq > BankThreshold) {
            sums.DataSqBank = sums.DataSqBank + sums.DataSq;
            sums.DataSq = 0.0;
        }
    }
}

// `count` observations of one segment, within one cycle.
template <class Producer>
[[gnu::always_inline]] BATCH_KERNEL inline void
TakeObservations(Producer& producer, ReadPosition& at, int count, Sums& sums, uint32_t* bins) {
    constexpr int S = Producer::Stride;
    const double* x = BlockValues[producer.Current] + at.Entry;
    const double* x2 = BlockSquares[producer.Current] + at.Entry;
    const uint32_t* bin = BlockBins[producer.Current] + at.Entry;
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        double sq = sums.DataSq;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const double v = x[(k + i) * S];
            sums.DataAndCycle = sums.DataAndCycle + SumPair{v, v};
            sq = sq + x2[(k + i) * S];
            ++bins[bin[(k + i) * S]];
            if (i % HalfLanes == HalfLanes - 1) producer.StepHalf(i / HalfLanes);
        }
        if (sq > BankThreshold) {
            AddSquaresBanked<S>(x2 + k * S, 8, sums); // passed within these eight
        } else {
            sums.DataSq = sq;
        }
    }
    for (; k < count; ++k) {
        const double v = x[k * S];
        sums.DataAndCycle = sums.DataAndCycle + SumPair{v, v};
        AddSquaresBanked<S>(x2 + k * S, 1, sums);
        ++bins[bin[k * S]];
        if (++at.Owed == 8) {
            at.Owed = 0;
            producer.Step();
        }
    }
    at.Entry += count * S;
    at.Left -= count;
}

// The cells' counts of one batch, folded into the tables once it ends.
struct BatchCounts {
    uint32_t Observations[BinCount]; // all cycles but the last
    uint32_t LastCycle[BinCount];
    uint32_t Averages[BinCount];
};

BATCH_KERNEL inline void FoldCounts(const BatchCounts& counts, int cycles) {
    CellTables& cells = SimState.Cells;
    const int cellCount = SimState.Display.CellCount;
    auto add32 = [](int32_t total, uint32_t more) {
        return static_cast<int32_t>(static_cast<uint32_t>(total) + more);
    };
    if (cellCount <= 0) {
        // No cells in use: nothing is cleared or accumulated, and the linear
        // search can still place values in cell 0.
        const uint32_t more = counts.Observations[0] + counts.LastCycle[0];
        cells.ObsCount[0] = static_cast<int16_t>(static_cast<uint16_t>(cells.ObsCount[0]) + more);
        cells.AvgCount[0] = add32(cells.AvgCount[0], counts.Averages[0]);
        return;
    }
    // Four cells at a time, each lane wrapping as its scalar would; the
    // tables need not be aligned, so vectors are moved with memcpy.
    typedef uint32_t Count4 __attribute__((vector_size(16)));
    typedef int16_t Short4 __attribute__((vector_size(8)));
    typedef int64_t Long4 __attribute__((vector_size(32)));
    int j = 0;
    for (; j + 4 <= cellCount; j += 4) {
        Count4 observations, last, averages, avgTotal;
        Long4 cumTotal;
        std::memcpy(&observations, counts.Observations + j, sizeof observations);
        std::memcpy(&last, counts.LastCycle + j, sizeof last);
        std::memcpy(&averages, counts.Averages + j, sizeof averages);
        std::memcpy(&avgTotal, cells.AvgCount + j, sizeof avgTotal);
        std::memcpy(&cumTotal, cells.CumCount + j, sizeof cumTotal);
        if (cycles > 0) {
            const Short4 lastObs = __builtin_convertvector(last, Short4);
            std::memcpy(cells.ObsCount + j, &lastObs, sizeof lastObs);
        }
        cumTotal +=
            __builtin_convertvector(observations, Long4) + __builtin_convertvector(last, Long4);
        avgTotal += averages;
        std::memcpy(cells.CumCount + j, &cumTotal, sizeof cumTotal);
        std::memcpy(cells.AvgCount + j, &avgTotal, sizeof avgTotal);
    }
    for (; j < cellCount; ++j) {
        if (cycles > 0) cells.ObsCount[j] = static_cast<int16_t>(counts.LastCycle[j]);
        cells.CumCount[j] += int64_t{counts.Observations[j]} + counts.LastCycle[j];
        cells.AvgCount[j] = add32(cells.AvgCount[j], counts.Averages[j]);
    }
}

// AvgSum and AvgSumSq side by side, as DataSum and CurrentAverage are.
struct AverageSums {
    SumPair SumAndSq; // AvgSum, AvgSumSq
    double SqBank;    // AvgSumSqBank
};

// How a cycle's sum becomes its average. Dividing by a power of two and
// multiplying by its exact reciprocal round the same quotient.
struct Averaging {
    int SampleSize;
    bool ReciprocalExact;
    double Divisor, Reciprocal;
    double Of(double sum) const { return ReciprocalExact ? sum * Reciprocal : sum / Divisor; }
};

// An average and its square added, banking the square's sum as it passes
// the threshold.
[[gnu::always_inline]] BATCH_KERNEL inline void AddAveragePair(SumPair pair, AverageSums& sums) {
    sums.SumAndSq = sums.SumAndSq + pair;
    if (sums.SumAndSq[1] > BankThreshold) {
        sums.SqBank = sums.SqBank + sums.SumAndSq[1];
        sums.SumAndSq[1] = 0.0;
    }
}

[[gnu::always_inline]] BATCH_KERNEL inline void AddAverage(double average, AverageSums& sums) {
    AddAveragePair(SumPair{average, average * average}, sums);
}

// The CurrentAverage lane set to +0.0 with the DataSum lane untouched, as a
// whole-register operation.
[[gnu::always_inline]] BATCH_KERNEL inline SumPair WithCycleCleared(SumPair sums) {
    typedef int64_t Bits __attribute__((vector_size(16)));
    return reinterpret_cast<SumPair>(reinterpret_cast<Bits>(sums) & Bits{-1, 0});
}

// Whole cycles inside the current segment, each with one banking compare for
// its N squares (see the file comment). Only with the standard cell layout.
// The values of shapes 1 to 3, and so their averages, lie in -5..5, where
// DirectBin needs no guard; the normal shape's averages are found by BinOf,
// as a spare handed over from outside the batch may hold anything. The next
// block is not produced step by step here but all at once when it is needed:
// between short cycles the lanes' registers would be saved and restored
// around every step, which costs more than the overlap gains.
template <class Producer>
[[gnu::always_inline]] BATCH_KERNEL inline void
TakeWholeCycles(Producer& producer, ReadPosition& at, int count, const Averaging& averaging,
                const CellRule& rule, Sums& sums, AverageSums& averages, BatchCounts& counts,
                double& lastAverage) {
    constexpr int S = Producer::Stride;
    const int n = averaging.SampleSize;
    const double* x = BlockValues[producer.Current] + at.Entry;
    const double* x2 = BlockSquares[producer.Current] + at.Entry;
    const uint32_t* bin = BlockBins[producer.Current] + at.Entry;
    uint32_t averageBins[Producer::MaxSegmentLength]; // counted after the cycles
    for (int c = 0; c < count; ++c) {
        sums.DataAndCycle = WithCycleCleared(sums.DataAndCycle);
        double sq = sums.DataSq;
        for (int i = 0; i < n; ++i) {
            const double v = x[i * S];
            sums.DataAndCycle = sums.DataAndCycle + SumPair{v, v};
            sq = sq + x2[i * S];
            ++counts.Observations[bin[i * S]];
        }
        if (sq > BankThreshold)
            AddSquaresBanked<S>(x2, n, sums);
        else
            sums.DataSq = sq;
        lastAverage = averaging.Of(sums.DataAndCycle[1]);
        AddAverage(lastAverage, averages);
        averageBins[c] =
            Producer::Bounded ? DirectBin(lastAverage, rule) : BinOf(lastAverage, rule);
        x += n * S;
        x2 += n * S;
        bin += n * S;
    }
    for (int c = 0; c < count; ++c) ++counts.Averages[averageBins[c]];
    at.Entry += count * n * S;
    at.Left -= count * n;
}

// Whole cycles of two observations inside the current segment, the default
// and most common size, where the work of a cycle is little more than its
// in-order additions. Their averages, squares and bins were made with the
// block (Isa::PairAverages): the cycle's two values are added from +0.0 in
// order and halved, which is the division by 2 exactly, so each average is
// the one the cycle forms. A segment starts at a cycle and its length is a
// power of two; when it is even, each cycle of lane i is its steps 2k and
// 2k + 1, and its average is entry k of that lane in the pair buffers. Both
// sums of squares are compared with the banking threshold once per four
// cycles, as in TakeObservations, and for shapes 2 and 3 the next block is
// produced a step per eight observations, in the shadow of the additions
// (see StepsAmongPairs). CurrentAverage is left to the batch's last cycle,
// which is never taken here.
template <class Producer>
[[gnu::always_inline]] BATCH_KERNEL inline void
TakeWholePairs(Producer& producer, ReadPosition& at, int count, Sums& sums, AverageSums& averages,
               BatchCounts& counts) {
    constexpr int S = Producer::Stride;
    const double* x = BlockValues[producer.Current] + at.Entry;
    const double* x2 = BlockSquares[producer.Current] + at.Entry;
    const uint32_t* bin = BlockBins[producer.Current] + at.Entry;
    const int pairAt = at.Entry / (2 * S) * S + at.Entry % S;
    const SumPair* pair = BlockAveragePairs + pairAt;
    const uint32_t* pairBin = BlockAverageBins + pairAt;
    double dataSum = sums.DataAndCycle[0];
    int c = 0;
    for (; c + 4 <= count; c += 4) {
        double sq = sums.DataSq;
        SumPair avg = averages.SumAndSq;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const int e = 2 * (c + i) * S;
            dataSum = dataSum + x[e];
            dataSum = dataSum + x[e + S];
            sq = sq + x2[e];
            sq = sq + x2[e + S];
            ++counts.Observations[bin[e]];
            ++counts.Observations[bin[e + S]];
            avg = avg + pair[(c + i) * S];
            ++counts.Averages[pairBin[(c + i) * S]];
            if (Producer::StepsAmongPairs && i % 2 == 1) producer.StepHalf(i / 2);
        }
        if (sq > BankThreshold)
            AddSquaresBanked<S>(x2 + 2 * c * S, 8, sums);
        else
            sums.DataSq = sq;
        if (avg[1] > BankThreshold) {
            for (int i = 0; i < 4; ++i) AddAveragePair(pair[(c + i) * S], averages);
        } else {
            averages.SumAndSq = avg;
        }
    }
    for (; c < count; ++c) {
        const int e = 2 * c * S;
        dataSum = dataSum + x[e];
        dataSum = dataSum + x[e + S];
        AddSquaresBanked<S>(x2 + e, 2, sums);
        ++counts.Observations[bin[e]];
        ++counts.Observations[bin[e + S]];
        AddAveragePair(pair[c * S], averages);
        ++counts.Averages[pairBin[c * S]];
    }
    sums.DataAndCycle[0] = dataSum;
    at.Entry += count * 2 * S;
    at.Left -= count * 2;
}

// The cycles of one batch from `producer`: every sum, count and average.
template <class Producer>
[[gnu::always_inline]] BATCH_KERNEL inline void RunCycles(Producer& producer,
                                                          const CellRule& rule) {
    SimStateRecord& s = SimState;
    RunTotals& run = s.Run;
    const int n = s.Params.SampleSize;
    const int cycles = s.Params.RefreshDelay;
    const Averaging averaging{n, n > 0 && (n & (n - 1)) == 0, double(n), 1.0 / n};
    const bool wholeCycles = rule.Direct && n > 0;

    BatchCounts counts{};
    Sums sums{SumPair{run.DataSum, 0.0}, run.DataSumSq, run.DataSumSqBank};
    AverageSums averages{SumPair{run.AvgSum, run.AvgSumSq}, run.AvgSumSqBank};
    double lastValue = run.LastValue, lastAverage = run.CurrentAverage;
    uint32_t pendingBin = NoneBin;
    ReadPosition at;
    for (int cycle = 0; cycle < cycles;) {
        if (at.Left == 0 && n > 0) NextSegment(producer, at);
        // The last cycle is left to the general path: its counts go to ObsCount.
        const int whole = wholeCycles ? std::min(at.Left / n, cycles - 1 - cycle) : 0;
        if (whole > 0) {
            if (producer.Pairs)
                TakeWholePairs(producer, at, whole, sums, averages, counts);
            else
                TakeWholeCycles(producer, at, whole, averaging, rule, sums, averages, counts,
                                lastAverage);
            lastValue = BlockValues[producer.Current][at.Entry - Producer::Stride];
            cycle += whole;
            continue;
        }
        uint32_t* bins = cycle + 1 == cycles ? counts.LastCycle : counts.Observations;
        sums.DataAndCycle = WithCycleCleared(sums.DataAndCycle);
        for (int left = n; left > 0;) {
            if (at.Left == 0) NextSegment(producer, at);
            const int take = std::min(left, at.Left);
            TakeObservations(producer, at, take, sums, bins);
            lastValue = BlockValues[producer.Current][at.Entry - Producer::Stride];
            left -= take;
        }
        lastAverage = averaging.Of(sums.DataAndCycle[1]);
        AddAverage(lastAverage, averages);
        // Counted at the end of the next cycle (see the file comment); the
        // first count, of no cycle, goes to NoneBin, which no table receives.
        ++counts.Averages[pendingBin];
        pendingBin = BinOf(lastAverage, rule);
        ++cycle;
    }
    ++counts.Averages[pendingBin];

    run.DataSum = sums.DataAndCycle[0];
    run.DataSumSq = sums.DataSq;
    run.DataSumSqBank = sums.DataSqBank;
    run.CurrentAverage = lastAverage;
    run.LastValue = lastValue;
    run.AvgSum = averages.SumAndSq[0];
    run.AvgSumSq = averages.SumAndSq[1];
    run.AvgSumSqBank = averages.SqBank;
    if (cycles > 0) {
        run.TotalAverages =
            static_cast<int32_t>(static_cast<uint32_t>(run.TotalAverages) + uint32_t(cycles));
        run.TotalObservations += int64_t{cycles} * n;
    }
    FoldCounts(counts, cycles);
}

template <class Isa, int Shape, bool Direct>
[[gnu::noinline]] BATCH_KERNEL void RunShapeCyclesFor(int64_t deviates, const CellRule& rule) {
    GeneratorState& g = SimState.Generator;
    const bool pairs = Direct && SimState.Params.SampleSize == 2;
    ShapeProducer<Isa, Shape, Direct> producer({g.GenState1, g.GenState2}, deviates, rule, pairs);
    RunCycles(producer, rule);
    if (deviates > 0) {
        g.GenState1 = producer.NextStart.State1;
        g.GenState2 = producer.NextStart.State2;
    }
}

// The cell rule is made a constant of the code, so that the lanes' steps
// carry no second way of finding cells between the running sums.
template <class Isa, int Shape>
BATCH_KERNEL void RunShapeCycles(int64_t deviates, const CellRule& rule) {
    if (rule.Direct)
        RunShapeCyclesFor<Isa, Shape, true>(deviates, rule);
    else
        RunShapeCyclesFor<Isa, Shape, false>(deviates, rule);
}

template <class Isa>
BATCH_KERNEL void RunNormalCycles(int64_t observations, const CellRule& rule) {
    GeneratorState& g = SimState.Generator;
    const bool spareFirst = observations > 0 && g.NormalSpareReady != 0;
    const int64_t fromPairs = observations - (spareFirst ? 1 : 0);
    const int64_t pairs = (fromPairs + 1) / 2;
    if (pairs > 0) PrepareGenerator(g.GeneratorSeed);
    NormalProducer<Isa> producer({g.GenState1, g.GenState2}, pairs, rule, spareFirst,
                                 g.NormalSpare);
    RunCycles(producer, rule);
    if (pairs > 0) {
        g.GenState1 = producer.NextStart.State1;
        g.GenState2 = producer.NextStart.State2;
        g.NormalSpare = producer.LastSpare;
    }
    if (observations > 0) g.NormalSpareReady = static_cast<int16_t>(fromPairs % 2);
}

// The cycles of one batch with the lanes of `Isa`.
template <class Isa>
BATCH_KERNEL void RunBatchCyclesWith() {
    const SimParams& p = SimState.Params;
    const int64_t observations =
        p.RefreshDelay > 0 && p.SampleSize > 0 ? int64_t{p.RefreshDelay} * p.SampleSize : 0;
    const CellRule rule = CellRuleForLayout();
    if (p.ShapeCode == Normal) {
        RunNormalCycles<Isa>(observations, rule);
        return;
    }
    if (observations > 0) PrepareGenerator(SimState.Generator.GeneratorSeed);
    switch (p.ShapeCode) {
    case Skewed:
        RunShapeCycles<Isa, Skewed>(observations, rule);
        break;
    case Bimodal:
        RunShapeCycles<Isa, Bimodal>(observations, rule);
        break;
    default:
        RunShapeCycles<Isa, Uniform>(observations, rule);
        break;
    }
}

} // namespace
