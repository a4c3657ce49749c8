// The Compare Variation Statistics dialog: which figure each field shows, in
// which format, and that only its own button closes it.
#include <cmath>
#include <cstdlib>

#include "compare_dialog.h"
#include "program_test_support.h"
#include "stats.h"

using namespace headless;

namespace {

const std::string Caption = "Compare Variation Statistics...";

// Ties a field's control ID to the statistic it must show through a pointer to member, so one loop
// can check the whole table against a freshly computed VariationStats.
struct ShownValue {
    int Id;
    double VariationStats::*Value;
    double Precision; // half a unit of the last decimal shown
};

// The eight statistics the dialog shows; the two means are not among them.
const ShownValue ShownValues[] = {
    {StatVarianceOfData, &VariationStats::VarianceOfData, 0.0005},
    {StatVarianceOfAverages, &VariationStats::VarianceOfAverages, 0.0005},
    {StatVarianceRatio, &VariationStats::VarianceRatio, 0.000005},
    {StatTheoreticalVarianceReduction, &VariationStats::TheoreticalVarianceReduction, 0.000005},
    {StatStdErrorOfData, &VariationStats::StdErrorOfData, 0.0005},
    {StatStdErrorOfAverages, &VariationStats::StdErrorOfAverages, 0.0005},
    {StatStdErrorRatio, &VariationStats::StdErrorRatio, 0.000005},
    {StatTheoreticalStdErrorReduction, &VariationStats::TheoreticalStdErrorReduction, 0.000005},
};

} // namespace

// The expected figures are kept as padded text, so the comparison covers the field width as well
// as the number: 1/sqrt(2) is "0.70711" behind three blanks, ten characters in all.
struct CompareCase {
    const char* Name;
    int SampleSize;
    const char* ShownN;
    const char* OneOverN;
    const char* OneOverSqrtN;
};

class CompareDialogTest : public ProgramTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareDialogTest, ShowsTheRunsFiguresAndStaysOpenOnEscapeAndClose) {
    const CompareCase& c = GetParam();
    // A limit of 2000000000 averages keeps the run from ending, and its notice from appearing,
    // while the script is at work.
    WriteParams(4, c.SampleSize, 100, 2000000000, 11);
    RunProgram({
        {AfterIdlePolls(10), ClickMenuItem(MainWindowTitle, "Other", "Compare")},
        {WhenWindowOpen(Caption), Call([&c] {
             // These three depend on N alone and can be compared as exact text; the others depend
             // on the sampled data.
             EXPECT_EQ(DialogText(Caption, StatSampleSize), c.ShownN);
             EXPECT_EQ(DialogText(Caption, StatTheoreticalVarianceReduction), c.OneOverN);
             EXPECT_EQ(DialogText(Caption, StatTheoreticalStdErrorReduction), c.OneOverSqrtN);
             // Nothing runs while the dialog is open, so the figures are the
             // state's own.
             const VariationStats stats = ComputeVariationStats(SimState);
             for (const ShownValue& v : ShownValues) {
                 const std::string text = DialogText(Caption, v.Id);
                 // Ten is the minimum width ShowValue pads to, so a longer text would mean a
                 // figure of a million or more at three decimals.
                 EXPECT_EQ(text.size(), 10u) << v.Id << ": '" << text << "'";
                 EXPECT_NEAR(std::atof(text.c_str()), stats.*v.Value, v.Precision) << v.Id;
             }
             const double varianceRatio = std::atof(DialogText(Caption, StatVarianceRatio).c_str());
             const double errorRatio = std::atof(DialogText(Caption, StatStdErrorRatio).c_str());
             // The tolerance allows for both texts being rounded: near a variance ratio of 0.01
             // the square root has slope 5, so an error of 0.000005 grows to 0.000025, and the
             // error ratio's own rounding adds 0.000005.
             EXPECT_NEAR(errorRatio, std::sqrt(varianceRatio), 0.00005);
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {AfterIdlePolls(0), CloseWindow(Caption)},
        {AfterIdlePolls(10), Call([] {
             // Escape arrives as IDCANCEL, which SumStatDlgProc leaves unhandled; the Enter that
             // follows arrives as IDOK and ends the dialog.
             EXPECT_NE(FindWindowByCaption(Caption), 0) << "Escape and Close leave it open";
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(Caption), Call([] {})},
    });
}

INSTANTIATE_TEST_SUITE_P(
    SmallestAndLargestN, CompareDialogTest,
    ::testing::Values(CompareCase{"N2", 2, "     2", "   0.50000", "   0.70711"},
                      CompareCase{"N100", 100, "   100", "   0.01000", "   0.10000"}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.Name; });

TEST_F(ProgramTest, CompareDialogClosesOnContinue) {
    RunProgram({
        MenuStep("Other", "Compare"),
        {WhenWindowOpen(Caption), ClickControl(Caption, IDOK)},
        {WhenWindowClosed(Caption), Call([] {})},
    });
}
