// The single-line edit control: typing, caret keys, Shift-selection, the
// clipboard, mouse positioning, double-click word selection, the WM_GETTEXT
// limit, and the fields a backend is told of.
#include "backend/backend.h"
#include "demo_program.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace headless;

namespace {

HWND Edit() {
    return GetDlgItem(FindWindowByCaption("Entry"), 207);
}

std::string Text() {
    char buffer[64];
    SendMessage(Edit(), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

LPARAM Sel() {
    return SendMessage(Edit(), EM_GETSEL, 0, 0);
}

HeadlessResult RunDemo(std::vector<Step> steps) {
    ResetDemo();
    HeadlessScript script;
    script.maxIdlePolls = 20000;
    std::vector<Step> all = {{AfterIdlePolls(1), ClickMenuItem("", "File", "Open Entry")},
                             {WhenWindowOpen("Entry"), Key(VK_TAB)}};
    all.insert(all.end(), steps.begin(), steps.end());
    all.push_back({AfterIdlePolls(0), Key(VK_ESCAPE)});
    all.push_back({WhenWindowClosed("Entry"), CloseWindow("")});
    script.steps = std::move(all);
    return RunHeadless(DemoMain, script);
}

Step Check(std::function<void()> f) {
    return {AfterIdlePolls(1), Call(std::move(f))};
}
Step Do(Action a) {
    return {AfterIdlePolls(0), std::move(a)};
}

} // namespace

TEST(Edit, TypingReplacesTheSelectionAndKeysEdit) {
    HeadlessResult r = RunDemo({
        Do(TypeText("123")), // replaces the "42" selected by Tab
        Check([] {
            EXPECT_EQ(Text(), "123");
            EXPECT_EQ(Sel(), MAKELPARAM(3, 3));
        }),
        Do(Key(VK_HOME)),
        Do(Key(VK_DELETE)),
        Check([] { EXPECT_EQ(Text(), "23"); }),
        Do(Key(VK_END)),
        Do(Key(VK_BACK)),
        Check([] { EXPECT_EQ(Text(), "2"); }),
        Do(TypeText("ab")),
        Do(Key(VK_LEFT)),
        Check([] { EXPECT_EQ(Sel(), MAKELPARAM(2, 2)); }),
        Do(Key(VK_RIGHT)),
        Do(Key(VK_LEFT, ModShift)),
        Do(Key(VK_LEFT, ModShift)),
        Check([] {
            EXPECT_EQ(Text(), "2ab");
            EXPECT_EQ(Sel(), MAKELPARAM(1, 3));
        }),
        Do(Key('C', ModCtrl)),
        Do(Key(VK_DELETE)),
        Check([] { EXPECT_EQ(Text(), "2"); }),
        Do(Key('V', ModCtrl)),
        Do(Key(VK_HOME)),
        Do(Key('V', ModCtrl)),
        Check([] { EXPECT_EQ(Text(), "ab2ab"); }),
        Do(Key(VK_END, ModShift)),
        Do(Key('X', ModCtrl)),
        Check([] { EXPECT_EQ(Text(), "ab"); }),
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(Edit, LongTextScrollsAndGetTextCopiesAtMostLimitMinusOne) {
    HeadlessResult r = RunDemo({
        Do(TypeText("1234567890123")), // wider than the 21-unit field: it scrolls
        Check([] {
            EXPECT_EQ(Text(), "1234567890123");
            char buffer[16];
            std::memset(buffer, 'x', sizeof buffer);
            LRESULT n = SendMessage(Edit(), WM_GETTEXT, 10, reinterpret_cast<LPARAM>(buffer));
            EXPECT_EQ(n, 9);
            EXPECT_STREQ(buffer, "123456789");
            EXPECT_EQ(buffer[10], 'x');
            n = SendMessage(Edit(), WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer));
            EXPECT_EQ(n, 0);
            EXPECT_EQ(buffer[0], '\0');
            EXPECT_EQ(GetWindowTextLength(Edit()), 13);
        }),
        Do(Key(VK_RETURN)), // the program reads with the limit 10
    });
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(Demo.log.size() > 0, true);
    EXPECT_NE(std::find(Demo.log.begin(), Demo.log.end(), "ok 123456789"), Demo.log.end());
}

TEST(Edit, MousePlacesTheCaretAndShiftClickSelects) {
    HeadlessResult r = RunDemo({
        Check([] { SetWindowText(Edit(), "98765"); }),
        Do(Call([] {
            // The edit's client point of character boundary 2: inset 3 + 2 cells of 6.
            RECT e, d;
            GetWindowRect(Edit(), &e);
            GetWindowRect(FindWindowByCaption("Entry"), &d);
            Inject(Click("Entry", e.left - d.left + 3 + 12, e.top - d.top + 5));
            Inject(Click("Entry", e.left - d.left + 3 + 24, e.top - d.top + 5, ModShift));
        })),
        Check([] {
            EXPECT_EQ(GetFocus(), Edit());
            EXPECT_EQ(Sel(), MAKELPARAM(2, 4));
        }),
        Do(TypeText("0")),
        Check([] { EXPECT_EQ(Text(), "9805"); }),
    });
    EXPECT_TRUE(r.ok()) << r.failure;
}

// What the web page learns of the edit fields: the one of the open dialog,
// where it lies in the dialog's surface (EDITTEXT 207 at 99, 34 and 21 x 12
// dialog units of a 6 x 13 font: 149, 55 and 32 x 20 pixels), none in the
// main window, and none once the field is hidden.
TEST(Edit, ABackendIsToldWhereTheShownEditFieldsAre) {
    HeadlessResult r = RunDemo({Check([] {
        platform::WindowView dialog, edit, main;
        ASSERT_TRUE(platform::ViewWindow(FindWindowByCaption("Entry"), &dialog));
        ASSERT_TRUE(platform::ViewWindow(Edit(), &edit));
        ASSERT_TRUE(platform::ViewWindow(Demo.mainWindow, &main));
        EXPECT_EQ(edit.native, dialog.native);
        std::vector<platform::PixelRect> fields = platform::EditFieldRects(dialog.native);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].left, 149);
        EXPECT_EQ(fields[0].top, 55);
        EXPECT_EQ(fields[0].right, 181);
        EXPECT_EQ(fields[0].bottom, 75);
        EXPECT_EQ(fields[0].left, edit.client.left);
        EXPECT_EQ(fields[0].bottom, edit.client.bottom);
        EXPECT_TRUE(platform::EditFieldRects(main.native).empty());
        ShowWindow(Edit(), SW_HIDE);
        EXPECT_TRUE(platform::EditFieldRects(dialog.native).empty());
        ShowWindow(Edit(), SW_SHOW);
    })});
    EXPECT_TRUE(r.ok()) << r.failure;
}

// A double click selects the word under the pointer, or the run of blanks
// it is on; typing then replaces it.
TEST(Edit, DoubleClickSelectsTheWordUnderThePointer) {
    // The field shows four characters.
    struct Case {
        const char* text;
        int column; // character cell double-clicked, 6 pixels each
        LPARAM selection;
    };
    static const Case cases[] = {
        {"1 23", 0, MAKELPARAM(0, 1)}, {"1 23", 1, MAKELPARAM(1, 2)},
        {"1 23", 2, MAKELPARAM(2, 4)}, {"1 23", 3, MAKELPARAM(2, 4)},
        {"12  ", 3, MAKELPARAM(2, 4)}, {"1", 3, MAKELPARAM(0, 1)}, // right of the text
    };
    // Double-clicks the middle of character cell `column`, from the field's left.
    static auto doubleClickAt = [](int column) {
        RECT e, d;
        GetWindowRect(Edit(), &e);
        GetWindowRect(FindWindowByCaption("Entry"), &d);
        Inject(DoubleClick("Entry", e.left - d.left + 3 + column * 6 + 3, e.top - d.top + 5));
    };
    std::vector<Step> steps;
    for (const Case& c : cases) {
        steps.push_back(Check([c] { SetWindowText(Edit(), c.text); }));
        steps.push_back(Do(Call([c] { doubleClickAt(c.column); })));
        steps.push_back(Check(
            [c] { EXPECT_EQ(Sel(), c.selection) << '"' << c.text << "\" column " << c.column; }));
    }
    steps.push_back(Check([] { SetWindowText(Edit(), "500"); }));
    steps.push_back(Do(Call([] { doubleClickAt(1); })));
    steps.push_back(Do(TypeText("77")));
    steps.push_back(Check([] { EXPECT_EQ(Text(), "77"); }));
    steps.push_back(Check([] { SetWindowText(Edit(), ""); }));
    steps.push_back(Do(Call([] { doubleClickAt(0); })));
    steps.push_back(Check([] { EXPECT_EQ(Sel(), MAKELPARAM(0, 0)); }));
    HeadlessResult r = RunDemo(steps);
    EXPECT_TRUE(r.ok()) << r.failure;
}
