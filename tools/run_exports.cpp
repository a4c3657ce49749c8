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

bool ChartFolderWritable(const RunOptions& options, std::string& error) {
    if (options.Chart == ChartFormat::None) return true;
    const std::string& path = options.ChartPath;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    // A chart is written to a new file in its folder and renamed over the old
    // one, or, where the folder takes no new file, rewritten in place: then
    // every chart file must already be there and writable.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
    const int folderError = errno;
    for (long run = 1; run <= options.Runs; ++run) {
        const std::string file = NumberedChartPath(path, run, options.Runs);
        if (::access(file.c_str(), W_OK) != 0) {
            error = "cannot write the chart " + file + ": " +
                    Reason(errno == ENOENT ? folderError : errno);
            return false;
        }
    }
    return true;
}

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
