// The low-level writing that both safe-write helpers share: whole writes that
// a signal does not cut short, syncs to the disk, and the directory a file
// lies in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Asked when a write was interrupted by a signal: true when the program has
// been told to stop, and the write is then given up (failing with EINTR)
// instead of being tried again. Unset, an interrupted write is always retried.
using StopRequest = bool (*)();
extern StopRequest WriteStopHook;

// Writes all `size` bytes at the file's current position (or, with
// WriteAllAt, at `offset`). False with errno on failure.
bool WriteAll(int fd, const char* data, size_t size);
bool WriteAllAt(int fd, const char* data, size_t size, off_t offset);

// Reads exactly `size` bytes from `offset` on into `bytes`. False at the
// end of the file or on an error.
bool ReadBytesAt(int fd, uint64_t offset, size_t size, std::vector<char>& bytes);

// Syncs the file to the disk. Things that are not files on a disk (pipes,
// character devices) refuse to sync; there is nothing to sync there.
bool SyncToDisk(int fd);

// Follows links from `path` to the name that is not one (it may name
// nothing yet). False with errno for a loop or an unreadable link.
bool FollowLinks(const char* path, std::string& target);

// The directory part of `path`, with its slash ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Syncs the directory that holds `path`, so that a name made or changed in it
// survives a crash. False with errno when the directory could not be synced.
bool SyncDirectoryOf(const std::string& path);

// Keeps errno across cleanup that may change it.
class KeepErrno {
  public:
    KeepErrno();
    ~KeepErrno();
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

  private:
    int saved_;
};
