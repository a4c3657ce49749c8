// The main window: repaints run the simulation, the menu commands change what
// is simulated and shown, and destroying the window ends the program.
#include "main_window.h"

#include "batch.h"
#include "compare_dialog.h"
#include "dialogs.h"
#include "driver.h"
#include "param_file.h"
#include "report.h"
#include "sim_state.h"
#include "startup.h"

namespace {

// The three check-mark groups, each in the order of its identifiers, which is
// the order in which a group is always written.
constexpr UINT ViewGroup[] = {CmdViewAverages, CmdViewLastSample, CmdViewSampled};
constexpr UINT CellWidthGroup[] = {CmdCellOneUnit, CmdCellHalfUnit, CmdCellQuarterUnit};
constexpr UINT ShapeGroup[] = {CmdShapeUniform, CmdShapeSkewed, CmdShapeBimodal, CmdShapeNormal};

// Writes every mark of a group, so exactly `checked` carries one afterwards.
template <size_t Count>
void MarkGroup(HMENU menu, const UINT (&group)[Count], UINT checked) {
    for (UINT id : group) CheckMenuItem(menu, id, id == checked ? MF_CHECKED : MF_UNCHECKED);
}

UINT ShapeItem(int16_t shapeCode) {
    switch (shapeCode) {
    case Uniform:
        return CmdShapeUniform;
    case Skewed:
        return CmdShapeSkewed;
    case Bimodal:
        return CmdShapeBimodal;
    default:
        return CmdShapeNormal;
    }
}

void ShowView(HWND window, UINT item, int16_t view) {
    MarkGroup(GetMenu(window), ViewGroup, item);
    SimState.Display.ChartView = view;
}

// The commands that change what is simulated start a new run, and have the
// drawing area cleared and measured before its first chart.
void RestartRun() {
    SimState.Display.RedrawPending = 1;
    ResetRun();
}

void ChooseShape(HWND window, UINT item, int16_t shapeCode) {
    MarkGroup(GetMenu(window), ShapeGroup, item);
    SimState.Params.ShapeCode = shapeCode;
    RestartRun();
}

// A report can come before the new cells' first batch (keys typed ahead): it
// then shows empty cells rather than the old layout's.
void ChooseCellWidth(HWND window, UINT item, int16_t cellWidthCode) {
    MarkGroup(GetMenu(window), CellWidthGroup, item);
    if (cellWidthCode != SimState.Display.CellWidthCode) ClearCellTables();
    SetCellWidth(cellWidthCode);
    ComputeCutValues();
    RestartRun();
}

void SaveParameters() {
    if (WriteParamFile()) OpenDialog("Params", ParamsDlgProc);
}

// Whether the N dialog ended with OK or Cancel cannot be told apart; either
// way the run starts afresh.
void ChooseSampleSize() {
    OpenDialog("SamSiz", SamSizDlgProc);
    RestartRun();
}

// Carries out menu command `id`; false when it is not one of the program's.
bool RunCommand(HWND window, WPARAM id) {
    switch (id) {
    case CmdSaveParams:
        SaveParameters();
        return true;
    case CmdWriteResults:
        WriteResults();
        return true;
    case CmdExit:
        DestroyWindow(window);
        return true;
    case CmdViewAverages:
        ShowView(window, CmdViewAverages, AveragesView);
        return true;
    case CmdViewLastSample:
        ShowView(window, CmdViewLastSample, LastSampleView);
        return true;
    case CmdViewSampled:
        ShowView(window, CmdViewSampled, SampledView);
        return true;
    case CmdSampleSize:
        ChooseSampleSize();
        return true;
    case CmdShapeUniform:
        ChooseShape(window, CmdShapeUniform, Uniform);
        return true;
    case CmdShapeSkewed:
        ChooseShape(window, CmdShapeSkewed, Skewed);
        return true;
    case CmdShapeBimodal:
        ChooseShape(window, CmdShapeBimodal, Bimodal);
        return true;
    case CmdShapeNormal:
        ChooseShape(window, CmdShapeNormal, Normal);
        return true;
    case CmdCellOneUnit:
        ChooseCellWidth(window, CmdCellOneUnit, OneUnit);
        return true;
    case CmdCellHalfUnit:
        ChooseCellWidth(window, CmdCellHalfUnit, HalfUnit);
        return true;
    case CmdCellQuarterUnit:
        ChooseCellWidth(window, CmdCellQuarterUnit, QuarterUnit);
        return true;
    case CmdCompareStats:
        OpenDialog("SumStat", SumStatDlgProc);
        return true;
    case CmdRefreshDelay:
        OpenDialog("Refresh", RefreshDlgProc);
        return true;
    case CmdMaxReplications:
        OpenDialog("TotalRep", TotalRepDlgProc);
        return true;
    case CmdInitialSeed:
        OpenDialog("SetSeed", SetSeedDlgProc);
        return true;
    case CmdAbout:
        OpenDialog("About", AboutDlgProc);
        return true;
    default:
        return false;
    }
}

} // namespace

void SetStartupMenuMarks(HMENU menu) {
    MarkGroup(menu, ViewGroup, CmdViewAverages);
    MarkGroup(menu, CellWidthGroup, CmdCellQuarterUnit);
    MarkGroup(menu, ShapeGroup, ShapeItem(SimState.Params.ShapeCode));
}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        // The chart's prepare hook begins and ends the paint itself.
        RunPaintStep();
        return 0;
    case WM_COMMAND:
        if (RunCommand(window, wParam)) return 0;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}
