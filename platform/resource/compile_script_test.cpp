// Tests of compiling a resource script from its file: malformed scripts and
// the icons they name each fail with "file:line: message" at the right line,
// and the built compiler reports failures on stderr without leaving an
// output file behind, and names the icons it read in its depfile.
#include "compile_script.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own per test, holding a good icon and a damaged one.
class ScriptFiles : public testing::Test {
  protected:
    fs::path dir_;

    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("vorlex-rc-" + std::to_string(getpid()) + "-" + test->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string icon = ReadText(TESTDATA_DIR "/sample.ico");
        WriteText(dir_ / "good.ico", icon);
        WriteText(dir_ / "bad.ico", icon.substr(0, icon.size() / 2));
    }

    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        WriteText(dir_ / name, text);
        return (dir_ / name).string();
    }

    int RunCompiler(const std::string& script, const fs::path& output) {
        std::string command = std::string("'") + RESOURCE_COMPILER + "' '" + script + "' '" +
                              output.string() + "' --depfile '" + output.string() + ".d' 2>'" +
                              (dir_ / "stderr.txt").string() + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A menu whose pop-ups nest `depth` deep, one pop-up a line from line 3.
std::string NestedPopups(int depth) {
    std::string text = "M MENU\nBEGIN\n";
    for (int i = 0; i < depth; ++i) text += "POPUP \"p\" BEGIN\n";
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
        std::string script = Write("case.rc", c.Script);
        CompiledResources resources;
        std::string error;
        EXPECT_FALSE(CompileResourceFile(script, resources, error)) << c.What;
        std::string location = script + ":" + std::to_string(c.Line) + ": ";
        EXPECT_EQ(error.substr(0, location.size()), location) << c.What << ": " << error;
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.What << ": " << error;
    }
}

TEST_F(ScriptFiles, IconsAreFoundBesideTheScript) {
    fs::create_directories(dir_ / "ui");
    fs::rename(dir_ / "good.ico", dir_ / "ui" / "art.ico");
    std::string script = Write("ui/program.rc", "ART ICON art.ico\n");
    CompiledResources resources;
    std::string error;
    ASSERT_TRUE(CompileResourceFile(script, resources, error)) << error;
    ASSERT_EQ(resources.Icons.size(), 1u);
    EXPECT_EQ(fs::path(resources.IconFiles[0]), dir_ / "ui" / "art.ico");
    EXPECT_EQ(resources.Icons[0].Width, 32);
}

// A failed run must not leave a table that a later build would compile, not
// even the one an earlier successful run wrote.
TEST_F(ScriptFiles, FailedRunReportsOnStderrAndLeavesNoOutput) {
    fs::path output = dir_ / "table.cpp";
    WriteText(output, "// an earlier table\n");
    std::string script = Write("broken.rc", "M MENU\nBEGIN\n  MENUITEM \"a\", 1\n");
    EXPECT_NE(RunCompiler(script, output), 0);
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
    EXPECT_EQ(depfile.substr(0, output.string().size() + 1), output.string() + ":");
    EXPECT_NE(depfile.find(script), std::string::npos) << depfile;
    EXPECT_NE(depfile.find((dir_ / "good.ico").string()), std::string::npos) << depfile;
}

TEST(Depfile, EscapesSpacesInPaths) {
    std::string line = WriteDepfile("out dir/t.cpp", "my ui/p.rc", {"my ui/a b.ico"});
    EXPECT_EQ(line, "out\\ dir/t.cpp: my\\ ui/p.rc \\\n  my\\ ui/a\\ b.ico\n");
}

} // namespace
