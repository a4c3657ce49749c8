// What vorlex-run leaves besides the report for each finished run: the
// chart file and the run's numbers on standard output, as the options ask.
#pragma once

#include <cstdio>
#include <string>

#include "run_options.h"

// Takes the options for all runs of this invocation; `out` receives the
// numbers (standard output in the program).
void StartExports(const RunOptions& options, FILE* out);

// Writes the chart and the numbers of the run that has just finished, the
// `run`th of this invocation, after its report was appended. False when
// one cannot be written, with `error` saying which and why.
bool ExportFinishedRun(long run, std::string& error);
