// Replacing a file so that a failure loses nothing that was there before:
// the new contents are swapped in whole.
#pragma once

#include <cstddef>

// Replaces the contents of `path` with `size` bytes. The new contents go to
// a temporary file beside the file, are synced and renamed over it. A link
// is followed to the file it leads to, which is replaced the same way beside
// itself, so the link stays a link. Only when no temporary file can be made
// there for lack of permission is the file rewritten in place, and a failed
// rewrite puts the old contents back.
// Returns false, with the old file intact, when the file cannot be written,
// is not a regular file, or any write, sync or rename fails.
bool ReplaceFileContents(const char* path, const char* data, size_t size);
