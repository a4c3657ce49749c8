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
