// A small program on the layer, written as the simulator is: a window class
// with a menu, a PeekMessage loop with an idle step, dialogs from templates.
// The tests drive it and look at what it recorded.
#pragma once

#include "winapi.h"

#include <string>
#include <vector>

struct DemoState {
    std::vector<std::string> log; // "command 116", "ok 42", "cancel", "dialog 1", ...
    long idleSteps = 0;
    long paints = 0;
    bool noticeOnNextPaint = false; // the next paint opens the notice (as a report does)
    HWND mainWindow = 0;
    bool echo = false; // also print the log lines to standard output
    void (*onStarted)(HWND main) = nullptr;
    void (*onEntryOpened)(HWND dialog) = nullptr; // the entry dialog, its controls made
};

extern DemoState Demo;

void ResetDemo();
int DemoMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

constexpr int DemoClientWidth = 400;
constexpr int DemoClientHeight = 300;
