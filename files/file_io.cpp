// Whole writes, syncs and directories for the safe-write helpers.
#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StopRequest WriteStopHook = nullptr;

namespace {

// A signal may interrupt a write that blocks; it is tried again unless the
// program has been told to stop.
bool RetryAfter(ssize_t result) {
    return result < 0 && errno == EINTR && !(WriteStopHook && WriteStopHook());
}

// Where the link `link` leads to when it reads `target`.
std::string LinkTarget(const std::string& link, const std::string& target) {
    // A relative target counts from the link's own folder, not the working directory:
    // "elsewhere/vorlex.sav" reading "../vorlex.sav" gives "elsewhere/../vorlex.sav".
    if (!target.empty() && target[0] == '/') return target;
    const size_t slash = link.rfind('/');
    return slash == std::string::npos ? target : link.substr(0, slash + 1) + target;
}

} // namespace

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // A write may take only part of the bytes without an error; the loop then offers the rest,
        // and a lasting obstacle such as a full disk shows as a failure on a later pass.
        const ssize_t n = ::write(fd, data, size);
        if (RetryAfter(n)) continue;
        if (n < 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (RetryAfter(n)) continue;
        if (n < 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        // pwrite does not move the file position, so the offset has to advance together with the
        // data.
        offset += n;
    }
    return true;
}

bool ReadBytesAt(int fd, uint64_t offset, size_t size, std::vector<char>& bytes) {
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early. `bytes` already has its full size by then, so its
        // contents count only when the result is true.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SyncToDisk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool FollowLinks(const char* path, std::string& target) {
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        // A failing lstat also ends the walk with success, which is how a name that does not exist
        // yet is accepted.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        // readlink cuts a long target silently, so the buffer is larger than the reported size and
        // a completely filled one is refused.
        std::vector<char> text(static_cast<size_t>(info.st_size) + 4096);
        const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
        if (n < 0 || static_cast<size_t>(n) >= text.size()) return false;
        target = LinkTarget(target, std::string(text.data(), static_cast<size_t>(n)));
    }
    // No system call failed here, so the error is set by hand.
    errno = ELOOP;
    return false;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

bool SyncDirectoryOf(const std::string& path) {
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool synced = SyncToDisk(dir);
    // Restores errno after the close, so the caller sees the error of a failed sync.
    KeepErrno keep;
    ::close(dir);
    return synced;
}

KeepErrno::KeepErrno() : saved_(errno) {}
KeepErrno::~KeepErrno() {
    errno = saved_;
}
