// Whole-file replacement.
#include "safe_write.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "file_io.h"

namespace {

// A file rewritten in place keeps a copy of its old contents in memory to
// put back; a larger file than this is not rewritten in place.
constexpr off_t LargestInPlaceRewrite = 1 << 20;

enum class Outcome { Replaced, Failed, NoPermission };

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

// Makes a new file beside `path` under a name no file has, with the
// permissions a new file gets (0666 less the umask). Returns its descriptor,
// or -1 with errno.
int CreateTemporary(const std::string& path, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%x-%x-%lx", static_cast<unsigned>(::getpid()),
                      counter++, static_cast<unsigned long>(now.tv_nsec));
        name = path + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

// Writes the contents into a new temporary file beside `path` and renames it
// over `path`; `mode`, when given, becomes the new file's permissions.
Outcome ReplaceThroughTemporary(const std::string& path, const mode_t* mode, const char* data,
                                size_t size) {
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return IsPermissionError(errno) ? Outcome::NoPermission : Outcome::Failed;
    if (mode) ::fchmod(fd, *mode & 07777);
    const bool synced = WriteAll(fd, data, size) && SyncToDisk(fd);
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        KeepErrno keep;
        ::unlink(temporary.c_str());
        return Outcome::Failed;
    }
    // The file has its new contents whatever this says; a failure only
    // means the new name may not survive a crash of the machine.
    SyncDirectoryOf(path);
    return Outcome::Replaced;
}

// Rewrites the regular file open as `fd` (of `oldSize` bytes) with the new
// contents; on any failure its old contents are written back.
bool RewriteOpenFile(int fd, off_t oldSize, const char* data, size_t size) {
    std::vector<char> old;
    if (oldSize > LargestInPlaceRewrite) {
        errno = EFBIG;
        return false;
    }
    if (!ReadBytesAt(fd, 0, static_cast<size_t>(oldSize), old)) return false;
    if (WriteAllAt(fd, data, size, 0) && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
        SyncToDisk(fd))
        return true;
    KeepErrno keep;
    if (WriteAllAt(fd, old.data(), old.size(), 0)) ::ftruncate(fd, oldSize);
    SyncToDisk(fd);
    return false;
}

bool RewriteInPlace(const std::string& path, const struct stat& named, const char* data,
                    size_t size) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool rewritten = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == named.st_ino &&
        info.st_dev == named.st_dev)
        rewritten = RewriteOpenFile(fd, info.st_size, data, size);
    KeepErrno keep;
    ::close(fd);
    return rewritten;
}

// Whether the regular file `path` (as `named` describes it) may be written:
// a read-only file is not replaced, though its folder would allow it.
bool IsWritable(const std::string& path, const struct stat& named) {
    // Not blocking: should a pipe take the file's place meanwhile, the open
    // fails at once instead of waiting for a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_ino == named.st_ino && info.st_dev == named.st_dev;
    ::close(fd);
    return same;
}

} // namespace

bool ReplaceFileContents(const char* path, const char* data, size_t size) {
    // A new file is made under the temporary name and appears whole. Made
    // empty first and then replaced, a sync between the two would store an
    // empty file, and a storage that tells changes by their time stamps (the
    // web page's, to the millisecond) could miss the replacement made within
    // the same millisecond and keep the empty file.
    std::string target;
    if (!FollowLinks(path, target)) return false;
    struct stat named {};
    if (::lstat(target.c_str(), &named) != 0) {
        if (errno != ENOENT) return false;
        return ReplaceThroughTemporary(target, nullptr, data, size) == Outcome::Replaced;
    }
    // A folder, a pipe or a device is never written (a pipe would block).
    if (!S_ISREG(named.st_mode)) {
        errno = EEXIST;
        return false;
    }
    if (!IsWritable(target, named)) return false;
    const Outcome outcome = ReplaceThroughTemporary(target, &named.st_mode, data, size);
    if (outcome == Outcome::NoPermission) return RewriteInPlace(target, named, data, size);
    return outcome == Outcome::Replaced;
}
