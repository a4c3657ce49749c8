// The chart as drawn: over a client area of 1000 x 1000 pixels one logical
// unit is one pixel, with y turned upside down, so the drawing trace shows
// the chart's own coordinates.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "chart.h"
#include "program_test_support.h"

using namespace headless;

namespace {

constexpr int Side = 1000;

// Device row of logical height y.
int Row(int y) {
    return Side - y;
}

std::string Fitted(const std::string& text, size_t length) {
    std::string fitted = text.substr(0, length);
    fitted.append(length - fitted.size(), ' ');
    return fitted;
}

// The operations of the main window since the trace was last cleared.
std::vector<TraceOp> MainWindowOps() {
    std::vector<TraceOp> ops;
    for (const TraceOp& op : Trace())
        if (op.window == MainWindow) ops.push_back(op);
    return ops;
}

void ExpectRect(const RECT& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// Steps that size the window, choose a menu item, and clear the trace just
// before an idle step, whose drawing `check` then finds alone in the trace.
std::vector<Step> DrawingSteps(const std::string& title, const std::string& item,
                               std::function<void()> prepare, std::function<void()> check) {
    return {
        {AfterIdlePolls(0), ResizeWindow(MainWindowTitle, Side, Side)},
        {AfterIdlePolls(0), ClickMenuItem(MainWindowTitle, title, item)},
        {AfterIdlePolls(5), Call([prepare] {
             prepare();
             ClearTrace();
         })},
        {AfterIdlePolls(0), Call(std::move(check))},
    };
}

} // namespace

struct BarsCase {
    const char* Name;
    const char* Item;
    int Cells;
    int Width;
    int LabelX[11]; // in the order drawn: -5, +5, -4, +4, ..., +1, 0
};

class ChartBarsTest : public ProgramTest, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(ChartBarsTest, DrawsClearedFrameBarsCaptionsAndLabels) {
    const BarsCase& c = GetParam();
    WriteParams(4, 5, 200, 2000000000, 3);
    RunProgram(DrawingSteps(
        "Cell Width", c.Item, [] {},
        [&c] {
            ASSERT_EQ(ClientWidth, Side);
            ASSERT_EQ(ClientHeight, Side);
            const std::vector<TraceOp> ops = MainWindowOps();
            ASSERT_EQ(ops.size(), 1u + c.Cells + 3 + 11);

            // The plot frame is cleared with a white outline and the white brush.
            EXPECT_EQ(ops[0].kind, TraceOp::Kind::Rectangle);
            ExpectRect(ops[0].rect, 50, Row(850), 950, Row(50));
            EXPECT_EQ(ops[0].pen, RGB(255, 255, 255));
            EXPECT_EQ(ops[0].fill, RGB(255, 255, 255));

            // Bars from -5 on the left: the last cell first.
            bool sawFull = false;
            for (int i = 0; i < c.Cells; ++i) {
                SCOPED_TRACE("bar " + std::to_string(i));
                const TraceOp& op = ops[1 + i];
                const BarEntryRec& bar = SimState.Cells.BarEntry[c.Cells - 1 - i];
                const int top = 50 + 32 * bar.BarHeight / 3;
                sawFull = sawFull || bar.BarHeight == 75;
                EXPECT_EQ(op.kind, TraceOp::Kind::Rectangle);
                ExpectRect(op.rect, 50 + i * c.Width, Row(top), 50 + (i + 1) * c.Width, Row(50));
                EXPECT_EQ(op.pen, RGB(0, 0, 0));
                EXPECT_EQ(op.penWidth, 1);
                EXPECT_TRUE(op.filled);
                EXPECT_EQ(op.fill, RGB(bar.BarColor.Red, bar.BarColor.Green, bar.BarColor.Blue));
            }
            EXPECT_TRUE(sawFull) << "the fullest cell reaches the frame's top";

            const TraceOp* text = &ops[1 + c.Cells];
            EXPECT_EQ(text[0].text, "Distribution of Averages...        ");
            EXPECT_EQ(text[1].text, Fitted("     N = 5", 45));
            EXPECT_EQ(text[2].text,
                      Fitted("Averages = " + std::to_string(SimState.Run.TotalAverages), 45));
            const int captionX[] = {75, 450, 725};
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(text[k].rect.left, captionX[k]);
                EXPECT_EQ(text[k].rect.top, Row(975));
            }

            const char* labels[] = {"-5", "+5", "-4", "+4", "-3", "+3",
                                    "-2", "+2", "-1", "+1", " 0"};
            for (int k = 0; k < 11; ++k) {
                const TraceOp& label = text[3 + k];
                EXPECT_EQ(label.text, labels[k]);
                EXPECT_EQ(label.rect.left, c.LabelX[k]) << labels[k];
                EXPECT_EQ(label.rect.top, Row(50)) << labels[k];
                EXPECT_EQ(label.fill, RGB(0, 0, 0));
                EXPECT_EQ(label.background, RGB(255, 255, 255));
            }
        }));
}

INSTANTIATE_TEST_SUITE_P(
    EachCellWidth, ChartBarsTest,
    ::testing::Values(
        BarsCase{
            "TenCells", "One Unit", 10, 90, {40, 940, 130, 850, 220, 760, 310, 670, 400, 580, 490}},
        BarsCase{"TwentyCells",
                 "Half Unit",
                 20,
                 45,
                 {40, 940, 130, 850, 220, 760, 310, 670, 400, 580, 490}},
        BarsCase{"FortyCells",
                 "Quarter Unit",
                 40,
                 22,
                 {40, 920, 128, 832, 216, 744, 304, 656, 392, 568, 480}}),
    [](const ::testing::TestParamInfo<BarsCase>& info) { return info.param.Name; });

struct CaptionCase {
    const char* Name;
    const char* Item;
    void (*Prepare)();
    const char* Title;
    std::string (*Middle)();
    std::string (*Right)();
};

class ChartCaptionTest : public ProgramTest, public ::testing::WithParamInterface<CaptionCase> {};

// Each caption is drawn at its full length, padded with blanks or cut.
TEST_P(ChartCaptionTest, CaptionsFollowTheHistogramShown) {
    const CaptionCase& c = GetParam();
    WriteParams(1, 2, 10, 2000000000, 3);
    RunProgram(DrawingSteps("Histograms", c.Item, c.Prepare, [&c] {
        std::vector<std::string> texts;
        for (const TraceOp& op : MainWindowOps())
            if (op.kind == TraceOp::Kind::Text) texts.push_back(op.text);
        ASSERT_EQ(texts.size(), 3u + 11);
        EXPECT_EQ(texts[0], c.Title);
        EXPECT_EQ(texts[1], c.Middle());
        EXPECT_EQ(texts[2], c.Right());
    }));
}

INSTANTIATE_TEST_SUITE_P(
    EachView, ChartCaptionTest,
    ::testing::Values(
        CaptionCase{
            "Averages", "Distribution of Averages", [] {}, "Distribution of Averages...        ",
            [] { return Fitted("     N = 2", 45); },
            [] { return Fitted("Averages = " + std::to_string(SimState.Run.TotalAverages), 45); }},
        // A ten-digit count is shown whole; the chart follows a batch of
        // the run's 10 averages.
        CaptionCase{"TenDigitAverages", "Distribution of Averages",
                    [] { SimState.Run.TotalAverages = 1234567890; },
                    "Distribution of Averages...        ", [] { return Fitted("     N = 2", 45); },
                    [] { return Fitted("Averages = 1234567900", 45); }},
        CaptionCase{"LastSample", "Values in Last Sample", [] {},
                    "Values in Last Sample...           ", [] { return std::string(45, ' '); },
                    [] { return Fitted("     N = 2", 45); }},
        CaptionCase{"Sampled", "Distribution Being Sampled", [] {},
                    "Distribution Being Sampled...      ", [] { return std::string(45, ' '); },
                    [] {
                        return Fitted("Samples = " + std::to_string(SimState.Run.TotalObservations),
                                      45);
                    }}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return info.param.Name; });

// The counts a caption may show: both ends of int64, around every power of
// ten (where the number takes another digit), and around the lengths at
// which a caption's label and number fill the 45 characters.
std::vector<int64_t> CaptionCounts() {
    std::vector<int64_t> counts = {0,
                                   1,
                                   9,
                                   -1,
                                   -9,
                                   -10,
                                   std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::max() - 1,
                                   std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::min() + 1};
    // Every power of ten that int64_t holds, 10 to 10^18, made without
    // stepping past the last.
    int64_t power = 1;
    for (int digits = 1; digits <= 18; ++digits) {
        power *= 10;
        for (int64_t count : {power - 1, power, power + 1, -power, -(power - 1), -(power + 1)})
            counts.push_back(count);
    }
    return counts;
}

// A caption as the C library prints it, the blanks at the end of the
// format, cut to 45 characters: the reference the chart's own is held to.
std::string PrintedCaption(const std::string& format, int64_t count) {
    char text[200];
    std::snprintf(text, sizeof text, format.c_str(), count);
    return Fitted(text, 45);
}

std::string FittedCountCaption(const char* label, int64_t count) {
    char out[CaptionLength + 1];
    std::memset(out, '#', sizeof out);
    FitCountCaption(out, label, count);
    EXPECT_EQ(out[CaptionLength], '\0') << "the caption ends at its length";
    return std::string(out, CaptionLength);
}

struct CountCaptionCase {
    const char* Name;
    const char* Label;
    const char* Format; // the label, %lld and the blanks after it
};

class CountCaptionTest : public ::testing::TestWithParam<CountCaptionCase> {};

TEST_P(CountCaptionTest, SameCharactersAsPrinted) {
    const CountCaptionCase& c = GetParam();
    for (int64_t count : CaptionCounts()) {
        SCOPED_TRACE(std::to_string(count));
        EXPECT_EQ(FittedCountCaption(c.Label, count), PrintedCaption(c.Format, count));
    }
}

// The program's three labels, whose captions end in blanks for a short
// number (N = 0 to 9 gives 44 printed characters, 10 to 99 exactly 45) and
// are cut in those blanks for a longer one; and labels that make the cut
// fall in the number, at its first digit, and in the label itself.
INSTANTIATE_TEST_SUITE_P(
    EachLabel, CountCaptionTest,
    ::testing::Values(
        CountCaptionCase{"SampleSize",
                         "     N = ", "     N = %" PRId64 "                                  "},
        CountCaptionCase{"Averages",
                         "Averages = ", "Averages = %" PRId64 "                               "},
        CountCaptionCase{"Samples",
                         "Samples = ", "Samples = %" PRId64 "                                "},
        CountCaptionCase{"Empty", "", "%" PRId64 "                                             "},
        CountCaptionCase{"CutInTheNumber", "The number of averages drawn so far = ",
                         "The number of averages drawn so far = %" PRId64},
        CountCaptionCase{"CutAtTheNumber", "Forty-four characters of label, and a blank ",
                         "Forty-four characters of label, and a blank %" PRId64},
        CountCaptionCase{
            "CutInTheLabel", "A label of more than forty-five characters, cut before the count ",
            "A label of more than forty-five characters, cut before the count %" PRId64}),
    [](const ::testing::TestParamInfo<CountCaptionCase>& info) { return info.param.Name; });
