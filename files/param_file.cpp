// Reading and writing the parameter file.
//
// The reader takes one number from each of the first five lines, as a text-
// mode line reader with a 255-byte buffer sees them, and corrects each field
// by its own rule. The writer replaces the file only once the new contents
// are safely on disk, so a failed save never leaves an empty or half file.
#include "param_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "decimal.h"
#include "safe_write.h"
#include "sim_state.h"

const char* const ParamFileName = "vorlex.par";

namespace {

constexpr int LineBufferSize = 255; // at most 254 characters of a line are taken

// Reads the next line as a text-mode stream would give it (CR LF becomes
// LF), keeping at most LineBufferSize - 1 characters and the line's LF. At
// the end of the file nothing is read and the buffer keeps its last text.
bool ReadTextLine(FILE* file, char (&buffer)[LineBufferSize]) {
    int length = 0;
    while (length < LineBufferSize - 1) {
        int c = std::getc(file);
        if (c == EOF) break;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        buffer[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (length == 0) return false;
    buffer[length] = '\0';
    return true;
}

// The file's rules: each value is clamped into its range, except that an N
// outside its range becomes the smallest N.
void ApplyShapeRule(int16_t& v) {
    v = static_cast<int16_t>(ClampToRange(v, ParamRanges.ShapeCode));
}

void ApplySampleSizeRule(int16_t& v) {
    if (!InRange(v, ParamRanges.SampleSize))
        v = static_cast<int16_t>(ParamRanges.SampleSize.Lowest);
}

void ApplyRefreshDelayRule(int16_t& v) {
    v = static_cast<int16_t>(ClampToRange(v, ParamRanges.RefreshDelay));
}

void ApplyMaxReplicationsRule(int32_t& v) {
    v = ClampToRange(v, ParamRanges.MaxReplications);
}

void SetDefaults(SimParams& p) {
    p.ShapeCode = Uniform;
    p.SampleSize = 2;
    p.RefreshDelay = 1000;
    p.MaxReplications = 2000000000;
    p.InitialSeed = 0;
}

std::string ParamFileText(const SimParams& p) {
    char text[640];
    std::snprintf(text, sizeof text,
                  "%6d  ;shape of distribution being sampled\r\n"
                  "%6d  ;number of observations averaged (one simulation cycle)\r\n"
                  "%6d  ;screen refresh delay in cycles\r\n"
                  "%6d  ;maximum cycles before automatic termination\r\n"
                  "%6d  ;random number seed\r\n"
                  "\r\n        Key to Distribution Shapes..."
                  "\r\n        Uniform...over Range fron -5 to +5            (shape=1)"
                  "\r\n        Skewed....Triangular with Mode at -5          (shape=2)"
                  "\r\n        Bimodal...2 Triangles with Modes at -5 and +5 (shape=3)  or"
                  "\r\n        Normal....Mean 0 and Variance 16              (shape=4)",
                  p.ShapeCode, p.SampleSize, p.RefreshDelay, static_cast<int>(p.MaxReplications),
                  p.InitialSeed);
    return text;
}

} // namespace

void ReadParamsFrom(FILE* file) {
    SimParams& p = SimState.Params;
    char line[LineBufferSize] = "";
    ReadTextLine(file, line);
    ReadDecimal16(line, p.ShapeCode);
    ApplyShapeRule(p.ShapeCode);
    ReadTextLine(file, line);
    ReadDecimal16(line, p.SampleSize);
    ApplySampleSizeRule(p.SampleSize);
    ReadTextLine(file, line);
    ReadDecimal16(line, p.RefreshDelay);
    ApplyRefreshDelayRule(p.RefreshDelay);
    ReadTextLine(file, line);
    ReadDecimal(line, p.MaxReplications);
    ApplyMaxReplicationsRule(p.MaxReplications);
    ReadTextLine(file, line);
    ReadDecimal16(line, p.InitialSeed);
}

// Only a regular file is read. A directory opens for reading but holds no
// text, and a pipe or a device could block the start for ever: each counts,
// like a file that cannot be opened, as no parameter file at all. The name is
// looked at before it is opened (a device is never opened), and the open does
// not wait, should a pipe take the file's place in between.
FILE* OpenParamFileForReading() {
    struct stat info {};
    if (::stat(ParamFileName, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const int fd = ::open(ParamFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE* file = nullptr;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(fd, "r");
    if (!file) ::close(fd);
    return file;
}

void ReadParamFile() {
    FILE* file = OpenParamFileForReading();
    if (!file) {
        SetDefaults(SimState.Params);
        return;
    }
    ReadParamsFrom(file);
    std::fclose(file);
}

bool WriteParamFile() {
    const std::string text = ParamFileText(SimState.Params);
    return ReplaceFileContents(ParamFileName, text.data(), text.size());
}
