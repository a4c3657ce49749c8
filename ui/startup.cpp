// The entry point, the start-up sequence and the message loop that keeps the
// simulation running whenever no message is waiting.
#include "startup.h"

#include "chart.h"
#include "dialogs.h"
#include "driver.h"
#include "main_window.h"
#include "param_file.h"
#include "report.h"
#include "sim_state.h"

HINSTANCE AppInstance = 0;
HWND MainWindow = 0;

const char* const MainClassName = "Vorlexclass";
const char* const MainWindowTitle = "Central-Limit-Theorem Simulator";

namespace {

// The driver's hooks take no arguments; these bind them to the main window.
void PrepareMainChart() {
    PrepareChartMapping(MainWindow);
}
void DrawMainChart() {
    DrawChart(MainWindow);
}

// A run of the smallest size ends within milliseconds on today's machines,
// so the next end-of-run notice would be up again before a person could
// reach the menu, and the program could not be left. After an end-of-run
// notice has been answered the loop holds the next batch back for a moment
// in which a key or a click gets through; at no other time does it wait.
constexpr DWORD MomentAfterNotice = 500; // milliseconds
bool MomentPending = false;
DWORD NoticeAnsweredAt = 0;

void ReportFinishedRun() {
    WriteResults();
    MomentPending = true;
    NoticeAnsweredAt = GetTickCount();
}

// True while the moment after an answered end-of-run notice lasts; the
// clock's 32 bits wrap, so the time is taken as a difference.
bool GivingTheUserAMoment() {
    if (MomentPending && GetTickCount() - NoticeAnsweredAt < MomentAfterNotice) return true;
    MomentPending = false;
    return false;
}

} // namespace

void ResetUiState() {
    AppInstance = 0;
    MainWindow = 0;
    MomentPending = false;
    NoticeAnsweredAt = 0;
    ClientWidth = ClientHeight = 0;
    ResetFilesState();
}

ATOM RegisterMainClass(HINSTANCE instance) {
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(instance, "VORLEX");
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = "MainMenu";
    windowClass.lpszClassName = MainClassName;
    return RegisterClass(&windowClass);
}

BOOL InitInstance(HINSTANCE instance, int showCommand) {
    ReadParamFile();
    OpenResultsFile();
    SetUpFirstRun(QuarterUnit);
    AppInstance = instance;

    MainWindow = CreateWindow(MainClassName, MainWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance, nullptr);
    if (!MainWindow) return 0;

    PrepareHook = PrepareMainChart;
    DrawHook = DrawMainChart;
    ReportHook = ReportFinishedRun;
    ResultsNoticeHook = ShowResultsNotice;

    ShowWindow(MainWindow, showCommand);
    // The first repaint, and with it the run's first batch, happens here.
    UpdateWindow(MainWindow);
    SetStartupMenuMarks(GetMenu(MainWindow));
    return 1;
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
    if (!previousInstance && !RegisterMainClass(instance)) return 0;
    if (!InitInstance(instance, showCommand)) return 0;

    // Never wait for a message: an empty queue is the simulation's turn,
    // except for the moment after an answered end-of-run notice.
    MSG message;
    for (;;) {
        if (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return static_cast<int16_t>(message.wParam);
            TranslateMessage(&message);
            DispatchMessage(&message);
        } else if (!GivingTheUserAMoment()) {
            RunIdleStep();
        }
    }
}
