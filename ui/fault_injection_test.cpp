// The real program when its files fail it: a results file on a full device,
// cut short by a size limit, read-only, in a read-only folder or a folder in
// its place; a parameter file that is a folder or cannot be read; saving the
// parameters where they cannot be written. The program shows exactly the
// notice its behaviour calls for (none where none is due, "Results Not
// Saved..." where the report did not land), goes on running, and loses
// nothing that was already in its files.
//
// Root ignores permission bits: the permission cases skip themselves as root
// and the test command runs them again as an unprivileged user.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "batch.h"
#include "main_window.h"
#include "program_test_support.h"

using namespace headless;
namespace fs = std::filesystem;

namespace {

const std::string Saved = "Results Saved...";
const std::string NotSaved = "Results Not Saved...";
const std::string ParamsSaved = "Parameters Saved...";

// What lies at `path`, in a form two moments can be compared by: a file's
// bytes, or the kind of thing that is there. A link is not followed: the one
// to the full device reads as endless zeros.
std::string WhatIsAt(const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path);
    switch (status.type()) {
    case fs::file_type::not_found:
        return "nothing";
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::symlink:
        return "a link to " + fs::read_symlink(path).string();
    case fs::file_type::regular: {
        // The test may not be allowed to read it; its owner can always
        // lend itself the right for a moment.
        const fs::perms perms = status.permissions();
        fs::permissions(path, perms | fs::perms::owner_read);
        std::string bytes = "the bytes " + ReadBytes(path);
        fs::permissions(path, perms);
        return bytes;
    }
    default:
        return "something else";
    }
}

// The names in the working folder: a failed save leaves no temporary file.
std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One whole report in the results file, written the way the program writes
// it, so that the open at start-up has nothing to cut.
void WriteEarlierReport() {
    SimState.Params = SimParams{2, 5, 100, 2000000000, 3};
    SetCellWidth(4);
    ComputeCutValues();
    ResetRun();
    RunBatch();
    ASSERT_TRUE(OpenResultsFile());
    ASSERT_TRUE(WriteResults());
    std::fclose(ResultsFile);
    ResultsFile = nullptr;
    SimState = SimStateRecord{};
}

void MakeFolderReadOnly() {
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
}

void MakeReadOnly(const char* path) {
    fs::permissions(path, fs::perms::owner_read);
}

// A file-size limit is a full disk that root cannot get around: the report
// stops partway, the write fails, and the program cuts the part back off.
rlimit SavedLimit;
bool Limited = false;
void LimitFileSize() {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &SavedLimit);
    Limited = true;
    rlimit limit = SavedLimit;
    limit.rlim_cur = fs::file_size(ResultsFileName) + 300;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
void LiftFileSizeLimit() {
    if (Limited) ::setrlimit(RLIMIT_FSIZE, &SavedLimit);
    Limited = false;
}

class FaultTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsTestUnprivileged() && ::geteuid() == 0)
            GTEST_SKIP() << "root ignores permission bits; run as an unprivileged user";
    }
    void TearDown() override {
        LiftFileSizeLimit();
        fs::permissions(dir_, fs::perms::owner_all);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all);
        ProgramTest::TearDown();
    }

    static bool IsTestUnprivileged() {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string suite =
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        return suite.rfind("Unprivileged", 0) == 0 || name.rfind("Unprivileged", 0) == 0;
    }
};

// ---- The results file --------------------------------------------------------

struct ResultsFault {
    const char* Name;
    bool EarlierReport; // the file holds a whole report before the program starts
    void (*Arrange)();  // then this makes it fail
};

class ResultsFaultTest : public FaultTest, public ::testing::WithParamInterface<ResultsFault> {};

// Write Detailed Output, then the automatic end of the run: both reports fail
// to land, each says so, and the run goes on and restarts as usual.
TEST_P(ResultsFaultTest, EachReportShowsTheNotSavedNoticeAndTheFileKeepsWhatItHad) {
    const ResultsFault& fault = GetParam();
    if (fault.EarlierReport) WriteEarlierReport();
    // 100 batches of 10 averages end a run.
    WriteParams(1, 2, 10, 1000, 5);
    fault.Arrange();
    static std::string before;
    before = WhatIsAt(ResultsFileName);
    RunProgram({
        MenuStep("File", "Write Detailed"),
        {WhenWindowOpen(NotSaved), Call([] {
             EXPECT_EQ(OpenWindowCaptions(), (std::vector<std::string>{MainWindowTitle, NotSaved}));
             EXPECT_EQ(WhatIsAt(ResultsFileName), before);
         })},
        {AfterIdlePolls(0), Key(VK_RETURN)},
        {WhenWindowClosed(NotSaved), Call([] {
             EXPECT_GT(SimState.Run.TotalAverages, 0) << "Write Detailed Output left the run alone";
         })},
        {WhenWindowOpen(NotSaved), Call([] {
             EXPECT_EQ(SimState.Run.TotalAverages, 1000) << "this one is the run's end";
             EXPECT_EQ(OpenWindowCaptions(), (std::vector<std::string>{MainWindowTitle, NotSaved}));
         })},
        {AfterIdlePolls(0), Key(VK_ESCAPE)},
        {WhenWindowClosed(NotSaved), Call([] {
             EXPECT_LT(SimState.Run.TotalAverages, 1000) << "a new run started";
             LiftFileSizeLimit();
             EXPECT_EQ(WhatIsAt(ResultsFileName), before);
         })},
    });
    EXPECT_EQ(WhatIsAt(ResultsFileName), before);
}

INSTANTIATE_TEST_SUITE_P(
    RootProof, ResultsFaultTest,
    ::testing::Values(
        ResultsFault{"FullDevice", false, [] { fs::create_symlink("/dev/full", ResultsFileName); }},
        ResultsFault{"FileSizeLimit", true, LimitFileSize},
        ResultsFault{"FolderInPlace", false, [] { fs::create_directory(ResultsFileName); }}),
    [](const ::testing::TestParamInfo<ResultsFault>& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Unprivileged, ResultsFaultTest,
    ::testing::Values(ResultsFault{"ReadOnlyFile", true, [] { MakeReadOnly(ResultsFileName); }},
                      ResultsFault{"ReadOnlyFolder", false, MakeFolderReadOnly}),
    [](const ::testing::TestParamInfo<ResultsFault>& info) { return info.param.Name; });

// ---- The parameter file at start-up -------------------------------------------

struct StartFault {
    const char* Name;
    void (*Arrange)();
};

class StartFaultTest : public FaultTest, public ::testing::WithParamInterface<StartFault> {};

// The defaults of a missing file, no message, and the file left as it was.
TEST_P(StartFaultTest, StartsWithTheDefaultsAndNoMessage) {
    GetParam().Arrange();
    static std::string before;
    before = WhatIsAt(ParamFileName);
    RunProgram({CallStep([] {
        EXPECT_EQ(OpenWindowCaptions(), std::vector<std::string>{MainWindowTitle});
        const SimParams& p = SimState.Params;
        EXPECT_EQ(p.ShapeCode, 1);
        EXPECT_EQ(p.SampleSize, 2);
        EXPECT_EQ(p.RefreshDelay, 1000);
        EXPECT_EQ(p.MaxReplications, 2000000000);
        EXPECT_EQ(p.InitialSeed, 0);
    })});
    EXPECT_EQ(WhatIsAt(ParamFileName), before);
}

INSTANTIATE_TEST_SUITE_P(
    RootProof, StartFaultTest,
    ::testing::Values(StartFault{"FolderInPlace", [] { fs::create_directory(ParamFileName); }}),
    [](const ::testing::TestParamInfo<StartFault>& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Unprivileged, StartFaultTest,
    ::testing::Values(StartFault{"Unreadable",
                                 [] {
                                     std::ofstream(ParamFileName) << "3\n9\n99\n9999\n9\n";
                                     fs::permissions(ParamFileName, fs::perms::none);
                                 }}),
    [](const ::testing::TestParamInfo<StartFault>& info) { return info.param.Name; });

// ---- Save Parameter Settings ---------------------------------------------------

struct SaveFault {
    const char* Name;
    bool FileBefore; // a parameter file is there before the program starts
    void (*Arrange)();
    bool Notice; // whether the file can be written, and "Parameters Saved..." follows
};

class SaveFaultTest : public FaultTest, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveFaultTest, ShowsTheNoticeOnlyWhenTheFileWasWrittenAndKeepsItOtherwise) {
    const SaveFault& fault = GetParam();
    if (fault.FileBefore) WriteParams(3, 9, 100, 9000, 4);
    fault.Arrange();
    static std::string before;
    static std::vector<std::string> entries;
    before = WhatIsAt(ParamFileName);
    // What the folder holds once the program has started (and made its
    // results file where it could).
    std::vector<Step> steps = {CallStep([] { entries = FolderEntries(); }),
                               MenuStep("Sample", "Normal"), MenuStep("File", "Save Parameter")};
    if (fault.Notice) {
        steps.push_back({WhenWindowOpen(ParamsSaved), Call([] {
                             EXPECT_EQ(ReadBytes(ParamFileName).substr(0, 7), "     4 ")
                                 << "the shape chosen was written";
                         })});
        steps.push_back({AfterIdlePolls(0), Key(VK_RETURN)});
        steps.push_back({WhenWindowClosed(ParamsSaved), Call([] {})});
    } else {
        steps.push_back({AfterIdlePolls(20), Call([] {
                             EXPECT_EQ(OpenWindowCaptions(),
                                       std::vector<std::string>{MainWindowTitle});
                             EXPECT_EQ(WhatIsAt(ParamFileName), before);
                             EXPECT_EQ(FolderEntries(), entries);
                         })});
    }
    RunProgram(steps);
}

INSTANTIATE_TEST_SUITE_P(
    Unprivileged, SaveFaultTest,
    ::testing::Values(SaveFault{"ReadOnlyFile", true, [] { MakeReadOnly(ParamFileName); }, false},
                      SaveFault{"ReadOnlyFolder", false, MakeFolderReadOnly, false},
                      // The file itself can still be opened for writing.
                      SaveFault{"ReadOnlyFolderWritableFile", true, MakeFolderReadOnly, true}),
    [](const ::testing::TestParamInfo<SaveFault>& info) { return info.param.Name; });

} // namespace
