// The idle and paint steps: hooks, redraw requests and the end of a run.
#include <gtest/gtest.h>

#include <vector>

#include "driver.h"
#include "sim_state.h"
#include "test_support.h"

namespace {

std::vector<char> Calls;
int32_t AveragesAtReport = -1;

void RecordPrepare() {
    Calls.push_back('P');
}
void RecordDraw() {
    Calls.push_back('D');
}
void RecordReport() {
    Calls.push_back('R');
    AveragesAtReport = SimState.Run.TotalAverages;
}

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartRunForTest(Uniform, 2, 10, 1);
        Calls.clear();
        AveragesAtReport = -1;
        PrepareHook = RecordPrepare;
        DrawHook = RecordDraw;
        ReportHook = RecordReport;
    }
    void TearDown() override { ResetEngineState(); }
    std::string Trace() const { return std::string(Calls.begin(), Calls.end()); }
};

} // namespace

TEST_F(DriverTest, RedrawRequestPreparesOnceBeforeTheBatch) {
    SimState.Display.RedrawPending = 1;
    RunIdleStep();
    RunIdleStep();
    EXPECT_EQ(Trace(), "PDD");
    EXPECT_EQ(SimState.Display.RedrawPending, 0);
    EXPECT_EQ(SimState.Run.TotalAverages, 20);
}

TEST_F(DriverTest, PaintStepAlwaysPreparesAndClearsTheRequest) {
    RunPaintStep();
    SimState.Display.RedrawPending = 1;
    RunPaintStep();
    EXPECT_EQ(Trace(), "PDPD");
    EXPECT_EQ(SimState.Display.RedrawPending, 0);
}

TEST_F(DriverTest, RunEndsWhenTheCountReachesTheMaximum) {
    SimState.Params.MaxReplications = 21;
    RunIdleStep();
    RunIdleStep(); // 20: one below
    EXPECT_EQ(Trace(), "DD");
    RunIdleStep(); // 30 >= 21
    EXPECT_EQ(Trace(), "DDDR");
    EXPECT_EQ(AveragesAtReport, 30);
    EXPECT_EQ(SimState.Run.TotalAverages, 0);

    SimState.Params.MaxReplications = 10; // exactly reached ends too
    RunPaintStep();
    EXPECT_EQ(AveragesAtReport, 10);
    EXPECT_EQ(SimState.Run.TotalAverages, 0);
}

TEST_F(DriverTest, EveryStepEndsARunWhenTheBatchExceedsTheMaximum) {
    SimState.Params.MaxReplications = 1000;
    SimState.Params.RefreshDelay = 10000;
    for (int i = 0; i < 3; ++i) {
        RunIdleStep();
        EXPECT_EQ(AveragesAtReport, 10000);
    }
    EXPECT_EQ(Trace(), "DRDRDR");
}

namespace {

// A report that lets one repaint through, as the windowed program's notice does.
void ReportWithNestedRepaint() {
    RecordReport();
    RunPaintStep();
}

} // namespace

TEST_F(DriverTest, RepaintDuringTheReportDoesNotReportTwice) {
    ReportHook = ReportWithNestedRepaint;
    SimState.Params.MaxReplications = 10;
    RunIdleStep();
    EXPECT_EQ(Trace(), "DRPD"); // the nested step ran its batch and drew, no second R
    EXPECT_EQ(SimState.Run.TotalAverages, 0);
    RunIdleStep();
    EXPECT_EQ(Trace(), "DRPDDRPD"); // and the next run ends normally
}

TEST(DriverHeadless, RunsWithoutHooks) {
    StartRunForTest(Normal, 3, 10, 1);
    SimState.Params.MaxReplications = 25;
    for (int i = 0; i < 3; ++i) RunIdleStep();
    EXPECT_EQ(SimState.Run.TotalAverages, 0); // ended at 30 and reset
    RunIdleStep();
    EXPECT_EQ(SimState.Run.TotalAverages, 10);
}
