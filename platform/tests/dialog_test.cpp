// Modal dialogs: focus, the dialog manager's keys, Escape and the close
// button, a dialog that refuses IDCANCEL, counted disabling of nested
// dialogs, paint during a dialog, keys typed ahead of a dialog's closing,
// what the window system is told of a dialog's owner and a window's icon,
// and dialog units.
#include "demo_program.h"
#include "dialog/dialog.h"
#include "headless_backend.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace headless;

namespace {

HWND Entry() {
    return FindWindowByCaption("Entry");
}
HWND EntryItem(int id) {
    return GetDlgItem(Entry(), id);
}

Step OpenEntry() {
    return {AfterIdlePolls(1), ClickMenuItem("", "File", "Open Entry")};
}

} // namespace

TEST(Dialog, FocusStartsOnTheFirstTabStopAndTabMoves) {
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), Call([] {
             EXPECT_EQ(GetFocus(), EntryItem(IDOK));
             EXPECT_EQ(GetActiveWindow(), Entry());
             EXPECT_FALSE(IsWindowEnabled(Demo.mainWindow)); // the owner is disabled
         })},
        {AfterIdlePolls(0), Key(VK_TAB)},
        {AfterIdlePolls(1), Call([] {
             EXPECT_EQ(GetFocus(), EntryItem(207)); // Cancel has no tab stop
             // All text selected when the edit gets the focus by Tab.
             EXPECT_EQ(SendMessage(EntryItem(207), EM_GETSEL, 0, 0), MAKELPARAM(0, 2));
         })},
        {AfterIdlePolls(0), Key(VK_TAB)},
        {AfterIdlePolls(1), Call([] { EXPECT_EQ(GetFocus(), EntryItem(IDOK)); })},
        {AfterIdlePolls(0), Key(VK_TAB, ModShift)},
        {AfterIdlePolls(1), Call([] { EXPECT_EQ(GetFocus(), EntryItem(207)); })},
        {AfterIdlePolls(0), Key(VK_RETURN)}, // the default push button: IDOK
        {WhenWindowClosed("Entry"), Call([] {
             EXPECT_TRUE(DemoLogged("ok 42"));
             EXPECT_TRUE(DemoLogged("dialog Entry 1"));
             EXPECT_TRUE(IsWindowEnabled(Demo.mainWindow));
             EXPECT_EQ(GetActiveWindow(), Demo.mainWindow);
         })},
        {AfterIdlePolls(0), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Dialog, EscapeCloseButtonAndCancelButtonSendIdCancel) {
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), Key(VK_ESCAPE)},
        {WhenWindowClosed("Entry"), ClickMenuItem("", "File", "Open Entry")},
        {WhenWindowOpen("Entry"), CloseWindow("Entry")},
        {WhenWindowClosed("Entry"), ClickMenuItem("", "File", "Open Entry")},
        {WhenWindowOpen("Entry"), ClickControl("Entry", IDCANCEL)},
        {WhenWindowClosed("Entry"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(std::count(Demo.log.begin(), Demo.log.end(), "cancel"), 3);
    EXPECT_FALSE(DemoLogged("ok 42"));
}

TEST(Dialog, ClickingTheOkButtonSendsItsCommand) {
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), ClickControl("Entry", IDOK)},
        {WhenWindowClosed("Entry"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(DemoLogged("ok 42"));
}

TEST(Dialog, ADialogProcedureRefusingIdCancelStaysOpen) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), ClickMenuItem("", "File", "Stubborn")},
        {WhenWindowOpen("Stubborn"), Key(VK_ESCAPE)},
        {AfterIdlePolls(0), CloseWindow("Stubborn")},
        {AfterIdlePolls(0), Key(VK_F4, ModAlt)},
        {AfterIdlePolls(3), Call([] {
             EXPECT_TRUE(FindWindowByCaption("Stubborn"));
             EXPECT_EQ(std::count(Demo.log.begin(), Demo.log.end(), "refused"), 3);
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed("Stubborn"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(DemoLogged("continue"));
}

TEST(Dialog, PaintRunsDuringADialogButTheIdleStepDoesNot) {
    long idle = 0, paints = 0;
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), Call([&] {
             idle = Demo.idleSteps;
             paints = Demo.paints;
             InvalidateRect(Demo.mainWindow, nullptr, TRUE);
         })},
        {AfterIdlePolls(3), Call([&] {
             EXPECT_EQ(Demo.idleSteps, idle);
             EXPECT_EQ(Demo.paints, paints + 1);
             // Input to the disabled owner is dropped.
         })},
        {AfterIdlePolls(0), ClickMenuTitle("Layer Demo", "File")},
        {AfterIdlePolls(3), Call([] { EXPECT_FALSE(IsMenuOpen()); })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {WhenWindowClosed("Entry"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Dialog, NestedDialogsCountTheOwnersDisabling) {
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), Call([] {
             // A repaint during the dialog opens a notice, as a report does.
             Demo.noticeOnNextPaint = true;
             InvalidateRect(Demo.mainWindow, nullptr, TRUE);
         })},
        {WhenWindowOpen("Notice"), Call([] {
             EXPECT_FALSE(IsWindowEnabled(Demo.mainWindow));
             EXPECT_EQ(GetActiveWindow(), FindWindowByCaption("Notice"));
             EXPECT_EQ(platform::WindowOf(Demo.mainWindow)->disableCount, 2);
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)}, // to the notice, the innermost
        {WhenWindowClosed("Notice"), Call([] {
             EXPECT_TRUE(DemoLogged("notice cancel"));
             EXPECT_FALSE(DemoLogged("cancel"));
             EXPECT_FALSE(IsWindowEnabled(Demo.mainWindow)); // the entry dialog is still open
             EXPECT_EQ(GetActiveWindow(), Entry());
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)}, // now to the entry dialog
        {WhenWindowClosed("Entry"), Call([] {
             EXPECT_TRUE(DemoLogged("ok 42"));
             EXPECT_TRUE(IsWindowEnabled(Demo.mainWindow));
         })},
        {AfterIdlePolls(0), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Dialog, NoticeWithoutVisibleStyleIsShownWithItsIconAndWrappedText) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), ClickMenuItem("", "Other", "About")},
        {WhenWindowOpen("Notice"), Call([] {
             HWND notice = FindWindowByCaption("Notice");
             EXPECT_TRUE(IsWindowVisible(notice));
             EXPECT_EQ(GetFocus(), GetDlgItem(notice, IDOK));
             // The system font's base units are 8 x 16: 159 x 79 units.
             RECT c;
             GetClientRect(notice, &c);
             EXPECT_EQ(c.right, (159 * 8 + 2) / 4);
             EXPECT_EQ(c.bottom, (79 * 16 + 4) / 8);
             // The centred text wraps at word boundaries inside its 136-pixel
             // width (17 cells of 8): "All current" centred on the first
             // line, "parameter" on the second.
             int left = (17 * 8 + 2) / 4, top = (21 * 16 + 4) / 8;
             int first = left + (136 - 11 * 8) / 2, second = left + (136 - 9 * 8) / 2;
             EXPECT_EQ(Pixel(notice, first + 1, top + 8), RGB(0, 0, 0));
             EXPECT_EQ(Pixel(notice, first - 1, top + 8), RGB(192, 192, 192));
             EXPECT_EQ(Pixel(notice, second + 1, top + 16 + 8), RGB(0, 0, 0));
             EXPECT_EQ(Pixel(notice, second - 1, top + 16 + 8), RGB(192, 192, 192));
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed("Notice"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(DialogUnits, BaseUnitsOfTheTwoFontsAndTheConversion) {
    Session session;
    int bx, by;
    platform::DialogBaseUnits(platform::DialogFont("MS Sans Serif", 8), &bx, &by);
    EXPECT_EQ(bx, 6);
    EXPECT_EQ(by, 13);
    platform::DialogBaseUnits(platform::DialogFont("System", 8), &bx, &by);
    EXPECT_EQ(bx, 8);
    EXPECT_EQ(by, 16);
    EXPECT_EQ(platform::DialogUnitsToPixelsX(41, 6), 62); // 61.5 rounds up
    EXPECT_EQ(platform::DialogUnitsToPixelsX(50, 6), 75);
    EXPECT_EQ(platform::DialogUnitsToPixelsY(64, 13), 104); // 104.0
    EXPECT_EQ(platform::DialogUnitsToPixelsY(14, 13), 23);  // 22.75
    EXPECT_EQ(platform::DialogUnitsToPixelsY(12, 13), 20);  // 19.5 rounds up
    EXPECT_EQ(platform::DialogUnitsToPixelsX(-3, 6), -5);   // -4.5 rounds away from zero
}

TEST(DialogUnits, TemplateGeometryInPixels) {
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), Call([] {
             RECT d, c, owner;
             GetWindowRect(Entry(), &d);
             GetWindowRect(Demo.mainWindow, &owner);
             // Placed at 40, 50 units from the owner's client area.
             EXPECT_EQ(d.left - owner.left, (40 * 6 + 2) / 4);
             EXPECT_EQ(d.top - owner.top, (50 * 13 + 4) / 8);
             EXPECT_EQ(d.right - d.left, (185 * 6 + 2) / 4);
             EXPECT_EQ(d.bottom - d.top, (92 * 13 + 4) / 8);
             GetWindowRect(EntryItem(IDOK), &c);
             EXPECT_EQ(c.left - d.left, 62);
             EXPECT_EQ(c.top - d.top, 104);
             EXPECT_EQ(c.right - c.left, 75);
             EXPECT_EQ(c.bottom - c.top, 23);
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {WhenWindowClosed("Entry"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

// Keys typed in one burst with the one that closes a dialog: the first ends
// the dialog, the rest reach the owner (here Alt+F4, which closes it).
TEST(Dialog, KeysTypedAheadOfTheClosingReachTheOwner) {
    HeadlessResult r = RunDemoScript({
        {AfterIdlePolls(1), ClickMenuItem("", "Other", "About")},
        {WhenWindowOpen("Notice"), Call([] {
             Inject(Key(VK_RETURN));
             Inject(Key(VK_F4, ModAlt));
         })},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(DemoLogged("notice ok"));
    EXPECT_TRUE(DemoLogged("destroy"));
}

// The window system learns that a dialog box belongs to its owner (so that
// it stays above it and is never minimised alone), and gets the icon of a
// window's class, transparent where the icon is masked; a dialog's class has
// none.
TEST(Dialog, TheWindowSystemIsToldTheOwnerAndTheIcon) {
    HeadlessResult r = RunDemoScript({
        OpenEntry(),
        {WhenWindowOpen("Entry"), Call([] {
             platform::WindowView main, dialog;
             ASSERT_TRUE(platform::ViewWindow(Demo.mainWindow, &main));
             ASSERT_TRUE(platform::ViewWindow(Entry(), &dialog));
             const auto& backend = platform::TheHeadlessBackend();
             EXPECT_EQ(backend.NativeOf(dialog.native)->owner, main.native);
             EXPECT_EQ(backend.NativeOf(main.native)->owner, 0u);
             EXPECT_EQ(backend.NativeOf(dialog.native)->icon.width, 0);
             const platform::Surface& icon = backend.NativeOf(main.native)->icon;
             ASSERT_EQ(icon.width, 32);
             ASSERT_EQ(icon.height, 32);
             int opaque = 0, clear = 0;
             for (uint32_t p : icon.pixels) {
                 opaque += (p >> 24) == 0xFF;
                 clear += p == 0;
             }
             EXPECT_EQ(opaque + clear, 32 * 32) << "each pixel shown whole or not at all";
             EXPECT_GT(opaque, 0);
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {WhenWindowClosed("Entry"), CloseWindow("")},
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}
