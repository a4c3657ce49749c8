// The results report: a dated, plain-text account of a run with its
// statistics, its cell table and two text bar charts, appended to
// "vorlex.sav".
#pragma once

#include <cstdint>
#include <cstdio>

#include "stats.h"

extern const char* const ResultsFileName; // "vorlex.sav", in the working directory

// The results file, open for appending from start-up to the end of the
// process; null when it could not be opened.
extern FILE* ResultsFile;

// Opens ResultsFile on "vorlex.sav" in mode "a+"; false (and null) on failure.
// Only a regular file is opened (a pipe, a device or a folder there is a
// failure), without waiting. A report that a killed program left half-written
// is cut back off, as its journal proves (files/append_journal.h).
bool OpenResultsFile();

// Why the last OpenResultsFile or WriteResults that failed did so, for a
// message: the system's text for the error, or what is wrong with the file.
const char* ResultsFailureText();

// Tells the user whether the report reached the file. The windowed program
// shows a notice here and returns once it is dismissed; headless, it is unset.
using ResultsNotice = void (*)(bool reportWritten);
extern ResultsNotice ResultsNoticeHook;

// The results file closed and forgotten, no notice hook, and the engine as
// the process starts (ResetEngineState): the reset of everything below the
// user interface, for a second run in one process.
void ResetFilesState();

// Appends the report of the current run to ResultsFile as one whole record,
// synced, then calls ResultsNoticeHook. Should "vorlex.sav" now name another
// file or none (deleted or replaced meanwhile), the name is opened again
// first, as at start-up, and the report goes there. Returns whether the
// report was written. The run is not reset here.
bool WriteResults();

// The report is formatted in memory, with CR LF line ends, and reaches the
// file in one piece.
struct ReportText {
    char Bytes[32768];
    int Length;
    bool Overflowed; // the text did not fit; such a report is never written
};

// Appends one text bar chart of a view (ChartViews), one row per cell, its
// bars scaled as the chart's: the report has AveragesView and SampledView.
void WriteTextHistogram(int16_t view, ReportText& text);

// The whole report of the current run, stamped with `ClockReading`.
void FormatReport(const VariationStats& stats, ReportText& text);
