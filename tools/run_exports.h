// What vorlex-run leaves besides the report for each finished run: the
// chart file and the run's numbers on standard output, as the options ask.
#pragma once

#include <cstdio>
#include <string>

#include "run_options.h"

// Whether the chart's folder takes new files, asked before any run so that
// a wrong folder fails at once rather than after the runs. True without a
// chart; false with `error` saying which and why otherwise.
bool ChartFolderWritable(const RunOptions& options, std::string& error);

// Takes the options for all runs of this invocation; `out` receives the
// numbers (standard output in the program).
void StartExports(const RunOptions& options, FILE* out);

// Writes the chart and the numbers of the run that has just finished, the
// `run`th of this invocation, after its report was appended. False when
// one cannot be written, with `error` saying which and why.
bool ExportFinishedRun(long run, std::string& error);
