// The chart file and the numbers of each finished run. A chart file is
// replaced whole, so an interrupted program never leaves half a picture;
// the numbers are flushed line by line, so a reader sees each run when it
// ends.
#include "run_exports.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "run_chart.h"
#include "run_numbers.h"
#include "safe_write.h"
#include "sim_state.h"
#include "stats.h"

namespace {

RunOptions Options;
FILE* NumbersOut = nullptr;
bool CsvHeaderWritten = false;

std::string Reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

bool WriteChart(long run, const VariationStats& stats, std::string& error) {
    const std::string path = NumberedChartPath(Options.ChartPath, run, Options.Runs);
    const ChartPicture picture = LayOutChart(run, Options.Runs, stats);
    std::string bytes;
    if (Options.Chart == ChartFormat::Png) {
        if (!ChartPng(picture, bytes)) {
            error = "cannot draw the PNG picture for " + path;
            return false;
        }
    } else {
        bytes = ChartSvg(picture);
    }
    errno = 0;
    if (!ReplaceFileContents(path.c_str(), bytes.data(), bytes.size())) {
        error = "cannot write the chart " + path + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool WriteNumbers(long run, const VariationStats& stats, std::string& error) {
    std::string text;
    if (Options.Numbers == NumbersFormat::Json) {
        text = RunNumbersJson(run, stats);
    } else {
        if (!CsvHeaderWritten) text = RunNumbersCsvHeader();
        text += RunNumbersCsvRows(run, stats);
    }
    // On a terminal the progress bar may stand on the line the numbers are
    // about to take: it is cleared first, and drawn again below them.
    if (::isatty(::fileno(NumbersOut)) == 1 && ::isatty(STDERR_FILENO) == 1)
        std::fputs("\r\033[K", stderr);
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), NumbersOut) == text.size() &&
                         std::fflush(NumbersOut) == 0;
    if (!written) {
        error = "cannot write the numbers to standard output: " + Reason(errno);
        return false;
    }
    CsvHeaderWritten = true;
    return true;
}

} // namespace

void StartExports(const RunOptions& options, FILE* out) {
    Options = options;
    NumbersOut = out;
    CsvHeaderWritten = false;
}

bool ExportFinishedRun(long run, std::string& error) {
    const VariationStats stats = ComputeVariationStats(SimState);
    if (Options.Chart != ChartFormat::None && !WriteChart(run, stats, error)) return false;
    if (Options.Numbers != NumbersFormat::None && !WriteNumbers(run, stats, error)) return false;
    return true;
}
