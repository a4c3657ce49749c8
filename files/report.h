// The results report: a dated, plain-text account of a run with its
// statistics, its cell table and two text bar charts, appended to
// "vorlex.sav".
#pragma once

#include <cstdio>

extern const char* const ResultsFileName; // "vorlex.sav", in the working directory

// The results file, open for appending from start-up to the end of the
// process; null when it could not be opened.
extern FILE* ResultsFile;

// Opens ResultsFile on "vorlex.sav" in mode "a+"; false (and null) on failure.
bool OpenResultsFile();

// Tells the user whether the report reached the file. The windowed program
// shows a notice here and returns once it is dismissed; headless, it is unset.
using ResultsNotice = void (*)(bool reportWritten);
extern ResultsNotice ResultsNoticeHook;

// Appends the report of the current run to ResultsFile as one whole write,
// flushed and synced, then calls ResultsNoticeHook. Returns whether the
// report was written. The run is not reset here.
bool WriteResults();

// One text bar chart, view 1 (averages) or 3 (all observations), for testing
// and for the report itself: appends its rows to `out`, which has room for
// `capacity` bytes, and returns the number of bytes written.
int FormatTextHistogram(int view, char* out, int capacity);
