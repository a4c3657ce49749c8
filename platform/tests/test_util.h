// Helpers of the layer's headless tests.
#pragma once

#include "headless.h"
#include "winapi.h"

#include <string>
#include <vector>

// Messages a test window received, in order.
struct Recorder {
    std::vector<UINT> messages;
    bool validateOnPaint = true;
    int count(UINT m) const {
        int n = 0;
        for (UINT x : messages) n += x == m;
        return n;
    }
};
extern Recorder Rec;

// Registers "TestClass" (CS_HREDRAW | CS_VREDRAW, white brush) whose
// procedure records every message and passes it to DefWindowProc, and
// creates a visible top-level window of the given surface size.
HWND MakeTestWindow(int width = 800, int height = 600, const char* menu = nullptr);
// Takes and dispatches messages until the queue is empty; returns how many.
int Drain();

// Whether the demo program recorded this line in its log.
bool DemoLogged(const std::string& line);
// Runs the demo program afresh under the headless backend with these steps.
headless::HeadlessResult RunDemoScript(std::vector<headless::Step> steps);
