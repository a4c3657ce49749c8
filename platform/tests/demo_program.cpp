/*
 * Runs a one-window program whose menu commands open modal dialogs, and records what happens in
 * the global Demo. DemoMain makes the window and polls for messages; the window procedure paints,
 * or opens a dialog through OpenDialog, which returns only once the dialog has ended. A dialog's
 * own log line therefore comes before its "dialog" line. Callers set their hooks in Demo before
 * the run, and after any ResetDemo, which clears them with the log.
 */
#include "demo_program.h"

#include <cstdio>
#include <string>

DemoState Demo;

void ResetDemo() {
    Demo = DemoState{};
}

namespace {

void Log(const std::string& line) {
    Demo.log.push_back(line);
    if (Demo.echo) {
        std::printf("%s\n", line.c_str());
        // Flushed line by line, so that a program reading through a pipe sees each event as it
        // happens.
        std::fflush(stdout);
    }
}

BOOL NoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        Log(wParam == IDOK ? "notice ok" : "notice cancel");
        // Both buttons end with 1, so only the line logged above tells them apart.
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

BOOL EntryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemText(dialog, 207, "42");
        // The hook runs after the edit has its text, so it sees the dialog filled in.
        if (Demo.onEntryOpened) Demo.onEntryOpened(dialog);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            char text[10];
            // The 10 counts the terminating zero, so at most nine characters are logged.
            SendMessage(GetDlgItem(dialog, 207), WM_GETTEXT, 10, reinterpret_cast<LPARAM>(text));
            Log(std::string("ok ") + text);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            Log("cancel");
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL StubbornDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        if (wParam == IDOK) {
            Log("continue");
            EndDialog(dialog, 1);
            return TRUE;
        }
        // No EndDialog here: the dialog stays open on Escape or its close button, and only IDOK
        // ends it.
        if (wParam == IDCANCEL) Log("refused");
    }
    return FALSE;
}

void OpenDialog(HWND owner, const char* name, DLGPROC procedure) {
    DLGPROC instance = MakeProcInstance(procedure, 1);
    int result = DialogBox(1, name, owner, instance);
    // The dialog calls its procedure through this instance, so it is freed only after DialogBox
    // has returned.
    FreeProcInstance(instance);
    Log(std::string("dialog ") + name + " " + std::to_string(result));
}

void Paint(HWND window) {
    ++Demo.paints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, 20, 20, 120, 80);
    // The old brush goes back first, because a brush must not be deleted while selected in a
    // device context.
    SelectObject(dc, old);
    DeleteObject(brush);
    TextOut(dc, 20, 100, "Demo", 4);
    EndPaint(window, &ps);
    if (Demo.noticeOnNextPaint) {
        // Cleared before the dialog opens: its message loop can paint this window again, and a
        // flag still set would open a second notice.
        Demo.noticeOnNextPaint = false;
        OpenDialog(window, "Notice", NoticeDlgProc);
    }
}

LRESULT DemoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_COMMAND:
        Log("command " + std::to_string(wParam));
        switch (wParam) {
        case 201:
            OpenDialog(window, "Entry", EntryDlgProc);
            return 0;
        case 202:
            OpenDialog(window, "Stubborn", StubbornDlgProc);
            return 0;
        case 40:
            OpenDialog(window, "Notice", NoticeDlgProc);
            return 0;
        case 112:
        case 116:
            // The two items act as a pair: command 116 checks 116 and unchecks 112.
            CheckMenuItem(GetMenu(window), 112, wParam == 112 ? MF_CHECKED : MF_UNCHECKED);
            CheckMenuItem(GetMenu(window), 116, wParam == 116 ? MF_CHECKED : MF_UNCHECKED);
            return 0;
        case 10:
            // WM_DESTROY arrives within this call, and its PostQuitMessage then ends the loop in
            // DemoMain.
            DestroyWindow(window);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
        }
    case WM_DESTROY:
        Log("destroy");
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace

int DemoMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
    // With a previous instance the class is taken as registered already.
    if (!previous) {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DemoWndProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, "Demo");
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszMenuName = "demomenu";
        wc.lpszClassName = "DemoClass";
        if (!RegisterClass(&wc)) return 0;
    }
    HWND window =
        CreateWindow("DemoClass", "Layer Demo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                     DemoClientWidth, DemoClientHeight, 0, 0, instance, nullptr);
    if (!window) return 0;
    Demo.mainWindow = window;
    ShowWindow(window, show);
    UpdateWindow(window);
    if (Demo.onStarted) Demo.onStarted(window);
    Log("started");
    MSG msg;
    for (;;) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // PeekMessage returns true for WM_QUIT as well, unlike GetMessage, so the loop has to
            // look for it itself.
            if (msg.message == WM_QUIT) return msg.wParam;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            // Counted only when no message waits. While a dialog is open, this loop is held inside
            // DispatchMessage and the count stands still.
            ++Demo.idleSteps;
        }
    }
}
