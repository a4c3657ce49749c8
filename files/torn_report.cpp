// Recognising the end of a whole report. A report is appended with one
// write, but a process killed during that write can leave its first part
// behind; every report has a fixed shape (a header, a cell table of k rows and
// two bar charts of k rows each), so a torn one is easy to tell.
#include "torn_report.h"

#include <cstring>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view ReportStart = "\r\nDate/Time Stamp : ";
constexpr std::string_view TableHead = "\r\nRow  CutVal    AvgFract    CumFract    ObsFract\r\n";
constexpr std::string_view AveragesHead = "\r\n\r\nAverages Histogram...\r\n";
constexpr std::string_view CumulativeHead = "\r\n\r\nCumulative Histogram...\r\n";
constexpr size_t TailSize = 64 * 1024; // several times the longest report

// Skips `count` lines ending in CR LF; npos when the text ends first.
size_t SkipLines(std::string_view text, size_t pos, int count) {
    for (int i = 0; i < count; ++i) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) return std::string_view::npos;
        pos = end + 2;
    }
    return pos;
}

bool StartsWithAt(std::string_view text, size_t pos, std::string_view what) {
    return pos <= text.size() && text.substr(pos, what.size()) == what;
}

// The end of the whole report that starts at `start`, or npos if it is torn.
size_t ReportEnd(std::string_view text, size_t start) {
    const size_t table = text.find(TableHead, start);
    if (table == std::string_view::npos) return std::string_view::npos;
    size_t pos = table + TableHead.size();
    int rows = 0;
    while (!StartsWithAt(text, pos, AveragesHead)) {
        pos = SkipLines(text, pos, 1);
        if (pos == std::string_view::npos || ++rows > 40) return std::string_view::npos;
    }
    if (rows == 0) return std::string_view::npos;
    pos = SkipLines(text, pos + AveragesHead.size(), rows);
    if (!StartsWithAt(text, pos, CumulativeHead)) return std::string_view::npos;
    return SkipLines(text, pos + CumulativeHead.size(), rows);
}

} // namespace

size_t LengthWithoutTornReport(const char* tail, size_t size) {
    const std::string_view text(tail, size);
    const size_t last = text.rfind(ReportStart);
    if (last == std::string_view::npos) {
        // A file that holds nothing but the first bytes of a report header.
        const bool tornFirst =
            size < ReportStart.size() && size > 0 && ReportStart.substr(0, size) == text;
        return tornFirst ? 0 : size;
    }
    const size_t end = ReportEnd(text, last);
    if (end == std::string_view::npos) return last;
    const std::string_view rest = text.substr(end);
    // Bytes after a whole report: the torn start of the next one, or text of
    // someone else's, which is kept.
    return rest.size() < ReportStart.size() && ReportStart.substr(0, rest.size()) == rest ? end
                                                                                          : size;
}

bool RemoveTornReport(FILE* file) {
    const int fd = ::fileno(file);
    if (::flock(fd, LOCK_EX) != 0) return false;
    bool ok = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t size = info.st_size;
        const off_t from = size > static_cast<off_t>(TailSize) ? size - TailSize : 0;
        std::vector<char> tail(static_cast<size_t>(size - from));
        if (::pread(fd, tail.data(), tail.size(), from) == static_cast<ssize_t>(tail.size())) {
            const size_t keep = LengthWithoutTornReport(tail.data(), tail.size());
            ok = keep == tail.size() || ::ftruncate(fd, from + static_cast<off_t>(keep)) == 0;
        }
    } else {
        ok = true; // not a regular file: nothing that could be torn
    }
    ::flock(fd, LOCK_UN);
    return ok;
}
