// The run driver: the idle step and the paint step that keep the simulation
// going, and the three hooks through which it reaches the chart and the
// report without depending on any windowing code.
#pragma once

using DriverHook = void (*)();

extern DriverHook PrepareHook; // re-establish the chart's drawing area
extern DriverHook DrawHook;    // draw the chart from the last batch's bars
extern DriverHook ReportHook;  // append the report of the run just finished

void RunIdleStep();
void RunPaintStep();

// Puts everything the engine keeps for the process back as the process
// starts: the simulation state, the system clock, the hooks and the driver's
// own flags. For a second run of the program in one process (the tests and
// fuzz targets); the files and the user interface have their own resets that
// call this one.
void ResetEngineState();
