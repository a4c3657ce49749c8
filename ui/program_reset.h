// For tests and fuzz targets that run the real program more than once in one
// process: the one reset of everything the process keeps, the program's own
// state (ResetUiState, which resets the files and the engine in turn) and the
// layer's tables, with the calendar clock fixed.
#pragma once

#include <cstdint>

#include "headless.h"
#include "sim_state.h"
#include "startup.h"

// 2026-01-01 00:00:00 UTC, a Thursday.
constexpr int64_t FixedTime = 1767225600;

inline int64_t FixedClock() {
    return FixedTime;
}

inline void ResetProgramState() {
    ResetUiState();
    headless::ResetLayer();
    ClockSource = FixedClock;
}
