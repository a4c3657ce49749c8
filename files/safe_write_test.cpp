// Whole-file replacement: links followed to the file they lead to, anything
// but a regular file left alone, and every failing system call on every
// path leaving the old contents in place.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "injected_faults.h"
#include "safe_write.h"
#include "test_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string Old = "the old contents, longer than the new ones\r\n";
const std::string New = "new\r\n";

bool Replace(const std::string& path, const std::string& bytes) {
    return ReplaceFileContents(path.c_str(), bytes.data(), bytes.size());
}

// Every name under the working folder, folders included.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        names.push_back(entry.path().lexically_relative(".").string());
    std::sort(names.begin(), names.end());
    return names;
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class Replacing : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        ResetFaults();
    }
    void TearDown() override {
        ResetFaults();
        InTempDir::TearDown();
    }
};

} // namespace

// The link stays a link, reading as it did, and the file it leads to is
// replaced beside itself, keeping its permissions.
TEST_F(Replacing, ALinkIsFollowedToTheFileItLeadsTo) {
    const struct {
        const char* name;
        const char* link;
        std::vector<std::pair<std::string, std::string>> links; // name, text
        const char* target;
    } cases[] = {
        {"beside it", "par", {{"par", "real"}}, "real"},
        {"into a folder", "par", {{"par", "sub/real"}}, "sub/real"},
        {"out of a folder", "sub/par", {{"sub/par", "../real"}}, "real"},
        {"a chain", "par", {{"par", "sub/mid"}, {"sub/mid", "real"}}, "sub/real"},
    };
    for (const auto& c : cases) {
        fs::remove_all("sub");
        fs::remove("real");
        fs::remove("par");
        fs::create_directory("sub");
        WriteFileBytes(c.target, Old);
        fs::permissions(c.target, fs::perms::owner_read | fs::perms::owner_write);
        for (const auto& [name, text] : c.links) fs::create_symlink(text, name);
        const std::vector<std::string> before = Names();
        ASSERT_TRUE(Replace(c.link, New)) << c.name;
        EXPECT_EQ(ReadFileBytes(c.target), New) << c.name;
        for (const auto& [name, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(name)) << c.name;
            EXPECT_EQ(fs::read_symlink(name), text) << c.name;
        }
        EXPECT_EQ(fs::status(c.target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        EXPECT_EQ(Names(), before) << c.name << ": a temporary file was left behind";
    }
    fs::create_symlink(fs::absolute("real"), "absolute");
    ASSERT_TRUE(Replace("absolute", Old));
    EXPECT_EQ(ReadFileBytes("real"), Old);
    EXPECT_TRUE(fs::is_symlink("absolute"));
}

TEST_F(Replacing, ALinkToNothingMakesItsFileAndALoopFails) {
    fs::create_directory("sub");
    fs::create_symlink("sub/made", "par");
    ASSERT_TRUE(Replace("par", New));
    EXPECT_EQ(ReadFileBytes("sub/made"), New);
    EXPECT_TRUE(fs::is_symlink("par"));

    fs::create_symlink("b", "a");
    fs::create_symlink("a", "b");
    EXPECT_FALSE(Replace("a", New));
    EXPECT_TRUE(fs::is_symlink("a"));
}

// A pipe is never opened (it would block until someone reads it), and a
// device or a folder is never written or replaced, also behind a link.
TEST_F(Replacing, AnythingButARegularFileIsLeftAlone) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    fs::create_symlink("pipe", "to-pipe");
    fs::create_symlink("/dev/null", "to-device");
    const std::vector<std::string> before = Names();
    for (const char* name : {"pipe", "folder", "to-pipe", "to-device"})
        EXPECT_FALSE(Replace(name, New)) << name;
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_EQ(fs::read_symlink("to-device"), "/dev/null");
    EXPECT_EQ(Names(), before);
}

// Each system call of a replacement fails in turn, on the way through a
// temporary file: either the file holds the new contents whole, or the old
// ones with nothing left beside them.
TEST_F(Replacing, EveryFailedCallLeavesTheOldFileOrTheNewOneWhole) {
    for (const bool link : {false, true}) {
        for (int kind = 0; kind < static_cast<int>(Io::Kinds); ++kind) {
            const Io call = static_cast<Io>(kind);
            fs::remove("par");
            fs::remove("real");
            WriteFileBytes("real", Old);
            if (link) fs::create_symlink("real", "par");
            const std::string path = link ? "par" : "real";
            ResetFaults();
            ASSERT_TRUE(Replace(path, New));
            const int calls = CallsOf(call);
            for (int nth = 1; nth <= calls; ++nth) {
                WriteFileBytes("real", Old);
                const std::vector<std::string> before = Names();
                ResetFaults();
                InjectFault(call, nth, ENOSPC);
                const bool replaced = Replace(path, New);
                ResetFaults();
                const std::string context = std::string(NameOf(call)) + " #" + std::to_string(nth) +
                                            (link ? " (link)" : "");
                EXPECT_EQ(ReadFileBytes("real"), replaced ? New : Old) << context;
                EXPECT_EQ(Names(), before) << context;
                if (link) {
                    EXPECT_TRUE(fs::is_symlink("par")) << context;
                }
            }
        }
    }
}

// No temporary file for any reason but a lack of permission - a full disk,
// a quota, too many open files - fails the save and leaves the old file.
TEST_F(Replacing, NoTemporaryFileButForPermissionFailsTheSave) {
    for (const int error : {ENOSPC, EDQUOT, EMFILE, ENFILE, EIO}) {
        WriteFileBytes("par", Old);
        const ino_t inode = InodeOf("par");
        ResetFaults();
        InjectFault(Io::Open, 2, error); // the look at the file, then the temporary file
        EXPECT_FALSE(Replace("par", New)) << error;
        EXPECT_EQ(ReadFileBytes("par"), Old) << error;
        EXPECT_EQ(InodeOf("par"), inode) << error;
        EXPECT_EQ(Names(), std::vector<std::string>{"par"}) << error;
    }
}

// Without permission to make a temporary file, the file is rewritten in
// place; each call of that failing in turn puts the old contents back,
// whether the new ones are shorter or longer.
TEST_F(Replacing, ARewriteInPlaceThatFailsPutsTheOldContentsBack) {
    const std::string longer = Old + Old + Old;
    for (const std::string* next : {&New, &longer}) {
        WriteFileBytes("par", Old);
        const ino_t inode = InodeOf("par");
        ResetFaults();
        InjectFault(Io::Open, 2, EACCES);
        ASSERT_TRUE(Replace("par", *next));
        EXPECT_EQ(ReadFileBytes("par"), *next);
        EXPECT_EQ(InodeOf("par"), inode) << "rewritten in place";
        const int counts[] = {CallsOf(Io::Open), CallsOf(Io::Pwrite), CallsOf(Io::Ftruncate),
                              CallsOf(Io::Fsync)};
        const Io calls[] = {Io::Open, Io::Pwrite, Io::Ftruncate, Io::Fsync};
        for (int i = 0; i < 4; ++i) {
            for (int nth = i == 0 ? 3 : 1; nth <= counts[i]; ++nth) {
                WriteFileBytes("par", Old);
                ResetFaults();
                InjectFault(Io::Open, 2, EACCES);
                InjectFault(calls[i], nth, EIO);
                const std::string context = std::string(NameOf(calls[i])) + " #" +
                                            std::to_string(nth) + ", " +
                                            std::to_string(next->size()) + " bytes";
                EXPECT_FALSE(Replace("par", *next)) << context;
                ResetFaults();
                EXPECT_EQ(ReadFileBytes("par"), Old) << context;
                EXPECT_EQ(Names(), std::vector<std::string>{"par"}) << context;
            }
        }
    }
}

TEST_F(Replacing, ALargeFileIsNotRewrittenInPlace) {
    WriteFileBytes("par", Old);
    fs::resize_file("par", 2 << 20); // sparse
    InjectFault(Io::Open, 2, EACCES);
    EXPECT_FALSE(Replace("par", New));
    EXPECT_EQ(fs::file_size("par"), 2u << 20);
    EXPECT_EQ(ReadFileBytes("par").substr(0, Old.size()), Old);
}
