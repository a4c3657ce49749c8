// The headless backend and the scripted runs of headless.h.
//
// Built-in text: every character of a font of pixel size S is a cell of
// (S + 1) / 2 pixels, one more when bold; a line is S + S / 4 pixels high
// (ascent S). A character other than the blank is drawn as a filled box of
// its cell from S / 3 to S below the top, one pixel in from each side. The
// system font (bold, 13) gives cells of 8 x 16 and base units 8, 16; the
// dialogs' 8-point "MS Sans Serif" (11) cells of 6 x 13.
#include "headless.h"

#include "backend/backend.h"
#include "layer.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>

namespace platform {

namespace {

// Native windows are plain records here, input is a queue filled by Push, and time is a number
// that moves only through Reset and Advance. Records stay in place after a window is destroyed, so
// a handle keeps its meaning until the next Reset.
class HeadlessBackend final : public Backend {
  public:
    struct Native {
        std::string caption;
        int x = 0, y = 0, width = 0, height = 0;
        bool visible = false, alive = false;
    };

    // Handles start again from 1 afterwards, so a native handle kept from before a reset would
    // name another window.
    void Reset(uint64_t start, int refresh) {
        natives.clear();
        events.clear();
        clipboard.clear();
        clock = start;
        refreshRate = refresh;
        activeWindow = 0;
    }

    void Push(Event e) { events.push_back(std::move(e)); }
    void Advance(uint64_t ms) { clock += ms; }
    NativeWindow Active() const { return activeWindow; }
    void SetActive(NativeWindow n) { activeWindow = n; }

    NativeWindow CreateNativeWindow(const std::string& caption, int x, int y, int width, int height,
                                    bool) override {
        Native n;
        n.caption = caption;
        // INT16_MIN in either coordinate becomes 0; other positions, negative ones too, are kept
        // as given.
        n.x = x == INT16_MIN ? 0 : x;
        n.y = y == INT16_MIN ? 0 : y;
        n.width = width;
        n.height = height;
        n.alive = true;
        natives.push_back(n);
        // The size after push_back is the 1-based index of the new record: the first window gets
        // handle 1, which leaves 0 free to mean no window.
        return static_cast<NativeWindow>(natives.size());
    }
    // Only marks the record. Erasing it would shift the later records and make their handles name
    // the wrong windows.
    void DestroyNativeWindow(NativeWindow w) override {
        if (Native* n = Get(w)) n->alive = false;
        if (activeWindow == w) activeWindow = 0;
    }
    void SetCaption(NativeWindow w, const std::string& caption) override {
        if (Native* n = Get(w)) n->caption = caption;
    }
    void ShowNativeWindow(NativeWindow w, bool show) override {
        if (Native* n = Get(w)) n->visible = show;
    }
    void ResizeNativeWindow(NativeWindow w, int width, int height) override {
        if (Native* n = Get(w)) {
            n->width = width;
            n->height = height;
        }
    }
    void GetPosition(NativeWindow w, int* x, int* y) override {
        Native* n = Get(w);
        *x = n ? n->x : 0;
        *y = n ? n->y : 0;
    }
    void Activate(NativeWindow w) override { activeWindow = w; }
    // The pixels are dropped; Pixel and SaveSurface read the layer's composed surface instead.
    void Present(NativeWindow, const Surface&) override {}

    // Hands out events in the order of Push. On an empty queue it returns false and leaves *e as
    // it was.
    bool PollEvent(Event* e) override {
        if (events.empty()) return false;
        *e = std::move(events.front());
        events.pop_front();
        return true;
    }
    // Returns at once and leaves the clock alone, so a caller that waits for input goes straight
    // on to its next look at the queue.
    void WaitEvent(int) override {}

    std::string GetClipboardText() override { return clipboard; }
    void SetClipboardText(const std::string& t) override { clipboard = t; }
    uint64_t NowMilliseconds() override { return clock; }
    int RefreshRate() override { return refreshRate; }

    // Shared by the metrics, the measuring and the drawing, so measured and drawn widths agree.
    // The integer division rounds odd sizes up: 11 and 12 both give 6.
    static int CellWidth(const FontSpec& f) { return (f.pixelSize + 1) / 2 + (f.bold ? 1 : 0); }

    FontMetrics GetFontMetrics(const FontSpec& f) override {
        FontMetrics m;
        m.ascent = f.pixelSize;
        m.descent = f.pixelSize / 4;
        m.height = m.ascent + m.descent;
        m.averageWidth = CellWidth(f);
        return m;
    }
    // The characters themselves are ignored; the width depends only on their number, so 5
    // characters of a 6 pixel cell measure 30.
    int MeasureText(const FontSpec& f, const char*, int count) override {
        return count * CellWidth(f);
    }
    void DrawText(Surface& s, const PixelRect& clip, int x, int y, const FontSpec& f,
                  const char* text, int count, uint32_t rgb) override {
        int cw = CellWidth(f);
        // x advances in the loop header, so the continue for a blank still leaves a gap of one
        // cell.
        for (int i = 0; i < count; ++i, x += cw) {
            if (text[i] == ' ') continue;
            // At (0, 0) with size 13 bold the cell is 8 wide, so the box is {1, 4, 7, 13} and the
            // next one starts from x = 8.
            FillSurface(s, clip, {x + 1, y + f.pixelSize / 3, x + cw - 1, y + f.pixelSize}, rgb);
        }
    }

  private:
    // Turns a handle back into its record; 0 and numbers past the end give null. Destroyed windows
    // are still found. The pointer must not be kept over CreateNativeWindow, whose push_back may
    // move the records.
    Native* Get(NativeWindow w) {
        return w >= 1 && w <= natives.size() ? &natives[w - 1] : nullptr;
    }
    std::vector<Native> natives;
    std::deque<Event> events;
    std::string clipboard;
    uint64_t clock = 0;
    int refreshRate = 60;
    NativeWindow activeWindow = 0;
};

// One instance, built at first use and shared by the runs and sessions, which is why Install
// resets it before use.
HeadlessBackend& TheBackend() {
    static HeadlessBackend backend;
    return backend;
}

} // namespace

} // namespace platform

namespace headless {

using namespace platform;

namespace {

// Not derived from std::exception, so a program's own handler for std::exception lets it pass, and
// RunHeadless can tell it from an error.
struct StopRun {}; // unwinds the program when a run ends from outside

// Lives on the stack of RunHeadless and is reached by IdleHook and Fail through g_run.
struct RunState {
    const HeadlessScript* script = nullptr;
    // Index of the step being waited for, and so also the number of steps already begun.
    size_t next = 0;
    // Idle polls since the last step that did not act.
    uint64_t sinceStep = 0;
    // Idle polls after the last step, counted only with stopWhenDone.
    uint64_t settle = 0;
    std::string failure;
    std::chrono::steady_clock::time_point started;
    uint64_t msPerPoll = 1;
};

// Null outside RunHeadless; Fail uses this to choose how it reports.
RunState* g_run = nullptr;

std::string Describe(const Condition& c) {
    switch (c.kind) {
    case Condition::Kind::IdlePolls:
        return "AfterIdlePolls(" + std::to_string(c.count) + ")";
    case Condition::Kind::WindowOpen:
        return "WhenWindowOpen(\"" + c.caption + "\")";
    case Condition::Kind::WindowClosed:
        return "WhenWindowClosed(\"" + c.caption + "\")";
    case Condition::Kind::Predicate:
        return "When(predicate)";
    }
    return "?";
}

// During a run the first reason is stored and StopRun unwinds the program, since the exception
// itself carries no text. Without a run, as with Inject in a Session, the reason goes to the
// caller as a runtime_error.
[[noreturn]] void Fail(const std::string& why) {
    if (g_run) {
        if (g_run->failure.empty()) g_run->failure = why;
        throw StopRun{};
    }
    throw std::runtime_error(why);
}

Event MakeEvent(EventKind kind, NativeWindow n) {
    Event e;
    e.kind = kind;
    e.window = n;
    return e;
}

// Does not return null: a caption that matches nothing ends in Fail, so callers use the result
// unchecked.
WindowRecord* Target(const std::string& caption) {
    HWND h = FindWindowByCaption(caption);
    WindowRecord* w = WindowOf(h);
    if (!w) Fail("no open window with the caption \"" + caption + "\"");
    return w;
}

// Expects surface coordinates, menu bar included, and modifier bits already translated by
// BackendMods.
void PushMouse(WindowRecord* top, EventKind kind, int sx, int sy, unsigned mods) {
    Event e = MakeEvent(kind, top->native);
    e.x = sx;
    e.y = sy;
    e.modifiers = mods;
    TheBackend().Push(e);
}

// The move goes first so that the pointer is at the point before the button goes down.
void PushClick(WindowRecord* top, int sx, int sy, unsigned mods) {
    PushMouse(top, EventKind::MouseMove, sx, sy, mods);
    PushMouse(top, EventKind::MouseDown, sx, sy, mods);
    PushMouse(top, EventKind::MouseUp, sx, sy, mods);
}

// Maps the script's Mod bits to the backend's KeyMod bits one by one. PushKey and PushText call it
// themselves; mouse callers must do it before PushMouse.
unsigned BackendMods(unsigned m) {
    return ((m & ModShift) ? KeyModShift : 0) | ((m & ModCtrl) ? KeyModCtrl : 0) |
           ((m & ModAlt) ? KeyModAlt : 0);
}

void PushKey(NativeWindow n, EventKind kind, WPARAM vk, unsigned mods) {
    Event e = MakeEvent(kind, n);
    e.key = vk;
    e.modifiers = BackendMods(mods);
    TheBackend().Push(e);
}

void PushText(NativeWindow n, char ch, unsigned mods) {
    Event e = MakeEvent(EventKind::Text, n);
    e.text = std::string(1, ch);
    e.modifiers = BackendMods(mods);
    TheBackend().Push(e);
}

// The character a key press delivers, or 0 for none. Ctrl or Alt suppresses it. 'A' gives 'a', or
// 'A' with ModShift; digits ignore ModShift, and keys such as VK_RETURN give no character here.
char KeyChar(WPARAM vk, unsigned mods) {
    if (mods & (ModCtrl | ModAlt)) return 0;
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>((mods & ModShift) ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return static_cast<char>(vk);
    if (vk == VK_SPACE) return ' ';
    return 0;
}

// Turns an action into queued events. The layer has not handled them when this returns; they wait
// for its next PollEvent. Call and Nothing return before a window is looked up, so they work with
// no window open.
void Perform(const Action& a) {
    using K = Action::Kind;
    switch (a.kind) {
    case K::Nothing:
        return;
    case K::Call:
        // Runs on the spot, during a run from inside the idle poll, so an exception from it
        // unwinds through the program to RunHeadless. An empty function is skipped.
        if (a.call) a.call();
        return;
    default:
        break;
    }
    // Keyboard input goes to the active window, whatever a.window says.
    if (a.kind == K::Key || a.kind == K::KeyDown || a.kind == K::KeyUp || a.kind == K::Text) {
        WindowRecord* top = Target("");
        NativeWindow n = top->native;
        if (a.kind == K::Text) {
            // "aB!" becomes: down A, text a, up A; then down B with Shift, text B, up B with
            // Shift; then only the text "!", because vk stays 0 for characters other than letters,
            // digits and the blank.
            for (char ch : a.text) {
                WPARAM vk = 0;
                unsigned mods = 0;
                if (ch >= 'a' && ch <= 'z')
                    vk = ch - 'a' + 'A';
                else if (ch >= 'A' && ch <= 'Z') {
                    vk = ch;
                    mods = ModShift;
                } else if (ch >= '0' && ch <= '9')
                    vk = ch;
                else if (ch == ' ')
                    vk = VK_SPACE;
                if (vk) PushKey(n, EventKind::KeyDown, vk, mods);
                PushText(n, ch, 0);
                if (vk) PushKey(n, EventKind::KeyUp, vk, mods);
            }
            return;
        }
        // Key passes both tests, while KeyDown and KeyUp each skip the other's half. The character
        // is queued between press and release.
        if (a.kind != K::KeyUp) {
            PushKey(n, EventKind::KeyDown, a.key, a.modifiers);
            if (char ch = KeyChar(a.key, a.modifiers)) PushText(n, ch, a.modifiers);
        }
        if (a.kind != K::KeyDown) PushKey(n, EventKind::KeyUp, a.key, a.modifiers);
        return;
    }
    WindowRecord* top = Target(a.window);
    // The surface starts at the menu bar, the action's coordinates below it: with a bar of 20
    // pixels, client y 5 is surface y 25. The menu and control cases work out surface points of
    // their own.
    int sx = a.x, sy = a.y + top->menuBarHeight;
    switch (a.kind) {
    case K::MouseMove:
        PushMouse(top, EventKind::MouseMove, sx, sy, BackendMods(a.modifiers));
        break;
    case K::MouseDown:
        PushMouse(top, EventKind::MouseDown, sx, sy, BackendMods(a.modifiers));
        break;
    case K::MouseUp:
        PushMouse(top, EventKind::MouseUp, sx, sy, BackendMods(a.modifiers));
        break;
    case K::Click:
        PushClick(top, sx, sy, BackendMods(a.modifiers));
        break;
    case K::DoubleClick:
        // Two complete clicks without modifiers. No event is marked as a double click; recognising
        // the pair is left to whoever receives them.
        PushClick(top, sx, sy, 0);
        PushClick(top, sx, sy, 0);
        break;
    case K::ClickMenuTitle:
    case K::ClickMenuItem: {
        PixelRect title;
        int index = -1;
        // Yields both the title's rectangle and its index; the index is needed again to compare
        // with the open menu and to find the item.
        if (!MenuTitleRect(top->handle, a.text, &title, &index))
            Fail("no menu title \"" + a.text + "\" in \"" + top->text + "\"");
        // The title is clicked unless its pop-up is open already (a click on
        // the open title would close the menu).
        if (a.kind == K::ClickMenuTitle || OpenMenuTitle(top->handle) != index)
            PushClick(top, (title.left + title.right) / 2, (title.top + title.bottom) / 2, 0);
        if (a.kind == K::ClickMenuItem) {
            PixelRect item;
            // The title click is only queued at this point, so the item's rectangle is asked for
            // while the pop-up may still be closed. The queue order then opens the pop-up before
            // the item is clicked.
            if (!MenuItemRect(top->handle, index, a.item, &item))
                Fail("no menu item \"" + a.item + "\" under \"" + a.text + "\"");
            PushClick(top, (item.left + item.right) / 2, (item.top + item.bottom) / 2, 0);
        }
        break;
    }
    case K::ClickControl: {
        WindowRecord* c = WindowOf(GetDlgItem(top->handle, a.controlId));
        if (!c) Fail("no control " + std::to_string(a.controlId) + " in \"" + top->text + "\"");
        int ox, oy;
        // The control's origin is given in surface coordinates, so the menu bar height must not be
        // added again. A control 75 wide is clicked at ox + 37.
        ClientOrigin(c, &ox, &oy);
        PushClick(top, ox + c->width / 2, oy + c->height / 2, 0);
        break;
    }
    case K::CloseWindow:
        TheBackend().Push(MakeEvent(EventKind::Close, top->native));
        break;
    case K::ResizeWindow: {
        Event e = MakeEvent(EventKind::Resize, top->native);
        e.width = a.x;
        // The action gives the client size, the native window includes the menu bar: 320 x 200
        // with a bar of 20 becomes 320 x 220.
        e.height = a.y + top->menuBarHeight;
        // The backend's record changes before the event is queued, so both already agree when the
        // layer handles the resize.
        TheBackend().ResizeNativeWindow(top->native, e.width, e.height);
        TheBackend().Push(e);
        break;
    }
    case K::Expose:
        TheBackend().Push(MakeEvent(EventKind::Expose, top->native));
        break;
    case K::Activate:
        // The backend's active window changes at once; the layer learns of it only when it takes
        // the FocusGained event.
        TheBackend().SetActive(top->native);
        TheBackend().Push(MakeEvent(EventKind::FocusGained, top->native));
        break;
    default:
        break;
    }
}

// One turn of the script: move the clock, check the watchdog, then finish or test the waiting
// step. Needs g_run to be set, which RunHeadless does before it installs the hook.
void IdleHook(bool) {
    RunState& r = *g_run;
    const HeadlessScript& s = *r.script;
    // Moved before any condition is tested, so a predicate that reads the clock sees the new time.
    TheBackend().Advance(r.msPerPoll);
    // Both counters are added, so a program stuck in a dialog or menu also reaches the limit.
    uint64_t total = TheUserTables().idlePolls + TheUserTables().modalPolls;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
    // Reaching a limit exactly is still allowed. When both are exceeded, the message names the
    // poll count.
    if (total > s.maxIdlePolls || seconds > s.maxSeconds) {
        std::string why = total > s.maxIdlePolls
                              ? "watchdog: " + std::to_string(total) + " idle polls"
                              : "watchdog: " + std::to_string(s.maxSeconds) + " s";
        if (r.next < s.steps.size())
            why += " and step " + std::to_string(r.next) + " (" + Describe(s.steps[r.next].when) +
                   ") never acted";
        else
            why += " after the script's last step: the program did not end";
        Fail(why);
    }
    if (r.next >= s.steps.size()) {
        // With settlePolls 2 the tests are 0, 1 and 2 >= 2, so the third poll after the last step
        // stops the run. No failure is stored, so the result stays ok. Without stopWhenDone the
        // hook just returns until the program ends or the watchdog acts.
        if (s.stopWhenDone && r.settle++ >= s.settlePolls) throw StopRun{};
        return;
    }
    const Step& step = s.steps[r.next];
    bool act = false;
    switch (step.when.kind) {
    case Condition::Kind::IdlePolls:
        // With count 2 the polls see sinceStep 0, 1 and 2, and the third one acts.
        act = r.sinceStep >= step.when.count;
        break;
    case Condition::Kind::WindowOpen:
        act = FindWindowByCaption(step.when.caption) != 0;
        break;
    case Condition::Kind::WindowClosed:
        // Also true when the window was never opened or is merely hidden, so wait for
        // WhenWindowOpen first if the closing itself matters.
        act = FindWindowByCaption(step.when.caption) == 0;
        break;
    case Condition::Kind::Predicate:
        // An empty predicate counts as false, so its step waits until the watchdog ends the run.
        act = step.when.predicate && step.when.predicate();
        break;
    }
    if (!act) {
        ++r.sinceStep;
        return;
    }
    // Advanced before Perform, because a Call may itself enter a loop that polls; the nested poll
    // must find the next step, not run this one again. A step that fails in Perform is therefore
    // counted in stepsRun.
    ++r.next;
    r.sinceStep = 0;
    Perform(step.action);
}

// The common start of runs and sessions. The trace settings come last so that the layer's reset
// cannot undo them.
void Install(uint64_t start, int refresh, bool trace, size_t traceLimit) {
    TheBackend().Reset(start, refresh);
    SetBackend(&TheBackend());
    platform::ResetLayer();
    TheGdiTables().trace.enabled = trace;
    TheGdiTables().trace.limit = traceLimit;
}

} // namespace

// ---- Conditions and actions ---------------------------------------------------------

Condition AfterIdlePolls(uint64_t n) {
    Condition c;
    c.kind = Condition::Kind::IdlePolls;
    c.count = n;
    return c;
}
Condition WhenWindowOpen(const std::string& caption) {
    Condition c;
    c.kind = Condition::Kind::WindowOpen;
    c.caption = caption;
    return c;
}
Condition WhenWindowClosed(const std::string& caption) {
    Condition c;
    c.kind = Condition::Kind::WindowClosed;
    c.caption = caption;
    return c;
}
Condition When(std::function<bool()> predicate) {
    Condition c;
    c.kind = Condition::Kind::Predicate;
    c.predicate = std::move(predicate);
    return c;
}

namespace {
// Fills the fields most actions share; the functions below add the rest. Nothing is looked up
// here: captions, menu texts and control ids are resolved in Perform, so a script can name windows
// that do not exist yet.
Action Make(Action::Kind k, const std::string& window, int x = 0, int y = 0, unsigned mods = 0) {
    Action a;
    a.kind = k;
    a.window = window;
    a.x = x;
    a.y = y;
    a.modifiers = mods;
    return a;
}
} // namespace

Action MouseMove(const std::string& w, int x, int y) {
    return Make(Action::Kind::MouseMove, w, x, y);
}
Action MouseDown(const std::string& w, int x, int y, unsigned m) {
    return Make(Action::Kind::MouseDown, w, x, y, m);
}
Action MouseUp(const std::string& w, int x, int y, unsigned m) {
    return Make(Action::Kind::MouseUp, w, x, y, m);
}
Action Click(const std::string& w, int x, int y, unsigned m) {
    return Make(Action::Kind::Click, w, x, y, m);
}
Action DoubleClick(const std::string& w, int x, int y) {
    return Make(Action::Kind::DoubleClick, w, x, y);
}
Action ClickMenuTitle(const std::string& w, const std::string& title) {
    Action a = Make(Action::Kind::ClickMenuTitle, w);
    a.text = title;
    return a;
}
Action ClickMenuItem(const std::string& w, const std::string& title, const std::string& item) {
    Action a = Make(Action::Kind::ClickMenuItem, w);
    a.text = title;
    a.item = item;
    return a;
}
Action ClickControl(const std::string& w, int id) {
    Action a = Make(Action::Kind::ClickControl, w);
    a.controlId = id;
    return a;
}
Action Key(WPARAM vk, unsigned m) {
    Action a = Make(Action::Kind::Key, "", 0, 0, m);
    a.key = vk;
    return a;
}
Action KeyDown(WPARAM vk, unsigned m) {
    Action a = Make(Action::Kind::KeyDown, "", 0, 0, m);
    a.key = vk;
    return a;
}
Action KeyUp(WPARAM vk, unsigned m) {
    Action a = Make(Action::Kind::KeyUp, "", 0, 0, m);
    a.key = vk;
    return a;
}
Action TypeText(const std::string& text) {
    Action a = Make(Action::Kind::Text, "");
    a.text = text;
    return a;
}
Action CloseWindow(const std::string& w) {
    return Make(Action::Kind::CloseWindow, w);
}
Action ResizeWindow(const std::string& w, int width, int height) {
    // The new client size travels in x and y.
    return Make(Action::Kind::ResizeWindow, w, width, height);
}
Action Expose(const std::string& w) {
    return Make(Action::Kind::Expose, w);
}
Action Activate(const std::string& w) {
    return Make(Action::Kind::Activate, w);
}
Action Call(std::function<void()> f) {
    Action a;
    a.kind = Action::Kind::Call;
    a.call = std::move(f);
    return a;
}

// ---- Runs ----------------------------------------------------------------------------

HeadlessResult RunHeadless(EntryPoint entry, const HeadlessScript& script) {
    Install(script.startTimeMs, script.refreshRate, script.trace, script.traceLimit);
    RunState state;
    state.script = &script;
    state.started = std::chrono::steady_clock::now();
    state.msPerPoll = script.msPerIdlePoll;
    g_run = &state;
    // Set after Install, whose reset empties the layer's tables, and after g_run, which the hook
    // dereferences.
    TheUserTables().idleHook = IdleHook;
    HeadlessResult result;
    // A copy, because the entry point takes a writable string and the script is const.
    std::string commandLine = script.commandLine;
    try {
        result.exitStatus = entry(1, 0, commandLine.data(), script.showCommand);
        // Reached only when the entry point returns by itself; after StopRun or another exception
        // exitStatus stays -1. A StopRun needs no handling, as its reason, if any, is already in
        // state.failure.
        result.returned = true;
    } catch (const StopRun&) {
    } catch (const std::exception& e) {
        state.failure = std::string("exception from the program: ") + e.what();
    }
    // state dies with this function, so neither the pointer nor the hook may outlive it.
    g_run = nullptr;
    TheUserTables().idleHook = nullptr;
    result.stepsRun = static_cast<int>(state.next);
    result.scriptCompleted = state.next >= script.steps.size();
    result.idlePolls = TheUserTables().idlePolls;
    result.modalPolls = TheUserTables().modalPolls;
    result.presents = TheUserTables().presents;
    result.failure = state.failure;
    // Reports a program that ended too early, unless an earlier reason exists. The test of
    // scriptCompleted also guarantees that steps[state.next] exists.
    if (result.failure.empty() && result.returned && !result.scriptCompleted)
        result.failure = "the program ended (status " + std::to_string(result.exitStatus) +
                         ") before step " + std::to_string(state.next) + " (" +
                         Describe(script.steps[state.next].when) + ") acted";
    return result;
}

Session::Session(const SessionOptions& o) {
    // Sets neither g_run nor the idle hook: the clock stands still until AdvanceClock, and an
    // action without a target throws to the test.
    Install(o.startTimeMs, o.refreshRate, o.trace, o.traceLimit);
}

Session::~Session() {
    // Empties the layer but leaves the headless backend installed.
    platform::ResetLayer();
}

void Inject(const Action& action) {
    Perform(action);
}
void AdvanceClock(uint64_t ms) {
    TheBackend().Advance(ms);
}

void ResetLayer() {
    // A backend that is already installed is kept.
    if (CurrentBackend() == nullptr) SetBackend(&TheBackend());
    // The qualification is needed: a plain ResetLayer here would call this function again.
    platform::ResetLayer();
}

// ---- Looking at the result ---------------------------------------------------------------

HWND FindWindowByCaption(const std::string& caption) {
    // The active window is taken if it is a visible top-level one; otherwise the last visible
    // top-level window in the table stands in for it.
    if (caption.empty()) {
        WindowRecord* a = WindowOf(TheUserTables().active);
        if (a && a->visible && IsTopLevel(a)) return a->handle;
        HWND last = 0;
        for (auto& w : TheUserTables().windows)
            if (w && IsTopLevel(w.get()) && w->visible && !w->destroying) last = w->handle;
        return last;
    }
    // The comparison is exact, and among windows with the same caption the first in the table
    // wins.
    for (auto& w : TheUserTables().windows)
        if (w && IsTopLevel(w.get()) && w->visible && !w->destroying && w->text == caption)
            return w->handle;
    return 0;
}

std::vector<std::string> OpenWindowCaptions() {
    std::vector<std::string> out;
    for (auto& w : TheUserTables().windows)
        if (w && IsTopLevel(w.get()) && w->visible && !w->destroying) out.push_back(w->text);
    return out;
}

HWND ActiveWindow() {
    return GetActiveWindow();
}
bool IsMenuOpen() {
    return TheMenuTables().loopDepth > 0;
}

COLORREF SurfacePixel(HWND topLevel, int x, int y) {
    // A child window is accepted too and leads to the surface of its top-level window.
    WindowRecord* t = TopLevelOf(topLevel);
    if (!t) return 0xFFFFFFFF;
    const Surface& s = ComposedSurface(t);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xFFFFFFFF;
    // Rows lie one after another: in a surface 640 wide, (3, 2) is index 2 * 640 + 3 = 1283. The
    // cast makes the product a size_t rather than an int.
    return ToColorRef(s.pixels[static_cast<size_t>(y) * s.width + x]);
}

COLORREF Pixel(HWND window, int x, int y) {
    WindowRecord* w = WindowOf(window);
    // Checked against the window's own size before translating, so a point outside a child does
    // not return a neighbour's pixel.
    if (!w || x < 0 || y < 0 || x >= w->width || y >= w->height) return 0xFFFFFFFF;
    int ox, oy;
    ClientOrigin(w, &ox, &oy);
    // For a child whose origin is (10, 30), its pixel (2, 3) is read at (12, 33) of the surface.
    return SurfacePixel(window, ox + x, oy + y);
}

int MenuBarHeight(HWND topLevel) {
    WindowRecord* t = WindowOf(topLevel);
    return t ? t->menuBarHeight : 0;
}

bool SaveSurface(HWND topLevel, const std::string& path) {
    WindowRecord* t = TopLevelOf(topLevel);
    if (!t) return false;
    const Surface& s = ComposedSurface(t);
    // Binary mode matters: text mode on Windows would expand pixel bytes equal to a newline.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
    for (uint32_t p : s.pixels) {
        // Red is in bits 16 to 23 and blue in the lowest byte: 0x112233 is written as 11 22 33,
        // the order PPM needs.
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    return true;
}

// Rebuilds one static list from the layer's records at each call. The reference stays valid, but
// the next call replaces its contents, so copy the list to compare two moments.
const std::vector<TraceOp>& Trace() {
    static std::vector<TraceOp> ops;
    ops.clear();
    for (const TraceRecord& r : TheGdiTables().trace.records) {
        TraceOp op;
        op.kind = r.kind == TraceKind::Erase       ? TraceOp::Kind::Erase
                  : r.kind == TraceKind::Rectangle ? TraceOp::Kind::Rectangle
                                                   : TraceOp::Kind::Text;
        op.window = r.window;
        // The layer's coordinates are narrowed to 16 bits; values from -32768 to 32767 come
        // through unchanged.
        op.rect = RECT{static_cast<int16_t>(r.rect.left), static_cast<int16_t>(r.rect.top),
                       static_cast<int16_t>(r.rect.right), static_cast<int16_t>(r.rect.bottom)};
        op.pen = r.pen;
        op.penWidth = r.penWidth;
        op.fill = r.fill;
        op.filled = r.filled;
        op.background = r.background;
        op.text = r.text;
        ops.push_back(std::move(op));
    }
    return ops;
}

void ClearTrace() {
    // Drops the records but not the count, so TraceCount goes on from its old value.
    TheGdiTables().trace.records.clear();
}
uint64_t TraceCount() {
    return TheGdiTables().trace.count;
}
uint64_t IdlePolls() {
    return TheUserTables().idlePolls;
}
uint64_t ModalPolls() {
    return TheUserTables().modalPolls;
}
uint64_t Presents() {
    return TheUserTables().presents;
}

} // namespace headless
