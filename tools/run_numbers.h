// A finished run's numbers for scripts: everything the results report holds
// (parameters, seed, counts, time, the ten statistics and the three fraction
// tables with their cut values, plus the cell counts behind the fractions),
// every real at full precision, as one line of JSON or as rows of CSV.
#pragma once

#include <cstdint>
#include <string>

#include "stats.h"

// One JSON object on one line, ending in a newline; `run` numbers the run
// within this invocation, from 1.
std::string RunNumbersJson(long run, const VariationStats& stats);

// The CSV header line, written once before the first run's rows.
std::string RunNumbersCsvHeader();

// One CSV row per histogram cell, from the top cell down as the report's
// cell table runs; each row repeats the run's own values.
std::string RunNumbersCsvRows(long run, const VariationStats& stats);

// The shortest decimal text that reads back to exactly `value`; "null" for
// a value that is not finite.
std::string ExactReal(double value);

// A clock reading in local time as ISO 8601 with the offset from UTC,
// "2030-01-02T14:05:09+01:00".
std::string LocalTimeText(int64_t reading);
