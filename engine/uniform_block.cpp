// Jump-ahead multipliers and lane starting states of the block stream.
#include "uniform_block.h"

#include <array>

namespace {

using PowerTable = std::array<int32_t, MaxBlockDeviates + 1>;

// a^k mod m for k = 0 .. MaxBlockDeviates, built by the compiler.
constexpr PowerTable PowersOf(int64_t a, int64_t m) {
    PowerTable powers{};
    int64_t p = 1;
    for (int32_t& entry : powers) {
        entry = static_cast<int32_t>(p);
        p = p * a % m;
    }
    return powers;
}

constexpr PowerTable Powers1 = PowersOf(Multiplier1, Modulus1);
constexpr PowerTable Powers2 = PowersOf(Multiplier2, Modulus2);

// Both factors are below 2^31, so the product fits in 64 bits.
int32_t Jump(int32_t state, int32_t power, int32_t modulus) {
    return static_cast<int32_t>(int64_t{state} * power % modulus);
}

} // namespace

StreamPosition AdvanceStream(StreamPosition from, int steps) {
    return {Jump(from.State1, Powers1[steps], Modulus1),
            Jump(from.State2, Powers2[steps], Modulus2)};
}

int LaneStepsFor(int deviates) {
    int steps = 1;
    while (steps * StreamLanes < deviates) steps *= 2;
    return steps;
}

void StartLanes(StreamPosition from, int laneSteps, double state1[StreamLanes],
                double state2[StreamLanes]) {
    for (int lane = 0; lane < StreamLanes; ++lane) {
        state1[lane] = Jump(from.State1, Powers1[lane * laneSteps], Modulus1);
        state2[lane] = Jump(from.State2, Powers2[lane * laneSteps], Modulus2);
    }
}
