// The entry dialogs through typed text: what each makes of what is typed,
// what Cancel leaves alone, what Enter at once keeps, and a double click on
// the value shown; and the notices.
#include "dialogs.h"
#include "program_test_support.h"

using namespace headless;

namespace {

struct EntryDialog {
    const char* MenuTitle;
    const char* MenuItem;
    const char* Caption;
    int EditId;
    int32_t (*Value)();
};

const EntryDialog SampleSize{"Sample", "Number of Values", "Number of Values to be Averaged",
                             SampleSizeEdit, [] { return int32_t{SimState.Params.SampleSize}; }};
const EntryDialog TotalRep{"Other", "Maximum Total", "Set Total Replications", MaxReplicationsEdit,
                           [] { return SimState.Params.MaxReplications; }};
const EntryDialog Seed{"Other", "Initial Seed", "Set Initial Seed...", InitialSeedEdit,
                       [] { return int32_t{SimState.Params.InitialSeed}; }};
const EntryDialog Refresh{"Other", "Samples Between", "Samples Between Refreshes", RefreshDelayEdit,
                          [] { return int32_t{SimState.Params.RefreshDelay}; }};

// The parameter file every case starts from: N 2, 1000 cycles a batch,
// 2000000000 averages a run, seed 0.
void WriteStartingParams() {
    std::ofstream(ParamFileName) << "1\n2\n1000\n2000000000\n0\n";
}

std::vector<Step> OpenDialogSteps(const EntryDialog& d) {
    return {{AfterIdlePolls(0), ClickMenuItem(MainWindowTitle, d.MenuTitle, d.MenuItem)},
            {WhenWindowOpen(d.Caption), Call([] {})}};
}

} // namespace

struct TypedCase {
    const char* Name;
    const EntryDialog* Dialog;
    const char* Typed;
    int Button;
    int32_t Expected;
};

class TypedEntryTest : public ProgramTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedEntryTest, StoresWhatIsTypedCorrectedByTheParametersRule) {
    const TypedCase& c = GetParam();
    WriteStartingParams();
    std::vector<Step> steps = OpenDialogSteps(*c.Dialog);
    AppendTyping(steps, c.Dialog->EditId, c.Typed);
    steps.push_back({AfterIdlePolls(0), ClickControl(c.Dialog->Caption, c.Button)});
    steps.push_back({WhenWindowClosed(c.Dialog->Caption), Call([&c] {
                         EXPECT_EQ(c.Dialog->Value(), c.Expected) << c.Typed;
                         // A run of 1000 averages would end at the next step and
                         // hold the script up with its notice.
                         SimState.Params.MaxReplications = 2000000000;
                     })});
    RunProgram(steps);
}

INSTANTIATE_TEST_SUITE_P(
    EachRule, TypedEntryTest,
    ::testing::Values(TypedCase{"SamSizBelow", &SampleSize, "1", IDOK, 2},
                      TypedCase{"SamSizAbove", &SampleSize, "101", IDOK, 100},
                      TypedCase{"SamSizNegative", &SampleSize, "-5", IDOK, 2},
                      TypedCase{"SamSizTrailingLetters", &SampleSize, "42abc", IDOK, 42},
                      TypedCase{"SamSizLeadingBlanksAndSign", &SampleSize, "  +17", IDOK, 17},
                      TypedCase{"SamSizEmpty", &SampleSize, "", IDOK, 2},
                      TypedCase{"SamSizLettersOnly", &SampleSize, "abc", IDOK, 2},
                      TypedCase{"SamSizWrapsIn16Bits", &SampleSize, "65600", IDOK, 64},
                      // Nine characters are read: 123456789 wraps to a negative 16-bit value;
                      // all ten digits would wrap to 722 and give 100.
                      TypedCase{"SamSizReadsNineCharacters", &SampleSize, "1234567890", IDOK, 2},
                      TypedCase{"SamSizCancel", &SampleSize, "50", IDCANCEL, 2},
                      TypedCase{"TotalRepBelow", &TotalRep, "999", IDOK, 1000},
                      TypedCase{"TotalRepAbove", &TotalRep, "2000000001", IDOK, 2000000000},
                      TypedCase{"TotalRepWrapsIn32Bits", &TotalRep, "5000000000", IDOK, 705032704},
                      // Thirteen characters are read: 1234567890123 wraps to 1912276171.
                      TypedCase{"TotalRepReadsThirteenCharacters", &TotalRep, "12345678901234",
                                IDOK, 1912276171},
                      TypedCase{"TotalRepCancel", &TotalRep, "5000", IDCANCEL, 2000000000},
                      TypedCase{"SeedNegative", &Seed, "-7", IDOK, 7},
                      TypedCase{"SeedZeroMeansClock", &Seed, "0", IDOK, 0},
                      TypedCase{"SeedWrapsThenNegated", &Seed, "40000", IDOK, 25536},
                      TypedCase{"SeedMostNegativeStays", &Seed, "-32768", IDOK, -32768},
                      TypedCase{"SeedCancel", &Seed, "123", IDCANCEL, 0},
                      TypedCase{"RefreshBelow", &Refresh, "5", IDOK, 10},
                      TypedCase{"RefreshAbove", &Refresh, "20000", IDOK, 10000},
                      TypedCase{"RefreshLowest", &Refresh, "10", IDOK, 10},
                      TypedCase{"RefreshHighest", &Refresh, "10000", IDOK, 10000},
                      TypedCase{"RefreshCancel", &Refresh, "500", IDCANCEL, 1000}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.Name; });

struct EnterCase {
    const char* Name;
    const EntryDialog* Dialog;
    const char* ParamFile;
    const char* Shown;
    int32_t Expected;
};

class EnterAtOnceTest : public ProgramTest, public ::testing::WithParamInterface<EnterCase> {};

// The focus starts on OK, so Enter accepts the value shown; only a negative
// seed, which the parameter file allows, comes back negated.
TEST_P(EnterAtOnceTest, AcceptsTheValueShown) {
    const EnterCase& c = GetParam();
    std::ofstream(ParamFileName) << c.ParamFile;
    std::vector<Step> steps = OpenDialogSteps(*c.Dialog);
    steps.push_back({AfterIdlePolls(0), Call([&c] {
                         EXPECT_EQ(DialogText(c.Dialog->Caption, c.Dialog->EditId), c.Shown);
                     })});
    steps.push_back({AfterIdlePolls(0), Key(VK_RETURN)});
    steps.push_back({WhenWindowClosed(c.Dialog->Caption),
                     Call([&c] { EXPECT_EQ(c.Dialog->Value(), c.Expected); })});
    RunProgram(steps);
}

INSTANTIATE_TEST_SUITE_P(
    EachDialog, EnterAtOnceTest,
    ::testing::Values(EnterCase{"SamSiz", &SampleSize, "1\n7\n1000\n2000000000\n0\n", "7", 7},
                      EnterCase{"TotalRep", &TotalRep, "1\n2\n1000\n5000\n0\n", "5000", 5000},
                      EnterCase{"NegativeSeed", &Seed, "1\n2\n1000\n2000000000\n-5\n", "-5", 5},
                      EnterCase{"Refresh", &Refresh, "1\n2\n300\n2000000000\n0\n", "300", 300}),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return info.param.Name; });

struct NoticeCloseCase {
    const char* Name;
    Action Closing;
};

class AboutBoxTest : public ProgramTest, public ::testing::WithParamInterface<NoticeCloseCase> {};

TEST_P(AboutBoxTest, ClosesOnOkEnterEscapeAndClose) {
    const std::string caption = "About VORLEX...";
    RunProgram({
        MenuStep("Other", "About"),
        {WhenWindowOpen(caption), GetParam().Closing},
        {WhenWindowClosed(caption), Call([] {})},
    });
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, AboutBoxTest,
    ::testing::Values(NoticeCloseCase{"OkButton", ClickControl("About VORLEX...", IDOK)},
                      NoticeCloseCase{"Enter", Key(VK_RETURN)},
                      NoticeCloseCase{"Escape", Key(VK_ESCAPE)},
                      NoticeCloseCase{"CloseButton", CloseWindow("About VORLEX...")}),
    [](const ::testing::TestParamInfo<NoticeCloseCase>& info) { return info.param.Name; });

// A double click on the number shown selects it whole, so that what is
// typed replaces it: "500" and 77 give 77, where a caret placed inside it
// would give "50770", which wraps in 16 bits.
TEST_F(ProgramTest, ADoubleClickOnTheValueShownSelectsItForTyping) {
    std::ofstream(ParamFileName) << "1\n2\n500\n2000000000\n0\n";
    RunProgram({
        MenuStep(Refresh.MenuTitle, Refresh.MenuItem),
        {WhenWindowOpen(Refresh.Caption), Call([] {
             HWND dialog = FindWindowByCaption(Refresh.Caption);
             RECT field, client;
             GetWindowRect(GetDlgItem(dialog, RefreshDelayEdit), &field);
             GetWindowRect(dialog, &client);
             // The middle of the middle digit: the field's inset of 3 pixels,
             // then cells of 6 (the headless face of 8 points).
             const int x = field.left - client.left + 3 + 6 + 3;
             Inject(DoubleClick(Refresh.Caption, x, field.top - client.top + 5));
         })},
        {AfterIdlePolls(0), TypeText("77")},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(Refresh.Caption),
         Call([] { EXPECT_EQ(SimState.Params.RefreshDelay, 77); })},
    });
}

// With no window to spare for it, the notice at a run's end waits until it
// can be shown: the run does not go on, and no second report is written,
// until the user has answered it.
TEST_F(ProgramTest, ARunsEndWaitsForANoticeThatCannotBeShownYet) {
    WriteParams(1, 2, 10, 1000, 5); // 100 batches of 10 averages end a run
    static std::vector<HWND> filler;
    filler.clear();
    const std::string saved = "Results Saved...";
    RunProgram({
        CallStep([] {
            for (;;) {
                const HWND w = CreateWindow("Button", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 1, nullptr);
                if (!w) break;
                filler.push_back(w);
            }
        }),
        {When([] { return SimState.Run.TotalAverages >= 1000; }), Call([] {})},
        {AfterIdlePolls(2000), Call([] {
             EXPECT_GE(SimState.Run.TotalAverages, 1000) << "the run waits";
             EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);
             for (HWND w : filler) DestroyWindow(w);
         })},
        {WhenWindowOpen(saved), Key(VK_RETURN)},
        {WhenWindowClosed(saved), Call([] {
             EXPECT_LT(SimState.Run.TotalAverages, 1000) << "answered: the next run started";
             EXPECT_EQ(CountOf(ReadBytes(ResultsFileName), "Date/Time Stamp"), 1u);
         })},
    });
}
