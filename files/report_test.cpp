// The results report: its bytes for a fixed-seed run, its structure for every
// layout, and what reaches the file when writing fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "driver.h"
#include "injected_faults.h"
#include "report.h"
#include "sim_state.h"
#include "test_dir.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Plain globals, since ResultsNotice is a bare function pointer and RecordNotice can carry no
// state of its own.
int NoticeCalls = 0;
bool LastNoticeWritten = false;
void RecordNotice(bool written) {
    ++NoticeCalls;
    LastNoticeWritten = written;
}

// The state as the program's start-up leaves it, the clock at Tue Nov 14
// 22:13:20 2023 UTC, then `batches` idle steps.
void RunFixedSeed(int16_t shape, int16_t sampleSize, int16_t refreshDelay, int16_t seed,
                  int16_t cellWidthCode, int batches) {
    StartRunForTest(shape, sampleSize, refreshDelay, seed, cellWidthCode);
    for (int i = 0; i < batches; ++i) RunIdleStep();
}

// What follows the last CR LF is always added, so a text that ends with one gives an empty last
// line. A lone CR or LF stays inside its line, where a test can find it.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

class Report : public InTempDir {
  protected:
    // The date stamp is in local time, so the zone is fixed to UTC; tzset makes the change take
    // effect.
    void SetUp() override {
        InTempDir::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        NoticeCalls = 0;
        ResultsNoticeHook = RecordNotice;
    }
    // Opens the file anew, so a test calls it once and adds further reports with WriteResults
    // alone. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::string WriteAndRead() {
        EXPECT_TRUE(OpenResultsFile());
        EXPECT_TRUE(WriteResults());
        std::fflush(ResultsFile);
        return ReadFileBytes(ResultsFileName);
    }
};

} // namespace

TEST_F(Report, FixedSeedRunMatchesTheGoldenReport) {
    RunFixedSeed(Skewed, 5, 100, 17, 4, 3);
    // 7265 seconds are 2:01:05, which takes the clock from 22:13:20 past midnight to 00:14:25 on
    // Wednesday.
    TestClockNow += 7265;
    const std::vector<std::string> got = SplitCrLf(WriteAndRead());
    const std::vector<std::string> want =
        SplitCrLf(ReadFileBytes(std::string(TEST_DATA_DIR) + "/report_skewed_10cells.golden"));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got[1], "Date/Time Stamp : Wed Nov 15 00:14:25 2023");
    EXPECT_EQ(got[2], "Elapsed Simulation Time (seconds) = 7265     (hours) =   2.02");
    // Starts after the blank first line and the two lines that depend on the clock, which are
    // checked above.
    for (size_t i = 3; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(NoticeCalls, 1);
    EXPECT_TRUE(LastNoticeWritten);
    EXPECT_EQ(SimState.Clock.ElapsedSeconds, 7265);
}

TEST_F(Report, StructureForEveryShapeAndCellWidth) {
    for (int16_t shape = 1; shape <= 4; ++shape) {
        for (int16_t code : {int16_t{4}, int16_t{2}, int16_t{1}}) {
            RunFixedSeed(shape, 3, 200, 5, code, 2);
            ReportText text{};
            FormatReport(ComputeVariationStats(SimState), text);
            const std::string bytes(text.Bytes, text.Length);
            ASSERT_FALSE(text.Overflowed);
            EXPECT_EQ(bytes.find("\n"), bytes.find("\r\n") + 1) << "first line end is CR LF";
            const std::vector<std::string> lines = SplitCrLf(bytes);
            for (const std::string& line : lines)
                ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF";
            EXPECT_EQ(bytes.find("nan"), std::string::npos);

            const int cells = SimState.Display.CellCount;
            // Gives lines.size() when no line matches, so a missing heading shows as an index past
            // the end.
            const auto at = [&](const std::string& head) {
                for (size_t i = 0; i < lines.size(); ++i)
                    if (lines[i] == head) return i;
                return lines.size();
            };
            const size_t table = at("Row  CutVal    AvgFract    CumFract    ObsFract");
            const size_t averages = at("Averages Histogram...");
            const size_t cumulative = at("Cumulative Histogram...");
            ASSERT_LT(cumulative, lines.size());
            EXPECT_EQ(lines[table + 1].substr(0, 7), " 1   4.") << "top cut";
            EXPECT_EQ(lines[table + cells].substr(0, 12), std::to_string(cells) + "  -5.0000 ");
            // The rows of the table end at table + cells; two blank lines follow, then the
            // heading.
            EXPECT_EQ(averages, table + cells + 3);
            // The last row ends with its line end and nothing follows it.
            EXPECT_EQ(lines.size(), cumulative + cells + 2);
            EXPECT_EQ(lines.back(), "");

            // Ten labelled rows, 5 down to -4, one per unit; the others blank.
            const std::vector<std::string> labels = {" 5", " 4", " 3", " 2", " 1",
                                                     " 0", "-1", "-2", "-3", "-4"};
            // Besides finding the longest bar it checks the form of each row: two label columns,
            // then bar bytes only. The cast is needed because char may be signed, and byte 223
            // would then read as -33.
            const auto longestBar = [&](size_t head) {
                size_t longest = 0;
                std::vector<std::string> seen;
                for (int i = 0; i < cells; ++i) {
                    const std::string& row = lines[head + 1 + i];
                    if (row.substr(0, 2) != "  ") seen.push_back(row.substr(0, 2));
                    for (size_t k = 2; k < row.size(); ++k)
                        EXPECT_EQ(static_cast<unsigned char>(row[k]), 223);
                    longest = std::max(longest, row.size() - 2);
                }
                EXPECT_EQ(seen, labels);
                return longest;
            };
            EXPECT_EQ(longestBar(averages), 75u);
            // By the cut in BarLength, 37 is what a fraction of half the scale gives: 0.5 * 75 =
            // 37.5.
            EXPECT_EQ(longestBar(cumulative), shape == Uniform ? 37u : 75u);
        }
    }
}

TEST_F(Report, NothingMeasuredYetStillWritesAWholeReport) {
    // No idle step is run, so there are no averages yet, and the statistics must still come out as
    // numbers. The 0.500 expected below needs no data: it is 1/2 for a SampleSize of 2.
    ResetStateForTest();
    SimState.Params = SimParams{Normal, 2, 10, 1000, 3};
    SetCellWidth(4);
    ComputeCutValues();
    ResetRun();
    const std::string bytes = WriteAndRead();
    EXPECT_NE(bytes.find("Average of Averages  =   0.000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Theoretical Var.Reduc=   0.500\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n-4\r\n"), std::string::npos) << "a row of no bar holds its label";
    EXPECT_EQ(bytes.find("nan"), std::string::npos);
    EXPECT_EQ(bytes.find("inf"), std::string::npos);
}

TEST_F(Report, ConsecutiveReportsAreSeparatedByABlankLine) {
    RunFixedSeed(Bimodal, 4, 50, 9, 2, 1);
    const std::string once = WriteAndRead();
    ASSERT_TRUE(WriteResults());
    std::fflush(ResultsFile);
    const std::string twice = ReadFileBytes(ResultsFileName);
    EXPECT_EQ(twice, once + once); // same second, no batch between: identical
    EXPECT_EQ(once.substr(0, 19), "\r\nDate/Time Stamp :");
}

TEST_F(Report, AbsentResultsFileStillShowsTheNotice) {
    RunFixedSeed(Uniform, 2, 10, 1, 1, 1);
    // Moves the clock, so that an update of ElapsedSeconds would show as 30.
    TestClockNow += 30;
    ResultsFile = nullptr;
    EXPECT_FALSE(WriteResults());
    EXPECT_EQ(NoticeCalls, 1);
    EXPECT_FALSE(LastNoticeWritten);
    EXPECT_EQ(SimState.Clock.ElapsedSeconds, 0); // not brought up to date
}

// A device, a pipe or a folder in the results file's place is no results
// file: it is not opened (a pipe would block), and every report says it was
// not written. A stream that is open on a device anyway takes no report.
TEST_F(Report, ResultsFileThatIsNotARegularFileIsAbsent) {
    // The link counts as the device it points to, because stat follows links. A folder gets the
    // system's own text for EISDIR, the others the fixed text.
    const struct {
        const char* name;
        void (*make)();
        const char* why;
    } cases[] = {
        {"a full device", [] { fs::create_symlink("/dev/full", ResultsFileName); },
         "not a regular file"},
        {"a pipe", [] { ASSERT_EQ(::mkfifo(ResultsFileName, 0600), 0); }, "not a regular file"},
        {"a folder", [] { fs::create_directory(ResultsFileName); }, "Is a directory"},
    };
    RunFixedSeed(Uniform, 2, 10, 1, 1, 1);
    for (const auto& c : cases) {
        c.make();
        EXPECT_FALSE(OpenResultsFile()) << c.name;
        EXPECT_STREQ(ResultsFailureText(), c.why) << c.name;
        EXPECT_FALSE(WriteResults()) << c.name;
        EXPECT_FALSE(LastNoticeWritten) << c.name;
        fs::remove(ResultsFileName);
    }
    fs::create_symlink("/dev/full", ResultsFileName);
    // Goes round OpenResultsFile and its regular-file test, so it is the append itself that must
    // turn the device down.
    ResultsFile = std::fopen("/dev/full", "a");
    ASSERT_NE(ResultsFile, nullptr);
    EXPECT_FALSE(WriteResults());
    EXPECT_FALSE(LastNoticeWritten);
}

// What went wrong is kept for a message, in the system's words.
TEST_F(Report, AFailedReportSaysWhy) {
    RunFixedSeed(Uniform, 2, 10, 1, 1, 1);
    ASSERT_TRUE(OpenResultsFile());
    ResetFaults();
    InjectFault(Io::Write, 2, ENOSPC); // the journal's write, then the report's
    EXPECT_FALSE(WriteResults());
    ResetFaults();
    EXPECT_STREQ(ResultsFailureText(), "No space left on device");
    // The failed report left nothing in the file. The stream stays open, and the last WriteResults
    // below succeeds without opening it again.
    EXPECT_EQ(ReadFileBytes(ResultsFileName), "");

    // Takes the journal's name, so AppendRecord cannot make its journal, and NoteAppendFailure
    // puts that name into the message.
    fs::create_directory("vorlex.sav-journal");
    EXPECT_FALSE(WriteResults());
    EXPECT_STREQ(ResultsFailureText(), "vorlex.sav-journal is in the way (not a regular file)");
    fs::remove("vorlex.sav-journal");
    EXPECT_TRUE(WriteResults());
}

// A results file deleted or replaced while the program runs: the next
// report goes to the file the name gives now, made anew if need be, and
// nothing more to the old one.
TEST_F(Report, ReportsFollowTheNameWhenTheFileIsDeletedOrReplaced) {
    RunFixedSeed(Skewed, 2, 10, 1, 1, 1);
    const std::string once = WriteAndRead();
    fs::create_hard_link(ResultsFileName, "kept"); // the old file, seen from elsewhere
    fs::remove(ResultsFileName);
    // AppendRecord finds the name gone and answers FileMoved; AppendReport then closes the old
    // stream, makes a new file and writes there. The clock has not moved, so the text is the same
    // as before.
    ASSERT_TRUE(WriteResults());
    EXPECT_EQ(ReadFileBytes(ResultsFileName), once);
    EXPECT_EQ(ReadFileBytes("kept"), once);

    WriteFileBytes("replacement", "notes\r\n");
    fs::rename("replacement", ResultsFileName);
    ASSERT_TRUE(WriteResults());
    std::fflush(ResultsFile);
    // The file put in place is appended to, not emptied, as the open has no O_TRUNC.
    EXPECT_EQ(ReadFileBytes(ResultsFileName), "notes\r\n" + once);
    EXPECT_EQ(ReadFileBytes("kept"), once);
}

TEST_F(Report, FailedAppendLeavesNoPartOfTheReport) {
    RunFixedSeed(Skewed, 2, 10, 1, 1, 1);
    const std::string earlier = WriteAndRead();
    {
        // The limit is on the size of the whole file, which is why the earlier length is added.
        // The write stops part of the way, and what got in must be cut off again.
        FileSizeLimit limit(earlier.size() + 1000); // room for a part of the next one only
        EXPECT_FALSE(WriteResults());
    }
    EXPECT_EQ(ReadFileBytes(ResultsFileName), earlier);
    EXPECT_FALSE(LastNoticeWritten);
}

class UnprivilegedReport : public Report {
  protected:
    // Skipping returns before Report::SetUp, so as root there is no directory and no notice hook
    // from this fixture.
    void SetUp() override {
        if (::geteuid() == 0) GTEST_SKIP() << "needs an unprivileged user";
        Report::SetUp();
    }
    // Still runs after a skip, and as root there is nothing to undo. Otherwise the directory gets
    // its write permission back first, without which its entries could not be removed.
    void TearDown() override {
        if (::geteuid() == 0) return;
        std::filesystem::permissions(".", std::filesystem::perms::owner_all);
        Report::TearDown();
    }
};

TEST_F(UnprivilegedReport, ReadOnlyResultsFileIsAbsentAndKeepsItsReports) {
    WriteFileBytes(ResultsFileName, "earlier reports\r\n");
    std::filesystem::permissions(ResultsFileName, std::filesystem::perms::owner_read);
    // O_RDWR asks for write permission, so the open fails and no stream is left.
    EXPECT_FALSE(OpenResultsFile());
    EXPECT_EQ(ResultsFile, nullptr);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), "earlier reports\r\n");
}

TEST_F(UnprivilegedReport, ReadOnlyDirectoryGivesNoResultsFile) {
    std::filesystem::permissions(".", std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
    // O_CREAT cannot make a new name in a directory without write permission.
    EXPECT_FALSE(OpenResultsFile());
    EXPECT_FALSE(std::filesystem::exists(ResultsFileName));
}
