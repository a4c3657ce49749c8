// The program end to end: its start-up, the menu commands with their check
// marks and restarts, saving the parameters, the results report and its
// notices, the automatic end of a run, a menu bar wrapped in a narrow window,
// and the ways the program ends.
#include <sys/resource.h>

#include <csignal>

#include "main_window.h"
#include "program_test_support.h"

using namespace headless;

namespace {

const std::vector<UINT> ViewItems = {CmdViewAverages, CmdViewLastSample, CmdViewSampled};
const std::vector<UINT> CellItems = {CmdCellOneUnit, CmdCellHalfUnit, CmdCellQuarterUnit};
const std::vector<UINT> ShapeItems = {CmdShapeUniform, CmdShapeSkewed, CmdShapeBimodal,
                                      CmdShapeNormal};

std::vector<UINT> AllMarkedItems() {
    std::vector<UINT> all = ViewItems;
    all.insert(all.end(), CellItems.begin(), CellItems.end());
    all.insert(all.end(), ShapeItems.begin(), ShapeItems.end());
    return all;
}

// What the state looked like when the first run was reset: the first clock
// reading of the process is taken by that ResetRun.
struct FirstResetView {
    bool Seen = false;
    int16_t SampleSize = 0;
    bool ResultsOpen = false;
    HWND Window = 0;
    int16_t CellCount = 0;
};
FirstResetView FirstReset;

int64_t ClockNotingFirstReset() {
    if (!FirstReset.Seen) {
        FirstReset = {true, SimState.Params.SampleSize, ResultsFile != nullptr, MainWindow,
                      SimState.Display.CellCount};
    }
    return FixedTime;
}

} // namespace

TEST_F(ProgramTest, StartsWithParametersFirstRunWindowAndMarksInThatOrder) {
    WriteParams(3, 7, 50, 5000, 123);
    // Leftovers that the start-up must replace with its own settings.
    SimState.Display.ChartView = 3;
    SimState.Display.ColorCursor = 7;
    SetCellWidth(4);
    FirstReset = {};
    ClockSource = ClockNotingFirstReset;

    RunProgram({CallStep([] {
        ASSERT_TRUE(FirstReset.Seen);
        EXPECT_EQ(FirstReset.SampleSize, 7) << "parameters are read before the first reset";
        EXPECT_TRUE(FirstReset.ResultsOpen) << "the results file is opened before the reset";
        EXPECT_EQ(FirstReset.Window, 0) << "the window is created after the reset";
        EXPECT_EQ(FirstReset.CellCount, 10) << "the cell width is set after the reset";
        EXPECT_EQ(SimState.Generator.RunSeed, -123);

        // Only the first repaint has run a batch so far, over the window's
        // measured client area.
        EXPECT_EQ(SimState.Run.TotalAverages, 50);
        EXPECT_GT(ClientWidth, 0);
        EXPECT_GT(ClientHeight, 0);
        EXPECT_EQ(SimState.Display.ChartView, 1);
        EXPECT_EQ(SimState.Display.CellCount, 40);
        // The first batch's 40 bars took colours 1..40 from a cursor started at 0.
        EXPECT_EQ(SimState.Display.ColorCursor, 0);
        EXPECT_EQ(SimState.Cells.BarEntry[0].BarColor.Blue, 255);
        EXPECT_EQ(SimState.Cells.BarEntry[0].BarColor.Red, 0);

        EXPECT_EQ(CheckedAmong(AllMarkedItems()),
                  (std::vector<UINT>{CmdViewAverages, CmdCellQuarterUnit, CmdShapeBimodal}));
        EXPECT_TRUE(std::filesystem::exists(ResultsFileName));
        EXPECT_EQ(FindWindowByCaption(MainWindowTitle), MainWindow);
    })});
}

struct ShapeMarkCase {
    int ShapeCode;
    UINT Item;
};

class ShapeMarkTest : public ProgramTest, public ::testing::WithParamInterface<ShapeMarkCase> {};

TEST_P(ShapeMarkTest, StartUpMarksTheShapeOfTheParameterFile) {
    WriteParams(GetParam().ShapeCode, 2, 100, 2000000000, 1);
    const UINT item = GetParam().Item;
    RunProgram(
        {CallStep([item] { EXPECT_EQ(CheckedAmong(ShapeItems), std::vector<UINT>{item}); })});
}

// 9 is brought to 4 by the parameter file's own rule.
INSTANTIATE_TEST_SUITE_P(EachShape, ShapeMarkTest,
                         ::testing::Values(ShapeMarkCase{1, CmdShapeUniform},
                                           ShapeMarkCase{2, CmdShapeSkewed},
                                           ShapeMarkCase{3, CmdShapeBimodal},
                                           ShapeMarkCase{4, CmdShapeNormal},
                                           ShapeMarkCase{9, CmdShapeNormal}));

struct CommandCase {
    const char* Name;
    const char* Title;
    const char* Item;
    std::vector<UINT> Group;
    UINT Checked;
    bool (*Applied)(); // the field the command sets holds its new value
    bool Restarts;
};

class MenuCommandTest : public ProgramTest, public ::testing::WithParamInterface<CommandCase> {};

// The run restarted by a command has had no batch yet at the first idle poll
// after it; a view command neither restarts nor asks for the drawing area.
TEST_P(MenuCommandTest, MarksItsGroupSetsItsFieldAndRestartsOnlyWhenItChangesTheRun) {
    const CommandCase& c = GetParam();
    WriteParams(1, 2, 10, 2000000000, 5);
    static int32_t before;
    RunProgram({
        {AfterIdlePolls(20), Call([] { before = SimState.Run.TotalAverages; })},
        MenuStep(c.Title, c.Item),
        {When([&c] { return c.Restarts ? SimState.Run.TotalAverages < before : c.Applied(); }),
         Call([&c] {
             EXPECT_EQ(CheckedAmong(c.Group), std::vector<UINT>{c.Checked});
             EXPECT_TRUE(c.Applied());
             if (c.Restarts) {
                 EXPECT_EQ(SimState.Display.RedrawPending, 1);
                 EXPECT_EQ(SimState.Run.TotalAverages, 0);
             } else {
                 EXPECT_EQ(SimState.Display.RedrawPending, 0);
                 EXPECT_GE(SimState.Run.TotalAverages, before);
             }
             ClearTrace();
         })},
        // The next idle step clears and measures the window only after a restart.
        CallStep([&c] {
            bool erased = false;
            for (const TraceOp& op : Trace())
                erased = erased || (op.kind == TraceOp::Kind::Erase && op.window == MainWindow);
            EXPECT_EQ(erased, c.Restarts);
            EXPECT_EQ(SimState.Display.RedrawPending, 0);
        }),
    });
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, MenuCommandTest,
    ::testing::Values(
        // Averages is the view shown at start: choosing it again is harmless.
        CommandCase{"Averages", "Histograms", "Distribution of Averages", ViewItems,
                    CmdViewAverages, [] { return SimState.Display.ChartView == 1; }, false},
        CommandCase{"LastSample", "Histograms", "Values in Last Sample", ViewItems,
                    CmdViewLastSample, [] { return SimState.Display.ChartView == 2; }, false},
        CommandCase{"Sampled", "Histograms", "Distribution Being Sampled", ViewItems,
                    CmdViewSampled, [] { return SimState.Display.ChartView == 3; }, false},
        // Uniform is the shape of the parameter file: re-chosen, it still restarts.
        CommandCase{"Uniform", "Sample", "Uniform", ShapeItems, CmdShapeUniform,
                    [] { return SimState.Params.ShapeCode == 1; }, true},
        CommandCase{"Skewed", "Sample", "Skewed", ShapeItems, CmdShapeSkewed,
                    [] { return SimState.Params.ShapeCode == 2; }, true},
        CommandCase{"Bimodal", "Sample", "Bimodal", ShapeItems, CmdShapeBimodal,
                    [] { return SimState.Params.ShapeCode == 3; }, true},
        CommandCase{"Normal", "Sample", "Normal", ShapeItems, CmdShapeNormal,
                    [] { return SimState.Params.ShapeCode == 4; }, true},
        CommandCase{
            "OneUnit", "Cell Width", "One Unit", CellItems, CmdCellOneUnit,
            [] { return SimState.Display.CellCount == 10 && SimState.Display.CutVal[9] == -5.0; },
            true},
        CommandCase{
            "HalfUnit", "Cell Width", "Half Unit", CellItems, CmdCellHalfUnit,
            [] { return SimState.Display.CellCount == 20 && SimState.Display.CutVal[19] == -5.0; },
            true},
        // Quarter unit is the width at start: re-chosen, it still restarts.
        CommandCase{
            "QuarterUnit", "Cell Width", "Quarter Unit", CellItems, CmdCellQuarterUnit,
            [] { return SimState.Display.CellCount == 40 && SimState.Display.CutVal[39] == -5.0; },
            true}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

TEST_F(ProgramTest, CommandsOutsideTheMenuGoToTheDefaultProcedure) {
    RunProgram({CallStep([] {
        const SimStateRecord before = SimState;
        for (WPARAM id : {WPARAM{38}, WPARAM{123}, WPARAM{999}}) {
            EXPECT_EQ(MainWndProc(MainWindow, WM_COMMAND, id, 0),
                      DefWindowProc(MainWindow, WM_COMMAND, id, 0));
        }
        // Nothing was restarted, redrawn, shown or marked.
        EXPECT_EQ(SimState.Run.TotalAverages, before.Run.TotalAverages);
        EXPECT_EQ(SimState.Display.RedrawPending, 0);
        EXPECT_EQ(SimState.Display.ChartView, 1);
        EXPECT_EQ(OpenWindowCaptions(), std::vector<std::string>{MainWindowTitle});
        EXPECT_EQ(CheckedAmong(AllMarkedItems()),
                  (std::vector<UINT>{CmdViewAverages, CmdCellQuarterUnit, CmdShapeUniform}));
    })});
}

struct SampleSizeCloseCase {
    const char* Name;
    int Button;
    int16_t SampleSize;
};

class SampleSizeDialogTest : public ProgramTest,
                             public ::testing::WithParamInterface<SampleSizeCloseCase> {};

TEST_P(SampleSizeDialogTest, RestartsTheRunWhicheverButtonClosesIt) {
    const SampleSizeCloseCase& c = GetParam();
    WriteParams(1, 2, 10, 2000000000, 5);
    const std::string caption = "Number of Values to be Averaged";
    std::vector<Step> steps = {MenuStep("Sample", "Number of Values"),
                               {WhenWindowOpen(caption), Call([] {})}};
    AppendTyping(steps, 207, "50");
    steps.push_back({AfterIdlePolls(0), ClickControl(caption, c.Button)});
    steps.push_back({WhenWindowClosed(caption), Call([&c] {
                         EXPECT_EQ(SimState.Params.SampleSize, c.SampleSize);
                         EXPECT_EQ(SimState.Display.RedrawPending, 1);
                         EXPECT_EQ(SimState.Run.TotalAverages, 0);
                     })});
    RunProgram(steps);
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, SampleSizeDialogTest,
                         ::testing::Values(SampleSizeCloseCase{"Ok", IDOK, 50},
                                           SampleSizeCloseCase{"Cancel", IDCANCEL, 2}),
                         [](const ::testing::TestParamInfo<SampleSizeCloseCase>& info) {
                             return info.param.Name;
                         });

TEST_F(ProgramTest, SaveParameterSettingsWritesTheFileAndConfirmsIt) {
    WriteParams(1, 37, 250, 50000, 9);
    const std::string notice = "Parameters Saved...";
    RunProgram({
        MenuStep("Sample", "Normal"),
        MenuStep("File", "Save Parameter"),
        {WhenWindowOpen(notice), Call([] {
             const std::string text = ReadBytes(ParamFileName);
             EXPECT_EQ(text.substr(0, text.find("\r\n\r\n")),
                       "     4  ;shape of distribution being sampled\r\n"
                       "    37  ;number of observations averaged (one simulation cycle)\r\n"
                       "   250  ;screen refresh delay in cycles\r\n"
                       " 50000  ;maximum cycles before automatic termination\r\n"
                       "     9  ;random number seed");
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(notice), Call([] {})},
    });
}

// Root ignores permission bits, so the file is made unwritable by means it
// cannot bypass: a directory where the file should be, or a limit on how
// large a file may grow that cuts the write short.
struct UnwritableCase {
    const char* Name;
    bool DirectoryInPlace;
};

class UnwritableParamsTest : public ProgramTest,
                             public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableParamsTest, SaveShowsNoNoticeAndKeepsWhatWasThere) {
    static std::string original;
    if (GetParam().DirectoryInPlace) {
        std::filesystem::create_directory(ParamFileName);
        original.clear();
    } else {
        WriteParams(2, 9, 100, 9000, 4);
        original = ReadBytes(ParamFileName);
    }
    static rlimit saved;
    const bool limitSize = !GetParam().DirectoryInPlace;
    RunProgram({
        CallStep([limitSize] {
            if (!limitSize) return;
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limit = saved;
            limit.rlim_cur = 40;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }),
        MenuStep("File", "Save Parameter"),
        {AfterIdlePolls(20), Call([limitSize] {
             if (limitSize) ::setrlimit(RLIMIT_FSIZE, &saved);
             EXPECT_EQ(OpenWindowCaptions(), std::vector<std::string>{MainWindowTitle});
             if (limitSize)
                 EXPECT_EQ(ReadBytes(ParamFileName), original);
             else
                 EXPECT_TRUE(std::filesystem::is_directory(ParamFileName));
         })},
    });
}

INSTANTIATE_TEST_SUITE_P(RootProof, UnwritableParamsTest,
                         ::testing::Values(UnwritableCase{"DirectoryInPlace", true},
                                           UnwritableCase{"WriteCutShort", false}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) {
                             return info.param.Name;
                         });

TEST_F(ProgramTest, WriteDetailedOutputAppendsTheReportAndTheRunGoesOn) {
    WriteParams(2, 5, 100, 2000000000, 77);
    const std::string notice = "Results Saved...";
    static int32_t reported;
    RunProgram({
        {AfterIdlePolls(30), ClickMenuItem(MainWindowTitle, "File", "Write Detailed")},
        {WhenWindowOpen(notice), Call([] {
             reported = SimState.Run.TotalAverages;
             const std::string report = ReadBytes(ResultsFileName);
             const std::string averages = std::to_string(reported);
             const std::string head =
                 "\r\nDate/Time Stamp : Thu Jan 01 00:00:00 2026\r\n"
                 "Elapsed Simulation Time (seconds) = 0     (hours) =   0.00\r\n"
                 "     2  ;shape code => Skewed....Triangle with Mode at -5\r\n"
                 "Observations per Average     = 5\r\n"
                 "Total Number of Averages     = " +
                 averages +
                 "\r\n"
                 "Total Number of Observations = " +
                 std::to_string(reported * 5) +
                 "\r\n"
                 "Screen Refresh Delay Cycles  = 100\r\n"
                 "Random Number Seed  = -77\r\n";
             EXPECT_EQ(report.substr(0, head.size()), head);
             EXPECT_EQ(CountOf(report, "\n"), CountOf(report, "\r\n"));
             EXPECT_EQ(CountOf(report, "Averages Histogram...\r\n"), 1u);
             EXPECT_EQ(CountOf(report, "Cumulative Histogram...\r\n"), 1u);
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(notice),
         Call([] { EXPECT_GE(SimState.Run.TotalAverages, reported) << "the run is not reset"; })},
    });
}

// Commands typed ahead are carried out before the next batch, so a report
// can come after a change of cell width and before the new cells' first
// batch. The old layout's fractions and maxima then belong to no cell shown:
// the report must not carry them, nor bars longer than a full one. Here rows
// 11 to 40 were last filled by the first run's 40 cells, and the maxima by
// the 10 cells after it.
TEST_F(ProgramTest, AReportBeforeTheNewCellsFirstBatchShowsEmptyCells) {
    WriteParams(4, 5, 100, 2000000000, 77);
    const std::string notice = "Results Saved...";
    RunProgram({
        {AfterIdlePolls(10), ClickMenuItem(MainWindowTitle, "Cell Width", "One Unit")},
        {AfterIdlePolls(10), Call([] {
             PostMessage(MainWindow, WM_COMMAND, CmdCellQuarterUnit, 0);
             PostMessage(MainWindow, WM_COMMAND, CmdWriteResults, 0);
         })},
        {WhenWindowOpen(notice), Call([] {
             const std::string report = ReadBytes(ResultsFileName);
             EXPECT_EQ(CountOf(report, "Total Number of Averages     = 0\r\n"), 1u)
                 << "no batch ran before the report";
             const size_t table = report.find("Row  CutVal");
             ASSERT_NE(table, std::string::npos);
             std::istringstream rows(report.substr(table));
             std::string row;
             std::getline(rows, row);
             for (int i = 1; i <= 40; ++i) {
                 ASSERT_TRUE(std::getline(rows, row));
                 EXPECT_EQ(row.substr(11), " 0.000000000 0.000000000 0.000000000\r") << row;
             }
             EXPECT_EQ(CountOf(report, "\xdf"), 0u) << "every chart row holds its label alone";
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(notice), Call([] {})},
        {AfterIdlePolls(2), Call([] {
             EXPECT_GT(SimState.Run.TotalAverages, 0);
             EXPECT_GT(SimState.Cells.MaxAvgFract, 0.0) << "the new cells' first batch fills them";
         })},
    });
}

TEST_F(ProgramTest, AReportThatCannotBeWrittenHasItsOwnNotice) {
    std::filesystem::create_directory(ResultsFileName);
    const std::string notice = "Results Not Saved...";
    RunProgram({
        MenuStep("File", "Write Detailed"),
        {WhenWindowOpen(notice), Call([notice] {
             EXPECT_EQ(OpenWindowCaptions(), (std::vector<std::string>{MainWindowTitle, notice}));
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {WhenWindowClosed(notice),
         Call([] { EXPECT_TRUE(std::filesystem::is_directory(ResultsFileName)); })},
    });
}

// With 1000 cycles a batch and 1000 averages a run, the very first batch,
// run by the first repaint inside the start-up, ends the run: its report
// comes before the start-up has set the menu marks.
TEST_F(ProgramTest, AFinishedRunIsReportedOnceThenANewRunStarts) {
    WriteParams(1, 2, 1000, 1000, 5);
    const std::string notice = "Results Saved...";
    RunProgram({
        {WhenWindowOpen(notice), Call([] {
             EXPECT_EQ(CheckedAmong(AllMarkedItems()), AllMarkedItems())
                 << "the resource template's marks, all set";
             EXPECT_EQ(SimState.Run.TotalAverages, 1000);
             EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);
         })},
        // A repaint under the notice runs its batch but starts no second report.
        {AfterIdlePolls(0), Call([] { InvalidateRect(MainWindow, nullptr, TRUE); })},
        {AfterIdlePolls(10), Call([notice] {
             EXPECT_EQ(SimState.Run.TotalAverages, 2000);
             EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);
             EXPECT_EQ(OpenWindowCaptions(), (std::vector<std::string>{MainWindowTitle, notice}));
             // Let the next run go on, so that the script can end the program.
             SimState.Params.MaxReplications = 2000000000;
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(notice), Call([] {
             EXPECT_LT(SimState.Run.TotalAverages, 2000) << "the run was reset";
             EXPECT_EQ(CheckedAmong(AllMarkedItems()),
                       (std::vector<UINT>{CmdViewAverages, CmdCellQuarterUnit, CmdShapeUniform}));
         })},
    });
}

// A program stopped while its end-of-run notice is open never returns from
// that report; the next program in the same process, after the reset every
// test and fuzz target makes, must still report the runs it finishes.
TEST_F(ProgramTest, AProgramStoppedUnderTheEndOfRunNoticeLeavesTheNextOneReporting) {
    WriteParams(1, 2, 1000, 1000, 5);
    const std::string notice = "Results Saved...";
    HeadlessScript stopped;
    stopped.stopWhenDone = true;
    stopped.steps = {{WhenWindowOpen(notice), Call([] {})}};
    const HeadlessResult first = RunHeadless(stopped);
    ASSERT_TRUE(first.ok()) << first.failure;
    ASSERT_FALSE(first.returned) << "stopped under the notice";
    ASSERT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);

    ResetProgramState();
    HeadlessScript next;
    // Its first batch ends its first run at once; a few polls are plenty.
    next.maxIdlePolls = 100;
    next.steps = {
        {WhenWindowOpen(notice), Call([] {
             EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 2u);
             SimState.Params.MaxReplications = 2000000000;
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(notice), ClickMenuItem(MainWindowTitle, "File", "Exit")},
    };
    const HeadlessResult second = RunHeadless(next);
    EXPECT_TRUE(second.ok()) << second.failure;
    EXPECT_TRUE(second.returned);
    EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 2u);
}

struct EndCase {
    const char* Name;
    Action Ending;
};

class EndTest : public ProgramTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, EndsWithStatusZeroAndSavesNothing) {
    HeadlessScript script;
    script.steps = {{AfterIdlePolls(5), GetParam().Ending}};
    const HeadlessResult result = RunHeadless(script);
    EXPECT_TRUE(result.ok()) << result.failure;
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(ParamFileName));
    EXPECT_EQ(ReadBytes(ResultsFileName), "");
}

INSTANTIATE_TEST_SUITE_P(
    MenuAndCloseButton, EndTest,
    ::testing::Values(EndCase{"FileExit", ClickMenuItem(MainWindowTitle, "File", "Exit")},
                      EndCase{"CloseButton", CloseWindow(MainWindowTitle)}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.Name; });

TEST_F(ProgramTest, AFailedClassRegistrationEndsAtOnceWithStatusZero) {
    // The class is taken already, so the program's own registration fails.
    const HeadlessResult result = RunHeadless(
        [](HINSTANCE instance, HINSTANCE, LPSTR line, int show) {
            RegisterMainClass(instance);
            return WinMain(instance, 0, line, show);
        },
        HeadlessScript{});
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(ResultsFileName)) << "the start-up never ran";
}

TEST_F(ProgramTest, ALaterInstanceUsesTheClassTheFirstRegistered) {
    WriteParams(4, 3, 100, 2000000000, 1);
    HeadlessScript script;
    script.steps = {CallStep([] {
                        EXPECT_EQ(FindWindowByCaption(MainWindowTitle), MainWindow);
                        EXPECT_EQ(SimState.Params.ShapeCode, 4);
                    }),
                    MenuStep("File", "Exit")};
    const HeadlessResult result = RunHeadless(
        [](HINSTANCE instance, HINSTANCE, LPSTR line, int show) {
            RegisterMainClass(instance);
            return WinMain(instance, instance, line, show);
        },
        script);
    EXPECT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(ResultsFileName));
}

// In a window too narrow for its five titles the menu bar takes two lines,
// and the chart is measured in the client area below them. The headless
// titles are 362 pixels wide in all; a line is 21 pixels high.
TEST_F(ProgramTest, ANarrowWindowWrapsTheMenuBarAndTheChartTakesWhatIsLeft) {
    WriteParams(1, 2, 100, 2000000000, 5);
    RunProgram({
        {AfterIdlePolls(0), ResizeWindow(MainWindowTitle, 300, 400)},
        {AfterIdlePolls(3), Call([] {
             EXPECT_EQ(MenuBarHeight(MainWindow), 2 * 21 + 1);
             EXPECT_EQ(ClientWidth, 300);
             EXPECT_EQ(ClientHeight, 400 - 21);
         })},
        MenuStep("Other", "About"),
        {WhenWindowOpen("About VORLEX..."), Key(VK_RETURN)},
        {WhenWindowClosed("About VORLEX..."), ResizeWindow(MainWindowTitle, 800, 400 - 21)},
        {AfterIdlePolls(3), Call([] {
             EXPECT_EQ(MenuBarHeight(MainWindow), 21 + 1);
             EXPECT_EQ(ClientHeight, 400);
         })},
    });
}
