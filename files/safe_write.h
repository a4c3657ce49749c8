// Writing files so that a failure loses nothing that was there before: a
// replaced file is swapped in whole, and an appended record lands whole.
#pragma once

#include <cstddef>
#include <cstdio>

// Replaces the contents of `path` with `size` bytes. The new contents go to
// a temporary file beside it, are synced and renamed over the old file; only
// where no temporary file can be made there is the file rewritten in place.
// Returns false, with the old file intact, when `path` cannot be opened for
// writing or any write, sync or close fails.
bool ReplaceFileContents(const char* path, const char* data, size_t size);

// Appends `size` bytes to the end of `file` with one write under an exclusive
// lock, then syncs them to the disk. A failed append is cut back off, so the
// file never keeps part of a record. Returns whether the whole record landed.
bool AppendRecord(FILE* file, const char* data, size_t size);
