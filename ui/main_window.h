// The main window's procedure and the menu commands it carries out.
#pragma once

#include "winapi.h"

// Menu command identifiers, as the resource script's MAINMENU gives them.
enum MenuCommand : WPARAM {
    CmdExit = 10,
    CmdRefreshDelay = 22,
    CmdViewAverages = 31,
    CmdViewLastSample = 32,
    CmdViewSampled = 33,
    CmdCellOneUnit = 34,
    CmdCellHalfUnit = 35,
    CmdCellQuarterUnit = 36,
    CmdWriteResults = 37,
    CmdShapeHeading = 38, // inactive heading of the shape group, never a command
    CmdAbout = 40,
    CmdSaveParams = 108,
    CmdMaxReplications = 110,
    CmdInitialSeed = 111,
    CmdShapeUniform = 112,
    CmdShapeSkewed = 114,
    CmdShapeBimodal = 115,
    CmdShapeNormal = 116,
    CmdSampleSize = 118,
    CmdCompareStats = 122,
};

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The check marks of the histogram and cell-width groups as the program
// starts (averages, quarter unit), then the shape group from ShapeCode.
void SetStartupMenuMarks(HMENU menu);
