// The headless backend: the layer without a display, for tests.
//
// Everything the layer does on a real screen happens here in memory: windows
// get their backing surfaces, the drawing lands in them and in a trace of
// drawing operations, and input comes from a script instead of a user. The
// layer's code is the same on both backends.
//
// Two ways to use it:
//
// 1. Run a whole program. `RunHeadless(script)` runs the program's real
//    WinMain under the headless backend and returns when WinMain returns
//    (or when the watchdog gives up). The script is a list of steps; each
//    step waits for a condition and then performs one action:
//
//        headless::HeadlessScript script;
//        script.steps = {
//            {headless::AfterIdlePolls(20), headless::ClickMenuItem("", "&Sample", "&Normal")},
//            {headless::AfterIdlePolls(5),  headless::Call([] { /* EXPECT_... */ })},
//            {headless::AfterIdlePolls(0),  headless::ClickMenuItem("", "&Other", "&About")},
//            {headless::WhenWindowOpen("About VORLEX..."), headless::Key(VK_RETURN)},
//            {headless::WhenWindowClosed("About VORLEX..."), headless::CloseWindow("")},
//        };
//        headless::HeadlessResult result = headless::RunHeadless(script);
//        EXPECT_TRUE(result.ok()) << result.failure;
//        EXPECT_EQ(result.exitStatus, 0);
//
//    Repeatability. The program's loop never waits, so the script is timed by
//    the layer's own polls, not by the clock: an *idle poll* is one look at the
//    queue that found nothing to do. In the program's own loop that is a
//    PeekMessage call that returned FALSE, as a rule one idle step of the program;
//    inside the layer's modal loops (an open dialog box or menu) it is one turn
//    of that loop that found no message. Conditions are tested at idle polls
//    only, one step acting per idle poll, and the input an action injects is
//    delivered at the next look at the queue. The backend's clock is fixed: it
//    starts at `startTimeMs` and advances by `msPerIdlePoll` at each idle poll,
//    so the same script gives the same run every time.
//
//    The script must end the program (close its main window, choose Exit, ...)
//    unless `stopWhenDone` is set. The watchdog ends a run that does not
//    finish: after `maxIdlePolls` idle polls in all, or `maxSeconds` of real
//    time, the run is stopped and `failure` says which step it was waiting for.
//    A program that ends before its script has run its last step is a failure
//    too.
//
// 2. Drive the layer directly (the layer's own tests): a `Session` installs
//    the headless backend and a fresh layer; the test creates windows itself,
//    injects input with `Inject` and calls PeekMessage/DispatchMessage itself.
//
// Coordinates of actions are client coordinates of the target window (the
// area below its menu bar). A target window is named by its caption; the empty
// caption means the active window (the one that has the keyboard: the last one
// shown or activated, e.g. the open dialog box).
//
// Beneath the layer: these tools see the layer only through winapi.h and
// backend/backend.h.
//
// The layer keeps its tables in one context. `ResetLayer()` empties them
// (windows, classes, menus, drawing objects, the queue, the trace);
// RunHeadless and Session call it at their start, so runs do not see each
// other. The state a run leaves stays readable after RunHeadless returns,
// until the next reset.
//
// The backend itself is headless_backend.h, the runs and the input of
// actions script.cpp, the looking at the result inspection.cpp; the last two
// see the layer only through backend/backend.h.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace headless {

// ---- Conditions ------------------------------------------------------------

struct Condition {
    enum class Kind { IdlePolls, WindowOpen, WindowClosed, Predicate };
    Kind kind = Kind::IdlePolls;
    uint64_t count = 0;  // IdlePolls: idle polls to let pass after the previous step acted
    std::string caption; // WindowOpen / WindowClosed: exact caption of a top-level window
    std::function<bool()> predicate; // Predicate: tested at each idle poll
};

// Acts at the (n+1)-th idle poll after the previous step acted (the first
// step: after the program's start). AfterIdlePolls(0) acts at the next one.
Condition AfterIdlePolls(uint64_t n);
// Acts at the first idle poll at which a visible top-level window with this
// caption exists (dialog boxes count from the moment DialogBox shows them).
Condition WhenWindowOpen(const std::string& caption);
// Acts at the first idle poll at which no window with this caption exists.
Condition WhenWindowClosed(const std::string& caption);
Condition When(std::function<bool()> predicate);

// ---- Actions ---------------------------------------------------------------

// Modifier bits for keys and mouse clicks.
enum : unsigned { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct Action {
    enum class Kind {
        MouseMove,
        MouseDown,
        MouseUp,
        Click,
        DoubleClick,
        ClickMenuTitle,
        ClickMenuItem,
        ClickControl,
        KeyDown,
        KeyUp,
        Key,
        Text,
        CloseWindow,
        ResizeWindow,
        Expose,
        Activate,
        Deactivate,
        Call,
        Nothing
    };
    Kind kind = Kind::Nothing;
    std::string window; // target top-level window by caption; "" = the active window
    int x = 0, y = 0;   // client coordinates; ResizeWindow: the new client width, height
    unsigned modifiers = ModNone;
    WPARAM key = 0;    // virtual key for Key, KeyDown, KeyUp
    std::string text;  // Text: characters typed; ClickMenuTitle/Item: the pop-up title
    std::string item;  // ClickMenuItem: the item's text
    int controlId = 0; // ClickControl: control identifier in the dialog
    std::function<void()> call;
};

Action MouseMove(const std::string& window, int x, int y);
Action MouseDown(const std::string& window, int x, int y, unsigned modifiers = ModNone);
Action MouseUp(const std::string& window, int x, int y, unsigned modifiers = ModNone);
// Button down and up at one point.
Action Click(const std::string& window, int x, int y, unsigned modifiers = ModNone);
// Two clicks at one point, the second one a double click.
Action DoubleClick(const std::string& window, int x, int y);
// Clicks the menu bar title whose text is `title` (compared without '&' and
// without regard to case; a prefix is enough, e.g. "sample" for "&Sample").
Action ClickMenuTitle(const std::string& window, const std::string& title);
// Clicks the pop-up title, then the item (matched like the title) in the
// pop-up that opens: the whole mouse road to a command. When that pop-up is
// open already, only the item is clicked.
Action ClickMenuItem(const std::string& window, const std::string& title, const std::string& item);
// Clicks the centre of the control with this identifier in the dialog `window`.
Action ClickControl(const std::string& window, int controlId);
// Key press and release, to the active window. Printable keys also deliver
// their character (upper case with ModShift), as a keyboard does.
Action Key(WPARAM virtualKey, unsigned modifiers = ModNone);
Action KeyDown(WPARAM virtualKey, unsigned modifiers = ModNone);
Action KeyUp(WPARAM virtualKey, unsigned modifiers = ModNone);
// Types the characters of `text`, each a key press with its character.
Action TypeText(const std::string& text);
// The window's close button (the native title bar's X).
Action CloseWindow(const std::string& window);
// Resizes the window so that its client area is width x height.
Action ResizeWindow(const std::string& window, int width, int height);
// The window system reports that the window was uncovered.
Action Expose(const std::string& window);
// Gives the window the keyboard (as a click on its title bar would).
Action Activate(const std::string& window);
// Takes the keyboard from the window (another program's window was clicked).
Action Deactivate(const std::string& window);
// Runs test code at this point of the run (checks, reading pixels, ...).
Action Call(std::function<void()> function);

struct Step {
    Condition when;
    Action action;
};

// ---- Running a program -------------------------------------------------------

using EntryPoint = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// A surface presented: its native window and a digest of its size and
// pixels, so that the frames of two runs can be compared.
struct PresentedFrame {
    uint32_t window = 0;
    uint64_t digest = 0;
    bool operator==(const PresentedFrame&) const = default;
};

struct HeadlessScript {
    std::vector<Step> steps;
    std::string commandLine;
    int showCommand = SW_SHOWNORMAL;
    uint64_t startTimeMs = 0;        // the backend's clock at the start
    uint64_t msPerIdlePoll = 1;      // clock advance per idle poll
    int refreshRate = 60;            // the display's refresh rate (presents per second at most)
    uint64_t maxIdlePolls = 5000000; // watchdog: idle polls in all
    double maxSeconds = 60;          // watchdog: real time
    // Stop the program once the last step has acted and `settlePolls` more
    // idle polls have passed, instead of requiring the script to end it.
    bool stopWhenDone = false;
    uint64_t settlePolls = 0;
    bool trace = true;          // record the drawing trace
    size_t traceLimit = 200000; // oldest half dropped when exceeded
    // Draw every drawing call at once instead of recording it until its
    // pixels are needed (the two give the same pixels; tests compare them).
    bool drawAtOnce = false;
    bool keepFrames = false; // keep a digest of every frame presented
    // Paced presenting (SetPresentPacing): each look at the queue that finds
    // a window drawn waits for its next frame, moving the clock on to it.
    bool paced = false;
};

struct HeadlessResult {
    int exitStatus = -1;          // WinMain's result, when it returned
    bool returned = false;        // WinMain returned by itself
    bool scriptCompleted = false; // every step acted
    int stepsRun = 0;
    uint64_t idlePolls = 0;             // empty PeekMessage calls: the program's idle steps
    uint64_t modalPolls = 0;            // empty turns of the layer's modal loops (dialogs, menus)
    uint64_t presents = 0;              // window surfaces presented
    std::vector<PresentedFrame> frames; // with keepFrames
    std::string failure;                // empty when the run went as scripted
    bool ok() const { return failure.empty(); }
};

// Runs `entry` (a program's WinMain) under the headless backend with the script.
HeadlessResult RunHeadless(EntryPoint entry, const HeadlessScript& script);
// Runs the program's own WinMain.
inline HeadlessResult RunHeadless(const HeadlessScript& script) {
    return RunHeadless(&WinMain, script);
}

// ---- Driving the layer directly -----------------------------------------------

struct SessionOptions {
    uint64_t startTimeMs = 0;
    int refreshRate = 60;
    bool trace = true;
    size_t traceLimit = 200000;
    bool drawAtOnce = false;
    bool keepFrames = false;
};

// Installs the headless backend and a fresh layer for the life of the object.
class Session {
  public:
    explicit Session(const SessionOptions& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Delivers the input of an action at the next look at the queue (Call runs
// the function at once).
void Inject(const Action& action);
// Advances the backend's clock.
void AdvanceClock(uint64_t milliseconds);

// Empties all of the layer's tables.
void ResetLayer();

// ---- Looking at the result -----------------------------------------------------

// The visible top-level window with this caption ("" = the active window), or 0.
HWND FindWindowByCaption(const std::string& caption);
// The visible top-level windows, oldest first.
std::vector<HWND> OpenWindows();
// Their captions, in the same order.
std::vector<std::string> OpenWindowCaptions();
HWND ActiveWindow();
// True while a menu of the menu bar is open (the layer's menu loop runs).
bool IsMenuOpen();
// The colour of a pixel of the window's client area as it is shown (a child
// control's pixels included, an open menu pop-up drawn over it); 0xFFFFFFFF
// outside. Coordinates relative to `window`'s client area.
COLORREF Pixel(HWND window, int x, int y);
// The same for the whole native window surface, menu bar included.
COLORREF SurfacePixel(HWND topLevel, int x, int y);
// The height of a top-level window's menu bar in pixels (0 without a menu).
int MenuBarHeight(HWND topLevel);
// Writes the window's surface as a PPM image (for looking at a failure).
bool SaveSurface(HWND topLevel, const std::string& path);

// One drawing operation, in device pixels of the window's client area.
struct TraceOp {
    enum class Kind { Erase, Rectangle, Text };
    Kind kind;
    HWND window;
    RECT rect;     // Erase, Rectangle: covered pixels left..right-1, top..bottom-1; Text: its box
    COLORREF pen;  // Rectangle: outline colour
    int penWidth;  // Rectangle: 0 = no outline (null pen)
    COLORREF fill; // Erase, Rectangle: fill colour; Text: text colour
    bool filled;   // Rectangle: false with the null brush
    COLORREF background; // Text: the opaque background colour
    std::string text;    // Text: exactly the characters drawn
};
const std::vector<TraceOp>& Trace();
void ClearTrace();
// Operations recorded since the start, the dropped ones included.
uint64_t TraceCount();

// The frames presented since the start, with keepFrames.
const std::vector<PresentedFrame>& PresentedFrames();

// Counters of the current run or session.
uint64_t IdlePolls();
uint64_t ModalPolls();
uint64_t Presents();

} // namespace headless
