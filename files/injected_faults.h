// Failing system calls on purpose, for the tests of the file writers: the
// tests link the writers with the calls below wrapped (the linker's --wrap),
// so that any one call can be made to fail with a chosen error.
#pragma once

#include <cstddef>

enum class Io { Open, Write, Pwrite, Fsync, Ftruncate, Rename, Kinds };

// The `nth` call of `call` (counted from 1 since ResetFaults, on descriptors
// other than the standard streams) fails with `error`, as do the `times - 1`
// calls after it; the call is not made. Several faults can be due at once.
void InjectFault(Io call, int nth, int error, int times = 1);

// The process dies at the `nth` call of `call`, as if killed there: a write
// first writes `keep` of its bytes; any other call is not made.
void InjectKill(Io call, int nth, size_t keep = 0);

// No faults, and the counts start again from 0.
void ResetFaults();

// How many calls of `call` were made (or failed) since ResetFaults.
int CallsOf(Io call);

const char* NameOf(Io call);
