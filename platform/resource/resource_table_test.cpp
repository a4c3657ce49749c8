// Tests of the generated resource table as a program links it: the table
// that add_resource_script() built from testdata/sample.rc must hold exactly
// what the compiler's reader finds in that script, and the lookups must
// find its resources whatever the letter case of the name asked for.
#include "compile_script.h"
#include "resource_types.h"

#include "../winapi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace {

// Compiles the script again while the tests run, so the expected values follow sample.rc and need
// no change when it is edited. ASSERT macros need a function returning void, so a failed compile
// is only recorded here, and the test goes on to its own count check.
CompiledResources ReadSample() {
    CompiledResources resources;
    std::string error;
    EXPECT_TRUE(CompileResourceFile(SAMPLE_SCRIPT, resources, error)) << error;
    return resources;
}

// Walks the table's item arrays and the script's item vectors side by side, calling itself for
// each item's children.
void ExpectSameItems(const MenuItemResource* items, int count,
                     const std::vector<ScriptMenuItem>& expected) {
    // Guards the indexing of expected below. A mismatch leaves only this call: the caller still
    // checks the items that follow.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) {
        const MenuItemResource& item = items[i];
        const ScriptMenuItem& want = expected[i];
        // Traces pile up through the recursion, so a failure deep in a pop-up is reported with the
        // texts of the pop-ups around it.
        SCOPED_TRACE(want.Text);
        // The reader leaves a separator's text empty while the table holds null, and EXPECT_STREQ
        // treats null and "" as different.
        if (want.Flags & MF_SEPARATOR)
            EXPECT_EQ(item.Text, nullptr);
        else
            EXPECT_STREQ(item.Text, want.Text.c_str());
        EXPECT_EQ(item.Id, want.Id);
        EXPECT_EQ(item.Flags, want.Flags);
        // The pointer must be null exactly when there are no children, so an empty pop-up has null
        // here too.
        EXPECT_EQ(item.Items == nullptr, want.Items.empty());
        // For an item without children this passes null, 0 and an empty vector, which ends the
        // recursion.
        ExpectSameItems(item.Items, item.ItemCount, want.Items);
    }
}

TEST(ResourceTable, MenusMatchTheScript) {
    CompiledResources sample = ReadSample();
    ASSERT_EQ(ProgramResources.MenuCount, static_cast<int>(sample.Script.Menus.size()));
    // With no menus on either side the counts would agree and the loop would check nothing.
    ASSERT_GT(ProgramResources.MenuCount, 0);
    for (int i = 0; i < ProgramResources.MenuCount; ++i) {
        const MenuResource& menu = ProgramResources.Menus[i];
        EXPECT_STREQ(menu.Name, sample.Script.Menus[i].Name.c_str());
        ExpectSameItems(menu.Items, menu.ItemCount, sample.Script.Menus[i].Items);
    }
}

TEST(ResourceTable, DialogsMatchTheScript) {
    CompiledResources sample = ReadSample();
    ASSERT_EQ(ProgramResources.DialogCount, static_cast<int>(sample.Script.Dialogs.size()));
    ASSERT_GT(ProgramResources.DialogCount, 0);
    for (int i = 0; i < ProgramResources.DialogCount; ++i) {
        const DialogResource& dialog = ProgramResources.Dialogs[i];
        const ScriptDialog& want = sample.Script.Dialogs[i];
        SCOPED_TRACE(want.Name);
        EXPECT_STREQ(dialog.Name, want.Name.c_str());
        EXPECT_STREQ(dialog.Caption, want.Caption.c_str());
        EXPECT_EQ(dialog.Style, want.Style);
        EXPECT_EQ(dialog.X, want.X);
        EXPECT_EQ(dialog.Y, want.Y);
        EXPECT_EQ(dialog.Width, want.Width);
        EXPECT_EQ(dialog.Height, want.Height);
        // Without a FONT statement this must be "" and not null, which EXPECT_STREQ would reject.
        EXPECT_STREQ(dialog.FontName, want.FontName.c_str());
        EXPECT_EQ(dialog.FontPoints, want.FontPoints);
        // In the test's own body a failed ASSERT ends the whole test, so later dialogs go
        // unchecked.
        ASSERT_EQ(dialog.ControlCount, static_cast<int>(want.Controls.size()));
        for (int c = 0; c < dialog.ControlCount; ++c) {
            const DialogControlResource& control = dialog.Controls[c];
            const ScriptControl& wantControl = want.Controls[c];
            SCOPED_TRACE(c);
            EXPECT_STREQ(control.ClassName, wantControl.ClassName.c_str());
            EXPECT_STREQ(control.Text, wantControl.Text.c_str());
            EXPECT_EQ(control.Id, wantControl.Id);
            EXPECT_EQ(control.Style, wantControl.Style);
            EXPECT_EQ(control.X, wantControl.X);
            EXPECT_EQ(control.Y, wantControl.Y);
            EXPECT_EQ(control.Width, wantControl.Width);
            EXPECT_EQ(control.Height, wantControl.Height);
        }
    }
}

TEST(ResourceTable, IconPixelsMatchTheIconFile) {
    CompiledResources sample = ReadSample();
    ASSERT_EQ(ProgramResources.IconCount, static_cast<int>(sample.Icons.size()));
    ASSERT_GT(ProgramResources.IconCount, 0);
    for (int i = 0; i < ProgramResources.IconCount; ++i) {
        const IconResource& icon = ProgramResources.Icons[i];
        const DecodedIcon& want = sample.Icons[i];
        // An icon's name comes from the parsed script and its pixels from the decoded icons; index
        // i must mean the same icon in both lists.
        EXPECT_STREQ(icon.Name, sample.Script.Icons[i].Name.c_str());
        ASSERT_EQ(icon.Width, want.Width);
        ASSERT_EQ(icon.Height, want.Height);
        // The table stores no length for Pixels or Mask, so it is derived from the size checked
        // just above: 32 x 32 gives 1024 bytes in each.
        size_t pixels = static_cast<size_t>(icon.Width) * icon.Height;
        // Copying the raw arrays into vectors makes the comparison cover length as well as
        // contents.
        EXPECT_EQ(std::vector<uint32_t>(icon.Palette, icon.Palette + icon.PaletteSize),
                  want.Palette);
        EXPECT_EQ(std::vector<uint8_t>(icon.Pixels, icon.Pixels + pixels), want.Pixels);
        EXPECT_EQ(std::vector<uint8_t>(icon.Mask, icon.Mask + pixels), want.Mask);
    }
}

// The name as written and in both cases; the sample writes its names in
// mixed case, so each spelling differs from the others.
std::vector<std::string> Spellings(const std::string& name) {
    std::string lower = name, upper = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {name, lower, upper};
}

// Compares addresses, so a lookup must return the table's own entry. This relies on the parser
// refusing two names of one kind that differ only in case, since a lookup stops at the first
// match.
TEST(ResourceLookup, FindsEveryResourceWhateverTheLetterCase) {
    for (int i = 0; i < ProgramResources.MenuCount; ++i)
        for (const std::string& name : Spellings(ProgramResources.Menus[i].Name))
            EXPECT_EQ(FindMenuResource(name.c_str()), &ProgramResources.Menus[i]) << name;
    for (int i = 0; i < ProgramResources.DialogCount; ++i)
        for (const std::string& name : Spellings(ProgramResources.Dialogs[i].Name))
            EXPECT_EQ(FindDialogResource(name.c_str()), &ProgramResources.Dialogs[i]) << name;
    for (int i = 0; i < ProgramResources.IconCount; ++i)
        for (const std::string& name : Spellings(ProgramResources.Icons[i].Name))
            EXPECT_EQ(FindIconResource(name.c_str()), &ProgramResources.Icons[i]) << name;
}

TEST(ResourceLookup, UnknownNamesFindNothing) {
    // Near misses for SameName: against MAINMENU, "MAINMEN" matches seven letters and then sets
    // its terminator against the U, so the final comparison fails.
    const char* unknown[] = {"", "MAINMEN", "MAINMENUS", "Notice2", "NOTICE "};
    for (const char* name : unknown) {
        EXPECT_EQ(FindMenuResource(name), nullptr) << name;
        EXPECT_EQ(FindDialogResource(name), nullptr) << name;
        EXPECT_EQ(FindIconResource(name), nullptr) << name;
    }
    // A number in place of a pointer must be turned away before any character is read through it;
    // null counts as number 0.
    EXPECT_EQ(FindDialogResource(MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(FindIconResource(nullptr), nullptr);
    // Kinds are kept apart: a dialog's name finds no menu.
    EXPECT_EQ(FindMenuResource("Notice"), nullptr);
}

} // namespace
