// The menu bar by mouse and keyboard: commands, check marks, the inactive and
// grayed items, the menu's own loop (no idle step, paint still dispatched),
// and a window without the menu module's bar.
#include "backend/backend.h"
#include "demo_program.h"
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
