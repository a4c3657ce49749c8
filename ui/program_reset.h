// For tests and fuzz targets that run the real program more than once in one
// process: puts the simulation state, the driver's and the report's hooks,
// the results file and the program's own handles back at their start-of-
// process values, with the calendar clock fixed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "chart.h"
#include "driver.h"
#include "report.h"
#include "sim_state.h"
#include "startup.h"

// 2026-01-01 00:00:00 UTC, a Thursday.
constexpr int64_t FixedTime = 1767225600;

inline int64_t FixedClock() {
    return FixedTime;
}

inline void ResetProgramState() {
    if (ResultsFile) std::fclose(ResultsFile);
    ResultsFile = nullptr;
    SimState = SimStateRecord{};
    PrepareHook = DrawHook = ReportHook = nullptr;
    ResultsNoticeHook = nullptr;
    ClientWidth = ClientHeight = 0;
    AppInstance = 0;
    MainWindow = 0;
    ClockSource = FixedClock;
}
