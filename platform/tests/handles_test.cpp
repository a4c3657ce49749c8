// Handles and tables over a long life: window handles given out in turn and
// taken again, a kept handle that names no new window, and every table of
// the layer no larger than what is alive - through 100,000 dialogs.
#include "demo_program.h"
#include "dialog/dialog.h"
#include "menu/menu.h"
#include "test_util.h"
#include "user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace headless;
using namespace platform;

namespace {

HWND LastDialog = 0;

// Ends itself with 7 through a posted OK, so that every dialog runs its
// modal loop, is shown and takes its message.
BOOL EndsWithOk(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        LastDialog = dialog;
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDOK) {
        EndDialog(dialog, 7);
        return TRUE;
    }
    return FALSE;
}

size_t LiveWindows() {
    return TheUserTables().windowCount;
}

// Top-level windows made and destroyed until every handle has gone round.
HWND MakeAndDestroyWindow() {
    HWND w = CreateWindow("TestClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 1, nullptr);
    DestroyWindow(w);
    return w;
}

} // namespace

TEST(Handles, HundredThousandDialogsOpenAndCloseWithTablesKeptToWhatLives) {
    Session session(SessionOptions{.trace = false});
    HWND main = MakeTestWindow();
    const size_t liveBefore = LiveWindows();
    std::set<HWND> seen;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(DialogBox(1, "Entry", main, EndsWithOk), 7) << "dialog " << i;
        seen.insert(LastDialog);
        ASSERT_FALSE(IsWindow(LastDialog));
    }
    EXPECT_EQ(LiveWindows(), liveBefore);
    EXPECT_LE(TheUserTables().windows.size(), liveBefore + 6) << "one dialog's places at most";
    // A dialog and its five controls take six handles: the dialogs' handles
    // went round the whole range, and came back again and again.
    EXPECT_GE(seen.size(), MaxWindows / 6);
    EXPECT_LT(seen.size(), 100000u);
    EXPECT_LE(TheGdiTables().objects.size(), size_t{StockCount + 8});
    EXPECT_LE(TheGdiTables().dcs.size(), size_t{8});
    EXPECT_TRUE(TheUserTables().queue.empty());
    EXPECT_TRUE(TheUserTables().modalWindows.empty());
    EXPECT_TRUE(IsWindowEnabled(main));
}

// A handle kept after its window was destroyed names no window until every
// other handle has been given out once.
TEST(Handles, AKeptHandleNamesNoNewWindowForAWholeRound) {
    Session session(SessionOptions{.trace = false});
    MakeTestWindow();
    const HWND kept = MakeAndDestroyWindow();
    for (size_t i = 0; i + 2 < MaxWindows; ++i) {
        const HWND made =
            CreateWindow("TestClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 1, nullptr);
        ASSERT_NE(made, 0);
        ASSERT_NE(made, kept) << "after " << i << " windows";
        ASSERT_FALSE(IsWindow(kept));
        DestroyWindow(made);
    }
    EXPECT_EQ(SendMessage(kept, WM_COMMAND, 0, 0), 0);
    EXPECT_FALSE(PostMessage(kept, WM_COMMAND, 0, 0));
}

// With every handle taken, a dialog fails as a whole - none is left without
// its buttons - and opens again once windows are freed.
TEST(Handles, ADialogThatCannotHaveAllItsControlsFailsWhole) {
    Session session(SessionOptions{.trace = false});
    HWND main = MakeTestWindow();
    std::vector<HWND> filler;
    // Room for the dialog and two of its five controls.
    while (LiveWindows() + 3 < MaxWindows)
        filler.push_back(
            CreateWindow("TestClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 1, nullptr));
    const size_t live = LiveWindows();
    EXPECT_EQ(DialogBox(1, "Entry", main, EndsWithOk), -1);
    EXPECT_EQ(LiveWindows(), live);
    EXPECT_TRUE(IsWindowEnabled(main));
    for (int i = 0; i < 10; ++i) DestroyWindow(filler[i]);
    EXPECT_EQ(DialogBox(1, "Entry", main, EndsWithOk), 7);
}

TEST(Handles, MenusGoWithTheirWindows) {
    Session session(SessionOptions{.trace = false});
    MakeTestWindow(800, 600, "DemoMenu");
    const size_t menus = TheMenuTables().menus.size();
    for (int i = 0; i < 1000; ++i) {
        HWND w = CreateWindow("TestMenuClass", "m", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 1,
                              nullptr);
        ASSERT_NE(GetMenu(w), 0);
        DestroyWindow(w);
    }
    EXPECT_LE(TheMenuTables().menus.size(), 2 * menus);
}

TEST(Handles, AQueueThatNobodyEmptiesStopsTakingPosts) {
    Session session(SessionOptions{.trace = false});
    HWND w = MakeTestWindow();
    size_t posted = 0;
    while (PostMessage(w, WM_COMMAND, 0, 0) && posted <= MaxQueuedMessages) ++posted;
    EXPECT_EQ(TheUserTables().queue.size(), MaxQueuedMessages);
    EXPECT_GE(posted, MaxQueuedMessages - 16);
    Drain();
    EXPECT_TRUE(PostMessage(w, WM_COMMAND, 0, 0));
}

// The table of windows by handle: a handle names its window while it lives
// and nothing before, after, or past the handles given out; the count of
// live windows follows windows made, destroyed with their children, and the
// layer's reset.
TEST(Handles, AHandleNamesItsWindowOnlyWhileItLives) {
    HWND kept = 0;
    {
        Session session(SessionOptions{.trace = false});
        const size_t before = LiveWindows();
        HWND top = MakeTestWindow();
        HWND child =
            CreateWindow("TestClass", "c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top, 0, 1, nullptr);
        HWND grandchild =
            CreateWindow("TestClass", "g", WS_CHILD, 0, 0, 2, 2, child, 0, 1, nullptr);
        EXPECT_EQ(LiveWindows(), before + 3);
        for (HWND h : {top, child, grandchild}) EXPECT_TRUE(IsWindow(h)) << h;
        EXPECT_EQ(platform::WindowOf(child)->handle, child);
        const HWND highest = std::max({top, child, grandchild});
        for (HWND h : {HWND{0}, static_cast<HWND>(highest + 1), static_cast<HWND>(MaxWindows + 1),
                       HWND{0xFFFF}})
            EXPECT_FALSE(IsWindow(h)) << h;
        DestroyWindow(child);
        EXPECT_FALSE(IsWindow(child));
        EXPECT_FALSE(IsWindow(grandchild));
        EXPECT_TRUE(IsWindow(top));
        EXPECT_EQ(LiveWindows(), before + 1);
        size_t named = 0;
        for (WindowRecord* w : TheUserTables().windowByHandle) named += w != nullptr;
        EXPECT_EQ(named, LiveWindows());
        kept = top;
    }
    Session session(SessionOptions{.trace = false});
    EXPECT_FALSE(IsWindow(kept)) << "the reset forgets every window";
    EXPECT_EQ(LiveWindows(), 0u);
}
