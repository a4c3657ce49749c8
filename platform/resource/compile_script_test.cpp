// Tests of compiling a resource script from its file: malformed scripts and
// the icons they name each fail with "file:line: message" at the right line,
// and the built compiler reports failures on stderr without leaving an
// output file behind, and names the icons it read in its depfile.
#include "compile_script.h"

#include "../winapi.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string rather than an error, so a missing output
// shows up as a failed comparison in the test that reads it.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the compiler reads it. The folder must exist already, since an ofstream does not create
// one and a failed open goes unreported here.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own per test, holding a good icon and a damaged one.
class ScriptFiles : public testing::Test {
  protected:
    // Set by SetUp and removed by TearDown. The scripts, icons, compiler output and captured
    // stderr of a test all live under it, so tests share no files.
    fs::path dir_;

    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps apart test processes that run at the same time, and the test name
        // keeps apart the tests within one process.
        dir_ = fs::temp_directory_path() /
               ("vorlex-rc-" + std::to_string(getpid()) + "-" + test->name());
        // A run that was killed skips TearDown, and its process id may come round again, so
        // leftovers are cleared before the folder is made.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string icon = ReadText(TESTDATA_DIR "/sample.ico");
        WriteText(dir_ / "good.ico", icon);
        // Half the file still has the icon directory but not the end of the image it describes.
        // Offset plus length then passes the file size, and ReadIcon answers "image data lies
        // beyond the end of the file", which the "bad icon" case expects.
        WriteText(dir_ / "bad.ico", icon.substr(0, icon.size() / 2));
    }

    void TearDown() override { fs::remove_all(dir_); }

    // The name may hold subfolders, as in "ui/part.rc", but the caller must create them first. The
    // full path comes back as a string because error messages and the depfile are compared with
    // that spelling.
    std::string Write(const std::string& name, const std::string& text) {
        WriteText(dir_ / name, text);
        return (dir_ / name).string();
    }

    // Runs the built compiler through the shell, unlike the tests that call CompileResourceFile
    // in-process. The depfile goes beside the output, with ".d" added to its name. Paths are put
    // in single quotes, so spaces are fine but a path with a single quote in it would break the
    // command.
    int RunCompiler(const std::string& script, const fs::path& output,
                    const std::vector<std::string>& includeDirs = {}) {
        std::string command = std::string("'") + RESOURCE_COMPILER + "' '" + script + "' '" +
                              output.string() + "' --depfile '" + output.string() + ".d'";
        for (const std::string& dir : includeDirs) command += " --include-dir '" + dir + "'";
        // The redirection truncates the file, so stderr.txt holds the messages of the latest run
        // only. A test that runs the compiler twice must read it between the runs.
        command += " 2>'" + (dir_ / "stderr.txt").string() + "'";
        int status = std::system(command.c_str());
        // std::system returns a wait status, from which the exit code has to be extracted.
        // Anything but a normal exit becomes -1, which cannot be taken for the 0 of success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A menu whose pop-ups nest `depth` deep, one pop-up a line from line 3.
std::string NestedPopups(int depth) {
    std::string text = "M MENU\nBEGIN\n";
    for (int i = 0; i < depth; ++i) text += "POPUP \"p\" BEGIN\n";
    // One END more than there are pop-ups, because the menu's own BEGIN needs closing too. The
    // blocks therefore balance, and depth is the only fault in the script.
    for (int i = 0; i <= depth; ++i) text += "END\n";
    return text;
}

TEST_F(ScriptFiles, MalformedScriptsReportFileLineAndMessage) {
    struct Case {
        const char* What;
        std::string Script;
        int Line;
        const char* Message;
    };
    const Case cases[] = {
        {"unterminated string", "M MENU\nBEGIN\n  MENUITEM \"Save, 1\nEND\n", 3,
         "unterminated string"},
        {"unknown escape", "M MENU\nBEGIN\n  MENUITEM \"a\\qb\", 1\nEND\n", 3,
         "unknown escape \\q"},
        {"unterminated comment", "M MENU\n/* open\n\nBEGIN END\n", 2, "unterminated comment"},
        {"unknown resource type", "M MENU BEGIN END\n\nT STRINGTABLE\n", 3,
         "unknown resource type 'STRINGTABLE'"},
        {"unknown menu statement", "M MENU\nBEGIN\n  MENUENTRY \"a\", 1\nEND\n", 3,
         "unknown menu statement 'MENUENTRY'"},
        {"unknown menu option", "M MENU\nBEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n", 3,
         "expected a menu option"},
        {"unknown dialog statement", "D DIALOG 1, 2, 3, 4\nCAPTION \"c\"\nMENU X\nBEGIN END\n", 3,
         "unknown dialog statement 'MENU'"},
        {"unknown control statement", "D DIALOG 1, 2, 3, 4\nBEGIN\n  LISTBOX 5, 1, 2, 3, 4\nEND\n",
         3, "unknown control statement 'LISTBOX'"},
        {"unknown control class",
         "D DIALOG 1, 2, 3, 4\nBEGIN\n  CONTROL \"\", 5, \"LISTBOX\", 0, 1, 2, 3, 4\nEND\n", 3,
         "unknown control class 'LISTBOX'"},
        {"unknown style name", "D DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP |\n  WS_CHLD\nBEGIN END\n", 3,
         "unknown style name 'WS_CHLD'"},
        {"bad number in a style", "D DIALOG 1, 2, 3, 4\nSTYLE 0x8G\nBEGIN END\n", 2,
         "bad number '0x8G'"},
        {"bad number", "D DIALOG 1, 2, 3, 4\nBEGIN\n  LTEXT \"a\", -1, 1O, 2, 3, 4\nEND\n", 3,
         "expected a number (x position), found '1O'"},
        {"number out of range", "M MENU\nBEGIN\n  MENUITEM \"a\", 70000\nEND\n", 3,
         "item identifier 70000 is out of range"},
        {"missing comma", "D DIALOG 1, 2, 3, 4\nBEGIN\n  EDITTEXT 5, 1, 2 3, 4\nEND\n", 3,
         "expected ','"},
        {"missing END", "M MENU\nBEGIN\n  POPUP \"a\"\n  BEGIN\n    MENUITEM \"b\", 1\nEND\n", 2,
         "missing END"},
        {"missing BEGIN", "D DIALOG 1, 2, 3, 4\n", 2, "expected BEGIN"},
        {"duplicate name",
         "About DIALOG 1, 2, 3, 4 BEGIN END\n\nABOUT DIALOG 1, 2, 3, 4 BEGIN END\n", 3,
         "duplicate dialog name 'ABOUT'"},
        {"pop-ups nested too deeply", NestedPopups(40), 18, "nested too deeply"},
        {"missing icon file", "M MENU BEGIN END\nI ICON \"none.ico\"\n", 2,
         "cannot read icon file"},
        {"bad icon", "\n\nI ICON bad.ico\n", 3, "bad.ico: image data lies beyond the end"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same case.rc, while good.ico and bad.ico stay in the folder for
        // the icon statements to find.
        std::string script = Write("case.rc", c.Script);
        CompiledResources resources;
        std::string error;
        EXPECT_FALSE(CompileResourceFile(script, resources, error)) << c.What;
        std::string location = script + ":" + std::to_string(c.Line) + ": ";
        // substr stops at the end of a shorter string, so an empty or brief error fails the
        // comparison instead of throwing.
        EXPECT_EQ(error.substr(0, location.size()), location) << c.What << ": " << error;
        // Only part of the message is looked for, so the wording around it may change without
        // touching the table.
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.What << ": " << error;
    }
}

// A fault in a file the script includes is reported at that file's line.
TEST_F(ScriptFiles, FaultsInIncludesAndDefinesReportTheirFileAndLine) {
    struct Case {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Files; // the first is compiled
        // The file that the error must name. It differs from the compiled one when the fault sits
        // in a header or an included script, and Line then counts within that file.
        const char* FaultFile;
        int Line;
        const char* Message;
    };
    const Case cases[] = {
        {"missing include",
         {{"case.rc", "M MENU BEGIN END\n#include \"none.h\"\n"}},
         "case.rc",
         2,
         "cannot open include file 'none.h'"},
        {"bad define in a header",
         {{"case.rc", "#include \"ids.h\"\n"}, {"ids.h", "// ids\n\n#define IdSave\n"}},
         "ids.h",
         3,
         "#define IdSave has no value"},
        {"bad statement in an included script",
         {{"case.rc", "\n#include \"part.rc\"\n"},
          {"part.rc", "M MENU\nBEGIN\n  MENUENTRY \"a\", 1\nEND\n"}},
         "part.rc",
         3,
         "unknown menu statement 'MENUENTRY'"},
        {"unterminated comment in a header",
         {{"case.rc", "#include \"ids.h\"\n"}, {"ids.h", "#define A 1\n/* open\n\n"}},
         "ids.h",
         2,
         "unterminated comment"},
        {"nested header missing its include",
         {{"case.rc", "#include \"ids.h\"\n"}, {"ids.h", "\n#include \"gone.h\"\n"}},
         "ids.h",
         2,
         "cannot open include file 'gone.h'"},
        {"define without a name",
         {{"case.rc", "#define 12 3\n"}},
         "case.rc",
         1,
         "#define needs a name"},
        {"define of something else",
         {{"case.rc", "\n#define A foo\n"}},
         "case.rc",
         2,
         "#define A: 'foo' is neither a number nor a defined name"},
        {"define with arguments",
         {{"case.rc", "#define F(x) x\n"}},
         "case.rc",
         1,
         "macros with arguments are not supported"},
        {"define unclosed",
         {{"case.rc", "#define A (1\n"}},
         "case.rc",
         1,
         "#define A: missing ')'"},
        {"define with more after its value",
         {{"case.rc", "#define A 1 2\n"}},
         "case.rc",
         1,
         "unexpected text after the value of A"},
        {"define to another value",
         {{"case.rc", "#define A 1\n#define A 2\n"}},
         "case.rc",
         2,
         "A is defined already, as 1"},
        {"define of a layer name",
         {{"case.rc", "#define IDOK 3\n"}},
         "case.rc",
         1,
         "IDOK is defined already, as 1"},
        {"undef without a name", {{"case.rc", "#undef\n"}}, "case.rc", 1, "#undef needs a name"},
        {"unsupported directive",
         {{"case.rc", "M MENU BEGIN END\n#if 1\n"}},
         "case.rc",
         2,
         "unsupported directive '#if'"},
        {"include without quotes",
         {{"case.rc", "#include ids.h\n"}},
         "case.rc",
         1,
         "#include needs a file name in quotes"},
        {"include unterminated",
         {{"case.rc", "#include \"ids.h\n"}},
         "case.rc",
         1,
         "unterminated file name in #include"},
        {"include of itself",
         {{"self.rc", "#include \"self.rc\"\n"}},
         "self.rc",
         1,
         "includes nested too deeply"},
        {"undefined name for a number",
         {{"case.rc", "M MENU BEGIN\n  MENUITEM \"a\", IdNone\nEND\n"}},
         "case.rc",
         2,
         "expected a number (item identifier), found 'IdNone'"},
        {"name used before its define",
         {{"case.rc", "M MENU BEGIN MENUITEM \"a\", Later END\n#define Later 3\n"}},
         "case.rc",
         1,
         "found 'Later'"},
    };
    for (const Case& c : cases) {
        // All files of a case must be on disk before the first is compiled, because the includes
        // are opened during that call.
        for (const auto& [name, text] : c.Files) Write(name, text);
        CompiledResources resources;
        std::string error;
        EXPECT_FALSE(CompileResourceFile((dir_ / c.Files[0].first).string(), resources, error))
            << c.What;
        std::string location = (dir_ / c.FaultFile).string() + ":" + std::to_string(c.Line) + ": ";
        EXPECT_EQ(error.substr(0, location.size()), location) << c.What << ": " << error;
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.What << ": " << error;
        // Headers reuse names such as ids.h from case to case, so they are removed to keep one
        // case from finding a header that another left behind.
        for (const auto& file : c.Files) fs::remove(dir_ / file.first);
    }
}

// Names from headers beside the including file and from the include
// folders, and from the script itself, stand for their numbers wherever a
// number or a style is written; a header's code is passed over.
TEST_F(ScriptFiles, IncludedAndDefinedNamesStandForTheirNumbers) {
    fs::create_directories(dir_ / "ui" / "shared");
    // This folder is not beside any including file, so extra.h can be found only through the
    // includeDirs argument.
    fs::create_directories(dir_ / "lib");
    Write("ui/shared/ids.h", "#pragma once\n"
                             "#include \"more.h\" // beside ids.h\n"
                             "#include <cstdint>\n"
                             "#define IdSave 108\n"
                             "#define IdOk IDOK\n"
                             "#define IdStatic (-1)\n"
                             "constexpr const char* Text = \"/* # */\";\n"
                             "enum { Hidden = '#' };\n");
    // The first define is inside a comment. The second follows the comment's end on the same line
    // and must still count as a directive.
    Write("ui/shared/more.h", "/* #define Commented 1\n */ #define IdExit 0x0A\n");
    Write("lib/extra.h", "#define IdField 207\n#define Popup WS_POPUP\n");
    Write("ui/part.rc", "P MENU BEGIN MENUITEM \"p\", IdSave END\n");
    // ids.h is included twice to show that repeating it is harmless. Wide is defined while Left is
    // 5, and Left then becomes 6, so the dialog's "Left, Wide" must read as 6, 5. The menu of
    // part.rc comes before M because its include does.
    std::string script =
        Write("ui/program.rc", "#include \"shared/ids.h\"\n"
                               "#include \"shared/ids.h\"\n"
                               "#include \"extra.h\"\n"
                               "#define Left 5\n"
                               "#define Wide Left\n"
                               "#undef Left\n"
                               "#define Left 6\n"
                               "#include \"part.rc\"\n"
                               "M MENU BEGIN\n"
                               "  MENUITEM \"s\", IdSave\n"
                               "  MENUITEM \"x\", IdExit\n"
                               "END\n"
                               "D DIALOG Left, Wide, 3, 4\n"
                               "STYLE Popup | WS_CAPTION\n"
                               "BEGIN\n"
                               "  EDITTEXT IdField, Left, 1, 2, 3\n"
                               "  CONTROL \"\", IdStatic, \"STATIC\", 0, 1, 2, 3, 4\n"
                               "  DEFPUSHBUTTON \"OK\", IdOk, 1, 2, 3, 4\n"
                               "END\n");
    CompiledResources resources;
    std::string error;
    // Asserted rather than expected, since the checks below index into the result.
    ASSERT_TRUE(CompileResourceFile(script, resources, error, {(dir_ / "lib").string()})) << error;
    const ResourceScript& read = resources.Script;
    ASSERT_EQ(read.Menus.size(), 2u);
    EXPECT_EQ(read.Menus[0].Name, "P");
    EXPECT_EQ(read.Menus[0].Items[0].Id, 108);
    ASSERT_EQ(read.Menus[1].Items.size(), 2u);
    EXPECT_EQ(read.Menus[1].Items[0].Id, 108);
    EXPECT_EQ(read.Menus[1].Items[1].Id, 10);
    ASSERT_EQ(read.Dialogs.size(), 1u);
    const ScriptDialog& dialog = read.Dialogs[0];
    EXPECT_EQ(dialog.X, 6);
    EXPECT_EQ(dialog.Y, 5) << "defined from Left as it stood";
    EXPECT_EQ(dialog.Style, WS_POPUP | WS_CAPTION);
    ASSERT_EQ(dialog.Controls.size(), 3u);
    EXPECT_EQ(dialog.Controls[0].Id, 207);
    EXPECT_EQ(dialog.Controls[0].X, 6);
    EXPECT_EQ(dialog.Controls[1].Id, -1);
    EXPECT_EQ(dialog.Controls[2].Id, IDOK);
    const std::vector<std::string> included = {
        (dir_ / "ui/shared/ids.h").string(), (dir_ / "ui/shared/more.h").string(),
        (dir_ / "lib/extra.h").string(), (dir_ / "ui/part.rc").string()};
    // more.h comes second because ids.h includes it while being read itself. The second include of
    // ids.h adds no entry.
    EXPECT_EQ(read.IncludedFiles, included) << "each once, in the order read";
}

TEST_F(ScriptFiles, IconsAreFoundBesideTheScript) {
    fs::create_directories(dir_ / "ui");
    // The icon is moved, not copied, so art.ico exists only in the script's folder and a search
    // anywhere else would fail.
    fs::rename(dir_ / "good.ico", dir_ / "ui" / "art.ico");
    std::string script = Write("ui/program.rc", "ART ICON art.ico\n");
    CompiledResources resources;
    std::string error;
    ASSERT_TRUE(CompileResourceFile(script, resources, error)) << error;
    ASSERT_EQ(resources.Icons.size(), 1u);
    // Compared as paths rather than strings, so a difference such as a doubled separator would not
    // matter.
    EXPECT_EQ(fs::path(resources.IconFiles[0]), dir_ / "ui" / "art.ico");
    EXPECT_EQ(resources.Icons[0].Width, 32);
}

// A failed run must not leave a table that a later build would compile, not
// even the one an earlier successful run wrote.
TEST_F(ScriptFiles, FailedRunReportsOnStderrAndLeavesNoOutput) {
    fs::path output = dir_ / "table.cpp";
    // Stands for the result of an earlier successful run, which the failed run has to remove.
    WriteText(output, "// an earlier table\n");
    std::string script = Write("broken.rc", "M MENU\nBEGIN\n  MENUITEM \"a\", 1\n");
    EXPECT_NE(RunCompiler(script, output), 0);
    // The whole text is compared, so stderr must hold this one line and nothing more. The line
    // number is that of the unclosed BEGIN, not of the end of the script.
    EXPECT_EQ(ReadText(dir_ / "stderr.txt"),
              script + ":2: missing END for the block that begins here\n");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_FALSE(fs::exists(output.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(output.string() + ".d"));
}

TEST_F(ScriptFiles, RunWritesTableAndDepfileNamingTheIcons) {
    fs::path output = dir_ / "table.cpp";
    std::string script = Write("good.rc", "ART ICON good.ico\nM MENU BEGIN END\n");
    ASSERT_EQ(RunCompiler(script, output), 0) << ReadText(dir_ / "stderr.txt");
    EXPECT_NE(ReadText(output).find("const ResourceTable ProgramResources"), std::string::npos);
    std::string depfile = ReadText(output.string() + ".d");
    // The target must be followed directly by the colon. WriteDepfile escapes spaces, so this
    // comparison needs a temporary folder whose path has none.
    EXPECT_EQ(depfile.substr(0, output.string().size() + 1), output.string() + ":");
    EXPECT_NE(depfile.find(script), std::string::npos) << depfile;
    EXPECT_NE(depfile.find((dir_ / "good.ico").string()), std::string::npos) << depfile;
}

TEST_F(ScriptFiles, RunSearchesTheIncludeFoldersAndNamesTheIncludesInTheDepfile) {
    fs::path output = dir_ / "table.cpp";
    fs::create_directories(dir_ / "lib");
    Write("lib/ids.h", "#define IdSave 108\n");
    std::string script =
        Write("good.rc", "#include \"ids.h\"\nM MENU BEGIN MENUITEM \"s\", IdSave END\n");
    // Running first without the folder proves that the later success comes from --include-dir and
    // not from some default search.
    EXPECT_NE(RunCompiler(script, output), 0) << "not found without the folder";
    EXPECT_EQ(ReadText(dir_ / "stderr.txt"), script + ":1: cannot open include file 'ids.h'\n");
    ASSERT_EQ(RunCompiler(script, output, {(dir_ / "lib").string()}), 0)
        << ReadText(dir_ / "stderr.txt");
    // The script writes only IdSave, so 108 can reach the table only through the define in ids.h.
    EXPECT_NE(ReadText(output).find("108"), std::string::npos);
    std::string depfile = ReadText(output.string() + ".d");
    EXPECT_NE(depfile.find((dir_ / "lib" / "ids.h").string()), std::string::npos) << depfile;
}

TEST(Depfile, EscapesSpacesInPaths) {
    std::string line = WriteDepfile("out dir/t.cpp", "my ui/p.rc", {"my ui/a b.ico"});
    // Spaces inside a path get a backslash, while those that separate paths stay bare. Each
    // further file goes on a continuation line of its own, after a backslash and a newline.
    EXPECT_EQ(line, "out\\ dir/t.cpp: my\\ ui/p.rc \\\n  my\\ ui/a\\ b.ico\n");
}

} // namespace
