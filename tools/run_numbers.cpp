// The numbers of a finished run as JSON and CSV. Both are built from one
// list of named values, so the two formats always carry the same names.
#include "run_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "shape_theory.h"
#include "sim_state.h"

namespace {

// Turns the global simulator state and a set of computed statistics into text. One list of named
// values describes the run and another describes a single cell; the JSON writer, the CSV header
// and the CSV rows all walk these lists, so a new entry shows up in all three at the same place.
// JSON gathers each cell column into an array, while CSV gives each cell a row. SimState is read
// at the moment of the call, so the statistics passed in must have been computed from that same
// state.
constexpr double HoursPerSecond = 0.0002777777777777778; // as the report converts

// A value ready to print: its text and whether it is quoted as a string.
struct NamedValue {
    const char* Name;
    std::string Text;
    // Only JSON looks at this; the CSV rows print Text bare, so a text must hold no comma or line
    // break.
    bool Quoted;
};

std::string Integer(int64_t value) {
    return std::to_string(value);
}

// The order here is the order of the JSON members and of the CSV columns, so moving an entry moves
// a column for every reader of the CSV.
std::vector<NamedValue> RunValues(long run, const VariationStats& st) {
    const SimStateRecord& s = SimState;
    return {
        {"Run", Integer(run), false},
        {"ShapeCode", Integer(s.Params.ShapeCode), false},
        {"Shape", ShapeName(s.Params.ShapeCode), true},
        {"SampleSize", Integer(s.Params.SampleSize), false},
        {"RefreshDelay", Integer(s.Params.RefreshDelay), false},
        {"MaxReplications", Integer(s.Params.MaxReplications), false},
        {"InitialSeed", Integer(s.Params.InitialSeed), false},
        {"CellCount", Integer(s.Display.CellCount), false},
        {"RunSeed", Integer(s.Generator.RunSeed), false},
        {"DateTime", LocalTimeText(s.Clock.ClockReading), true},
        {"ClockReading", Integer(s.Clock.ClockReading), false},
        {"ElapsedSeconds", Integer(s.Clock.ElapsedSeconds), false},
        {"ElapsedHours", ExactReal(s.Clock.ElapsedSeconds * HoursPerSecond), false},
        {"TotalAverages", Integer(s.Run.TotalAverages), false},
        {"TotalObservations", Integer(s.Run.TotalObservations), false},
        {"MeanOfAverages", ExactReal(st.MeanOfAverages), false},
        {"MeanOfData", ExactReal(st.MeanOfData), false},
        {"VarianceOfAverages", ExactReal(st.VarianceOfAverages), false},
        {"VarianceOfData", ExactReal(st.VarianceOfData), false},
        {"VarianceRatio", ExactReal(st.VarianceRatio), false},
        {"TheoreticalVarianceReduction", ExactReal(st.TheoreticalVarianceReduction), false},
        {"StdErrorOfData", ExactReal(st.StdErrorOfData), false},
        {"StdErrorOfAverages", ExactReal(st.StdErrorOfAverages), false},
        {"StdErrorRatio", ExactReal(st.StdErrorRatio), false},
        {"TheoreticalStdErrorReduction", ExactReal(st.TheoreticalStdErrorReduction), false},
    };
}

// The per-cell columns, in the order of the report's cell table and then
// the counts.
std::vector<NamedValue> CellValues(int i) {
    const CellTables& c = SimState.Cells;
    return {
        {"CutVal", ExactReal(SimState.Display.CutVal[i]), false},
        {"AvgFract", ExactReal(c.AvgFract[i]), false},
        {"CumFract", ExactReal(c.CumFract[i]), false},
        {"ObsFract", ExactReal(c.ObsFract[i]), false},
        {"AvgCount", Integer(c.AvgCount[i]), false},
        {"CumCount", Integer(c.CumCount[i]), false},
        {"ObsCount", Integer(c.ObsCount[i]), false},
    };
}

// The text goes between the quotes unescaped, so a quoted value must hold no quote, backslash or
// control character.
std::string JsonValue(const NamedValue& v) {
    if (!v.Quoted) return v.Text;
    std::string quoted = "\"";
    quoted += v.Text;
    return quoted + '"';
}

} // namespace

std::string LocalTimeText(int64_t reading) {
    const std::time_t t = static_cast<std::time_t>(reading);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    // tm_gmtoff is in seconds east of UTC, so this is minutes: 19800 becomes 330.
    const long offset = local.tm_gmtoff / 60;
    // Sign and size are printed apart, because / and % would both carry the minus: -330 has to
    // give "-05:30", from 330 / 60 = 5 and 330 % 60 = 30.
    const long size = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', size / 60, size % 60);
    return text;
}

std::string ExactReal(double value) {
    // JSON has no number for infinity or NaN, so its null literal stands in; CSV rows carry the
    // same word.
    if (!std::isfinite(value)) return "null";
    // The longest shortest form of a double takes 24 characters, such as -2.2250738585072014e-308,
    // so 32 leave room for the terminator too.
    char text[32];
#ifdef __cpp_lib_to_chars
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
#else
    // A C++ library without to_chars for doubles (the web build's): the
    // fewest significant digits that read back to the same bits.
    for (int digits = 1;; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        // 17 significant digits are enough for any finite double, which ends the loop; 0.1 already
        // stops at one digit.
        if (digits >= 17 || std::strtod(text, nullptr) == value) return text;
    }
#endif
}

std::string RunNumbersJson(long run, const VariationStats& stats) {
    std::string out = "{";
    for (const NamedValue& v : RunValues(run, stats)) {
        // Only the opening brace is there before the first member, so a size above 1 means a comma
        // is due.
        if (out.size() > 1) out += ",";
        out += '"';
        out += v.Name;
        out += "\":";
        out += JsonValue(v);
    }
    std::vector<std::vector<NamedValue>> cells;
    for (int i = 0; i < SimState.Display.CellCount; ++i) cells.push_back(CellValues(i));
    // The cells were collected row by row and are written column by column: k picks the name, i
    // the cell. With no cells there is no cells[0] to take names from, and the arrays are left
    // out.
    for (size_t k = 0; !cells.empty() && k < cells[0].size(); ++k) {
        out += ",\"";
        out += cells[0][k].Name;
        out += "\":[";
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += ',';
            out += cells[i][k].Text;
        }
        out += "]";
    }
    return out + "}\n";
}

std::string RunNumbersCsvHeader() {
    std::string out;
    // Only the names are used, so run 0 and zeroed statistics do as fillers.
    for (const NamedValue& v : RunValues(0, VariationStats{})) {
        out += v.Name;
        out += ',';
    }
    out += "Row";
    for (const NamedValue& v : CellValues(0)) {
        out += ',';
        out += v.Name;
    }
    return out + "\n";
}

std::string RunNumbersCsvRows(long run, const VariationStats& stats) {
    std::string common;
    // The run's values are the same for each of its rows, so they are joined once; the trailing
    // comma leads straight to the row number.
    for (const NamedValue& v : RunValues(run, stats)) common += v.Text + ",";
    std::string out;
    for (int i = 0; i < SimState.Display.CellCount; ++i) {
        out += common + Integer(i + 1);
        for (const NamedValue& v : CellValues(i)) out += "," + v.Text;
        out += "\n";
    }
    return out;
}
