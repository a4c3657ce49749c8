// The uniform stream in blocks for the fast batch.
//
// A block of up to 512 deviates is cut into eight consecutive segments, one
// per lane. Each lane starts from the stream position of its segment, reached
// in one multiplication by a jump-ahead multiplier (a^k mod m), and then steps
// with the generators' own small multipliers. The eight recurrences are
// independent, so their latency overlaps, and the deviates are exactly those
// of the serial generator, in the same order.
#pragma once

#include <cstdint>

#include "generator.h"

constexpr int StreamLanes = 8;
constexpr int MaxLaneSteps = 64;
constexpr int MaxBlockDeviates = StreamLanes * MaxLaneSteps;

// The two generator states at one point of the stream.
struct StreamPosition {
    int32_t State1;
    int32_t State2;
};

// The position `steps` deviates further on, 0 <= steps <= MaxBlockDeviates.
StreamPosition AdvanceStream(StreamPosition from, int steps);

// Steps per lane for a block of `deviates`: the smallest power of two whose
// eight segments cover them, so that a position splits into lane and step by
// shifts. 1 <= result <= MaxLaneSteps for 0 <= deviates <= MaxBlockDeviates.
int LaneStepsFor(int deviates);

// The states at the start of each lane's segment, lane i starting
// i * laneSteps deviates after `from`, as doubles for the lane arithmetic.
void StartLanes(StreamPosition from, int laneSteps, double state1[StreamLanes],
                double state2[StreamLanes]);

// One lane step x <- a*x mod m in double arithmetic. a*x < 2^47 and q*m are
// exact; the quotient x*(a/m) is within 2^-36 of a*x/m, which is never closer
// than 1/m > 2^-31 to an integer (m is prime), so its truncation is the exact
// quotient. Checked for every state of both generators.
struct LaneGenerator {
    double Multiplier;
    double QuotientFactor; // a / m
    double Modulus;
};
constexpr LaneGenerator LaneGenerator1{Multiplier1, double{Multiplier1} / Modulus1, Modulus1};
constexpr LaneGenerator LaneGenerator2{Multiplier2, double{Multiplier2} / Modulus2, Modulus2};

// The combined value's correction, z < 1 -> z + (m1 - 1), as a double.
constexpr double CombinedWrap = Modulus1 - 1;
