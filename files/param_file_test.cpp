// Reading the parameter file under every range rule, and writing it byte for
// byte without ever losing the parameters saved before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "param_file.h"
#include "sim_state.h"
#include "test_dir.h"

namespace {

struct Values {
    int16_t shape, sampleSize, refreshDelay;
    int32_t maxReplications;
    int16_t seed;
};

// Starts from a fresh SimStateRecord, so that values left in SimState by an earlier save or case
// cannot pass for values read from the file.
Values ReadBack() {
    SimState = SimStateRecord{};
    ReadParamFile();
    const SimParams& p = SimState.Params;
    return {p.ShapeCode, p.SampleSize, p.RefreshDelay, p.MaxReplications, p.InitialSeed};
}

void ExpectValues(const Values& got, const Values& want, const std::string& context) {
    EXPECT_EQ(got.shape, want.shape) << context;
    EXPECT_EQ(got.sampleSize, want.sampleSize) << context;
    EXPECT_EQ(got.refreshDelay, want.refreshDelay) << context;
    EXPECT_EQ(got.maxReplications, want.maxReplications) << context;
    EXPECT_EQ(got.seed, want.seed) << context;
}

// The exact bytes for {1, 2, 1000, 2000000000, 0}. Each value is printed with %6d, which is only a
// least width: 1000 gets two blanks in front, while the ten digits of 2000000000 push their
// comment to the right. There is no line end after the last line.
const char* const DefaultFile =
    "     1  ;shape of distribution being sampled\r\n"
    "     2  ;number of observations averaged (one simulation cycle)\r\n"
    "  1000  ;screen refresh delay in cycles\r\n"
    "2000000000  ;maximum cycles before automatic termination\r\n"
    "     0  ;random number seed\r\n"
    "\r\n"
    "        Key to Distribution Shapes...\r\n"
    "        Uniform...over Range fron -5 to +5            (shape=1)\r\n"
    "        Skewed....Triangular with Mode at -5          (shape=2)\r\n"
    "        Bimodal...2 Triangles with Modes at -5 and +5 (shape=3)  or\r\n"
    "        Normal....Mean 0 and Variance 16              (shape=4)";

} // namespace

using ParamFile = InTempDir;

// Not the same as an empty file: without a file SetDefaults gives a delay of 1000 and a maximum of
// 2000000000, while an empty one gives the low ends 10 and 1000.
TEST_F(ParamFile, MissingFileGivesTheDefaults) {
    ExpectValues(ReadBack(), {1, 2, 1000, 2000000000, 0}, "no file");
}

TEST_F(ParamFile, RangeRulesAndShortFiles) {
    struct Case {
        std::string text;
        Values want;
    };
    // The expected values show the ranges 1 to 4, 2 to 100, 10 to 10000 and 1000 to 2000000000. A
    // sample size outside its range becomes 2 at either end, so 101 gives 2 and not 100. The seed
    // has no rule and only wraps to 16 bits: 40000 - 65536 = -25536. A maximum of 3000000000 gives
    // 1000, as its 32-bit wrap, -1294967296, lies below the range.
    const Case cases[] = {
        {"", {1, 2, 10, 1000, 0}},
        {"3", {3, 3, 10, 1000, 3}}, // the last line is read again for every field
        {"0\n1\n9\n999\n-5\n", {1, 2, 10, 1000, -5}},
        {"-7\n0\n10001\n2000000001\n40000\n", {1, 2, 10000, 2000000000, -25536}},
        {"4\n101\n10\n3000000000\n1\n", {4, 2, 10, 1000, 1}},
        {"9\n5000\n10000\n1000\n32767\n", {4, 2, 10000, 1000, 32767}},
        {"2\n100\n500\n2000000000\n0\n", {2, 100, 500, 2000000000, 0}},
        {"3\r\n\r\n77\r\nabc\r\n+8 ;x\r\n", {3, 2, 77, 1000, 8}}, // blank and wordy lines
        {"  2  ;c\n  50 ;c\n  40;c\n 5000;c\n -3 ;c", {2, 50, 40, 5000, -3}},
    };
    for (const Case& c : cases) {
        WriteFileBytes(ParamFileName, c.text);
        ExpectValues(ReadBack(), c.want, "file: " + c.text);
    }
}

TEST_F(ParamFile, LongLinesAreReadIn254CharacterPieces) {
    // 254 characters fill the buffer; the rest of the line is read as the
    // next line, so "7" becomes the sample size.
    const std::string longLine = "3" + std::string(253, ' ') + "7\r\n";
    // The second read starts at "7", so every later line moves on by one field: 60 is the delay,
    // 1000 the maximum and 5 the seed. Four lines fill five fields.
    WriteFileBytes(ParamFileName, longLine + "60\r\n1000\r\n5\r\n");
    ExpectValues(ReadBack(), {3, 7, 60, 1000, 5}, "long line");
}

TEST_F(ParamFile, WritesTheExactBytesAndReadsThemBack) {
    SimState = SimStateRecord{};
    SimState.Params = SimParams{1, 2, 1000, 2000000000, 0};
    ASSERT_TRUE(WriteParamFile());
    EXPECT_EQ(ReadFileBytes(ParamFileName), DefaultFile);

    // Values at the ends of their ranges, which the reader's rules must leave alone; -32768 is the
    // lowest 16-bit seed and fills the six columns exactly. This save also replaces a file that
    // exists.
    SimState.Params = SimParams{4, 100, 10, 1000, -32768};
    ASSERT_TRUE(WriteParamFile());
    ExpectValues(ReadBack(), {4, 100, 10, 1000, -32768}, "round trip");
    EXPECT_EQ(ReadFileBytes(ParamFileName).substr(0, 10), "     4  ;s");
}

TEST_F(ParamFile, DirectoryInItsPlaceGivesTheDefaults) {
    std::filesystem::create_directory(ParamFileName);
    ExpectValues(ReadBack(), {1, 2, 1000, 2000000000, 0}, "a directory");
}

// A pipe would block the start until someone wrote to it, a device could
// give anything: like a folder, each counts as no parameter file, and a
// save leaves it as it is.
TEST_F(ParamFile, NoRegularFileGivesTheDefaultsAndIsNotSavedOver) {
    const struct {
        const char* name;
        // A plain function pointer, which the lambdas can become because they capture nothing. An
        // ASSERT inside one returns from the lambda only, not from the test.
        void (*make)();
    } cases[] = {
        {"a pipe", [] { ASSERT_EQ(::mkfifo(ParamFileName, 0600), 0); }},
        {"a link to a pipe",
         [] {
             ASSERT_EQ(::mkfifo("pipe", 0600), 0);
             std::filesystem::create_symlink("pipe", ParamFileName);
         }},
        {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", ParamFileName); }},
    };
    for (const auto& c : cases) {
        c.make();
        ExpectValues(ReadBack(), {1, 2, 1000, 2000000000, 0}, c.name);
        SimState.Params = SimParams{2, 3, 40, 5000, 1};
        EXPECT_FALSE(WriteParamFile()) << c.name;
        EXPECT_FALSE(std::filesystem::is_regular_file(ParamFileName)) << c.name;
        std::filesystem::remove(ParamFileName);
        std::filesystem::remove("pipe");
    }
}

TEST_F(ParamFile, UnwritableFileChangesNothing) {
    std::filesystem::create_directory(ParamFileName); // a directory where the file belongs
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    EXPECT_FALSE(WriteParamFile());
    EXPECT_TRUE(std::filesystem::is_directory(ParamFileName));
    EXPECT_TRUE(std::filesystem::is_empty(ParamFileName));
}

TEST_F(ParamFile, FailedWriteKeepsTheParametersSavedBefore) {
    WriteFileBytes(ParamFileName, "3\n9\n99\n9999\n9\n");
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    {
        FileSizeLimit limit(64); // the new file is longer: its write fails
        EXPECT_FALSE(WriteParamFile());
    }
    EXPECT_EQ(ReadFileBytes(ParamFileName), "3\n9\n99\n9999\n9\n");
    // Nothing is left behind beside it.
    const auto entries = std::distance(std::filesystem::directory_iterator("."),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST_F(ParamFile, FailedFirstSaveLeavesNoEmptyFile) {
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    {
        FileSizeLimit limit(64);
        EXPECT_FALSE(WriteParamFile());
    }
    // An empty file left here would count as a parameter file at the next start and give {1, 2,
    // 10, 1000, 0} instead of the defaults.
    EXPECT_FALSE(std::filesystem::exists(ParamFileName));
}

// A new file is written under a temporary name and renamed into place, and
// still gets the permissions the user's umask gives a new file.
TEST_F(ParamFile, FirstSaveMakesTheFileWithTheUmasksPermissions) {
    namespace fs = std::filesystem;
    // Each `want` is 0666 with the mask's bits taken away: 022 gives 0644, 077 gives 0600 and 0
    // leaves 0666.
    const struct {
        mode_t mask;
        fs::perms want;
    } cases[] = {
        {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read},
        {077, fs::perms::owner_read | fs::perms::owner_write},
        {0, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write},
    };
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    for (const auto& c : cases) {
        fs::remove(ParamFileName);
        // The umask belongs to the whole process, so it is put back before anything is checked.
        // The ASSERT below can leave the test, which is why the result is stored first.
        const mode_t before = ::umask(c.mask);
        const bool written = WriteParamFile();
        ::umask(before);
        ASSERT_TRUE(written) << std::oct << c.mask;
        EXPECT_EQ(fs::status(ParamFileName).permissions(), c.want) << std::oct << c.mask;
        ExpectValues(ReadBack(), {2, 3, 40, 5000, 1}, "umask");
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
            << "a temporary file was left behind";
    }
}

TEST_F(ParamFile, FullDeviceThroughALinkReportsFailure) {
    std::filesystem::create_symlink("/dev/full", ParamFileName);
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    EXPECT_FALSE(WriteParamFile());
    EXPECT_TRUE(std::filesystem::is_symlink(ParamFileName));
}

// Permission cases. Root ignores permission bits, so these run as an
// unprivileged user (the test command runs them that way) and skip as root.
class UnprivilegedParamFile : public InTempDir {
  protected:
    // GTEST_SKIP returns from here, so as root the directory is not set up and the test body does
    // not run.
    void SetUp() override {
        if (::geteuid() == 0) GTEST_SKIP() << "needs an unprivileged user";
        InTempDir::SetUp();
    }
    // Runs even after a skipped SetUp, so it leaves early under the same condition. Otherwise the
    // owner's rights come back first, since entries of a directory without write permission cannot
    // be removed.
    void TearDown() override {
        if (::geteuid() == 0) return;
        std::filesystem::permissions(".", std::filesystem::perms::owner_all);
        InTempDir::TearDown();
    }
};

// stat needs no right to read the file, so the regular-file test passes and it is the open that
// fails.
TEST_F(UnprivilegedParamFile, UnreadableFileGivesTheDefaults) {
    WriteFileBytes(ParamFileName, "3\n9\n99\n9999\n9\n");
    std::filesystem::permissions(ParamFileName, std::filesystem::perms::none);
    ExpectValues(ReadBack(), {1, 2, 1000, 2000000000, 0}, "unreadable");
}

// The directory is writable, so a rename could replace the file whatever its own mode. The save
// must still respect the file's missing write permission.
TEST_F(UnprivilegedParamFile, ReadOnlyFileIsNotWritten) {
    WriteFileBytes(ParamFileName, "3\n9\n99\n9999\n9\n");
    std::filesystem::permissions(ParamFileName, std::filesystem::perms::owner_read);
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    EXPECT_FALSE(WriteParamFile());
    EXPECT_EQ(ReadFileBytes(ParamFileName), "3\n9\n99\n9999\n9\n");
}

TEST_F(UnprivilegedParamFile, ReadOnlyDirectoryRewritesAWritableFileInPlace) {
    WriteFileBytes(ParamFileName, "3\n9\n99\n9999\n9\n");
    // Without write permission on the directory no name can be made, renamed or removed in it,
    // while existing files can still be found and opened. The new contents therefore cannot arrive
    // by a rename.
    std::filesystem::permissions(".", std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    EXPECT_TRUE(WriteParamFile());
    ExpectValues(ReadBack(), {2, 3, 40, 5000, 1}, "rewritten in place");
}

TEST_F(UnprivilegedParamFile, ReadOnlyDirectoryWithoutTheFileFails) {
    std::filesystem::permissions(".", std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
    SimState.Params = SimParams{2, 3, 40, 5000, 1};
    EXPECT_FALSE(WriteParamFile());
    EXPECT_FALSE(std::filesystem::exists(ParamFileName));
}
