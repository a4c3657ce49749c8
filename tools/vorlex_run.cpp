// vorlex-run: the simulator without a window, for classrooms and scripts.
//
// It starts exactly as the windowed program does (parameter file, results
// file, first run), then runs idle steps without drawing until the requested
// number of runs has ended, appending each finished run's report to
// "vorlex.sav". Unlike the windowed program it reports failures: a results
// file that cannot be opened or written ends it with status 1.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "driver.h"
#include "param_file.h"
#include "report.h"
#include "sim_state.h"

namespace {

constexpr const char* Usage =
    "usage: vorlex-run [--runs K] [--cells 10|20|40] [--help]\n"
    "Runs the simulator headless in the current directory: reads vorlex.par,\n"
    "appends one report per finished run to vorlex.sav.\n"
    "  --runs K     number of runs to finish (default 1)\n"
    "  --cells N    histogram cells: 10, 20 or 40 (default 40)\n";

struct Options {
    long Runs = 1;
    int16_t CellWidthCode = 1;
};

volatile std::sig_atomic_t StopRequested = 0;
long RunsFinished = 0;
bool ReportFailed = false;

void RequestStop(int) {
    StopRequested = 1;
}

void ReportFinishedRun() {
    if (WriteResults())
        ++RunsFinished;
    else
        ReportFailed = true;
}

bool ParseCount(const char* text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= 1;
}

// Returns 0 when the options are good, 1 for --help, 2 for a usage error.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        } else if ((arg == "--runs" || arg == "--cells") && i + 1 < argc) {
            value = argv[++i];
        }
        if (arg == "--help" || arg == "-h") return 1;
        long n = 0;
        if (arg == "--runs" && ParseCount(value.c_str(), n)) {
            options.Runs = n;
        } else if (arg == "--cells" && ParseCount(value.c_str(), n) &&
                   (n == 10 || n == 20 || n == 40)) {
            options.CellWidthCode = static_cast<int16_t>(40 / n);
        } else {
            std::fprintf(stderr, "vorlex-run: bad option '%s' (try --help)\n", argv[i]);
            return 2;
        }
    }
    return 0;
}

// The start-up sequence of the windowed program, without its window.
void StartUp(int16_t cellWidthCode) {
    ResetRun();
    SimState.Display.ChartView = 1;
    SetCellWidth(cellWidthCode);
    SimState.Display.ColorCursor = 0;
    ComputeCutValues();
    ReportHook = ReportFinishedRun;
}

// A one-line progress bar on a terminal: averages done of the total, the
// rate and the time left.
class Progress {
  public:
    explicit Progress(long runs)
        : enabled_(::isatty(STDERR_FILENO) == 1),
          total_(static_cast<double>(runs) * SimState.Params.MaxReplications), start_(Clock::now()),
          last_(start_) {}

    void Update() {
        if (!enabled_) return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        const double done = static_cast<double>(RunsFinished) * SimState.Params.MaxReplications +
                            SimState.Run.TotalAverages;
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
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed == 1) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (parsed == 2) return 2;

    ReadParamFile();
    if (!OpenResultsFile()) {
        std::fprintf(stderr, "vorlex-run: cannot open %s for appending: %s\n", ResultsFileName,
                     std::strerror(errno));
        return 1;
    }
    StartUp(options.CellWidthCode);

    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    Progress progress(options.Runs);
    while (RunsFinished < options.Runs && !ReportFailed && !StopRequested) {
        RunIdleStep();
        progress.Update();
    }
    progress.Finish();

    if (ReportFailed) {
        std::fprintf(stderr, "vorlex-run: could not write the report to %s\n", ResultsFileName);
        return 1;
    }
    return StopRequested ? 130 : 0;
}
