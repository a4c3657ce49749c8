// Telling whole reports from one that a killed program left half-written.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "report.h"
#include "sim_state.h"
#include "test_dir.h"
#include "torn_report.h"

namespace {

// Wiping the whole state first makes each report independent of the previous one; parameters or a
// chart view set before the wipe would be lost.
std::string AReport(int16_t cellWidthCode) {
    SimState = SimStateRecord{};
    SimState.Params = SimParams{Bimodal, 3, 20, 2000000000, 4};
    ResetRun();
    SimState.Display.ChartView = 1;
    SetCellWidth(cellWidthCode);
    ComputeCutValues();
    RunIdleStep();
    static ReportText text;
    FormatReport(ComputeVariationStats(SimState), text);
    // Copied out by length because the static buffer is overwritten by the next call, and tests
    // hold two reports at once.
    return std::string(text.Bytes, text.Length);
}

size_t Keep(const std::string& bytes) {
    return LengthWithoutTornReport(bytes.data(), bytes.size());
}

} // namespace

// A cut of 1 to 19 bytes is matched as a prefix of the 20-byte header; from 20 on, the second
// header is found and its report proves incomplete.
TEST(TornReport, WholeReportsAreKeptAndEveryCutIsFound) {
    const std::string first = AReport(4), second = AReport(1);
    EXPECT_EQ(Keep(""), 0u);
    EXPECT_EQ(Keep("\r\nDate/Ti"), 0u);
    EXPECT_EQ(Keep(first), first.size());
    EXPECT_EQ(Keep(first + second), first.size() + second.size());
    // Whatever prefix of the second report a killed write left, exactly the
    // first report stays.
    for (size_t cut = 1; cut < second.size(); ++cut)
        ASSERT_EQ(Keep(first + second.substr(0, cut)), first.size()) << "cut at " << cut;
}

TEST(TornReport, OtherTextIsLeftAlone) {
    const std::string report = AReport(2);
    EXPECT_EQ(Keep("notes of my own\r\n"), 17u);
    // The 21 added bytes do not begin like a report header, so they count as foreign text and
    // stay.
    EXPECT_EQ(Keep(report + "notes added by hand\r\n"), report.size() + 21);
    EXPECT_EQ(Keep("notes\r\n" + report), report.size() + 7);
}

using TornReportFile = InTempDir;

TEST_F(TornReportFile, OpeningCutsTheTornTailOff) {
    const std::string whole = AReport(4), next = AReport(2);
    // Half a report ends before its last chart row, so only `whole` may remain.
    WriteFileBytes(ResultsFileName, whole + next.substr(0, next.size() / 2));
    ASSERT_TRUE(OpenResultsFile());
    std::fclose(ResultsFile);
    ResultsFile = nullptr;
    EXPECT_EQ(ReadFileBytes(ResultsFileName), whole);
}
