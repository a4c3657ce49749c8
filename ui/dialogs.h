// The modal dialog boxes: the notices, the four entry dialogs, and the way
// every dialog box of the program is opened.
#pragma once

#include "resource_ids.h" // the edit fields of the entry dialogs (...Edit)
#include "winapi.h"

// Runs the dialog of `templateName` modally over the main window and returns
// once it has ended: DialogBox's result, -1 when it could not be made.
int OpenDialog(LPCSTR templateName, DLGPROC procedure);

// The notices: fixed text and an OK button; OK, Enter, Escape and Close all
// end them.
BOOL NoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr DLGPROC AboutDlgProc = NoticeDlgProc;
inline constexpr DLGPROC ParamsDlgProc = NoticeDlgProc;
inline constexpr DLGPROC DetailsDlgProc = NoticeDlgProc;
inline constexpr DLGPROC NotSavedDlgProc = NoticeDlgProc;

// After a report: "Details" when it reached the results file, "NotSaved"
// when nothing was written. Returns once the user has answered it: a notice
// that cannot be made yet (no window to spare) is tried again while the
// program takes its messages, so the run never goes on unanswered.
void ShowResultsNotice(bool reportWritten);

// The entry dialogs: each shows its parameter, and on OK reads the edit text
// and stores it corrected by the parameter's rule; Cancel leaves it alone.
BOOL SamSizDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TotalRepDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetSeedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RefreshDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
