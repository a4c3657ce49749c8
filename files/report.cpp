// The results report: formatting in memory and appending to "vorlex.sav".
#include "report.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "append_journal.h"
#include "batch.h"
#include "driver.h"
#include "sim_state.h"
#include "stats.h"

const char* const ResultsFileName = "vorlex.sav";
// OpenResultsFile sets this without closing what it held, so an old stream has to be closed first,
// as ResetFilesState and AppendReport do.
FILE* ResultsFile = nullptr;
ResultsNotice ResultsNoticeHook = nullptr;

void ResetFilesState() {
    if (ResultsFile) std::fclose(ResultsFile);
    ResultsFile = nullptr;
    ResultsNoticeHook = nullptr;
    ResetEngineState();
}

namespace {

constexpr unsigned char BarByte = 223; // an upper half block in code page 437
// This is 1/3600, so 7265 seconds print as 2.02 hours.
constexpr double HoursPerSecond = 0.0002777777777777778;

// Set on a failure and not cleared by a later success, so it means something only after a call
// that returned false.
char FailureText[160] = "";

void NoteFailure(const char* text) {
    std::snprintf(FailureText, sizeof FailureText, "%s", text);
}

// Appends raw bytes, turning each newline into CR LF as a text-mode file does.
void AppendBytes(ReportText& text, const char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const int room = static_cast<int>(sizeof text.Bytes) - text.Length;
        const bool newline = bytes[i] == '\n';
        // A newline needs room for both its bytes; with one byte left it is refused whole, so no
        // lone CR is stored. Shorter pieces appended later may still fit, so an overflowed text
        // can have gaps.
        if (room < (newline ? 2 : 1)) {
            text.Overflowed = true;
            return;
        }
        if (newline) text.Bytes[text.Length++] = '\r';
        text.Bytes[text.Length++] = bytes[i];
    }
}

[[gnu::format(printf, 2, 3)]] void Append(ReportText& text, const char* format, ...) {
    char chunk[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(chunk, sizeof chunk, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so 512 or more means it was cut to fit.
    // None of such a piece is appended.
    if (n < 0 || n >= static_cast<int>(sizeof chunk)) {
        text.Overflowed = true;
        return;
    }
    AppendBytes(text, chunk, n);
}

const char* ShapeText(int16_t shape) {
    switch (shape) {
    case Skewed:
        return "Skewed....Triangle with Mode at -5\n";
    case Bimodal:
        return "Bimodal...2 Triangles with Modes at -5 and +5\n";
    case Normal:
        return "Normal....Mean 0 and Variance 16\n";
    default:
        return "Uniform...over Range from -5 to +5\n";
    }
}

// "Wed Jan 02 14:05:09 2030\n" in local time.
void AppendDateText(ReportText& text, int64_t reading) {
    // Three letters a name, packed without separators: tm_wday 3 starts at byte 9, "Wed", and
    // tm_mon 0 at byte 0, "Jan". The names stay English whatever the locale.
    static const char Days[] = "SunMonTueWedThuFriSat";
    static const char Months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::time_t t = static_cast<std::time_t>(reading);
    std::tm local{};
    // localtime_r gives null for a time whose year does not fit. The zeroed record keeps both
    // indexes in range and prints "Sun Jan 00 00:00:00 1900".
    if (!localtime_r(&t, &local)) local = std::tm{};
    Append(text, "%.3s %.3s %02d %02d:%02d:%02d %d\n", &Days[3 * local.tm_wday],
           &Months[3 * local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
           local.tm_year + 1900);
}

void AppendStatistics(ReportText& text, const VariationStats& st) {
    Append(text, "Average of Averages  = %7.3f\n", st.MeanOfAverages);
    Append(text, "Average of Data      = %7.3f\n", st.MeanOfData);
    Append(text, "Variance of Averages = %7.3f\n", st.VarianceOfAverages);
    Append(text, "Variance of Data     = %7.3f\n", st.VarianceOfData);
    Append(text, "Ratio of Variances   = %7.3f\n", st.VarianceRatio);
    Append(text, "Theoretical Var.Reduc= %7.3f\n", st.TheoreticalVarianceReduction);
    Append(text, "Std. Error of Data   = %7.3f\n", st.StdErrorOfData);
    Append(text, "Std. Error of Averags= %7.3f\n", st.StdErrorOfAverages);
    Append(text, "Ratio of Std.Errors  = %7.3f\n", st.StdErrorRatio);
    Append(text, "Theory Std. Err.Reduc= %7.3f\n", st.TheoreticalStdErrorReduction);
}

void AppendCellTable(ReportText& text) {
    const CellTables& cells = SimState.Cells;
    Append(text, "\nRow  CutVal    AvgFract    CumFract    ObsFract\n");
    for (int i = 0; i < SimState.Display.CellCount; ++i)
        Append(text, "%2d %8.4f %11.9f %11.9f %11.9f\n", i + 1, SimState.Display.CutVal[i],
               cells.AvgFract[i], cells.CumFract[i], cells.ObsFract[i]);
}

// A chart whose every fraction is 0 has no scale; its bars are then empty.
int BarLength(double fraction, double scale) {
    if (!(scale > 0.0)) return 0;
    // Cut, not rounded: with a full bar of 75, half the scale is 37.5 and gives 37.
    return static_cast<int>(fraction / scale * FullBarHeight);
}

} // namespace

void WriteTextHistogram(int16_t view, ReportText& text) {
    const int16_t labelStep = SimState.Display.LabelStep;
    const double* fractions = ViewFractions(view);
    const double scale = ViewBarScale(view);
    for (int i = 0; i < SimState.Display.CellCount; ++i) {
        // Each unit of the scale spans LabelStep rows and only its first row is labelled: with a
        // step of 2, rows 0, 2 and 4 get 5, 4 and 3. The step is a divisor and must not be 0.
        if (i % labelStep == 0)
            Append(text, "%2d", 5 - i / labelStep);
        else
            Append(text, "  ");
        const char bar = static_cast<char>(BarByte);
        for (int n = BarLength(fractions[i], scale); n > 0; --n) AppendBytes(text, &bar, 1);
        Append(text, "\n");
    }
}

void FormatReport(const VariationStats& stats, ReportText& text) {
    const SimStateRecord& s = SimState;
    text.Length = 0;
    text.Overflowed = false;
    Append(text, "\nDate/Time Stamp : ");
    AppendDateText(text, s.Clock.ClockReading);
    Append(text, "Elapsed Simulation Time (seconds) = %" PRId32, s.Clock.ElapsedSeconds);
    Append(text, "     (hours) = %6.2f\n", s.Clock.ElapsedSeconds * HoursPerSecond);
    Append(text, "%6d  ;shape code => ", s.Params.ShapeCode);
    Append(text, "%s", ShapeText(s.Params.ShapeCode));
    Append(text, "Observations per Average     = %d\n", s.Params.SampleSize);
    Append(text, "Total Number of Averages     = %" PRId32 "\n", s.Run.TotalAverages);
    Append(text, "Total Number of Observations = %" PRId64 "\n", s.Run.TotalObservations);
    Append(text, "Screen Refresh Delay Cycles  = %d\n", s.Params.RefreshDelay);
    Append(text, "Random Number Seed  = %d\n", s.Generator.RunSeed);
    AppendStatistics(text, stats);
    AppendCellTable(text);
    Append(text, "\n\nAverages Histogram...\n");
    WriteTextHistogram(AveragesView, text);
    Append(text, "\n\nCumulative Histogram...\n");
    WriteTextHistogram(SampledView, text);
}

namespace {

constexpr const char* NotRegular = "not a regular file";

// Opens the regular file `path` for appending, creating it if need be. A
// pipe would block the open (and every write); the name is looked at first,
// and the open does not wait, should a pipe take its place in between.
FILE* OpenForAppending(const char* path) {
    struct stat info {};
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        NoteFailure(S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : NotRegular);
        return nullptr;
    }
    // O_RDWR because the stream is then opened as "a+", which also reads; a file without write
    // permission fails here. A failed stat above is no error in itself: the file may not exist
    // yet, and open then makes it or reports its own errno.
    const int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        NoteFailure(std::strerror(errno));
        return nullptr;
    }
    FILE* file = nullptr;
    // Tests what was really opened, since the name may have changed after the stat. The last step
    // sets the flags to O_APPEND alone, which drops O_NONBLOCK, wanted only for the open.
    if (::fstat(fd, &info) != 0)
        NoteFailure(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        NoteFailure(NotRegular);
    else if (::fcntl(fd, F_SETFL, O_APPEND) == 0)
        file = ::fdopen(fd, "a+");
    if (!file) ::close(fd);
    return file;
}

void NoteAppendFailure() {
    // Reads the errno that AppendRecord left, so nothing that could change it may run in between.
    // EEXIST is taken to mean that something other than a regular file holds the journal's name.
    if (errno != EEXIST) {
        NoteFailure(std::strerror(errno));
        return;
    }
    char text[sizeof FailureText];
    std::snprintf(text, sizeof text, "%s is in the way (%s)",
                  JournalPathFor(ResultsFileName).c_str(), NotRegular);
    NoteFailure(text);
}

// Appends the report to what the name gives now; a file deleted or replaced
// meanwhile gives way to a new one, opened as at start-up.
bool AppendReport(const ReportText& text) {
    // Each FileMoved closes the old stream and opens the name again. The bound keeps a name that
    // is replaced over and over from holding the program here; a plain failure is not retried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (AppendRecord(ResultsFile, ResultsFileName, text.Bytes,
                             static_cast<size_t>(text.Length))) {
        case AppendResult::Appended:
            return true;
        case AppendResult::Failed:
            NoteAppendFailure();
            return false;
        case AppendResult::FileMoved:
            std::fclose(ResultsFile);
            if (!OpenResultsFile()) return false;
            break;
        }
    }
    NoteFailure("the file was replaced again and again while the report was written");
    return false;
}

} // namespace

bool OpenResultsFile() {
    ResultsFile = OpenForAppending(ResultsFileName);
    // Must come before any new append, or the next report would follow a half-written one.
    if (ResultsFile) RollBackUnfinishedAppend(ResultsFile, ResultsFileName);
    return ResultsFile != nullptr;
}

const char* ResultsFailureText() {
    return FailureText;
}

bool WriteResults() {
    static ReportText text; // formatted here rather than on the stack: it is 32 KiB
    const VariationStats stats = ComputeVariationStats(SimState);
    bool written = false;
    if (ResultsFile) {
        // Added as unsigned, so that a sum past the 32-bit range wraps instead of being signed
        // overflow, which is undefined. It comes before FormatReport, which prints the clock;
        // without an open file the clock is not brought up to date.
        const uint32_t elapsed = static_cast<uint32_t>(SimState.Clock.ElapsedSeconds) +
                                 static_cast<uint32_t>(ClockDelta());
        SimState.Clock.ElapsedSeconds = static_cast<int32_t>(elapsed);
        FormatReport(stats, text);
        if (text.Overflowed)
            NoteFailure("the report is too long");
        else
            written = AppendReport(text);
    }
    // Called whatever happened, also when no file is open, so that the user hears of a report that
    // was not written.
    if (ResultsNoticeHook) ResultsNoticeHook(written);
    return written;
}
