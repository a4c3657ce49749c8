// Whole-file replacement and whole-record appends.
#include "safe_write.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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

// Makes a new file beside `path` under a name no file has, with the
// permissions a new file gets (0666 less the umask). Returns its descriptor,
// or -1 with `name` empty.
int CreateTemporary(const char* path, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%x-%x-%lx", static_cast<unsigned>(::getpid()),
                      counter++, static_cast<unsigned long>(now.tv_nsec));
        name = std::string(path) + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

// Writes the contents into a new temporary file beside `path` and renames it
// over `path`; `mode`, when given, becomes the new file's permissions.
// Returns 1 on success, 0 on a failed write (nothing changed), -1 when no
// temporary file can be made there.
int ReplaceThroughTemporary(const char* path, const mode_t* mode, const char* data, size_t size) {
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return -1;
    if (mode) ::fchmod(fd, *mode & 07777);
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
    // A new file is made under the temporary name and appears whole. Made
    // empty first and then replaced, a sync between the two would store an
    // empty file, and a storage that tells changes by their time stamps (the
    // web page's, to the millisecond) could miss the replacement made within
    // the same millisecond and keep the empty file.
    struct stat existing {};
    if (::lstat(path, &existing) != 0) {
        if (errno != ENOENT) return false;
        return ReplaceThroughTemporary(path, nullptr, data, size) == 1;
    }

    bool created = false;
    const int probe = OpenForWriting(path, created);
    if (probe < 0) return false;
    struct stat info {};
    const bool known = ::fstat(probe, &info) == 0;
    ::close(probe);
    const bool isLink = S_ISLNK(existing.st_mode);

    // A link is written through, so that it keeps pointing where it did.
    int result = -1;
    if (known && S_ISREG(info.st_mode) && !isLink)
        result = ReplaceThroughTemporary(path, &info.st_mode, data, size);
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
