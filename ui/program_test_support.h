// Runs the real program, WinMain and all, under the headless backend: each
// test in a fresh working directory, with the simulation state, the driver's
// hooks and the results file back at their start-of-process values and the
// calendar clock fixed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chart.h"
#include "driver.h"
#include "headless.h"
#include "param_file.h"
#include "program_reset.h"
#include "report.h"
#include "sim_state.h"
#include "startup.h"

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDir_ = std::filesystem::current_path();
        char pattern[] = "/tmp/vorlex-ui-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ResetProgramState();
    }

    void TearDown() override {
        ResetProgramState();
        std::filesystem::current_path(previousDir_);
        std::filesystem::remove_all(dir_);
    }

    // A parameter file with these five values, one a line.
    static void WriteParams(int shape, int sampleSize, int refreshDelay, long maxReplications,
                            int seed) {
        std::ofstream(ParamFileName) << shape << "\n"
                                     << sampleSize << "\n"
                                     << refreshDelay << "\n"
                                     << maxReplications << "\n"
                                     << seed << "\n";
    }

    // Runs the program through `steps` and then File > Exit; the program must
    // follow the script and end by itself with status 0.
    static headless::HeadlessResult RunProgram(std::vector<headless::Step> steps) {
        steps.push_back(MenuStep("File", "Exit"));
        headless::HeadlessScript script;
        script.steps = std::move(steps);
        headless::HeadlessResult result = headless::RunHeadless(script);
        EXPECT_TRUE(result.ok()) << result.failure;
        EXPECT_TRUE(result.returned);
        EXPECT_EQ(result.exitStatus, 0);
        return result;
    }

    static headless::Step MenuStep(const std::string& title, const std::string& item) {
        return {headless::AfterIdlePolls(0), headless::ClickMenuItem(MainWindowTitle, title, item)};
    }

    static headless::Step CallStep(std::function<void()> check) {
        return {headless::AfterIdlePolls(0), headless::Call(std::move(check))};
    }

    // Focuses the edit field of the open dialog, empties it and types `text`.
    static void AppendTyping(std::vector<headless::Step>& steps, int editId,
                             const std::string& text) {
        steps.push_back({headless::AfterIdlePolls(0), headless::ClickControl("", editId)});
        steps.push_back({headless::AfterIdlePolls(0), headless::Key(VK_END)});
        for (int i = 0; i < 16; ++i)
            steps.push_back({headless::AfterIdlePolls(0), headless::Key(VK_BACK)});
        if (!text.empty()) steps.push_back({headless::AfterIdlePolls(0), headless::TypeText(text)});
    }

    std::filesystem::path dir_;

  private:
    std::filesystem::path previousDir_;
};

inline bool IsChecked(UINT id) {
    return (GetMenuState(GetMenu(MainWindow), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The identifiers among `ids` whose items carry a check mark.
inline std::vector<UINT> CheckedAmong(const std::vector<UINT>& ids) {
    std::vector<UINT> checked;
    for (UINT id : ids)
        if (IsChecked(id)) checked.push_back(id);
    return checked;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The text of control `id` in the open dialog with this caption.
inline std::string DialogText(const std::string& caption, int id) {
    char text[64] = "";
    GetDlgItemText(headless::FindWindowByCaption(caption), id, text, sizeof text);
    return text;
}

inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
