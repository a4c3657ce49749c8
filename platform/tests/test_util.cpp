/*
 * Sets up the shared state of the headless tests: one recorder, filled by the test window's
 * procedure as messages are dispatched, and the demo program's log, searched after a scripted run.
 */
#include "test_util.h"

#include <algorithm>

#include "demo_program.h"

Recorder Rec;

namespace {
LRESULT TestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Rec.messages.push_back(message);
    // Returning here leaves the update region standing, so PeekMessage offers WM_PAINT again and
    // again.
    if (message == WM_PAINT && !Rec.validateOnPaint) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}
} // namespace

HWND MakeTestWindow(int width, int height, const char* menu) {
    // Cleared before creation, so validateOnPaint is true again: a test sets it false after this
    // call.
    Rec = Recorder{};
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TestProc;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = menu;
    wc.lpszClassName = menu ? "TestMenuClass" : "TestClass";
    RegisterClass(&wc);
    HWND w = CreateWindow(wc.lpszClassName, "Test", WS_OVERLAPPEDWINDOW, 10, 10, width, height, 0,
                          0, 1, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
}

int Drain() {
    int n = 0;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        // The quit message is removed but not counted.
        if (m.message == WM_QUIT) break;
        TranslateMessage(&m);
        DispatchMessage(&m);
        // Ends an endless WM_PAINT repeat; the result is then 10001.
        if (++n > 10000) break;
    }
    return n;
}

bool DemoLogged(const std::string& line) {
    return std::find(Demo.log.begin(), Demo.log.end(), line) != Demo.log.end();
}

headless::HeadlessResult RunDemoScript(std::vector<headless::Step> steps) {
    ResetDemo();
    headless::HeadlessScript script;
    script.maxIdlePolls = 20000;
    script.steps = std::move(steps);
    return headless::RunHeadless(DemoMain, script);
}
