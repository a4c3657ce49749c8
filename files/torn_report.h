// Finding a report that a killed program left half-written at the end of the
// results file, so that the next start can cut it off and the file keeps only
// whole reports.
#pragma once

#include <cstddef>
#include <cstdio>

// Given the last bytes of the results file, returns how many of them to keep:
// all of them when they end with a whole report (or hold no report at all),
// else the length up to the start of the torn report.
size_t LengthWithoutTornReport(const char* tail, size_t size);

// Cuts a torn report off the end of the open results file, under the same
// lock that appends take. Returns false only when the file could not be read
// or cut.
bool RemoveTornReport(FILE* file);
