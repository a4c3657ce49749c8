// vorlex-run: the simulator without a window, for classrooms and scripts.
//
// It starts exactly as the windowed program does (parameter file, results
// file, first run), then runs idle steps without drawing until the requested
// number of runs has ended, appending each finished run's report to
// "vorlex.sav", and, as the options ask, a chart and the run's numbers (see
// run_exports.h). Unlike the windowed program it reports failures: a file
// that cannot be opened or written ends it with status 1.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "driver.h"
#include "file_io.h"
#include "param_file.h"
#include "report.h"
#include "run_chart.h"
#include "run_exports.h"
#include "run_options.h"
#include "sim_state.h"
#include "vorlex_version.h"

namespace {

volatile std::sig_atomic_t StopRequested = 0;
long RunsFinished = 0;
double AveragesOfFinishedRuns = 0;
bool ReportFailed = false;
std::string ExportError; // why a chart or the numbers could not be written

// A standard stream the caller closed is given /dev/null, opened the wrong way
// round, so that it still behaves as closed (writes to standard output fail
// with EBADF and are reported) while no file opened later, the results file
// above all, can take its number and receive the program's output. False when
// /dev/null cannot be opened.
bool OccupyClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, and the ones below fd are open.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) != fd) return false;
    }
    return true;
}

// Writes the answer to --help or --version; 1 with a message when it cannot.
int Answer(const char* text) {
    errno = 0;
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vorlex-run: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

void RequestStop(int) {
    StopRequested = 1;
}

void ReportFinishedRun() {
    AveragesOfFinishedRuns += SimState.Run.TotalAverages;
    if (!WriteResults()) {
        ReportFailed = true;
        return;
    }
    ++RunsFinished;
    ExportFinishedRun(RunsFinished, ExportError);
}

// The start-up sequence of the windowed program, without its window.
void StartUp(int16_t cellWidthCode) {
    SetUpFirstRun(cellWidthCode);
    ReportHook = ReportFinishedRun;
}

// The averages a run makes: it ends with the first batch that reaches
// MaxReplications, so it makes whole batches.
double AveragesPerRun() {
    const int64_t batch = SimState.Params.RefreshDelay;
    const int64_t batches = (SimState.Params.MaxReplications + batch - 1) / batch;
    return static_cast<double>(batches * batch);
}

// The columns of the terminal on standard error, 80 when it does not say.
int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// A line of the progress bar in at most `columns` characters: the bar is
// shortened, then fields dropped, so that the line never wraps (a carriage
// return only goes back to the start of the last row of a wrapped line).
std::string ProgressLine(int columns, double fraction, double done, double total, double rate,
                         long left) {
    char percent[16], counts[64], speed[32], remaining[48];
    std::snprintf(percent, sizeof percent, "%5.1f%%", fraction * 100);
    std::snprintf(counts, sizeof counts, " %.0f/%.0f averages", done, total);
    std::snprintf(speed, sizeof speed, ", %.3g/s", rate);
    std::snprintf(remaining, sizeof remaining, ", %ld:%02ld:%02ld left", left / 3600,
                  left / 60 % 60, left % 60);
    // The fields from the most to the least wanted, fewer as space runs out.
    const std::string choices[] = {std::string(percent) + counts + speed + remaining,
                                   std::string(percent) + counts + remaining,
                                   std::string(percent) + remaining, percent};
    // The last column is left free: a terminal may wrap on a character there.
    const int room = std::max(columns - 1, 0);
    constexpr int WidestBar = 30, NarrowestBar = 10, BarFrame = 3; // "[", "] "
    for (const std::string& fields : choices) {
        const int barWidth = std::min(WidestBar, room - BarFrame - static_cast<int>(fields.size()));
        if (barWidth < NarrowestBar) continue;
        const int filled = static_cast<int>(fraction * barWidth);
        std::string line = "[";
        line.append(filled, '#').append(barWidth - filled, '.').append("] ").append(fields);
        return line;
    }
    // Without the bar the fields need not stand in line with it.
    for (const std::string& fields : choices) {
        const std::string trimmed = fields.substr(fields.find_first_not_of(' '));
        if (static_cast<int>(trimmed.size()) <= room) return trimmed;
    }
    return ""; // not even the percentage fits
}

// A one-line progress bar on a terminal: averages done of the total, the
// rate and the time left.
class Progress {
  public:
    explicit Progress(long runs)
        : enabled_(::isatty(STDERR_FILENO) == 1),
          total_(static_cast<double>(runs) * AveragesPerRun()), start_(Clock::now()),
          last_(start_) {}

    void Update() {
        if (!enabled_) return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        const double done = AveragesOfFinishedRuns + SimState.Run.TotalAverages;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? done / seconds : 0;
        const double fraction = total_ > 0 ? std::min(done / total_, 1.0) : 1.0;
        const long left = rate > 0 ? static_cast<long>((total_ - done) / rate) : 0;
        // The width is asked each time: the window may have been resized.
        const std::string line =
            ProgressLine(TerminalColumns(), fraction, done, total_, rate, left);
        // Cleared to the end after the text, for a line shorter than the last.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
    }

    void Finish() {
        if (enabled_) std::fprintf(stderr, "\r\033[K");
    }

  private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    double total_;
    Clock::time_point start_, last_;
};

} // namespace

int main(int argc, char** argv) {
    if (!OccupyClosedStandardStreams()) return 1;
    // Past a file size limit a write fails with EFBIG and the report's
    // failure is told, instead of the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    RunOptions options;
    std::string error;
    switch (ParseRunOptions(argc, argv, PngChartsAvailable(), options, error)) {
    case OptionsResult::Help:
        return Answer(RunUsage);
    case OptionsResult::Version:
        return Answer("vorlex-run " VORLEX_VERSION "\n");
    case OptionsResult::UsageError:
        std::fprintf(stderr, "vorlex-run: %s\n", error.c_str());
        return 2;
    case OptionsResult::Run:
        break;
    }

    if (!ChartFolderWritable(options, error)) {
        std::fprintf(stderr, "vorlex-run: %s\n", error.c_str());
        return 1;
    }
    ReadParamFile();
    if (!OpenResultsFile()) {
        std::fprintf(stderr, "vorlex-run: cannot open %s for appending: %s\n", ResultsFileName,
                     ResultsFailureText());
        return 1;
    }
    StartUp(options.CellWidthCode);
    StartExports(options, stdout);

    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A write that a signal interrupts is given up once a stop is requested.
    WriteStopHook = [] { return StopRequested != 0; };

    Progress progress(options.Runs);
    while (RunsFinished < options.Runs && !ReportFailed && ExportError.empty() && !StopRequested) {
        RunIdleStep();
        progress.Update();
    }
    progress.Finish();

    if (ReportFailed) {
        std::fprintf(stderr, "vorlex-run: could not write the report to %s: %s\n", ResultsFileName,
                     ResultsFailureText());
        return 1;
    }
    if (!ExportError.empty()) {
        std::fprintf(stderr, "vorlex-run: %s\n", ExportError.c_str());
        return 1;
    }
    return StopRequested ? 130 : 0;
}
