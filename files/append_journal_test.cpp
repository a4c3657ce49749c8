// The rollback journal of appends: what a journal proves, what a left-over
// one cuts (exactly the bytes of the interrupted append, and nothing of
// anyone else's), and appends that fail or are killed at every step.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "append_journal.h"
#include "driver.h"
#include "file_io.h"
#include "injected_faults.h"
#include "report.h"
#include "test_dir.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string AReport(int16_t cellWidthCode, int16_t seed = 4) {
    StartRunForTest(Bimodal, 3, 20, seed, cellWidthCode);
    RunIdleStep();
    static ReportText text;
    FormatReport(ComputeVariationStats(SimState), text);
    return std::string(text.Bytes, text.Length);
}

const std::string Journal = "vorlex.sav-journal";

class JournalFile : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        ResetFaults();
    }
    void TearDown() override {
        ResetFaults();
        WriteStopHook = nullptr;
        if (file_) std::fclose(file_);
        InTempDir::TearDown();
    }
    // The results file holding `bytes`, open as the program opens it.
    void Arrange(const std::string& bytes) {
        if (file_) std::fclose(file_);
        WriteFileBytes(ResultsFileName, bytes);
        file_ = std::fopen(ResultsFileName, "a+");
        ASSERT_NE(file_, nullptr);
    }
    // What a program killed partway through appending `record` leaves: its
    // journal, and the first `written` bytes of the record.
    void LeaveTornAppend(const std::string& before, const std::string& record, size_t written) {
        Arrange(before + record.substr(0, written));
        WriteFileBytes(Journal, JournalText(before.size(), record));
    }
    AppendResult Append(const std::string& record) {
        return AppendRecord(file_, ResultsFileName, record.data(), record.size());
    }
    bool RollBack() { return RollBackUnfinishedAppend(file_, ResultsFileName); }
    FILE* file_ = nullptr;
};

} // namespace

// ---- What a journal proves -----------------------------------------------------

TEST(JournalText, ReadsBackAndRefusesEveryTornOrDamagedCopy) {
    const std::string record = AReport(4);
    const std::string text = JournalText(123456789012, record);
    JournalRecord got{};
    ASSERT_TRUE(ParseJournal(text, got));
    EXPECT_EQ(got.Offset, 123456789012u);
    EXPECT_EQ(got.Data, record);
    // A kill while it was written leaves a prefix; the disk may lose or
    // garble any byte of it.
    for (size_t cut = 0; cut < text.size(); ++cut)
        ASSERT_FALSE(ParseJournal(std::string_view(text).substr(0, cut), got)) << "cut " << cut;
    for (size_t at = 0; at < text.size(); at += 7) {
        std::string damaged = text;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        ASSERT_FALSE(ParseJournal(damaged, got)) << "byte " << at;
    }
    EXPECT_FALSE(ParseJournal(text + "\r\n", got)) << "bytes after the record";
    EXPECT_FALSE(ParseJournal(std::string(text.size(), '\0'), got)) << "zeros of a lost write";
    EXPECT_TRUE(ParseJournal(JournalText(0, ""), got));
}

TEST(JournalText, RefusesAnythingButItsOwnCanonicalForm) {
    JournalRecord got{};
    const std::string good = JournalText(7, "abc");
    ASSERT_TRUE(ParseJournal(good, got));
    for (const auto& [from, to] : {std::pair{"offset 7", "offset 07"},
                                   {"offset 7", "offset +7"},
                                   {"length 3", "length 3 "},
                                   {"VORLEX", "vorlex"}}) {
        std::string text = good;
        text.replace(text.find(from), std::string(from).size(), to);
        EXPECT_FALSE(ParseJournal(text, got)) << to;
    }
    EXPECT_FALSE(ParseJournal("notes of my own\r\n", got));
    EXPECT_FALSE(ParseJournal(JournalText(0, std::string(MaxJournaledRecord + 1, 'x')), got));
}

TEST(JournalText, OnlyAStrictPartOfTheRecordIsTorn) {
    const JournalRecord record{10, "abcdef"};
    const struct {
        uint64_t size;
        std::string tail;
        bool torn;
    } cases[] = {
        {10, "", false}, // nothing of it was written
        {9, "", false},  // shorter than before it: edited since
        {11, "a", true},        {15, "abcde", true},
        {16, "abcdef", false},  // whole: a record is never cut
        {17, "abcdefg", false}, // followed by more
        {13, "abX", false},     // not its bytes
        {12, "a", false},       // the tail does not fill the file's end
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTornAppend(record, c.size, c.tail), c.torn) << c.size << " " << c.tail;
}

// ---- What a left-over journal cuts -------------------------------------------------

// Whatever part of the second report a killed append left, the next append
// of any copy cuts exactly that part off and lands after the first report;
// a whole second report stays.
TEST_F(JournalFile, EveryTornPartIsCutAndAWholeRecordKept) {
    const std::string first = AReport(4), second = AReport(1), third = AReport(2);
    for (size_t written = 0; written <= second.size(); written += written < 50 ? 1 : 211) {
        LeaveTornAppend(first, second, written);
        ASSERT_EQ(Append(third), AppendResult::Appended);
        const std::string want =
            first + (written == second.size() ? second : std::string()) + third;
        ASSERT_EQ(ReadFileBytes(ResultsFileName), want) << written << " bytes written";
        ASSERT_FALSE(fs::exists(Journal));
    }
    LeaveTornAppend(first, second, second.size());
    ASSERT_EQ(Append(third), AppendResult::Appended);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), first + second + third);
}

TEST_F(JournalFile, TheNextStartCutsTheTornPartToo) {
    const std::string first = AReport(4), second = AReport(1);
    LeaveTornAppend(first, second, second.size() / 3);
    std::fclose(file_);
    file_ = nullptr;
    ASSERT_TRUE(OpenResultsFile());
    std::fclose(ResultsFile);
    ResultsFile = nullptr;
    EXPECT_EQ(ReadFileBytes(ResultsFileName), first);
    EXPECT_FALSE(fs::exists(Journal));
}

// Copies that reach the file through a link from elsewhere use the journal
// beside the file itself, and so roll back each other's torn appends.
TEST_F(JournalFile, ALinkedFileSharesItsJournal) {
    const std::string first = AReport(4), second = AReport(1), third = AReport(2);
    LeaveTornAppend(first, second, 500);
    fs::create_directory("elsewhere");
    fs::create_symlink("../vorlex.sav", "elsewhere/vorlex.sav");
    EXPECT_EQ(JournalPathFor("elsewhere/vorlex.sav"), "elsewhere/../vorlex.sav-journal");
    FILE* linked = std::fopen("elsewhere/vorlex.sav", "a+");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(AppendRecord(linked, "elsewhere/vorlex.sav", third.data(), third.size()),
              AppendResult::Appended);
    std::fclose(linked);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), first + third);
    EXPECT_FALSE(fs::exists(Journal));
    EXPECT_FALSE(fs::exists("elsewhere/vorlex.sav-journal"));
}

// Text of the user's, and reports edited by hand, are never cut: with no
// journal, or with one that the file no longer matches.
TEST_F(JournalFile, EveryByteThatIsNotATornAppendIsKept) {
    const std::string report = AReport(4), torn = AReport(2);
    const std::string part = torn.substr(0, torn.size() / 2);
    std::string editedLine = report;
    editedLine.erase(editedLine.find("Ratio of Variances"), 31); // a line deleted by hand
    const struct {
        const char* name;
        std::string file;
        bool journal; // a journal of `torn` at the report's end
    } cases[] = {
        {"the last report edited by hand", editedLine, false},
        {"trailing blank lines", report + "\r\n\r\n", false},
        {"a trailing CR LF", report + "\r\n", false},
        {"only CR LF", "\r\n", false},
        {"only CR LF, with a journal", "\r\n", true},
        {"foreign text", "notes of my own\r\n", false},
        {"foreign text after a torn report", report + part + "my notes\r\n", false},
        {"a torn report with no journal", report + part, false},
        {"a header line of the user's", report + "\r\nDate/Time Stamp : my own\r\n", false},
        {"notes added after the torn part", report + part + "my notes\r\n", true},
        {"the torn part edited", report + part.substr(0, 40) + "X" + part.substr(41), true},
        {"cut short by hand", report.substr(0, report.size() - 9), true},
        {"a whole report in its place", report + torn, true},
    };
    const std::string next = AReport(1);
    for (const auto& c : cases) {
        Arrange(c.file);
        if (c.journal) WriteFileBytes(Journal, JournalText(report.size(), torn));
        ASSERT_TRUE(RollBack()) << c.name;
        EXPECT_EQ(ReadFileBytes(ResultsFileName), c.file) << c.name;
        ASSERT_EQ(Append(next), AppendResult::Appended) << c.name;
        EXPECT_EQ(ReadFileBytes(ResultsFileName), c.file + next) << c.name;
        EXPECT_FALSE(fs::exists(Journal)) << c.name;
    }
}

TEST_F(JournalFile, ATornJournalNeverCuts) {
    const std::string first = AReport(4), second = AReport(1);
    const std::string journal = JournalText(first.size(), second);
    for (size_t cut = 0; cut < journal.size(); cut += cut < 120 ? 1 : 301) {
        // The results file as a torn append would have left it, but the
        // journal is torn: it proves nothing.
        Arrange(first + second.substr(0, 100));
        WriteFileBytes(Journal, journal.substr(0, cut));
        ASSERT_TRUE(RollBack());
        ASSERT_EQ(ReadFileBytes(ResultsFileName), first + second.substr(0, 100)) << cut;
        ASSERT_FALSE(fs::exists(Journal)) << "a torn journal is removed";
    }
}

// Something other than a regular file under the journal's name is never
// opened through, followed or removed, and no append goes on without the
// journal it would need.
TEST_F(JournalFile, ALinkOrPipeOrFolderInTheJournalsPlaceIsLeftAlone) {
    const std::string first = AReport(4), second = AReport(1);
    const std::string torn = first + second.substr(0, 200);
    // A link to a journal that would prove the torn part: never followed.
    WriteFileBytes("elsewhere", JournalText(first.size(), second));
    const struct {
        const char* name;
        void (*make)();
    } cases[] = {
        {"a link", [] { fs::create_symlink("elsewhere", Journal); }},
        {"a dangling link", [] { fs::create_symlink("nowhere", Journal); }},
        {"a pipe", [] { ASSERT_EQ(::mkfifo(Journal.c_str(), 0600), 0); }},
        {"a folder", [] { fs::create_directory(Journal); }},
    };
    for (const auto& c : cases) {
        Arrange(torn);
        c.make();
        EXPECT_TRUE(RollBack()) << c.name;
        errno = 0;
        EXPECT_EQ(Append("more"), AppendResult::Failed) << c.name;
        EXPECT_EQ(errno, EEXIST) << c.name;
        EXPECT_EQ(ReadFileBytes(ResultsFileName), torn) << c.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(Journal))) << c.name;
        fs::remove(Journal);
    }
    EXPECT_EQ(ReadFileBytes("elsewhere"), JournalText(first.size(), second));
}

// ---- Appends that fail or are killed --------------------------------------------

// Every system call of an append fails in turn: the append either lands
// whole or leaves the file as it was, and no journal behind it - or, where
// even the cut back failed, a journal that the next append rolls back by.
TEST_F(JournalFile, EveryFailedCallLeavesTheFileWholeOrRollsBackNext) {
    const std::string before = AReport(4), record = AReport(1), next = AReport(2);
    for (int kind = 0; kind < static_cast<int>(Io::Kinds); ++kind) {
        const Io call = static_cast<Io>(kind);
        Arrange(before);
        ResetFaults();
        ASSERT_EQ(Append(record), AppendResult::Appended);
        const int calls = CallsOf(call);
        for (int nth = 1; nth <= calls; ++nth) {
            Arrange(before);
            ResetFaults();
            InjectFault(call, nth, ENOSPC);
            errno = 0;
            const AppendResult result = Append(record);
            const int error = errno;
            ResetFaults();
            const std::string context = std::string(NameOf(call)) + " #" + std::to_string(nth);
            const std::string got = ReadFileBytes(ResultsFileName);
            if (result == AppendResult::Appended) {
                EXPECT_EQ(got, before + record) << context;
            } else {
                EXPECT_EQ(error, ENOSPC) << context << ": the error is the failed call's";
                EXPECT_EQ(got, before) << context;
            }
            ASSERT_EQ(Append(next), AppendResult::Appended) << context;
            const std::string want = result == AppendResult::Appended ? before + record : before;
            EXPECT_EQ(ReadFileBytes(ResultsFileName), want + next) << context;
            EXPECT_FALSE(fs::exists(Journal)) << context;
        }
    }
}

// A record cut short whose cut back fails too keeps its journal, and the
// next append cuts it.
TEST_F(JournalFile, ATornRecordThatCannotBeCutBackIsCutByTheNextAppend) {
    const std::string before = AReport(4), record = AReport(1), next = AReport(2);
    Arrange(before);
    {
        // Room for the journal and a part of the record only.
        FileSizeLimit limit(before.size() + record.size() - 100);
        InjectFault(Io::Ftruncate, 1, EIO);
        EXPECT_EQ(Append(record), AppendResult::Failed);
        EXPECT_EQ(errno, EFBIG);
    }
    ResetFaults();
    EXPECT_EQ(ReadFileBytes(ResultsFileName), before + record.substr(0, record.size() - 100));
    EXPECT_TRUE(fs::exists(Journal));
    ASSERT_EQ(Append(next), AppendResult::Appended);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), before + next);
    EXPECT_FALSE(fs::exists(Journal));
}

TEST_F(JournalFile, AWriteCutShortIsCutBackAtOnce) {
    const std::string before = AReport(4), record = AReport(1);
    Arrange(before);
    InjectFault(Io::Write, 2, EFBIG); // the journal's write, then the record's
    EXPECT_EQ(Append(record), AppendResult::Failed);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), before);
    EXPECT_FALSE(fs::exists(Journal));
    {
        // Room for the journal and a part of the record only.
        FileSizeLimit limit(before.size() + record.size() - 100);
        EXPECT_EQ(Append(record), AppendResult::Failed);
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(ReadFileBytes(ResultsFileName), before);
}

// One copy of the program is killed at each step of its append, at several
// points of each write; another, with the file open all along, appends
// next and finds only whole reports, none of its own bytes or the user's
// lost.
TEST_F(JournalFile, ACopyKilledAtAnyStepLeavesNothingTornForTheNext) {
    const std::string before = AReport(4), record = AReport(1), next = AReport(2);
    Arrange(before);
    ResetFaults();
    ASSERT_EQ(Append(record), AppendResult::Appended);
    const int writes = CallsOf(Io::Write), syncs = CallsOf(Io::Fsync);
    struct Kill {
        Io call;
        int nth;
        size_t keep;
    };
    std::vector<Kill> kills;
    for (int nth = 1; nth <= writes; ++nth)
        for (size_t keep : {size_t{0}, size_t{1}, size_t{37}, record.size() / 2, record.size() - 1})
            kills.push_back({Io::Write, nth, keep});
    for (int nth = 1; nth <= syncs; ++nth) kills.push_back({Io::Fsync, nth, 0});
    for (const Kill& kill : kills) {
        Arrange(before);
        FILE* other = std::fopen(ResultsFileName, "a+"); // the other copy
        ASSERT_NE(other, nullptr);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // A copy of its own, with its own open file (and lock).
            FILE* mine = std::fopen(ResultsFileName, "a+");
            ResetFaults();
            InjectKill(kill.call, kill.nth, kill.keep);
            AppendRecord(mine, ResultsFileName, record.data(), record.size());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string context = std::string(NameOf(kill.call)) + " #" +
                                    std::to_string(kill.nth) + " keeping " +
                                    std::to_string(kill.keep);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 137) << context;
        const std::string left = ReadFileBytes(ResultsFileName);
        ASSERT_EQ(AppendRecord(other, ResultsFileName, next.data(), next.size()),
                  AppendResult::Appended)
            << context;
        std::fclose(other);
        // The killed append's record stays only when it was whole.
        const std::string want = (left == before + record ? left : before) + next;
        EXPECT_EQ(ReadFileBytes(ResultsFileName), want) << context;
        EXPECT_FALSE(fs::exists(Journal)) << context;
    }
}

TEST_F(JournalFile, AnInterruptedWriteIsGivenUpOnlyWhenAStopIsRequested) {
    const std::string before = AReport(4), record = AReport(1);
    Arrange(before);
    InjectFault(Io::Write, 2, EINTR, 5);
    EXPECT_EQ(Append(record), AppendResult::Appended) << "retried without a stop request";
    EXPECT_EQ(ReadFileBytes(ResultsFileName), before + record);

    Arrange(before);
    ResetFaults();
    InjectFault(Io::Write, 2, EINTR, 1000000);
    WriteStopHook = [] { return true; };
    EXPECT_EQ(Append(record), AppendResult::Failed);
    EXPECT_EQ(errno, EINTR);
    EXPECT_LT(CallsOf(Io::Write), 5) << "given up at once";
    EXPECT_EQ(ReadFileBytes(ResultsFileName), before);
    EXPECT_FALSE(fs::exists(Journal));
}

// ---- The file the name gives -------------------------------------------------------

TEST_F(JournalFile, AFileDeletedOrReplacedIsNoLongerAppendedTo) {
    Arrange("old\r\n");
    fs::remove(ResultsFileName);
    EXPECT_EQ(Append("x"), AppendResult::FileMoved);
    EXPECT_FALSE(fs::exists(ResultsFileName));

    Arrange("old\r\n");
    WriteFileBytes("replacement", "new\r\n");
    fs::rename("replacement", ResultsFileName);
    EXPECT_EQ(Append("x"), AppendResult::FileMoved);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), "new\r\n");
}

// Root ignores permission bits: this runs as an unprivileged user.
class UnprivilegedJournalFile : public JournalFile {
  protected:
    void SetUp() override {
        if (::geteuid() == 0) GTEST_SKIP() << "needs an unprivileged user";
        JournalFile::SetUp();
    }
    void TearDown() override {
        if (::geteuid() == 0) return;
        fs::permissions(".", fs::perms::owner_all);
        JournalFile::TearDown();
    }
};

// Where no journal can be made, a report is still appended (without one).
TEST_F(UnprivilegedJournalFile, AReadOnlyFolderStillTakesAppends) {
    Arrange("earlier\r\n");
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Append("more\r\n"), AppendResult::Appended);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), "earlier\r\nmore\r\n");
    EXPECT_FALSE(fs::exists(Journal));
}

// A left-over journal that cannot be removed is still rolled back by, and
// then emptied so that it proves nothing more.
TEST_F(UnprivilegedJournalFile, AJournalThatCannotBeRemovedIsEmptied) {
    const std::string first = AReport(4), second = AReport(1);
    LeaveTornAppend(first, second, 300);
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Append(second), AppendResult::Appended);
    EXPECT_EQ(ReadFileBytes(ResultsFileName), first + second);
    EXPECT_EQ(fs::file_size(Journal), 0u);
}
