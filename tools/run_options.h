// vorlex-run's command line: what the options are, what each takes, and the
// message that names the option when a value is wrong.
#pragma once

#include <cstdint>
#include <string>

enum class ChartFormat { None, Svg, Png };
enum class NumbersFormat { None, Json, Csv };

struct RunOptions {
    long Runs = 1;
    int16_t CellWidthCode = 1; // 40 cells
    std::string ChartPath;     // as given; numbered per run when Runs > 1
    ChartFormat Chart = ChartFormat::None;
    NumbersFormat Numbers = NumbersFormat::None;
};

enum class OptionsResult { Run, Help, Version, UsageError };

extern const char* const RunUsage;

// Fills `options` from the command line. On a usage error `error` holds one
// line naming the option and what it takes, without the program's name.
// `pngAvailable` says whether this build can write PNG charts.
OptionsResult ParseRunOptions(int argc, const char* const* argv, bool pngAvailable,
                              RunOptions& options, std::string& error);

// The chart file of run `run` (1-based) of `runs`: the path itself for a
// single run, otherwise the run's number before the extension, padded with
// zeros to the width of `runs` so that the files sort in order.
std::string NumberedChartPath(const std::string& path, long run, long runs);
