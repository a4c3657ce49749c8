// The main window's procedure and the menu commands it carries out.
#pragma once

#include "resource_ids.h" // the menu commands (Cmd...)
#include "winapi.h"

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The check marks of the histogram and cell-width groups as the program
// starts (averages, quarter unit), then the shape group from ShapeCode.
void SetStartupMenuMarks(HMENU menu);
