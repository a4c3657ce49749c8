// Fuzz target: the menu and dialog manager fed any event sequence, on the
// real program. The input chooses a parameter file and a script of menu
// choices (by mouse and by keyboard), keys, typing, clicks, closes, resizes
// and activations that the program's own WinMain runs through under the
// headless backend. At every step, and once the script is over:
// - each check-mark group carries exactly one mark, the one of its field;
// - the windows open are the main window and then the dialogs in the order
//   they opened (a dialog closes only after every dialog opened over it),
//   and the newest one has the keyboard;
// - every parameter is within its range;
// - the results file holds only whole reports;
// and the sanitizers see no bad memory access.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "chart.h"
#include "driver.h"
#include "fuzz_check.h"
#include "headless.h"
#include "main_window.h"
#include "param_file.h"
#include "program_reset.h"
#include "report.h"
#include "sim_state.h"
#include "startup.h"

namespace {

struct MenuChoice {
    const char* Title;
    const char* Item;
};

// Every item of the menu bar, the inactive heading included.
constexpr MenuChoice MenuChoices[] = {
    {"File", "Save Parameter"},
    {"File", "Write Detailed"},
    {"File", "Exit"},
    {"Histograms", "Distribution of Averages"},
    {"Histograms", "Distribution Being"},
    {"Histograms", "Values in Last"},
    {"Sample", "Number of Values"},
    {"Sample", "-------"},
    {"Sample", "Uniform"},
    {"Sample", "Skewed"},
    {"Sample", "Bimodal"},
    {"Sample", "Normal"},
    {"Cell Width", "One Unit"},
    {"Cell Width", "Half Unit"},
    {"Cell Width", "Quarter Unit"},
    {"Other", "Compare"},
    {"Other", "Samples Between"},
    {"Other", "Maximum Total"},
    {"Other", "Initial Seed"},
    {"Other", "About"},
};

constexpr WPARAM Keys[] = {VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_LEFT,   VK_RIGHT, VK_UP,
                           VK_DOWN,   VK_HOME,   VK_END, VK_BACK,  VK_DELETE, VK_F10,   VK_MENU,
                           VK_F4,     'F',       'H',    'S',      'C',       'O',      'X',
                           'A',       'N',       '1',    '5',      '0'};

constexpr int ControlIds[] = {
    IDOK, IDCANCEL, SampleSizeEdit, MaxReplicationsEdit, InitialSeedEdit, RefreshDelayEdit};

constexpr char Typed[] = "0123456789-+ x";

struct Group {
    std::vector<UINT> Items;
    std::vector<int16_t> Values; // the field value each item stands for
    int16_t (*Field)();
};

const Group Groups[] = {
    {{CmdViewAverages, CmdViewLastSample, CmdViewSampled},
     {AveragesView, LastSampleView, SampledView},
     [] { return SimState.Display.ChartView; }},
    {{CmdCellOneUnit, CmdCellHalfUnit, CmdCellQuarterUnit},
     {OneUnit, HalfUnit, QuarterUnit},
     [] { return SimState.Display.CellWidthCode; }},
    {{CmdShapeUniform, CmdShapeSkewed, CmdShapeBimodal, CmdShapeNormal},
     {Uniform, Skewed, Bimodal, Normal},
     [] { return SimState.Params.ShapeCode; }},
};

// The windows open at the last check, oldest first. Handles, not captions:
// two notices with the same caption can be open at once (a run that ends
// under the notice of Write Detailed Output shows its own over it).
std::vector<HWND> LastWindows;

void CheckWindows() {
    const std::vector<HWND> now = headless::OpenWindows();
    if (now.empty()) return; // the program has ended
    REQUIRE(now.front() == MainWindow && headless::OpenWindowCaptions().front() == MainWindowTitle);
    // What stayed open is a prefix of what was open; the rest is new.
    size_t kept = 0;
    while (kept < now.size() && kept < LastWindows.size() && now[kept] == LastWindows[kept]) ++kept;
    for (size_t i = kept; i < now.size(); ++i)
        for (HWND old : LastWindows) REQUIRE(now[i] != old);
    if (now.size() > 1) REQUIRE(headless::ActiveWindow() == now.back());
    LastWindows = now;
}

void CheckMarks() {
    // The start-up sets the marks just before the program's loop first
    // looks at its queue; a notice shown by the start-up's first batch
    // still sees the template's marks.
    if (headless::IdlePolls() == 0 || !MainWindow) return;
    const HMENU menu = GetMenu(MainWindow);
    for (const Group& group : Groups) {
        int marks = 0;
        for (size_t i = 0; i < group.Items.size(); ++i) {
            const bool checked =
                (GetMenuState(menu, group.Items[i], MF_BYCOMMAND) & MF_CHECKED) != 0;
            marks += checked;
            if (checked) REQUIRE(group.Values[i] == group.Field());
        }
        REQUIRE(marks == 1);
    }
}

void CheckParameters() {
    const SimParams& p = SimState.Params;
    REQUIRE(InRange(p.ShapeCode, ParamRanges.ShapeCode));
    REQUIRE(InRange(p.SampleSize, ParamRanges.SampleSize));
    REQUIRE(InRange(p.RefreshDelay, ParamRanges.RefreshDelay));
    REQUIRE(InRange(p.MaxReplications, ParamRanges.MaxReplications));
}

// Whether `text` is one whole report: a header, a cell table of k rows and
// two bar charts of k rows each, ending with its line end.
bool IsWholeReport(std::string_view text) {
    const std::string_view table = "\r\nRow  CutVal    AvgFract    CumFract    ObsFract\r\n";
    const std::string_view averages = "\r\n\r\nAverages Histogram...\r\n";
    const std::string_view cumulative = "\r\n\r\nCumulative Histogram...\r\n";
    const auto skipLines = [&](size_t pos, size_t count) {
        for (; count > 0 && pos != std::string_view::npos; --count) {
            const size_t end = text.find("\r\n", pos);
            pos = end == std::string_view::npos ? end : end + 2;
        }
        return pos;
    };
    size_t pos = text.find(table);
    if (pos == std::string_view::npos) return false;
    pos += table.size();
    const size_t chart = text.find(averages, pos);
    if (chart == std::string_view::npos) return false;
    size_t rows = 0;
    for (size_t at = pos; at < chart; at = text.find("\r\n", at) + 2) ++rows;
    if (rows != 10 && rows != 20 && rows != 40) return false;
    pos = skipLines(chart + averages.size(), rows);
    if (pos == std::string_view::npos || text.substr(pos, cumulative.size()) != cumulative)
        return false;
    return skipLines(pos + cumulative.size(), rows) == text.size();
}

void CheckResultsFile() {
    std::ifstream in(ResultsFileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    const std::string start = "\r\nDate/Time Stamp : ";
    REQUIRE(text.empty() || text.compare(0, start.size(), start) == 0);
    for (size_t at = 0; at < text.size();) {
        size_t next = text.find(start, at + 1);
        if (next == std::string::npos) next = text.size();
        REQUIRE(IsWholeReport(std::string_view(text).substr(at, next - at)));
        at = next;
    }
}

void CheckAll() {
    CheckWindows();
    CheckMarks();
    CheckParameters();
}

// The state a fresh process starts with.
void ResetProcess() {
    ResetProgramState();
    LastWindows.clear();
    ::unlink(ResultsFileName);
    ::unlink(ParamFileName);
}

// Small batches and short runs, so that runs end and their notices appear
// within a few steps; the values go through the file's own rules.
void WriteParameterFile(Input& in) {
    const uint8_t shape = in.Byte(), sampleSize = in.Byte(), refresh = in.Byte(),
                  replications = in.Byte(), seed = in.Byte();
    if (shape & 0x80) return; // no file: the defaults
    std::ofstream(ParamFileName) << shape % 6 << "\n"
                                 << sampleSize % 110 << "\n"
                                 << 5 + refresh * 2 << "\n"
                                 << 900 + replications * 40 << "\n"
                                 << static_cast<int8_t>(seed) << "\n";
}

headless::Action ActionFor(uint8_t op, uint8_t a, uint8_t b) {
    using namespace headless;
    const unsigned modifiers = a >> 5; // shift, ctrl, alt
    switch (op % 16) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const MenuChoice& choice = MenuChoices[a % std::size(MenuChoices)];
        return ClickMenuItem(MainWindowTitle, choice.Title, choice.Item);
    }
    case 4:
        return ClickMenuTitle(MainWindowTitle, MenuChoices[a % std::size(MenuChoices)].Title);
    case 5:
    case 6:
    case 7:
        return Key(Keys[b % std::size(Keys)], modifiers);
    case 8: {
        std::string text(1 + a % 3, ' ');
        for (char& c : text) c = Typed[(b = static_cast<uint8_t>(b * 7 + 3)) % (sizeof Typed - 1)];
        return TypeText(text);
    }
    case 9: {
        const int id = ControlIds[a % std::size(ControlIds)];
        // Only a control of the active window can be clicked by identifier.
        return Call([id] {
            if (GetDlgItem(FindWindowByCaption(""), id)) Inject(ClickControl("", id));
        });
    }
    case 10:
        return Click("", a * 2, b * 2 - 40, modifiers);
    case 11:
        return CloseWindow(a & 1 ? MainWindowTitle : "");
    case 12:
        return ResizeWindow(MainWindowTitle, 60 + a * 3, 40 + b * 2);
    case 13:
        return Expose(MainWindowTitle);
    case 14:
        return Activate(MainWindowTitle);
    default:
        // Dragging across the menu bar and the window.
        if (a & 1) return MouseDown(MainWindowTitle, b * 2, -10 + (a & 0x1E));
        if (a & 2) return MouseMove(MainWindowTitle, b * 2, (a >> 2) * 4 - 10);
        return MouseUp(MainWindowTitle, b * 2, (a >> 2) * 4 - 10);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A working folder of its own, under TMPDIR (where scripts/fuzz.sh
    // cleans up after runs that end without calling exit handlers), else in
    // memory: Write Detailed Output and Save Parameter Settings sync what
    // they write.
    const char* parent = std::getenv("TMPDIR");
    std::string pattern = std::string(parent ? parent : "/dev/shm") + "/vorlex-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (!made || ::chdir(made) != 0) std::abort();
    static std::string workFolder = made;
    std::atexit([] {
        ::unlink(ResultsFileName);
        ::unlink(ParamFileName);
        ::rmdir(workFolder.c_str());
    });
    ::setenv("TZ", "UTC0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    ResetProcess();
    WriteParameterFile(in);

    headless::HeadlessScript script;
    script.trace = false;
    script.stopWhenDone = true;
    script.settlePolls = 2;
    script.maxIdlePolls = 20000;
    script.maxSeconds = 30;
    // Drawing dominates the time of a run: a small window keeps it short.
    script.steps.push_back(
        {headless::AfterIdlePolls(0), headless::ResizeWindow(MainWindowTitle, 160, 120)});
    constexpr int MaxSteps = 64;
    for (int i = 0; i < MaxSteps && !in.Done(); ++i) {
        const uint8_t op = in.Byte(), a = in.Byte(), b = in.Byte();
        headless::Action action = ActionFor(op, a, b);
        script.steps.push_back({headless::AfterIdlePolls(op >> 6), headless::Call(CheckAll)});
        script.steps.push_back({headless::AfterIdlePolls(0), std::move(action)});
    }
    script.steps.push_back({headless::AfterIdlePolls(0), headless::Call(CheckAll)});

    const headless::HeadlessResult result = headless::RunHeadless(script);
    // The script may end the program early (File > Exit, the close button);
    // anything else that stops it is a fault: a hang, an exception, or an
    // action whose target the program lost.
    if (!result.ok() && !(result.returned && result.exitStatus == 0)) {
        std::fprintf(stderr, "run failed: %s\n", result.failure.c_str());
        std::abort();
    }
    if (!result.returned) CheckAll();
    CheckResultsFile();
    return 0;
}
