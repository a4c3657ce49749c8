// Whole-file replacement and whole-record appends.
#include "safe_write.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// fsync is refused by things that are not files on a disk (pipes, character
// devices); there is nothing to sync there.
bool SyncToDisk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool WriteSyncClose(int fd, const char* data, size_t size) {
    const bool ok = WriteAll(fd, data, size) && SyncToDisk(fd);
    return ::close(fd) == 0 && ok;
}

// Opens `path` for writing without changing it, to learn whether it can be
// written at all. Sets `created` when the open made a new, empty file.
int OpenForWriting(const char* path, bool& created) {
    created = false;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno != EEXIST) return -1;
    return ::open(path, O_WRONLY | O_CLOEXEC);
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Writes the contents into a new temporary file beside `path` and renames it
// over `path`. Returns 1 on success, 0 on a failed write (nothing changed),
// -1 when no temporary file can be made there.
int ReplaceThroughTemporary(const char* path, mode_t mode, const char* data, size_t size) {
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return -1;
    ::fchmod(fd, mode & 07777);
    if (!WriteSyncClose(fd, data, size) || ::rename(temporary.c_str(), path) != 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 1;
}

} // namespace

bool ReplaceFileContents(const char* path, const char* data, size_t size) {
    bool created = false;
    const int probe = OpenForWriting(path, created);
    if (probe < 0) return false;
    struct stat info {};
    const bool known = ::fstat(probe, &info) == 0;
    ::close(probe);
    struct stat link {};
    const bool isLink = ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode);

    // A link is written through, so that it keeps pointing where it did.
    int result = -1;
    if (known && S_ISREG(info.st_mode) && !isLink)
        result = ReplaceThroughTemporary(path, info.st_mode, data, size);
    if (result == -1) {
        const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
        result = fd >= 0 && WriteSyncClose(fd, data, size) ? 1 : 0;
    }
    if (result != 1 && created) ::unlink(path);
    return result == 1;
}

bool AppendRecord(FILE* file, const char* data, size_t size) {
    if (std::fflush(file) != 0) return false;
    const int fd = ::fileno(file);
    // Another program may append to the same file: the lock keeps the two
    // records apart, and the size before tells what to cut off on failure.
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    bool ok = WriteAll(fd, data, size) && SyncToDisk(fd);
    if (!ok && sized) {
        if (::ftruncate(fd, before.st_size) == 0) SyncToDisk(fd);
    }
    if (locked) ::flock(fd, LOCK_UN);
    return ok;
}
