// The scripted runs of headless.h: conditions and actions, the runner that
// drives a program's WinMain from the layer's idle polls, sessions, and the
// input an action injects into the headless backend.
#include "headless.h"

#include "headless_backend.h"

#include <chrono>
#include <stdexcept>

namespace headless {

using namespace platform;

namespace {

// It has no base class, so a handler for std::exception in the program does not stop it on its way
// to RunHeadless.
struct StopRun {}; // unwinds the program when a run ends from outside

// The progress of one run. It lives on RunHeadless's stack, and IdleHook and Fail reach it through
// activeRun.
struct RunState {
    const HeadlessScript* script = nullptr;
    // Index of the step still waiting; equal to the number of steps once all have acted.
    size_t next = 0;
    // Polls on which the waiting step did not act; set back to 0 when it acts.
    uint64_t sinceStep = 0;
    // Polls counted after the last step, used only when the script stops the run itself.
    uint64_t settle = 0;
    std::string failure;
    std::chrono::steady_clock::time_point started;
    uint64_t msPerPoll = 1;
};

RunState* activeRun = nullptr; // the run in progress; runs do not nest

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

// During a run this notes the reason and unwinds the program with StopRun. Outside a run, as when
// a test calls Inject, there is no RunHeadless to catch that, so the test gets a runtime_error
// instead.
[[noreturn]] void Fail(const std::string& why) {
    if (activeRun) {
        // The first reason stays. A program that swallows StopRun with a catch-all can fail again
        // later, and that would hide the cause.
        if (activeRun->failure.empty()) activeRun->failure = why;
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

// Finds the window an action is aimed at, by FindWindowByCaption's rules for an empty caption.
// Fail does not return, so callers always get a view that was filled in.
WindowView Target(const std::string& caption) {
    WindowView view;
    if (!ViewWindow(FindWindowByCaption(caption), &view))
        Fail("no open window with the caption \"" + caption + "\"");
    return view;
}

// Here sx and sy are surface coordinates, menu bar included, and mods are already the backend's
// KeyMod flags. Callers convert both first.
void PushMouse(const WindowView& top, EventKind kind, int sx, int sy, unsigned mods,
               int clicks = 1) {
    Event e = MakeEvent(kind, top.native);
    e.x = sx;
    e.y = sy;
    e.modifiers = mods;
    e.clicks = clicks;
    TheHeadlessBackend().Push(e);
}

// The pointer moves to the spot before the button goes down, as with a real mouse. Only the press
// carries the click count.
void PushClick(const WindowView& top, int sx, int sy, unsigned mods, int clicks = 1) {
    PushMouse(top, EventKind::MouseMove, sx, sy, mods);
    PushMouse(top, EventKind::MouseDown, sx, sy, mods, clicks);
    PushMouse(top, EventKind::MouseUp, sx, sy, mods);
}

unsigned BackendMods(unsigned m) {
    return ((m & ModShift) ? KeyModShift : 0) | ((m & ModCtrl) ? KeyModCtrl : 0) |
           ((m & ModAlt) ? KeyModAlt : 0);
}

void PushKey(NativeWindow n, EventKind kind, WPARAM vk, unsigned mods) {
    Event e = MakeEvent(kind, n);
    e.key = vk;
    e.modifiers = BackendMods(mods);
    TheHeadlessBackend().Push(e);
}

void PushText(NativeWindow n, char ch, unsigned mods) {
    Event e = MakeEvent(EventKind::Text, n);
    e.text = std::string(1, ch);
    e.modifiers = BackendMods(mods);
    TheHeadlessBackend().Push(e);
}

// Gives the character a key types, or 0 for none. Ctrl or Alt suppresses it, and Shift matters
// only for letters: 'A' gives 'a' alone and 'A' with ModShift.
char KeyChar(WPARAM vk, unsigned mods) {
    if (mods & (ModCtrl | ModAlt)) return 0;
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>((mods & ModShift) ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return static_cast<char>(vk);
    if (vk == VK_SPACE) return ' ';
    return 0;
}

// Turns an action into queued backend events. Apart from Call, which runs its function at once,
// the program sees the effect only when the layer polls those events.
void Perform(const Action& a) {
    using K = Action::Kind;
    // These two kinds return before any window is looked up, so they work while no window is open.
    switch (a.kind) {
    case K::Nothing:
        return;
    case K::Call:
        if (a.call) a.call();
        return;
    default:
        break;
    }
    if (a.kind == K::Key || a.kind == K::KeyDown || a.kind == K::KeyUp || a.kind == K::Text) {
        // Keyboard input ignores a.window and goes to the window that an empty caption finds,
        // normally the active one.
        NativeWindow n = Target("").native;
        if (a.kind == K::Text) {
            // Letters, digits and blanks arrive as key down, text, key up; other characters as
            // text alone. For "Hi" the first key is 'H' with Shift, and the second is 'I' without
            // it, with text "i".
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
        // Key sends down, text and up; KeyDown leaves out the up; KeyUp sends nothing but the up.
        // The text event exists only if KeyChar finds a character.
        if (a.kind != K::KeyUp) {
            PushKey(n, EventKind::KeyDown, a.key, a.modifiers);
            if (char ch = KeyChar(a.key, a.modifiers)) PushText(n, ch, a.modifiers);
        }
        if (a.kind != K::KeyDown) PushKey(n, EventKind::KeyUp, a.key, a.modifiers);
        return;
    }
    const WindowView top = Target(a.window);
    // Scripts count y from below the menu bar, while events count from the top of the surface.
    // With a bar 20 pixels high, y 5 becomes 25.
    int sx = a.x, sy = a.y + top.menuBarHeight;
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
        // The first click counts as 1 and the second press as 2, so the program sees a single
        // click before the double one.
        PushClick(top, sx, sy, 0);
        PushClick(top, sx, sy, 0, 2);
        break;
    case K::ClickMenuTitle:
    case K::ClickMenuItem: {
        PixelRect title;
        int index = -1;
        if (!MenuTitleRect(top.handle, a.text, &title, &index))
            Fail("no menu title \"" + a.text + "\" in \"" + top.caption + "\"");
        // The title is clicked unless its pop-up is open already (a click on
        // the open title would close the menu).
        if (a.kind == K::ClickMenuTitle || OpenMenuTitle(top.handle) != index)
            PushClick(top, (title.left + title.right) / 2, (title.top + title.bottom) / 2, 0);
        // A click on the title is only queued by now, so the pop-up may still be closed when
        // MenuItemRect is asked. The item's click must follow the title's in the queue.
        if (a.kind == K::ClickMenuItem) {
            PixelRect item;
            if (!MenuItemRect(top.handle, index, a.item, &item))
                Fail("no menu item \"" + a.item + "\" under \"" + a.text + "\"");
            PushClick(top, (item.left + item.right) / 2, (item.top + item.bottom) / 2, 0);
        }
        break;
    }
    case K::ClickControl: {
        WindowView c;
        if (!ViewWindow(GetDlgItem(top.handle, a.controlId), &c))
            Fail("no control " + std::to_string(a.controlId) + " in \"" + top.caption + "\"");
        // The control's client rectangle is already in surface coordinates, so no menu bar height
        // is added. From left 10 to right 61 the width is 51 and the click lands at 10 + 25 = 35.
        int width = c.client.right - c.client.left, height = c.client.bottom - c.client.top;
        PushClick(top, c.client.left + width / 2, c.client.top + height / 2, 0);
        break;
    }
    case K::CloseWindow:
        TheHeadlessBackend().Push(MakeEvent(EventKind::Close, top.native));
        break;
    case K::ResizeWindow: {
        // For this action x and y hold the wanted client width and height. The native window also
        // holds the menu bar: height 200 with a bar of 20 gives 220. The backend's record is
        // changed here because polling the event does not change it.
        Event e = MakeEvent(EventKind::Resize, top.native);
        e.width = a.x;
        e.height = a.y + top.menuBarHeight;
        TheHeadlessBackend().ResizeNativeWindow(top.native, e.width, e.height);
        TheHeadlessBackend().Push(e);
        break;
    }
    case K::Expose:
        TheHeadlessBackend().Push(MakeEvent(EventKind::Expose, top.native));
        break;
    case K::Deactivate:
        // The backend's active window changes at once, while the event waits in the queue; both
        // are needed for the two to agree.
        TheHeadlessBackend().SetActive(0);
        TheHeadlessBackend().Push(MakeEvent(EventKind::FocusLost, top.native));
        break;
    case K::Activate:
        TheHeadlessBackend().SetActive(top.native);
        TheHeadlessBackend().Push(MakeEvent(EventKind::FocusGained, top.native));
        break;
    default:
        break;
    }
}

// Runs on the program's own stack at an idle poll, so an exception thrown here unwinds the
// program. At most one step acts per call, which lets the program handle its input before the next
// condition is tested. It needs activeRun to be set.
void IdleHook(bool) {
    RunState& r = *activeRun;
    const HeadlessScript& s = *r.script;
    // The headless clock does not follow real time. Without this a program waiting for a time to
    // come could poll for ever.
    TheHeadlessBackend().Advance(r.msPerPoll);
    const LayerCounters polls = Counters();
    // Modal polls count too, so a program stuck in a dialog or menu also meets the limit. The
    // limit in seconds uses real time and catches runs whose polls are slow.
    uint64_t total = polls.idlePolls + polls.modalPolls;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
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
        // The count is compared before it grows: with settlePolls 3, three polls pass and the
        // fourth ends the run. Without stopWhenDone the program has to end by itself before the
        // watchdog acts.
        if (s.stopWhenDone && r.settle++ >= s.settlePolls) throw StopRun{};
        return;
    }
    const Step& step = s.steps[r.next];
    bool act = false;
    switch (step.when.kind) {
    case Condition::Kind::IdlePolls:
        // AfterIdlePolls(0) acts on the first poll after the previous step; AfterIdlePolls(2) lets
        // two polls pass and acts on the third.
        act = r.sinceStep >= step.when.count;
        break;
    case Condition::Kind::WindowOpen:
        act = FindWindowByCaption(step.when.caption) != 0;
        break;
    case Condition::Kind::WindowClosed:
        // This also holds for a window that has not opened yet, so a script should wait for it to
        // open first.
        act = FindWindowByCaption(step.when.caption) == 0;
        break;
    case Condition::Kind::Predicate:
        // An empty predicate counts as false, and its step then waits until the watchdog ends the
        // run.
        act = step.when.predicate && step.when.predicate();
        break;
    }
    if (!act) {
        ++r.sinceStep;
        return;
    }
    // The step is marked done before it acts. Its action may run a message loop that enters this
    // hook again, and the same step must not act twice. A step whose action fails is therefore
    // counted in stepsRun.
    ++r.next;
    r.sinceStep = 0;
    Perform(step.action);
}

// Filled by position in RunHeadless and in Session, so a change in the order of fields must be
// made in both. Swapped bools would still compile.
struct InstallOptions {
    uint64_t start;
    int refresh;
    bool trace;
    size_t traceLimit;
    bool drawAtOnce;
    bool keepFrames;
    bool paced;
};

// Gives each run and session a fresh start: the backend is emptied and made current, then the
// layer is reset, and only then are the options applied to it.
void Install(const InstallOptions& o) {
    TheHeadlessBackend().Reset(o.start, o.refresh, o.keepFrames);
    SetBackend(&TheHeadlessBackend());
    // The prefix picks the layer's function; this namespace has a ResetLayer of its own.
    platform::ResetLayer();
    SetTraceRecording(o.trace, o.traceLimit);
    // When drawAtOnce is false the limit is left as it stands after the reset.
    if (o.drawAtOnce) SetDrawingListLimit(0);
    SetPresentPacing(o.paced);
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
// The window is left empty because Perform does not use it for keys.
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
    // The size travels in the action's x and y, and Perform reads it back from there.
    return Make(Action::Kind::ResizeWindow, w, width, height);
}
Action Expose(const std::string& w) {
    return Make(Action::Kind::Expose, w);
}
Action Activate(const std::string& w) {
    return Make(Action::Kind::Activate, w);
}
Action Deactivate(const std::string& w) {
    return Make(Action::Kind::Deactivate, w);
}
Action Call(std::function<void()> f) {
    Action a;
    a.kind = Action::Kind::Call;
    a.call = std::move(f);
    return a;
}

// ---- Runs ----------------------------------------------------------------------------

HeadlessResult RunHeadless(EntryPoint entry, const HeadlessScript& script) {
    Install({script.startTimeMs, script.refreshRate, script.trace, script.traceLimit,
             script.drawAtOnce, script.keepFrames, script.paced});
    // The state and the script are held by address, so both must outlive the program's run;
    // activeRun is cleared before this function returns.
    RunState state;
    state.script = &script;
    state.started = std::chrono::steady_clock::now();
    state.msPerPoll = script.msPerIdlePoll;
    // Set before the hook goes in, because IdleHook dereferences it without a check.
    activeRun = &state;
    SetIdleHook(IdleHook);
    HeadlessResult result;
    // A copy, since the entry point takes a writable buffer and the script is const.
    std::string commandLine = script.commandLine;
    // There are three ways out. A normal return sets returned; StopRun leaves it false, with a
    // failure text only if Fail threw it; a std::exception becomes the failure text.
    try {
        result.exitStatus = entry(1, 0, commandLine.data(), script.showCommand);
        result.returned = true;
    } catch (const StopRun&) {
    } catch (const std::exception& e) {
        state.failure = std::string("exception from the program: ") + e.what();
    }
    activeRun = nullptr;
    SetIdleHook(nullptr);
    result.stepsRun = static_cast<int>(state.next);
    result.scriptCompleted = state.next >= script.steps.size();
    const LayerCounters counters = Counters();
    result.idlePolls = counters.idlePolls;
    result.modalPolls = counters.modalPolls;
    result.presents = counters.presents;
    result.frames = TheHeadlessBackend().Frames();
    result.failure = state.failure;
    // A program that returns early is a failure only if nothing else was noted. Steps count from
    // 0, so "before step 2" means that two steps had acted.
    if (result.failure.empty() && result.returned && !result.scriptCompleted)
        result.failure = "the program ended (status " + std::to_string(result.exitStatus) +
                         ") before step " + std::to_string(state.next) + " (" +
                         Describe(script.steps[state.next].when) + ") acted";
    return result;
}

// A session has no script and sets no idle hook: the test injects actions and moves the clock
// itself. Present pacing is off.
Session::Session(const SessionOptions& o) {
    Install(
        {o.startTimeMs, o.refreshRate, o.trace, o.traceLimit, o.drawAtOnce, o.keepFrames, false});
}

Session::~Session() {
    platform::ResetLayer();
}

// Mouse and key actions are only queued here, so the test must let the layer poll before it looks
// for their effect.
void Inject(const Action& action) {
    Perform(action);
}
void AdvanceClock(uint64_t ms) {
    TheHeadlessBackend().Advance(ms);
}

void ResetLayer() {
    // A backend already in place is kept. Unlike Install, this does not clear the headless
    // backend's windows, events or clock.
    if (CurrentBackend() == nullptr) SetBackend(&TheHeadlessBackend());
    platform::ResetLayer();
}

} // namespace headless
