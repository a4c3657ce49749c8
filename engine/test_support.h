// Helpers shared by the engine's tests: the engine as the process starts and
// a clock the test sets.
#pragma once

#include <cstdint>

#include "driver.h"
#include "sim_state.h"

inline int64_t TestClockNow = 0;
inline int64_t TestClock() {
    return TestClockNow;
}

// The engine as the process starts, with the test clock installed and set to
// `now`.
inline void ResetStateForTest(int64_t now = 1700000000) {
    ResetEngineState();
    TestClockNow = now;
    ClockSource = TestClock;
}

// A run configured the way start-up leaves it, with the given parameters.
inline void StartRunForTest(int16_t shape, int16_t sampleSize, int16_t refreshDelay, int16_t seed,
                            int16_t cellWidthCode = QuarterUnit) {
    ResetStateForTest();
    SimState.Params = SimParams{shape, sampleSize, refreshDelay, 2000000000, seed};
    SetUpFirstRun(cellWidthCode);
}
