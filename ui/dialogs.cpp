// The notices and the four entry dialogs. The entry dialogs never refuse what
// is typed: the text is read as a number and corrected by the parameter's own
// rule, without a message.
#include "dialogs.h"

#include <cstdio>

#include "entry_rules.h"
#include "sim_state.h"
#include "startup.h"

namespace {

// One entry dialog: its edit field, how many characters of the text it
// reads (the WM_GETTEXT limit counts the terminating null), the value it
// shows and how it stores the text on OK.
struct EntryField {
    int EditId;
    int TextLimit;
    int32_t (*Current)();
    void (*Accept)(const char* text);
};

BOOL EntryDlgProc(HWND dialog, UINT message, WPARAM wParam, const EntryField& field) {
    if (message == WM_INITDIALOG) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(field.Current()));
        SetDlgItemText(dialog, field.EditId, text);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (wParam == IDOK) {
        char text[16] = "";
        SendMessage(GetDlgItem(dialog, field.EditId), WM_GETTEXT,
                    static_cast<WPARAM>(field.TextLimit), reinterpret_cast<LPARAM>(text));
        field.Accept(text);
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

SimParams& Params() {
    return SimState.Params;
}

const EntryField SampleSizeField{
    SampleSizeEdit, 10, [] { return static_cast<int32_t>(Params().SampleSize); },
    [](const char* text) { Params().SampleSize = SampleSizeFromEntry(text, Params().SampleSize); }};

const EntryField MaxReplicationsField{
    MaxReplicationsEdit, 14, [] { return Params().MaxReplications; },
    [](const char* text) {
        Params().MaxReplications = MaxReplicationsFromEntry(text, Params().MaxReplications);
    }};

const EntryField InitialSeedField{
    InitialSeedEdit, 14, [] { return static_cast<int32_t>(Params().InitialSeed); },
    [](const char* text) {
        Params().InitialSeed = InitialSeedFromEntry(text, Params().InitialSeed);
    }};

const EntryField RefreshDelayField{
    RefreshDelayEdit, 14, [] { return static_cast<int32_t>(Params().RefreshDelay); },
    [](const char* text) {
        Params().RefreshDelay = RefreshDelayFromEntry(text, Params().RefreshDelay);
    }};

} // namespace

int OpenDialog(LPCSTR templateName, DLGPROC procedure) {
    const DLGPROC instance = MakeProcInstance(procedure, AppInstance);
    const int result = DialogBox(AppInstance, templateName, MainWindow, instance);
    FreeProcInstance(instance);
    return result;
}

BOOL NoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// Telling the user the report was appended when it was not would pass a
// failure off as a success, so a missing or failed report has its own notice.
// Gone on without an answer, a run's end would start the next run at once,
// and the next, with a report each. Messages are taken meanwhile as the
// main loop takes them, so that the program can still be ended; the
// program's end gives the notice up and leaves WM_QUIT for the main loop.
void ShowResultsNotice(bool reportWritten) {
    const LPCSTR name = reportWritten ? "Details" : "NotSaved";
    const DLGPROC procedure = reportWritten ? DetailsDlgProc : NotSavedDlgProc;
    while (OpenDialog(name, procedure) == -1) {
        MSG message;
        if (!PeekMessage(&message, 0, 0, 0, PM_REMOVE)) continue;
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int16_t>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

BOOL SamSizDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return EntryDlgProc(dialog, message, wParam, SampleSizeField);
}

BOOL TotalRepDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return EntryDlgProc(dialog, message, wParam, MaxReplicationsField);
}

BOOL SetSeedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return EntryDlgProc(dialog, message, wParam, InitialSeedField);
}

BOOL RefreshDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return EntryDlgProc(dialog, message, wParam, RefreshDelayField);
}
