// The program's frames with its drawing recorded against drawing at once:
// the same script run both ways must present the same frames, one by one,
// in the main window and in every dialog and notice, and leave the same
// pixels to read back.
#include "program_test_support.h"

using namespace headless;

namespace {

struct FramesCase {
    const char* Name;
    int RefreshDelay;
    long MaxReplications;
    std::vector<Step> (*Steps)();
};

std::vector<Step> ViewsShapesAndCellWidths() {
    return {
        {AfterIdlePolls(40), ClickMenuItem(MainWindowTitle, "Histograms", "Distribution Being")},
        {AfterIdlePolls(40), ClickMenuItem(MainWindowTitle, "Histograms", "Values in Last")},
        {AfterIdlePolls(40), ClickMenuItem(MainWindowTitle, "Cell Width", "One Unit")},
        {AfterIdlePolls(40), ClickMenuItem(MainWindowTitle, "Sample", "Normal")},
        {AfterIdlePolls(40), ClickMenuItem(MainWindowTitle, "Cell Width", "Half Unit")},
        {AfterIdlePolls(40), ClickMenuItem(MainWindowTitle, "Histograms", "Distribution of Av")},
        {AfterIdlePolls(40), Call([] {})},
    };
}

// Runs end every few batches: the "Results Saved..." notice comes up over
// the window, which goes on painting under it; then two dialogs.
std::vector<Step> NoticesAndDialogs() {
    return {
        {WhenWindowOpen("Results Saved..."), Call([] {})},
        {AfterIdlePolls(30), Key(VK_RETURN)},
        {WhenWindowClosed("Results Saved..."), Call([] {})},
        {AfterIdlePolls(0), ClickMenuItem(MainWindowTitle, "Other", "About")},
        {WhenWindowOpen("About VORLEX..."), Call([] {})},
        {AfterIdlePolls(30), Key(VK_RETURN)},
        {WhenWindowClosed("About VORLEX..."), Call([] {})},
        {AfterIdlePolls(0), ClickMenuItem(MainWindowTitle, "Other", "Compare")},
        {WhenWindowOpen("Compare Variation Statistics..."), Call([] {})},
        {AfterIdlePolls(30), Key(VK_RETURN)},
        {WhenWindowClosed("Compare Variation Statistics..."), Call([] {})},
    };
}

// The window resized and uncovered, and a menu's pop-up open over it while
// the window repaints under it.
std::vector<Step> ResizesAndAnOpenMenu() {
    return {
        {AfterIdlePolls(30), ResizeWindow(MainWindowTitle, 640, 400)},
        {AfterIdlePolls(30), Expose(MainWindowTitle)},
        {AfterIdlePolls(30), ClickMenuTitle(MainWindowTitle, "Other")},
        {AfterIdlePolls(20), Expose(MainWindowTitle)},
        {AfterIdlePolls(40), Key(VK_ESCAPE)},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {AfterIdlePolls(30), ResizeWindow(MainWindowTitle, 1000, 700)},
        {AfterIdlePolls(40), Call([] {})},
    };
}

class PresentedFramesTest : public ProgramTest, public ::testing::WithParamInterface<FramesCase> {
  protected:
    struct Frames {
        std::vector<PresentedFrame> presented;
        std::vector<COLORREF> shown; // a column of the main window's pixels at the end
    };

    Frames Run(bool drawAtOnce) {
        const FramesCase& c = GetParam();
        ResetProgramState();
        std::filesystem::remove(dir_ / "vorlex.sav");
        WriteParams(1, 2, c.RefreshDelay, c.MaxReplications, 7);
        Frames frames;
        HeadlessScript script;
        script.steps = c.Steps();
        script.steps.push_back(CallStep([&frames] {
            for (int y = 0; y < 400; y += 3) frames.shown.push_back(Pixel(MainWindow, 321, y));
        }));
        script.steps.push_back(MenuStep("File", "Exit"));
        script.trace = false;
        script.drawAtOnce = drawAtOnce;
        script.keepFrames = true;
        const HeadlessResult result = RunHeadless(script);
        EXPECT_TRUE(result.ok()) << result.failure;
        EXPECT_EQ(result.exitStatus, 0);
        frames.presented = result.frames;
        return frames;
    }
};

TEST_P(PresentedFramesTest, RecordedDrawingPresentsTheFramesOfDrawingAtOnce) {
    const Frames atOnce = Run(true);
    const Frames recorded = Run(false);
    EXPECT_GT(atOnce.presented.size(), 10u);
    ASSERT_EQ(atOnce.presented.size(), recorded.presented.size());
    for (size_t i = 0; i < atOnce.presented.size(); ++i) {
        ASSERT_EQ(atOnce.presented[i].window, recorded.presented[i].window) << "frame " << i;
        ASSERT_EQ(atOnce.presented[i].digest, recorded.presented[i].digest) << "frame " << i;
    }
    EXPECT_EQ(atOnce.shown, recorded.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PresentedFramesTest,
    ::testing::Values(FramesCase{"ViewsShapesAndCellWidths", 1000, 2000000000,
                                 ViewsShapesAndCellWidths},
                      FramesCase{"NoticesAndDialogs", 10, 1000, NoticesAndDialogs},
                      FramesCase{"ResizesAndAnOpenMenu", 100, 2000000000, ResizesAndAnOpenMenu}),
    [](const ::testing::TestParamInfo<FramesCase>& info) { return info.param.Name; });

} // namespace

namespace {

struct PaceOutcome {
    uint64_t idleSteps = 0, presents = 0;
    DWORD milliseconds = 0; // the clock's advance over the steps
    int32_t averages = 0;   // added over them
    std::string reports;    // vorlex.sav
};

class ClassroomPaceTest : public ProgramTest {
  protected:
    static PaceOutcome RunPaced(bool paced);
};

// Runs the program at the default pace or the classroom pace, measuring 50
// idle steps after the first 20, at Samples Between Refreshes 10 and runs of
// 1000 averages (a report every hundred batches: two, their notices
// answered).
PaceOutcome ClassroomPaceTest::RunPaced(bool paced) {
    ResetProgramState();
    std::filesystem::remove("vorlex.sav");
    WriteParams(1, 2, 10, 1000, 7);
    PaceOutcome out;
    uint64_t steps0 = 0, presents0 = 0;
    DWORD clock0 = 0;
    int32_t averages0 = 0;
    HeadlessScript script;
    script.paced = paced;
    script.trace = false;
    script.steps = {
        {AfterIdlePolls(20), Call([&] {
             steps0 = IdlePolls();
             presents0 = Presents();
             clock0 = GetTickCount();
             averages0 = SimState.Run.TotalAverages;
         })},
        {AfterIdlePolls(50), Call([&] {
             out.idleSteps = IdlePolls() - steps0;
             out.presents = Presents() - presents0;
             out.milliseconds = GetTickCount() - clock0;
             out.averages = SimState.Run.TotalAverages - averages0;
         })},
        {WhenWindowOpen("Results Saved..."), Key(VK_RETURN)},
        {WhenWindowClosed("Results Saved..."), Call([] {})},
        {WhenWindowOpen("Results Saved..."), Key(VK_RETURN)},
        {WhenWindowClosed("Results Saved..."), Call([] {})},
        {AfterIdlePolls(0), ClickMenuItem(MainWindowTitle, "File", "Exit")},
    };
    const HeadlessResult result = RunHeadless(script);
    EXPECT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.exitStatus, 0);
    out.reports = ReadBytes("vorlex.sav");
    return out;
}

} // namespace

TEST_F(ClassroomPaceTest, ShowsEveryBatchOneAFrameAndChangesNothingElse) {
    const PaceOutcome quick = RunPaced(false);
    const PaceOutcome paced = RunPaced(true);
    // Paced, every idle step's chart is presented, and a step takes a frame
    // of the 60 Hz display: ten averages a frame.
    EXPECT_EQ(paced.idleSteps, 51u);
    EXPECT_GE(paced.presents, paced.idleSteps - 1);
    EXPECT_LE(paced.presents, paced.idleSteps + 1);
    EXPECT_GE(paced.milliseconds, 50u * 1000 / 60);
    EXPECT_EQ(paced.averages, 10 * static_cast<int32_t>(paced.idleSteps));
    // At the default pace the steps go on between presents.
    EXPECT_EQ(quick.idleSteps, 51u);
    EXPECT_LT(quick.presents * 10, quick.idleSteps);
    EXPECT_EQ(quick.averages, paced.averages);
    // The runs, their reports and their notices are the same.
    EXPECT_EQ(CountOf(paced.reports, "Total Number of Averages"), 2u);
    EXPECT_EQ(paced.reports, quick.reports);
}
