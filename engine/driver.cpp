// Idle and paint steps: one batch each, the chart, and the end of a run.
#include "driver.h"

#include "batch.h"
#include "sim_state.h"

DriverHook PrepareHook = nullptr;
DriverHook DrawHook = nullptr;
DriverHook ReportHook = nullptr;

namespace {

// The report hook of the windowed program waits for a modal notice, and the
// repaints it lets through run whole paint steps. Those find the run still
// over, but the step that is already reporting owns its end: one report per
// finished run. A program stopped under that notice never clears it, hence
// its place in ResetEngineState.
bool ReportInProgress = false;

void CallHook(DriverHook hook) {
    if (hook) hook();
}

void EndRunIfDone() {
    if (ReportInProgress) return;
    if (SimState.Run.TotalAverages >= SimState.Params.MaxReplications) {
        ReportInProgress = true;
        CallHook(ReportHook);
        ReportInProgress = false;
        ResetRun();
    }
}

} // namespace

void RunIdleStep() {
    if (SimState.Display.RedrawPending == 1) {
        CallHook(PrepareHook);
        SimState.Display.RedrawPending = 0;
    }
    RunBatch();
    CallHook(DrawHook);
    EndRunIfDone();
}

void RunPaintStep() {
    CallHook(PrepareHook);
    RunBatch();
    CallHook(DrawHook);
    EndRunIfDone();
    SimState.Display.RedrawPending = 0;
}

void ResetEngineState() {
    SimState = SimStateRecord{};
    ClockSource = SystemClock;
    PrepareHook = DrawHook = ReportHook = nullptr;
    ReportInProgress = false;
}
