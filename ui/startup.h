// The program's start: the window class, the start-up sequence and the
// process-wide handles that the rest of the user interface draws on.
#pragma once

#include "winapi.h"

extern HINSTANCE AppInstance; // owns every dialog box
extern HWND MainWindow;       // the chart is drawn here; dialogs are owned by it

extern const char* const MainClassName;   // "Vorlexclass"
extern const char* const MainWindowTitle; // "Central-Limit-Theorem Simulator"

// The user interface's handles and the chart's measurements as the process
// starts, and everything below them (ResetFilesState): the program's own
// process-wide state. The layer's tables are the backend's to reset.
void ResetUiState();

// Registers the main window's class; 0 means failure.
ATOM RegisterMainClass(HINSTANCE instance);

// Parameters, results file, first run, window, driver hooks, first repaint
// and menu marks, in that order. 1 on success, 0 when the window cannot be
// created.
BOOL InitInstance(HINSTANCE instance, int showCommand);
