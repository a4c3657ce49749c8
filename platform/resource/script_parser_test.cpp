// Tests of the resource-script reader on well-formed scripts: the records it
// builds for menus, dialog templates and icon statements, with the default
// styles each control statement adds. Malformed scripts are tested with the
// files they name, in compile_script_test.cpp.
#include "script_parser.h"

#include "../winapi.h"

#include <gtest/gtest.h>

namespace {

// Passes no include reader, so #include lines in a test script are passed over and no file is
// needed. A failed parse is recorded with the parser's message but does not stop the test: the
// caller still gets whatever was filled in, which is why tests assert the list sizes before
// indexing.
ResourceScript Parse(std::string_view text) {
    ResourceScript script;
    std::string error;
    EXPECT_TRUE(ParseResourceScript(text, "test.rc", script, error)) << error;
    return script;
}

// Compares only the number of children, not what they hold, so a test checks each nested item with
// a call of its own. The text is added to the later messages to tell which item failed.
void ExpectItem(const ScriptMenuItem& item, const std::string& text, uint16_t id, uint16_t flags,
                size_t children) {
    EXPECT_EQ(item.Text, text);
    EXPECT_EQ(item.Id, id) << text;
    EXPECT_EQ(item.Flags, flags) << text;
    EXPECT_EQ(item.Items.size(), children) << text;
}

// Filled by position in the table of expected controls, so the order of the members must match the
// order of the values in each row.
struct ExpectedControl {
    const char* ClassName;
    const char* Text;
    int16_t Id;
    uint32_t Style;
    int16_t X, Y, Width, Height;
};

// The trace adds the control's text to every failure below, since all rows are checked from one
// loop and would otherwise report the same lines.
void ExpectControl(const ScriptControl& control, const ExpectedControl& expected) {
    SCOPED_TRACE(expected.Text);
    EXPECT_EQ(control.ClassName, expected.ClassName);
    EXPECT_EQ(control.Text, expected.Text);
    EXPECT_EQ(control.Id, expected.Id);
    EXPECT_EQ(control.Style, expected.Style);
    EXPECT_EQ(control.X, expected.X);
    EXPECT_EQ(control.Y, expected.Y);
    EXPECT_EQ(control.Width, expected.Width);
    EXPECT_EQ(control.Height, expected.Height);
}

TEST(ScriptParser, ReadsMenuWithPopupsOptionsAndSeparators) {
    // Mixes the spellings the parser must accept alike: keywords in either case, braces for BEGIN
    // and END, and options set off by commas or by spaces alone.
    ResourceScript script = Parse(R"(
        #include "anything.h"
        MainMenu MENU DISCARDABLE
        BEGIN
            POPUP "&File"
            BEGIN
                MENUITEM "&Save", 108
                MENUITEM SEPARATOR
                MENUITEM "E&xit", 10
            END
            popup "&Sample" {
                menuitem "--- Shape ---", 38, INACTIVE
                MENUITEM "&Uniform", 112, CHECKED
                MENUITEM "&Normal", 0x74 checked, grayed
            }
            POPUP "&Empty", GRAYED BEGIN END
        END
    )");
    ASSERT_EQ(script.Menus.size(), 1u);
    const ScriptMenu& menu = script.Menus[0];
    EXPECT_EQ(menu.Name, "MainMenu");
    ASSERT_EQ(menu.Items.size(), 3u);

    const ScriptMenuItem& file = menu.Items[0];
    ExpectItem(file, "&File", 0, MF_POPUP, 3);
    ExpectItem(file.Items[0], "&Save", 108, 0, 0);
    ExpectItem(file.Items[1], "", 0, MF_SEPARATOR, 0);
    ExpectItem(file.Items[2], "E&xit", 10, 0, 0);

    const ScriptMenuItem& sample = menu.Items[1];
    ExpectItem(sample, "&Sample", 0, MF_POPUP, 3);
    // INACTIVE maps to MF_DISABLED, which is a different flag from the MF_GRAYED that GRAYED
    // gives.
    ExpectItem(sample.Items[0], "--- Shape ---", 38, MF_DISABLED, 0);
    ExpectItem(sample.Items[1], "&Uniform", 112, MF_CHECKED, 0);
    // The id is written in hexadecimal: 0x74 is 7 * 16 + 4 = 116. Both options after it are
    // combined into one flags value.
    ExpectItem(sample.Items[2], "&Normal", 116, MF_CHECKED | MF_GRAYED, 0);

    ExpectItem(menu.Items[2], "&Empty", 0, MF_POPUP | MF_GRAYED, 0);
}

TEST(ScriptParser, ReadsDialogHeaderAndEveryControlStatement) {
    ResourceScript script = Parse(R"(
        About DIALOG 80, 50, 159, 79
        CAPTION "About..."
        STYLE WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
        FONT 8, "System"
        BEGIN
            CTEXT "Centred", -1, 72, 10, 76, 11
            LTEXT "Left", -1, 61, 12, 75, 13
            RTEXT "Right", -1, 1, 2, 3, 4, WS_BORDER
            ICON "vorlex", -1, 28, 9, 18, 20
            ICON vorlex, -1, 5, 6
            PUSHBUTTON "Cancel", 2, 103, 64, 50, 14
            PUSHBUTTON "Plain", 3, 103, 64, 50, 14, NOT WS_TABSTOP
            DEFPUSHBUTTON "OK", 1, 96, 49, 32, 14, WS_GROUP
            EDITTEXT 207, 99, 34, 21, 12, ES_AUTOHSCROLL
            CONTROL "Value", 1016, "static", SS_LEFT | 0x20000, 146, 10, 40, 8
            CONTROL "", 65535, BUTTON, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 1, 2, 3, 4
        END
    )");
    ASSERT_EQ(script.Dialogs.size(), 1u);
    const ScriptDialog& dialog = script.Dialogs[0];
    EXPECT_EQ(dialog.Name, "About");
    EXPECT_EQ(dialog.Caption, "About...");
    // A written STYLE replaces the default instead of adding to it, so WS_POPUP is absent here.
    EXPECT_EQ(dialog.Style, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(dialog.X, 80);
    EXPECT_EQ(dialog.Y, 50);
    EXPECT_EQ(dialog.Width, 159);
    EXPECT_EQ(dialog.Height, 79);
    EXPECT_EQ(dialog.FontName, "System");
    EXPECT_EQ(dialog.FontPoints, 8);

    // The short statements such as LTEXT and PUSHBUTTON add these two styles themselves. CONTROL
    // does not: the "Value" row has only SS_LEFT and 0x20000, which is WS_GROUP.
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    // Rows follow the order of the statements in the script. NOT WS_TABSTOP takes a default style
    // away from "Plain", while WS_GROUP on "OK" is added to the defaults. An ICON without a size
    // gets width and height 0. The id 65535 does not fit int16_t as a positive number and is kept
    // as the same 16 bits, -1. Class names come out in upper case, whether quoted or not.
    const ExpectedControl expected[] = {
        {"STATIC", "Centred", -1, child | SS_CENTER | WS_GROUP, 72, 10, 76, 11},
        {"STATIC", "Left", -1, child | SS_LEFT | WS_GROUP, 61, 12, 75, 13},
        {"STATIC", "Right", -1, child | SS_RIGHT | WS_GROUP | WS_BORDER, 1, 2, 3, 4},
        {"STATIC", "vorlex", -1, child | SS_ICON, 28, 9, 18, 20},
        {"STATIC", "vorlex", -1, child | SS_ICON, 5, 6, 0, 0},
        {"BUTTON", "Cancel", 2, child | BS_PUSHBUTTON | WS_TABSTOP, 103, 64, 50, 14},
        {"BUTTON", "Plain", 3, child | BS_PUSHBUTTON, 103, 64, 50, 14},
        {"BUTTON", "OK", 1, child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 96, 49, 32, 14},
        {"EDIT", "", 207, child | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 99, 34, 21,
         12},
        {"STATIC", "Value", 1016, SS_LEFT | WS_GROUP, 146, 10, 40, 8},
        {"BUTTON", "", -1, child | BS_DEFPUSHBUTTON, 1, 2, 3, 4},
    };
    // Must be fatal, because the loop indexes the parsed controls by the table's size.
    ASSERT_EQ(dialog.Controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) ExpectControl(dialog.Controls[i], expected[i]);
}

TEST(ScriptParser, DialogWithoutStyleIsBorderedPopupWithItsCaption) {
    ResourceScript script = Parse("A DIALOG 1, 2, 3, 4 BEGIN END\n"
                                  "B DIALOG 1, 2, 3, 4 CAPTION \"Title\" BEGIN END\n");
    ASSERT_EQ(script.Dialogs.size(), 2u);
    EXPECT_EQ(script.Dialogs[0].Style, WS_POPUP | WS_BORDER | WS_SYSMENU);
    // The CAPTION statement alone brings in WS_CAPTION; the rest of the default stays as for the
    // first dialog.
    EXPECT_EQ(script.Dialogs[1].Style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION);
    EXPECT_EQ(script.Dialogs[0].FontName, "");
    EXPECT_EQ(script.Dialogs[0].FontPoints, 0);
}

TEST(ScriptParser, ReadsIconStatementsWithTheirLines) {
    ResourceScript script = Parse("VORLEX ICON \"art/vorlex.ico\"\n"
                                  "// a comment\n"
                                  "Other ICON PRELOAD other.ico /* trailing */\n");
    ASSERT_EQ(script.Icons.size(), 2u);
    EXPECT_EQ(script.Icons[0].Name, "VORLEX");
    EXPECT_EQ(script.Icons[0].File, "art/vorlex.ico");
    EXPECT_EQ(script.Icons[0].Line, 1);
    EXPECT_EQ(script.Icons[1].Name, "Other");
    // PRELOAD is passed over rather than taken as the file, and the unquoted name ends before the
    // trailing comment.
    EXPECT_EQ(script.Icons[1].File, "other.ico");
    EXPECT_EQ(script.Icons[1].Line, 3);
}

TEST(ScriptParser, DecodesStringEscapes) {
    // Written is the literal as it stands in the script, with its quotes; Text is what the parser
    // should make of it.
    struct Case {
        const char* Written;
        const char* Text;
    };
    // Raw strings hand the backslashes to the parser untouched: the script's C:\\DATA has two, and
    // the result has one. A quote may be written doubled or after a backslash, with the same
    // result. Comment marks inside a literal are ordinary text.
    const Case cases[] = {
        {R"("say ""hi""")", "say \"hi\""},
        {R"("say \"hi\"")", "say \"hi\""},
        {R"("C:\\DATA")", "C:\\DATA"},
        {R"("two\nlines")", "two\nlines"},
        {R"("E&xit\tAlt+F4")", "E&xit\tAlt+F4"},
        {R"("")", ""},
        {R"("/* not a comment */ // nor this")", "/* not a comment */ // nor this"},
    };
    for (const Case& c : cases) {
        // Wraps the literal in the smallest menu that holds it, a single item with id 1.
        ResourceScript script =
            Parse(std::string("M MENU BEGIN MENUITEM ") + c.Written + ", 1 END");
        ASSERT_EQ(script.Menus.size(), 1u) << c.Written;
        ASSERT_EQ(script.Menus[0].Items.size(), 1u) << c.Written;
        EXPECT_EQ(script.Menus[0].Items[0].Text, c.Text) << c.Written;
    }
}

} // namespace
