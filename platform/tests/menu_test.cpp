// The menu bar by mouse and keyboard: commands, check marks, the inactive and
// grayed items, the menu's own loop (no idle step, paint still dispatched),
// a bar that wraps in a narrow window, a click outside or the loss of the
// focus closing an open menu, the window's copy under a pop-up let go with
// it, and a window without the menu module's bar.
#include "backend/backend.h"
#include "demo_program.h"
#include "headless_backend.h"
#include "test_util.h"
#include "user/user.h"

#include <gtest/gtest.h>

using namespace headless;

TEST(Menu, MouseChoosesAnItemAndTheProgramMovesTheCheckMark) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(2), ClickMenuItem("Layer Demo", "&Shape", "&Normal")},
        {AfterIdlePolls(2), Call([] {
             EXPECT_TRUE(DemoLogged("command 116"));
             HMENU menu = GetMenu(Demo.mainWindow);
             EXPECT_EQ(GetMenuState(menu, 116, MF_BYCOMMAND), MF_CHECKED);
             EXPECT_EQ(GetMenuState(menu, 112, MF_BYCOMMAND), 0);
             EXPECT_EQ(GetMenuState(menu, 38, MF_BYCOMMAND), MF_DISABLED);
             EXPECT_EQ(GetMenuState(menu, 117, MF_BYCOMMAND), MF_GRAYED);
             EXPECT_EQ(CheckMenuItem(menu, 112, MF_CHECKED), MF_UNCHECKED);
             EXPECT_EQ(CheckMenuItem(menu, 112, MF_UNCHECKED), MF_CHECKED);
             EXPECT_EQ(CheckMenuItem(menu, 999, MF_CHECKED), -1);
         })},
        {AfterIdlePolls(0), ClickMenuItem("", "file", "exit")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(DemoLogged("command 10"));
}

TEST(Menu, InactiveAndGrayedItemsAreNeverChosenAndTheMenuLoopHasNoIdleStep) {
    long idleBefore = 0;
    uint64_t modalBefore = 0;
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(2), ClickMenuItem("", "Shape", "------- Shapes")},
        {AfterIdlePolls(3), Call([&] {
             EXPECT_TRUE(IsMenuOpen()); // the click on the inactive item left it open
             idleBefore = Demo.idleSteps;
             modalBefore = ModalPolls();
             // A repaint while the menu is open is still dispatched.
             InvalidateRect(Demo.mainWindow, nullptr, TRUE);
         })},
        {AfterIdlePolls(3), Call([&] {
             EXPECT_EQ(Demo.idleSteps, idleBefore);
             EXPECT_GT(ModalPolls(), modalBefore);
             EXPECT_EQ(Demo.paints, 2);
         })},
        {AfterIdlePolls(0), ClickMenuItem("", "Shape", "Gray Item")},
        {AfterIdlePolls(3), Call([] { EXPECT_TRUE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)}, // closes the pop-up, the bar stays active
        {AfterIdlePolls(2), Call([] { EXPECT_TRUE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {AfterIdlePolls(2), Call([] { EXPECT_FALSE(IsMenuOpen()); })},
        {AfterIdlePolls(0), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    for (const std::string& line : Demo.log) EXPECT_NE(line.rfind("command", 0), 0u) << line;
}

TEST(Menu, ClickingOutsideClosesTheMenu) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), ClickMenuTitle("", "&Other")},
        {AfterIdlePolls(1), Call([] { EXPECT_TRUE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Click("", 390, 290)},
        {AfterIdlePolls(1), Call([] { EXPECT_FALSE(IsMenuOpen()); })},
        {AfterIdlePolls(0), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Menu, AltActivatesTheBarAndArrowsAndEnterChoose) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), Key(VK_MENU)}, // Alt alone
        {AfterIdlePolls(1), Call([] { EXPECT_TRUE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Key(VK_RIGHT)}, // to "Shape"
        {AfterIdlePolls(0), Key(VK_DOWN)},  // opens it: "Uniform", the inactive heading skipped
        {AfterIdlePolls(0), Key(VK_DOWN)},  // "Normal"
        {AfterIdlePolls(0), Key(VK_DOWN)},  // the grayed item is skipped: back to "Uniform"
        {AfterIdlePolls(0), Key(VK_UP)},    // "Normal"
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {AfterIdlePolls(2), Call([] {
             EXPECT_FALSE(IsMenuOpen());
             EXPECT_TRUE(DemoLogged("command 116"));
         })},
        {AfterIdlePolls(0), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Menu, AltLetterOpensAPopUpAndTheItemMnemonicChooses) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), Key('S', ModAlt)},
        {AfterIdlePolls(1), Call([] { EXPECT_TRUE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Key('N')},
        {AfterIdlePolls(2), Call([] { EXPECT_TRUE(DemoLogged("command 116")); })},
        {AfterIdlePolls(0), Key(VK_F10)},
        {AfterIdlePolls(1), Call([] { EXPECT_TRUE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Key('O')}, // "Other" by its mnemonic
        {AfterIdlePolls(0), Key('A')}, // "About..."
        {WhenWindowOpen("Notice"), Key(VK_RETURN)},
        {WhenWindowClosed("Notice"), Key(VK_F4, ModAlt)}, // Alt+F4 closes the window
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(DemoLogged("command 40"));
    EXPECT_TRUE(DemoLogged("notice ok"));
    EXPECT_EQ(Demo.log.back(), "destroy");
}

TEST(Menu, SlidingAcrossTitlesSwitchesThePopUp) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), ClickMenuTitle("", "File")},
        {AfterIdlePolls(1), Call([] {
             // Slide over to the "Shape" title without clicking.
             platform::PixelRect title;
             int index;
             ASSERT_TRUE(platform::MenuTitleRect(Demo.mainWindow, "Shape", &title, &index));
             int bar = MenuBarHeight(Demo.mainWindow);
             Inject(MouseMove("", (title.left + title.right) / 2, title.top + 4 - bar));
         })},
        {AfterIdlePolls(1), Call([] { EXPECT_EQ(platform::OpenMenuTitle(Demo.mainWindow), 1); })},
        {AfterIdlePolls(0), ClickMenuItem("", "Shape", "Uniform")},
        {AfterIdlePolls(2), Call([] { EXPECT_FALSE(IsMenuOpen()); })},
        {AfterIdlePolls(0), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(DemoLogged("command 112"));
}

// The menu module lends windows their menu bar; a window made while none is
// lent (its table emptied) has no bar, and the keys that open a menu do
// nothing, where the same class has its bar once the module lends it again.
TEST(Menu, WithoutTheMenuModulesBarAWindowHasNoMenuBar) {
    Session session;
    const platform::MenuBarHandlers lent = platform::TheUserTables().menuBar;
    platform::TheUserTables().menuBar = {};
    HWND bare = MakeTestWindow(300, 200, "DemoMenu");
    EXPECT_EQ(GetMenu(bare), 0);
    EXPECT_EQ(MenuBarHeight(bare), 0);
    RECT client;
    GetClientRect(bare, &client);
    EXPECT_EQ(client.bottom, 200);
    Inject(Key(VK_F10));
    Inject(Key(VK_MENU));
    Drain();
    EXPECT_FALSE(IsMenuOpen());
    EXPECT_TRUE(IsWindow(bare));

    platform::TheUserTables().menuBar = lent;
    HWND withBar =
        CreateWindow("TestMenuClass", "Bar", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1, nullptr);
    EXPECT_NE(GetMenu(withBar), 0);
    EXPECT_GT(MenuBarHeight(withBar), 0);
}

// A bar too wide for its window wraps its titles onto more lines, and the
// client area is what the bar leaves; the pop-up of a title on a later line
// opens below that line. Titles are 16 pixels wider than their text (cells of
// 8), from x = 2; a line is 21 pixels high, and the bar has a rule below.
TEST(Menu, ABarTooWideWrapsOntoMoreLinesAndTheClientAreaShrinks) {
    struct Case {
        int width;
        int lines;
    };
    static const Case cases[] = {{400, 1}, {162, 1}, {161, 2}, {120, 2}, {105, 3}, {30, 3}};
    std::vector<Step> steps;
    for (const Case& c : cases) {
        steps.push_back({AfterIdlePolls(0), ResizeWindow("Layer Demo", c.width, 300)});
        steps.push_back(
            {AfterIdlePolls(1), Call([c] {
                 const int bar = 21 * c.lines + 1;
                 EXPECT_EQ(MenuBarHeight(Demo.mainWindow), bar) << c.width;
                 RECT client;
                 GetClientRect(Demo.mainWindow, &client);
                 EXPECT_EQ(client.right, c.width);
                 // The surface keeps its height: the bar takes it from the client.
                 EXPECT_EQ(client.bottom, 300 + 22 - bar) << c.width;
                 platform::PixelRect other;
                 ASSERT_TRUE(platform::MenuTitleRect(Demo.mainWindow, "Other", &other, nullptr));
                 EXPECT_EQ(other.top, 21 * (c.lines - 1)) << c.width;
                 EXPECT_EQ(other.left, c.lines == 1 ? 106 : 2) << c.width;
             })});
        steps.push_back(
            {AfterIdlePolls(0), ResizeWindow("Layer Demo", 400, 300 + 22 - 21 * c.lines - 1)});
    }
    steps.push_back({AfterIdlePolls(0), ResizeWindow("Layer Demo", 120, 300)});
    steps.push_back({AfterIdlePolls(1), ClickMenuTitle("Layer Demo", "Other")});
    steps.push_back(
        {AfterIdlePolls(1), Call([] {
             ASSERT_TRUE(IsMenuOpen());
             platform::PixelRect about;
             int other = -1;
             platform::PixelRect title;
             ASSERT_TRUE(platform::MenuTitleRect(Demo.mainWindow, "Other", &title, &other));
             ASSERT_TRUE(platform::MenuItemRect(Demo.mainWindow, other, "About", &about));
             EXPECT_EQ(about.top, title.bottom + 3);
         })});
    steps.push_back({AfterIdlePolls(0), ClickMenuItem("Layer Demo", "Other", "About")});
    steps.push_back({WhenWindowOpen("Notice"), Key(VK_RETURN)});
    steps.push_back({WhenWindowClosed("Notice"), CloseWindow("Layer Demo")});
    HeadlessResult r = RunDemoScript(steps);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(DemoLogged("command 40"));
}

// The window shown with a pop-up over it is a copy of its surface, which goes
// when the pop-up closes and the window is presented again.
TEST(Menu, TheCopyOfTheWindowUnderAnOpenPopUpGoesWithThePopUp) {
    uint64_t presents = 0;
    auto copy = [] { return platform::TheUserTables().composed.pixels.capacity(); };
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(0), ClickMenuTitle("Layer Demo", "Shape")},
        {AfterIdlePolls(2), Call([&] {
             ASSERT_TRUE(IsMenuOpen());
             ASSERT_NE(platform::ShownSurface(Demo.mainWindow), nullptr);
             EXPECT_GE(copy(), static_cast<size_t>(DemoClientWidth) * DemoClientHeight);
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {AfterIdlePolls(2), Call([&] {
             EXPECT_FALSE(IsMenuOpen());
             presents = Presents();
             InvalidateRect(Demo.mainWindow, nullptr, TRUE);
             AdvanceClock(1000); // past the next frame
         })},
        {AfterIdlePolls(2), Call([&] {
             EXPECT_GT(Presents(), presents);
             EXPECT_EQ(copy(), 0u);
         })},
        {AfterIdlePolls(0), CloseWindow("Layer Demo")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

// An open menu holds the mouse, so that a click anywhere else reaches it and
// closes it; so does the loss of the focus to another program. Neither
// chooses anything.
TEST(Menu, AClickOutsideTheWindowOrTheLossOfTheFocusClosesTheMenu) {
    static const Action closings[] = {Click("Layer Demo", -40, 100), Click("Layer Demo", 100, 900),
                                      Deactivate("Layer Demo")};
    std::vector<Step> steps;
    for (const Action& closing : closings) {
        steps.push_back({AfterIdlePolls(0), ClickMenuTitle("Layer Demo", "Shape")});
        steps.push_back({AfterIdlePolls(1), Call([] {
                             ASSERT_TRUE(IsMenuOpen());
                             platform::WindowView main;
                             ASSERT_TRUE(platform::ViewWindow(Demo.mainWindow, &main));
                             EXPECT_EQ(platform::TheHeadlessBackend().MouseCapture(), main.native);
                         })});
        steps.push_back({AfterIdlePolls(0), closing});
        steps.push_back({AfterIdlePolls(1), Call([] {
                             EXPECT_FALSE(IsMenuOpen());
                             EXPECT_EQ(platform::TheHeadlessBackend().MouseCapture(), 0u);
                         })});
        steps.push_back({AfterIdlePolls(0), Activate("Layer Demo")});
    }
    steps.push_back({AfterIdlePolls(0), CloseWindow("Layer Demo")});
    HeadlessResult r = RunDemoScript(steps);
    EXPECT_TRUE(r.ok()) << r.failure;
    for (const std::string& line : Demo.log) EXPECT_NE(line.rfind("command", 0), 0u) << line;
}
