// The wrapped system calls: each counts itself and fails when a fault is due.
#include "injected_faults.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {
// With the linker's --wrap option, calls to `open` go to `__wrap_open`, and `__real_open` reaches
// the genuine function; the others work the same way.
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
ssize_t __real_pwrite(int fd, const void* data, size_t size, off_t offset);
int __real_fsync(int fd);
int __real_ftruncate(int fd, off_t length);
int __real_rename(const char* from, const char* to);
}

namespace {

struct Fault {
    Io Call;
    // Both ends are included.
    int First, Last; // the calls it fails, counted from 1
    int Error;
    bool Kill;
    // Used only with Kill: how many bytes of the fatal write still reach the file.
    size_t Keep;
};

constexpr int MostFaults = 8;
Fault Faults[MostFaults];
int FaultCount = 0;
int Calls[static_cast<int>(Io::Kinds)];

void Add(const Fault& fault) {
    if (FaultCount < MostFaults) Faults[FaultCount++] = fault;
}

// Counts the call; true (with errno set) when it is to fail. A due kill
// ends the process here, after `written` has written what it keeps.
bool Fails(Io call, void (*written)(size_t keep) = nullptr) {
    // Counted before any fault is looked up, so failed calls count too and a clean run's total
    // gives the range of `nth` worth trying.
    const int n = ++Calls[static_cast<int>(call)];
    for (int i = 0; i < FaultCount; ++i) {
        const Fault& f = Faults[i];
        if (f.Call != call || n < f.First || n > f.Last) continue;
        if (f.Kill) {
            // The part is written first, because _exit ends the process at once, without flushing
            // stdio buffers or running exit handlers, much as a real kill would.
            if (written) written(f.Keep);
            ::_exit(137);
        }
        errno = f.Error;
        return true;
    }
    return false;
}

// The write being made, for a kill partway through it.
int WriteFd = -1;
// The `written` callback receives only `keep`, so the wrappers leave the other arguments here
// before calling Fails.
const void* WriteData = nullptr;
size_t WriteSize = 0;
// Negative marks a plain write, which goes to the current position.
off_t WriteOffset = -1;

void WriteKeptPart(size_t keep) {
    // Keeping 37 bytes of a 20-byte write writes all 20.
    const size_t n = keep < WriteSize ? keep : WriteSize;
    if (WriteOffset < 0)
        __real_write(WriteFd, WriteData, n);
    else
        __real_pwrite(WriteFd, WriteData, n, WriteOffset);
}

} // namespace

void InjectFault(Io call, int nth, int error, int times) {
    // With nth 2 and times 5, calls 2 to 6 fail and call 7 goes through.
    Add({call, nth, nth + times - 1, error, false, 0});
}

void InjectKill(Io call, int nth, size_t keep) {
    Add({call, nth, nth, 0, true, keep});
}

void ResetFaults() {
    // Old entries stay in the array but are no longer reached.
    FaultCount = 0;
    for (int& n : Calls) n = 0;
}

int CallsOf(Io call) {
    return Calls[static_cast<int>(call)];
}

const char* NameOf(Io call) {
    // Indexed by the enumerator's value, so the order must match that of Io.
    static const char* const Names[] = {"open", "write", "pwrite", "fsync", "ftruncate", "rename"};
    return Names[static_cast<int>(call)];
}

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (Fails(Io::Open)) return -1;
    return __real_open(path, flags, mode);
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    WriteFd = fd, WriteData = data, WriteSize = size, WriteOffset = -1;
    // Standard input, output and error are neither counted nor failed, so a test's own messages do
    // not shift the numbering.
    if (fd > 2 && Fails(Io::Write, WriteKeptPart)) return -1;
    return __real_write(fd, data, size);
}

ssize_t __wrap_pwrite(int fd, const void* data, size_t size, off_t offset) {
    WriteFd = fd, WriteData = data, WriteSize = size, WriteOffset = offset;
    if (fd > 2 && Fails(Io::Pwrite, WriteKeptPart)) return -1;
    return __real_pwrite(fd, data, size, offset);
}

int __wrap_fsync(int fd) {
    if (fd > 2 && Fails(Io::Fsync)) return -1;
    return __real_fsync(fd);
}

int __wrap_ftruncate(int fd, off_t length) {
    if (fd > 2 && Fails(Io::Ftruncate)) return -1;
    return __real_ftruncate(fd, length);
}

// There is no descriptor to exempt here, so every rename counts.
int __wrap_rename(const char* from, const char* to) {
    if (Fails(Io::Rename)) return -1;
    return __real_rename(from, to);
}
}
