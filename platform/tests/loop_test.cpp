// The message loop: PeekMessage never waits, WM_PAINT only when nothing else
// is waiting, UpdateWindow, WM_QUIT, window destruction, resize and expose,
// keys for a window gone, default positions, activation by a click.
#include "demo_program.h"
#include "headless_backend.h"
#include "test_util.h"
#include "user/user.h"

#include <gtest/gtest.h>

using namespace headless;

TEST(MessageLoop, PeekMessageReturnsAtOnceWhenNothingWaits) {
    Session session;
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(IdlePolls(), 2u);
}

TEST(MessageLoop, PaintComesOnlyWhenTheQueueIsOtherwiseEmpty) {
    Session session;
    HWND w = MakeTestWindow(); // shown: its update region is the whole client area
    PostMessage(w, WM_COMMAND, 5, 0);
    PostMessage(w, WM_COMMAND, 6, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_COMMAND);
    EXPECT_EQ(m.wParam, 5);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 6);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, w);
    // WM_PAINT stays until the window is validated.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(&m); // DefWindowProc validates
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST(MessageLoop, UnvalidatedPaintComesAgain) {
    Session session;
    HWND w = MakeTestWindow();
    Rec.validateOnPaint = false;
    MSG m;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_PAINT);
        DispatchMessage(&m);
    }
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST(MessageLoop, UpdateWindowPaintsAtOnceOnlyWhenThereIsSomethingToPaint) {
    Session session;
    HWND w = MakeTestWindow();
    UpdateWindow(w);
    EXPECT_EQ(Rec.count(WM_PAINT), 1);
    UpdateWindow(w); // the region is empty now
    EXPECT_EQ(Rec.count(WM_PAINT), 1);
    RECT r{0, 0, 10, 10};
    InvalidateRect(w, &r, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(Rec.count(WM_PAINT), 2);
}

TEST(MessageLoop, QuitComesAfterPostedMessagesAndCarriesTheCode) {
    Session session;
    HWND w = MakeTestWindow();
    ValidateRect(w, nullptr);
    PostMessage(w, WM_COMMAND, 1, 0);
    PostQuitMessage(7);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_COMMAND);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST(MessageLoop, CloseButtonClosesAndDestroys) {
    Session session;
    HWND w = MakeTestWindow();
    Drain();
    Inject(CloseWindow("Test"));
    Drain();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Rec.count(WM_SYSCOMMAND), 1);
    EXPECT_EQ(Rec.count(WM_CLOSE), 1);
    EXPECT_EQ(Rec.count(WM_DESTROY), 1);
}

TEST(MessageLoop, DefaultSizeAndResizeOfARedrawClassInvalidatesAll) {
    Session session;
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Plain";
    ASSERT_TRUE(RegisterClass(&wc));
    EXPECT_FALSE(RegisterClass(&wc)); // once only
    HWND w = CreateWindow("plain", "Plain", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
    ASSERT_TRUE(w);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    ShowWindow(w, SW_SHOW);
    Drain();
    ClearTrace();
    Inject(ResizeWindow("Plain", 640, 600)); // narrower only
    Drain();
    ASSERT_FALSE(Trace().empty());
    EXPECT_EQ(Trace()[0].kind, TraceOp::Kind::Erase);
    EXPECT_EQ(Trace()[0].rect.right, 640);
    EXPECT_EQ(Trace()[0].rect.bottom, 600);
}

// Uncovered, a window is shown again from its surface: no repaint.
TEST(MessageLoop, AnUncoveredWindowIsPresentedAgainWithoutARepaint) {
    Session session;
    HWND w = MakeTestWindow();
    Drain();
    AdvanceClock(1000);
    Drain();
    ClearTrace();
    const int paints = Rec.count(WM_PAINT);
    const uint64_t presents = Presents();
    Inject(Expose("Test"));
    AdvanceClock(1000);
    Drain();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Rec.count(WM_PAINT), paints);
    EXPECT_EQ(Presents(), presents + 1);
    EXPECT_TRUE(IsWindow(w));
}

TEST(MessageLoop, ResizeOfAnotherClassInvalidatesOnlyTheNewStrip) {
    Session session;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "NoRedraw";
    RegisterClass(&wc);
    HWND w =
        CreateWindow("NoRedraw", "NoRedraw", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1, nullptr);
    ShowWindow(w, SW_SHOW);
    Drain();
    ClearTrace();
    Inject(ResizeWindow("NoRedraw", 400, 200));
    Drain();
    ASSERT_EQ(Trace().size(), 1u);
    EXPECT_EQ(Trace()[0].rect.left, 300);
    EXPECT_EQ(Trace()[0].rect.right, 400);
}

TEST(HeadlessRun, RunsTheProgramToItsEndAndCountsIdlePolls) {
    ResetDemo();
    HeadlessScript script;
    script.steps = {{AfterIdlePolls(9), CloseWindow("Layer Demo")}};
    HeadlessResult r = RunHeadless(DemoMain, script);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(r.scriptCompleted);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.idlePolls, 10u); // nine let pass, the tenth acted
    EXPECT_EQ(Demo.idleSteps, 10);
    EXPECT_EQ(Demo.paints, 1); // UpdateWindow's
    ASSERT_FALSE(Demo.log.empty());
    EXPECT_EQ(Demo.log.back(), "destroy");

    // The same script gives the same run.
    ResetDemo();
    HeadlessResult again = RunHeadless(DemoMain, script);
    EXPECT_EQ(again.idlePolls, r.idlePolls);
    EXPECT_EQ(again.presents, r.presents);
}

TEST(HeadlessRun, PresentsAtMostAtTheRefreshRate) {
    ResetDemo();
    HeadlessScript script;
    script.msPerIdlePoll = 1;
    script.refreshRate = 50; // one present per 20 ms of the backend's clock
    script.steps = {
        // Repaints at every idle poll until 150 paints have run.
        {When([] {
             InvalidateRect(Demo.mainWindow, nullptr, FALSE);
             return Demo.paints > 150;
         }),
         Action{}},
        {AfterIdlePolls(0), CloseWindow("")},
    };
    HeadlessResult r = RunHeadless(DemoMain, script);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_GT(Demo.paints, 150);
    EXPECT_LE(r.presents, r.idlePolls / 20 + 2);
    EXPECT_GE(r.presents, 5u);
}

TEST(HeadlessRun, WatchdogStopsAScriptThatNeverEnds) {
    ResetDemo();
    HeadlessScript script;
    script.maxIdlePolls = 500;
    script.steps = {{WhenWindowOpen("No Such Window"), CloseWindow("")}};
    HeadlessResult r = RunHeadless(DemoMain, script);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.returned);
    EXPECT_NE(r.failure.find("step 0"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("No Such Window"), std::string::npos) << r.failure;
}

TEST(HeadlessRun, ProgramEndingEarlyIsAFailure) {
    ResetDemo();
    HeadlessScript script;
    script.steps = {{AfterIdlePolls(1), CloseWindow("")}, {AfterIdlePolls(1000), Action{}}};
    HeadlessResult r = RunHeadless(DemoMain, script);
    EXPECT_TRUE(r.returned);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.failure.find("before step 1"), std::string::npos) << r.failure;
}

TEST(HeadlessRun, StopWhenDoneEndsTheRunAfterTheLastStep) {
    ResetDemo();
    HeadlessScript script;
    script.stopWhenDone = true;
    script.settlePolls = 5;
    script.steps = {{AfterIdlePolls(3), Action{}}};
    HeadlessResult r = RunHeadless(DemoMain, script);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.idlePolls, 4u + 6u);
}

// A key from the window system for a window that is gone (or for none) goes
// to the window that has the keyboard.
TEST(MessageLoop, AKeyForAWindowGoneGoesToTheActiveWindow) {
    Session session;
    HWND w = MakeTestWindow();
    Drain();
    Rec.messages.clear();
    platform::Event key;
    key.kind = platform::EventKind::KeyDown;
    key.window = 0;
    key.key = 'Q';
    platform::TheHeadlessBackend().Push(key);
    key.window = 999;
    platform::TheHeadlessBackend().Push(key);
    Drain();
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(Rec.count(WM_KEYDOWN), 2);
}

// A top-level window is kept to a few times a display, however it is asked
// to grow: made, moved or stretched by the window system. With no display
// known (headless), a large one is assumed.
TEST(MessageLoop, TopLevelWindowsAreKeptToAFewTimesTheDisplay) {
    Session session(SessionOptions{.trace = false});
    const int widest = platform::AssumedDisplayWidth * platform::DisplayMultiple;
    const int tallest = platform::AssumedDisplayHeight * platform::DisplayMultiple;
    const auto surfaceSize = [](HWND w) {
        const platform::WindowRecord* r = platform::WindowOf(w);
        return std::pair{r->canvas.pixels.width, r->canvas.pixels.height};
    };
    HWND made = MakeTestWindow(32767, 32767);
    EXPECT_EQ(surfaceSize(made), std::pair(widest, tallest));
    HWND moved = MakeTestWindow(300, 200);
    MoveWindow(moved, 0, 0, 32767, 100, TRUE);
    EXPECT_EQ(surfaceSize(moved), std::pair(widest, 100));
    RECT r;
    GetClientRect(moved, &r);
    EXPECT_EQ(r.right, widest);
    SetWindowText(moved, "Moved");
    Inject(ResizeWindow("Moved", 10000, 10000));
    Drain();
    GetClientRect(moved, &r);
    EXPECT_EQ(r.right, widest);
    EXPECT_EQ(r.bottom, tallest);
    // A child is not a window of the display's: it keeps its size.
    HWND child = CreateWindow("TestClass", "c", WS_CHILD, 0, 0, 5000, 5000, moved, 0, 1, nullptr);
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 5000);
}

// A window made at the default size fits the display: its default client
// area is narrowed by its position and frame (8) and shortened by its
// position and the window manager's title bar (64), the menu bar's lines at
// that width taken from it too. The demo's bar is one line of 22 from 162
// pixels wide, two (43) below, three (64) below 106. Sizes the program gives
// are kept.
TEST(MessageLoop, ADefaultSizedWindowFitsTheDisplay) {
    struct Case {
        int displayWidth, displayHeight; // 0: none known
        int width, height;               // the surface, menu bar and client
    };
    const Case cases[] = {
        {0, 0, 800, 622},     {1920, 1080, 800, 622}, {960, 540, 800, 436},
        {640, 512, 592, 408}, {200, 300, 152, 196},   {100, 100, 52, 65},
    };
    for (const Case& c : cases) {
        Session session(SessionOptions{.trace = false});
        platform::TheHeadlessBackend().SetDisplaySize(c.displayWidth, c.displayHeight);
        DestroyWindow(MakeTestWindow(100, 100, "DemoMenu"));
        HWND w = CreateWindow("TestMenuClass", "Default", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
        const platform::WindowRecord* r = platform::WindowOf(w);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::pair(r->x, r->y), std::pair(40, 40)) << c.displayWidth;
        EXPECT_EQ(r->canvas.pixels.width, c.width) << c.displayWidth;
        EXPECT_EQ(r->canvas.pixels.height, c.height) << c.displayWidth;
        const platform::HeadlessBackend::Native* n =
            platform::TheHeadlessBackend().NativeOf(r->native);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(std::pair(n->width, n->height), std::pair(c.width, c.height)) << c.displayWidth;
        HWND given = CreateWindow("TestMenuClass", "Given", WS_OVERLAPPEDWINDOW, 10, 10, 800, 622,
                                  0, 0, 1, nullptr);
        if (c.displayWidth >= 400 || c.displayWidth == 0) {
            EXPECT_EQ(platform::WindowOf(given)->canvas.pixels.width, 800) << c.displayWidth;
            EXPECT_EQ(platform::WindowOf(given)->canvas.pixels.height, 622) << c.displayWidth;
        }
    }
}

// A narrow window's menu bar may wrap onto more lines than the display is
// high: its surface holds the whole bar and a row of client, but the native
// window is kept to twice the display, made, moved or at the default size.
TEST(MessageLoop, ANativeWindowIsKeptToTheDisplayPastItsMenuBar) {
    Session session(SessionOptions{.trace = false});
    platform::TheHeadlessBackend().SetDisplaySize(20, 16);
    const auto nativeSize = [](HWND w) {
        const platform::WindowRecord* r = platform::WindowOf(w);
        const platform::HeadlessBackend::Native* n =
            platform::TheHeadlessBackend().NativeOf(r->native);
        return std::pair(n->width, n->height);
    };
    HWND made = MakeTestWindow(30, 30, "DemoMenu");
    EXPECT_EQ(MenuBarHeight(made), 64);
    EXPECT_EQ(platform::WindowOf(made)->canvas.pixels.height, 65);
    EXPECT_EQ(nativeSize(made), std::pair(30, 30));
    MoveWindow(made, 0, 0, 40, 100, TRUE);
    EXPECT_EQ(platform::WindowOf(made)->canvas.pixels.height, 65);
    EXPECT_EQ(nativeSize(made), std::pair(40, 32));
    HWND byDefault = CreateWindow("TestMenuClass", "Default", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
    EXPECT_EQ(nativeSize(byDefault), std::pair(1, 32));
}

// Windows placed by default cascade, and step past the windows shown on the
// screen, another copy's among them (its client area a little right of and
// below the step's corner, under a window manager's title bar).
TEST(MessageLoop, DefaultPositionsCascadePastTheWindowsShown) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> others;
        int expected[3]; // the corners of three windows placed one after the other
    };
    const Case cases[] = {
        {"alone", {}, {40, 64, 88}},
        {"another copy, bare", {{40, 40}}, {64, 88, 112}},
        {"another copy, framed", {{41, 61}}, {64, 88, 112}},
        {"two copies", {{41, 61}, {65, 85}}, {88, 112, 136}},
        {"below a step only", {{40, 104}}, {40, 64, 88}},
        {"every step",
         {{40, 40}, {64, 64}, {88, 88}, {112, 112}, {136, 136}, {160, 160}, {184, 184}, {208, 208}},
         {40, 64, 88}},
    };
    for (const Case& c : cases) {
        Session session;
        platform::TheHeadlessBackend().SetOtherWindows(c.others);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Placed";
        RegisterClass(&wc);
        for (int corner : c.expected) {
            HWND w = CreateWindow("Placed", "Placed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
            ShowWindow(w, SW_SHOW);
            RECT r;
            GetWindowRect(w, &r);
            EXPECT_EQ(r.left, corner) << c.name;
            EXPECT_EQ(r.top, corner) << c.name;
        }
    }
}

// A window that lost the keyboard to another program is no longer the
// active one; a click on it takes the keyboard back, from the window system
// too (with no window manager, nothing else would).
TEST(MessageLoop, AClickOnAWindowThatLostTheKeyboardTakesItBack) {
    Session session;
    HWND w = MakeTestWindow();
    Drain();
    platform::WindowView view;
    ASSERT_TRUE(platform::ViewWindow(w, &view));
    Inject(Deactivate("Test"));
    Drain();
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(platform::TheHeadlessBackend().Active(), 0u);
    Inject(Click("Test", 10, 10));
    Drain();
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_EQ(platform::TheHeadlessBackend().Active(), view.native);
    EXPECT_EQ(Rec.count(WM_LBUTTONDOWN), 1);
}
