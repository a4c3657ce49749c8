// vorlex-run's options: what each accepts, and the one-line message that
// names the option when a value is wrong.
#include <gtest/gtest.h>

#include <vector>

#include "run_options.h"

namespace {

// Runs the option parser on short argument lists and checks the outcome, the stored options and
// the exact message. Result, options and error are returned together, so that each test can look
// at whichever it needs. Accepted lines are checked field by field, while refused ones go through
// a table of arguments and full messages. The numbering of chart files is tested on its own,
// without a parse.
struct Parsed {
    OptionsResult Result;
    RunOptions Options;
    std::string Error;
};

// Puts a program name in front, since the parser skips argv[0]. Each call starts from default
// options, so nothing carries over from one case to the next.
Parsed Parse(std::vector<const char*> args, bool png = true) {
    args.insert(args.begin(), "vorlex-run");
    Parsed p{OptionsResult::Run, {}, {}};
    p.Result = ParseRunOptions(static_cast<int>(args.size()), args.data(), png, p.Options, p.Error);
    return p;
}

TEST(RunOptions, GoodOptionsAreTaken) {
    // An empty command line is valid and must leave the defaults of RunOptions untouched.
    const Parsed none = Parse({});
    EXPECT_EQ(none.Result, OptionsResult::Run);
    EXPECT_EQ(none.Options.Runs, 1);
    EXPECT_EQ(none.Options.CellWidthCode, 1);
    EXPECT_EQ(none.Options.Chart, ChartFormat::None);
    EXPECT_EQ(none.Options.Numbers, NumbersFormat::None);

    // Mixes both ways of giving a value in one line, which also shows that the parser steps over
    // exactly the arguments it used.
    const Parsed all = Parse({"--runs", "3", "--cells=10", "--chart", "out/c.svg", "--json"});
    ASSERT_EQ(all.Result, OptionsResult::Run) << all.Error;
    EXPECT_EQ(all.Options.Runs, 3);
    // The stored value is the width code and not the cell count: 40 / 10 = 4.
    EXPECT_EQ(all.Options.CellWidthCode, 4);
    EXPECT_EQ(all.Options.Chart, ChartFormat::Svg);
    EXPECT_EQ(all.Options.ChartPath, "out/c.svg");
    EXPECT_EQ(all.Options.Numbers, NumbersFormat::Json);

    // Covers an extension in capitals and a repeated --csv, both of which are accepted.
    const Parsed png = Parse({"--runs=12", "--cells", "20", "--chart=Slide.PNG", "--csv", "--csv"});
    ASSERT_EQ(png.Result, OptionsResult::Run) << png.Error;
    EXPECT_EQ(png.Options.Runs, 12);
    EXPECT_EQ(png.Options.CellWidthCode, 2);
    EXPECT_EQ(png.Options.Chart, ChartFormat::Png);
    EXPECT_EQ(png.Options.Numbers, NumbersFormat::Csv);

    EXPECT_EQ(Parse({"--help"}).Result, OptionsResult::Help);
    // Help still wins after valid options have been stored.
    EXPECT_EQ(Parse({"--runs", "2", "-h"}).Result, OptionsResult::Help);
    EXPECT_EQ(Parse({"--version"}).Result, OptionsResult::Version);
}

TEST(RunOptions, EveryBadValueNamesItsOption) {
    // Png stands for a build with or without PNG support, so both can be tested in any build.
    struct Case {
        std::vector<const char*> Args;
        bool Png;
        const char* Error;
    };
    // The messages are compared whole, so a change of wording in the parser has to be made here
    // too. The --runs cases cover a value below the range, a negative one, trailing text and a
    // number of 20 digits that overflows long.
    const Case cases[] = {
        {{"--runs", "0"},
         true,
         "--runs takes the number of runs, a whole number from 1 up, not '0'"},
        {{"--runs=-3"},
         true,
         "--runs takes the number of runs, a whole number from 1 up, not '-3'"},
        {{"--runs", "2x"},
         true,
         "--runs takes the number of runs, a whole number from 1 up, not '2x'"},
        {{"--runs", "99999999999999999999"},
         true,
         "--runs takes the number of runs, a whole number from 1 up, not '99999999999999999999'"},
        {{"--runs"}, true, "--runs needs a value (try --help)"},
        {{"--cells", "30"}, true, "--cells takes 10, 20 or 40, not '30'"},
        {{"--cells="}, true, "--cells takes 10, 20 or 40, not ''"},
        {{"--chart", "c.jpg"},
         true,
         "--chart takes a file name ending in .svg or .png, not 'c.jpg'"},
        {{"--chart", ".svg"}, true, "--chart takes a file name ending in .svg or .png, not '.svg'"},
        {{"--chart"}, true, "--chart needs a value (try --help)"},
        {{"--chart", "c.png"},
         false,
         "--chart: this vorlex-run was built without PNG support (the cairo library); name an "
         ".svg file instead of 'c.png'"},
        {{"--json", "--csv"}, true, "--json and --csv both write to standard output; choose one"},
        {{"--json=yes"}, true, "--json takes no value"},
        {{"--version=2"}, true, "--version takes no value"},
        {{"--bogus"}, true, "unknown option '--bogus' (try --help)"},
        {{"-x"}, true, "unknown option '-x' (try --help)"},
        {{"5"}, true, "unexpected argument '5' (try --help)"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.Args, c.Png);
        // The expected message is printed on failure to show which row of the table went wrong.
        EXPECT_EQ(p.Result, OptionsResult::UsageError) << c.Error;
        EXPECT_EQ(p.Error, c.Error);
    }
}

TEST(RunOptions, ChartFilesAreNumberedOnlyForSeveralRuns) {
    // A single run keeps the path as given, without "-1".
    EXPECT_EQ(NumberedChartPath("c.svg", 1, 1), "c.svg");
    EXPECT_EQ(NumberedChartPath("c.svg", 2, 3), "c-2.svg");
    // Two digits in 12 make the width 2, so run 3 gets one zero; the folder part is left alone.
    EXPECT_EQ(NumberedChartPath("out/run.png", 3, 12), "out/run-03.png");
    // The last run already fills the width and gets no zero.
    EXPECT_EQ(NumberedChartPath("c.svg", 10, 10), "c-10.svg");
    // The number goes before the last four characters, so the dot in "a.b" is not taken for the
    // extension, and the capitals are kept.
    EXPECT_EQ(NumberedChartPath("a.b.SVG", 7, 100), "a.b-007.SVG");
}

} // namespace
