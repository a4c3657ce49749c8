// The rollback journal of whole-record appends.
//
// The order of the steps is what makes it safe. The journal is synced (and
// its directory, so that its name is there too) before the first byte of the
// record is written, so a record's bytes never reach the disk without the
// journal that can take them back. It is removed only after the record has
// been synced; a journal that outlives a whole record is harmless, since a
// whole record is never cut. A journal cut short by a kill fails its check
// and never causes a cut.
#include "append_journal.h"

#include <cerrno>
#include <cinttypes>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_io.h"

namespace {

constexpr std::string_view Magic = "VORLEX append journal\n";
constexpr size_t CheckLineSize = 23; // "check ", 16 hex digits and the line end

// FNV-1a, 64 bits: enough to tell a torn or damaged journal from a whole one.
uint64_t Check(std::string_view head, std::string_view data) {
    uint64_t hash = 14695981039346656037ull;
    for (const std::string_view part : {head, data})
        for (const char c : part) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

std::string HeadLines(uint64_t offset, size_t length) {
    char lines[80];
    std::snprintf(lines, sizeof lines, "offset %" PRIu64 "\nlength %zu\n", offset, length);
    return std::string(Magic) + lines;
}

std::string CheckLine(uint64_t check) {
    char line[40];
    std::snprintf(line, sizeof line, "check %016" PRIx64 "\n", check);
    return line;
}

// The decimal number after `label` at the start of the line at `pos`; the
// journal is checked against its own canonical form afterwards, so this only
// needs to find the number.
bool ReadField(std::string_view bytes, size_t& pos, std::string_view label, uint64_t& value) {
    if (bytes.substr(pos, label.size()) != label) return false;
    pos += label.size();
    value = 0;
    const size_t start = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos - start < 19)
        value = value * 10 + static_cast<uint64_t>(bytes[pos++] - '0');
    if (pos == start || pos >= bytes.size() || bytes[pos] != '\n') return false;
    ++pos;
    return true;
}

// ---- The file system side -------------------------------------------------------

enum class JournalName {
    Free,             // nothing there: a journal can be made
    CannotBeReplaced, // a stale journal could not be removed for lack of permission
    Occupied,         // something that is not a regular file holds the name
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Cuts the torn append that `journal` proves off the end of `fd`. False,
// with errno, only when a cut was due and failed.
bool CutTornAppend(int fd, std::string_view journal) {
    JournalRecord record{};
    if (!ParseJournal(journal, record)) return true; // torn or foreign: no proof
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size <= record.Offset || size - record.Offset >= record.Data.size()) return true;
    std::vector<char> tail;
    if (!ReadBytesAt(fd, record.Offset, static_cast<size_t>(size - record.Offset), tail))
        return false;
    if (!IsTornAppend(record, size, std::string_view(tail.data(), tail.size()))) return true;
    return ::ftruncate(fd, static_cast<off_t>(record.Offset)) == 0 && SyncToDisk(fd);
}

// Rolls back what a left-over journal proves and removes the journal.
// `cutFailed` is set (with errno) when a due cut could not be made; the
// journal then stays for the next try.
JournalName RollBack(int fd, const std::string& journalPath, bool& cutFailed) {
    cutFailed = false;
    struct stat named {};
    if (::lstat(journalPath.c_str(), &named) != 0)
        return errno == ENOENT ? JournalName::Free : JournalName::Occupied;
    // Never opened: a link (which could lead anywhere), a pipe (which could
    // block), a device or a folder.
    if (!S_ISREG(named.st_mode)) return JournalName::Occupied;
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int journal = ::open(journalPath.c_str(), O_RDWR | Flags);
    if (journal < 0) journal = ::open(journalPath.c_str(), O_RDONLY | Flags);
    if (journal < 0) return errno == ENOENT ? JournalName::Free : JournalName::Occupied;
    struct stat opened {};
    if (::fstat(journal, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(named, opened)) {
        ::close(journal);
        return JournalName::Occupied; // changed between the look and the open
    }
    const size_t limit = MaxJournaledRecord + 256;
    std::vector<char> bytes;
    const size_t size = static_cast<size_t>(opened.st_size);
    // A journal too long to be one, or one that cannot be read, proves nothing.
    if (size <= limit && ReadBytesAt(journal, 0, size, bytes))
        cutFailed = !CutTornAppend(fd, std::string_view(bytes.data(), bytes.size()));
    if (cutFailed) {
        KeepErrno keep;
        ::close(journal);
        return JournalName::Occupied;
    }
    JournalName result = JournalName::Free;
    if (::unlink(journalPath.c_str()) != 0) {
        // Left in place, it is emptied, so that it can prove nothing later.
        result = IsPermissionError(errno) ? JournalName::CannotBeReplaced : JournalName::Occupied;
        if (::ftruncate(journal, 0) == 0) SyncToDisk(journal);
    }
    ::close(journal);
    return result;
}

bool LockExclusively(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR || (WriteStopHook && WriteStopHook())) return false;
    }
    return true;
}

// Makes and syncs the journal of an append at `offset`. Returns its
// descriptor, -1 with errno on failure, or -2 when no journal can be made
// for lack of permission and the append goes on without one.
int WriteJournal(const std::string& journalPath, uint64_t offset, const char* data, size_t size) {
    const int journal =
        ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (journal < 0) return IsPermissionError(errno) ? -2 : -1;
    const std::string text = JournalText(offset, std::string_view(data, size));
    if (WriteAll(journal, text.data(), text.size()) && SyncToDisk(journal) &&
        SyncDirectoryOf(journalPath))
        return journal;
    KeepErrno keep;
    ::unlink(journalPath.c_str());
    ::close(journal);
    return -1;
}

// Removes the journal `journal` was made as, unless another has taken its name.
void RemoveJournal(int journal, const std::string& journalPath) {
    struct stat mine {
    }, named{};
    if (::fstat(journal, &mine) == 0 && ::lstat(journalPath.c_str(), &named) == 0 &&
        SameFile(mine, named))
        ::unlink(journalPath.c_str());
    ::close(journal);
}

// Writes and syncs the record at the end of `fd`, whose size is `before`;
// a failed append is cut back off. False with errno.
bool WriteRecord(int fd, off_t before, const char* data, size_t size, bool& cutBack) {
    cutBack = true;
    if (WriteAll(fd, data, size) && SyncToDisk(fd)) return true;
    KeepErrno keep;
    cutBack = ::ftruncate(fd, before) == 0 && SyncToDisk(fd);
    return false;
}

AppendResult AppendLocked(int fd, const char* path, const char* data, size_t size) {
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0) return AppendResult::Failed;
    if (::stat(path, &named) != 0 || !SameFile(opened, named)) return AppendResult::FileMoved;
    if (!S_ISREG(opened.st_mode)) {
        errno = EINVAL;
        return AppendResult::Failed;
    }
    const std::string journalPath = JournalPathFor(path);
    bool cutFailed = false;
    const JournalName name = RollBack(fd, journalPath, cutFailed);
    if (cutFailed) return AppendResult::Failed;
    if (name == JournalName::Occupied) {
        errno = EEXIST;
        return AppendResult::Failed;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0) return AppendResult::Failed;
    int journal = -2;
    if (name == JournalName::Free) {
        journal = WriteJournal(journalPath, static_cast<uint64_t>(before.st_size), data, size);
        if (journal == -1) return AppendResult::Failed;
    }
    bool cutBack = true;
    const bool written = WriteRecord(fd, before.st_size, data, size, cutBack);
    KeepErrno keep;
    // A record that could not be cut back keeps its journal: the next
    // append tries the cut again.
    if (journal >= 0 && cutBack)
        RemoveJournal(journal, journalPath);
    else if (journal >= 0)
        ::close(journal);
    return written ? AppendResult::Appended : AppendResult::Failed;
}

} // namespace

std::string JournalPathFor(const char* path) {
    std::string target;
    if (!FollowLinks(path, target)) target = path;
    return target + "-journal";
}

AppendResult AppendRecord(FILE* file, const char* path, const char* data, size_t size) {
    if (std::fflush(file) != 0) return AppendResult::Failed;
    const int fd = ::fileno(file);
    // Another copy of the program may append to the same file: the lock
    // keeps the two records and their journals apart.
    if (!LockExclusively(fd)) return AppendResult::Failed;
    const AppendResult result = AppendLocked(fd, path, data, size);
    KeepErrno keep;
    ::flock(fd, LOCK_UN);
    return result;
}

bool RollBackUnfinishedAppend(FILE* file, const char* path) {
    const int fd = ::fileno(file);
    if (!LockExclusively(fd)) return false;
    bool cutFailed = false;
    RollBack(fd, JournalPathFor(path), cutFailed);
    KeepErrno keep;
    ::flock(fd, LOCK_UN);
    return !cutFailed;
}

std::string JournalText(uint64_t offset, std::string_view data) {
    const std::string head = HeadLines(offset, data.size());
    return head + CheckLine(Check(head, data)) + std::string(data);
}

bool ParseJournal(std::string_view bytes, JournalRecord& record) {
    if (bytes.substr(0, Magic.size()) != Magic) return false;
    size_t pos = Magic.size();
    uint64_t offset = 0, length = 0;
    if (!ReadField(bytes, pos, "offset ", offset) || !ReadField(bytes, pos, "length ", length))
        return false;
    if (length > MaxJournaledRecord) return false;
    const std::string head = HeadLines(offset, static_cast<size_t>(length));
    if (bytes.substr(0, pos) != head) return false; // not in the canonical form
    const std::string_view data = bytes.substr(std::min(bytes.size(), pos + CheckLineSize));
    if (data.size() != length) return false; // torn, or with bytes after it
    if (bytes.substr(pos, CheckLineSize) != CheckLine(Check(head, data))) return false;
    record = {offset, data};
    return true;
}

bool IsTornAppend(const JournalRecord& record, uint64_t fileSize, std::string_view tail) {
    if (fileSize <= record.Offset) return false; // nothing of it, or edited since
    const uint64_t written = fileSize - record.Offset;
    if (written >= record.Data.size()) return false; // whole, or followed by more
    return tail.size() == written && record.Data.substr(0, tail.size()) == tail;
}
