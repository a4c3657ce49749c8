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
        char bar[31];
        const int filled = static_cast<int>(fraction * 30);
        for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
        bar[30] = '\0';
        std::fprintf(stderr, "\r[%s] %5.1f%% %.0f/%.0f averages, %.3g/s, %ld:%02ld:%02ld left ",
                     bar, fraction * 100, done, total_, rate, left / 3600, left / 60 % 60,
                     left % 60);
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
