// The program's loop around an end-of-run notice: keys typed while the notice
// closes reach the main window, and after the notice has been answered the
// loop gives the user a moment before the next batch, so that the smallest
// runs, which end within milliseconds, do not keep the program from being
// left. Time here is the headless clock: one millisecond per idle poll.
#include "program_test_support.h"

using namespace headless;

namespace {

const std::string SavedNotice = "Results Saved...";

struct TypeAheadCase {
    const char* Name;
    int RefreshDelay;
    bool Burst; // all keys at once while the notice is up; else 200 ms apart
};

class TypeAheadTest : public ProgramTest, public ::testing::WithParamInterface<TypeAheadCase> {};

// OK, then Alt, F, X: the program ends after the first notice, whether the
// keys come in one burst, all of them queued for the notice, or one by one
// while the window system uncovers the main window.
TEST_P(TypeAheadTest, OkThenAltFileExitEndsTheProgram) {
    WriteParams(1, 2, GetParam().RefreshDelay, 1000, 5);
    HeadlessScript script;
    script.maxIdlePolls = 20000;
    if (GetParam().Burst) {
        script.steps = {
            {WhenWindowOpen(SavedNotice), Call([] {
                 for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_MENU}, WPARAM{'F'}, WPARAM{'X'}})
                     Inject(Key(key));
             })}};
    } else {
        script.steps = {{WhenWindowOpen(SavedNotice), Key(VK_RETURN)},
                        {AfterIdlePolls(0), Expose(MainWindowTitle)},
                        {AfterIdlePolls(200), Key(VK_MENU)},
                        {AfterIdlePolls(200), Key('F')},
                        {AfterIdlePolls(200), Key('X')}};
    }
    const HeadlessResult result = RunHeadless(script);
    EXPECT_TRUE(result.ok()) << result.failure;
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);
}

INSTANTIATE_TEST_SUITE_P(SmallestRuns, TypeAheadTest,
                         ::testing::Values(TypeAheadCase{"BurstRefresh1000", 1000, true},
                                           TypeAheadCase{"BurstRefresh10", 10, true},
                                           TypeAheadCase{"ApartRefresh1000", 1000, false},
                                           TypeAheadCase{"ApartRefresh10", 10, false}),
                         [](const ::testing::TestParamInfo<TypeAheadCase>& info) {
                             return info.param.Name;
                         });

// A click on the menu bar in the moment after the notice gets through too.
TEST_F(ProgramTest, AClickAfterTheNoticeReachesTheMenu) {
    WriteParams(1, 2, 1000, 1000, 5);
    HeadlessScript script;
    script.maxIdlePolls = 20000;
    script.steps = {{WhenWindowOpen(SavedNotice), Key(VK_RETURN)},
                    {AfterIdlePolls(300), ClickMenuItem(MainWindowTitle, "File", "Exit")}};
    const HeadlessResult result = RunHeadless(script);
    EXPECT_TRUE(result.ok()) << result.failure;
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);
}

struct PaceCase {
    const char* Name;
    int RefreshDelay;
    int32_t MaxReplications;
    bool ResultsUnwritable;
    bool ViaMenu;       // the notice of File > Write Detailed Output
    DWORD FirstBatchAt; // milliseconds after the notice closed
};

class PaceTest : public ProgramTest, public ::testing::WithParamInterface<PaceCase> {};

// Only an answered end-of-run notice, saved or not, holds the next batch
// back, and for half a second; after any other notice the next batch runs at
// the next empty look at the queue, as always.
TEST_P(PaceTest, TheNextBatchAfterTheNotice) {
    const PaceCase& c = GetParam();
    WriteParams(1, 2, c.RefreshDelay, c.MaxReplications, 5);
    if (c.ResultsUnwritable) std::filesystem::create_directory(ResultsFileName);
    const std::string notice = c.ResultsUnwritable ? "Results Not Saved..." : SavedNotice;
    static DWORD closedAt;
    static int32_t averagesThen;
    std::vector<Step> steps;
    if (c.ViaMenu) steps.push_back(MenuStep("File", "Write Detailed"));
    steps.push_back(
        {WhenWindowOpen(notice), Call([] { SimState.Params.MaxReplications = 2000000000; })});
    steps.push_back({AfterIdlePolls(0), Key(VK_RETURN)});
    steps.push_back({WhenWindowClosed(notice), Call([] {
                         closedAt = GetTickCount();
                         averagesThen = SimState.Run.TotalAverages;
                     })});
    steps.push_back({When([] { return SimState.Run.TotalAverages != averagesThen; }), Call([c] {
                         EXPECT_EQ(GetTickCount() - closedAt, c.FirstBatchAt);
                         EXPECT_EQ(SimState.Run.TotalAverages, averagesThen + c.RefreshDelay)
                             << "one batch";
                     })});
    RunProgram(steps);
}

// The notice closes at one poll and the next poll is the first the script
// sees: one millisecond for a batch run at once. The moment ends at 500 ms,
// whose poll runs the batch that the script sees at the poll after it.
INSTANTIATE_TEST_SUITE_P(
    Notices, PaceTest,
    ::testing::Values(PaceCase{"EndOfRun", 1000, 1000, false, false, 500},
                      PaceCase{"EndOfRunNotSaved", 1000, 1000, true, false, 500},
                      PaceCase{"WriteDetailedOutput", 10, 2000000000, false, true, 1}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.Name; });

} // namespace
