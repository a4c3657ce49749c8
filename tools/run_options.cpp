// vorlex-run's options. Every option may be written "--name value" or
// "--name=value"; a wrong value is reported with the option's name and what
// it takes.
#include "run_options.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

// Turns the command line into a RunOptions record and names the chart file of each run. The parser
// goes through the arguments once from left to right, splits off an attached value or takes the
// next argument, and lets the helpers check it and store it. The first wrong argument ends the
// parse with one message, while options taken before it stay stored. Chart names are numbered
// later from the stored path, relying on the extension check made here. The limits in the usage
// text are repeated in the checks and messages below, so they have to change together.
const char* const RunUsage =
    "usage: vorlex-run [--runs K] [--cells 10|20|40] [--chart FILE.svg|FILE.png]\n"
    "                  [--json | --csv] [--help] [--version]\n"
    "Runs the simulator headless in the current directory: reads vorlex.par,\n"
    "appends one report per finished run to vorlex.sav.\n"
    "  --runs K       number of runs to finish (default 1)\n"
    "  --cells N      histogram cells: 10, 20 or 40 (default 40)\n"
    "  --chart FILE   draw each finished run's three histograms into FILE, an SVG\n"
    "                 or, when the name ends in .png, a PNG picture; with --runs\n"
    "                 above 1 the run's number goes before the extension\n"
    "                 (FILE-1.svg, FILE-2.svg, ...; FILE-01.svg with 10 runs or more)\n"
    "  --json         write each finished run's numbers to standard output as one\n"
    "                 line of JSON\n"
    "  --csv          write them as CSV instead: a header line, then one row per\n"
    "                 histogram cell of each run\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "Exit status: 0 done, 1 a file could not be opened or written, 2 usage error,\n"
    "130 interrupted.\n";

namespace {

// Ignores case, so "Slide.PNG" counts as a PNG name. The text must be longer than the suffix: a
// bare ".svg" has no name before the extension and is refused.
bool EndsWith(const std::string& text, const char* suffix) {
    const std::string s = suffix;
    return text.size() > s.size() &&
           ::strcasecmp(text.c_str() + text.size() - s.size(), s.c_str()) == 0;
}

// Accepts the text only if strtol used all of it. "2x" leaves end at the x, and an empty text
// leaves end at its start. On false, value may still have been overwritten.
bool ParseWholeNumber(const std::string& text, long& value) {
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would spoil the check below.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

// Decides whether the parser uses up the next argument. A name added here needs its own branch in
// SetValue, where any name not matched earlier is handled as --chart.
bool TakesValue(const std::string& name) {
    return name == "--runs" || name == "--cells" || name == "--chart";
}

// Checks and stores one option that takes a value; false with `error` set.
bool SetValue(const std::string& name, const std::string& value, bool pngAvailable,
              RunOptions& options, std::string& error) {
    long n = 0;
    if (name == "--runs") {
        if (ParseWholeNumber(value, n) && n >= 1) {
            options.Runs = n;
            return true;
        }
        error = "--runs takes the number of runs, a whole number from 1 up, not '" + value + "'";
        return false;
    }
    if (name == "--cells") {
        if (ParseWholeNumber(value, n) && (n == 10 || n == 20 || n == 40)) {
            // The code is the cell width in units of the finest division: 10 cells give 4, 20 give
            // 2 and 40 give 1.
            options.CellWidthCode = static_cast<int16_t>(40 / n);
            return true;
        }
        error = "--cells takes 10, 20 or 40, not '" + value + "'";
        return false;
    }
    // Only --chart gets this far; the extension alone chooses the format.
    if (EndsWith(value, ".svg")) {
        options.Chart = ChartFormat::Svg;
    } else if (EndsWith(value, ".png")) {
        // Refused before anything is stored, so a build without PNG never ends up with the Png
        // format.
        if (!pngAvailable) {
            error = "--chart: this vorlex-run was built without PNG support (the cairo "
                    "library); name an .svg file instead of '" +
                    value + "'";
            return false;
        }
        options.Chart = ChartFormat::Png;
    } else {
        error = "--chart takes a file name ending in .svg or .png, not '" + value + "'";
        return false;
    }
    // Stored only once the extension is accepted; NumberedChartPath counts on those last four
    // characters.
    options.ChartPath = value;
    return true;
}

// Naming the same format twice is harmless; only a second, different one is refused, as one stream
// cannot carry both.
bool SetNumbers(NumbersFormat format, RunOptions& options, std::string& error) {
    if (options.Numbers != NumbersFormat::None && options.Numbers != format) {
        error = "--json and --csv both write to standard output; choose one";
        return false;
    }
    options.Numbers = format;
    return true;
}

} // namespace

OptionsResult ParseRunOptions(int argc, const char* const* argv, bool pngAvailable,
                              RunOptions& options, std::string& error) {
    // argv[0] is the program's name, so the options start at 1.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        // The first equals sign divides name from value, so later ones belong to the value:
        // "--chart=a=b.svg" names the file a=b.svg.
        const size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            // Kept apart from the value itself, because "--cells=" has a value that happens to be
            // empty and must not take the next argument instead.
            hasValue = true;
        }
        if (TakesValue(name)) {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    error = name + " needs a value (try --help)";
                    return OptionsResult::UsageError;
                }
                // The next argument is taken whatever it looks like: in "--chart --json" the file
                // name is "--json", which then fails the extension check.
                value = argv[++i];
            }
            if (!SetValue(name, value, pngAvailable, options, error))
                return OptionsResult::UsageError;
            continue;
        }
        if (hasValue) {
            error = name + " takes no value";
            return OptionsResult::UsageError;
        }
        // Returns at once, so arguments after --help are not looked at, while a wrong one before
        // it has already ended the parse.
        if (name == "--help" || name == "-h") return OptionsResult::Help;
        if (name == "--version") return OptionsResult::Version;
        if (name == "--json" || name == "--csv") {
            if (!SetNumbers(name == "--json" ? NumbersFormat::Json : NumbersFormat::Csv, options,
                            error))
                return OptionsResult::UsageError;
            continue;
        }
        error = (name.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + name +
                "' (try --help)";
        return OptionsResult::UsageError;
    }
    return OptionsResult::Run;
}

std::string NumberedChartPath(const std::string& path, long run, long runs) {
    if (runs <= 1) return path;
    // Both extensions have four characters in any case, so the dot is found by counting back, and
    // dots earlier in the name do not matter.
    const size_t dot = path.size() - 4; // the path ends in ".svg" or ".png"
    std::string number = std::to_string(run);
    const size_t width = std::to_string(runs).size();
    // With 12 runs the width is 2, so run 3 becomes "03" and "out/run.png" becomes
    // "out/run-03.png".
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}
