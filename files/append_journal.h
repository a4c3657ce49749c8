// Appending a record to a file so that it lands whole or not at all, even
// when the program is killed partway through: a rollback journal.
//
// Under an exclusive lock on the file, before the append, a journal beside
// the file (its name with "-journal" added) records, durably, where the
// append starts and the very bytes it will write. The append is written and
// synced, and the journal removed. Whoever takes the lock next - the next
// append of any copy of the program, or the next start - and finds a journal
// left over cuts the file back to where that append started, but only when
// the bytes from there to the end are a part of the ones recorded, that is
// provably what the interrupted append wrote. Anything else - a file edited
// since, a whole record, a torn or foreign journal - is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The journal that goes with the file `path`: beside the file a link leads
// to, so that copies of the program that reach one file through different
// links share its journal.
std::string JournalPathFor(const char* path);

enum class AppendResult {
    Appended,  // the whole record is in the file and synced
    Failed,    // nothing of the record is in the file; errno says why
    FileMoved, // `path` no longer names the file `file` is open on (or names
               // nothing): nothing was written, the caller opens it again
};

// Appends `size` bytes to the end of `file`, the open stream of the file
// that `path` names, under the journal described above. An append that an
// earlier program left unfinished is rolled back first. When no journal can
// be made for lack of permission (a read-only directory), the record is
// appended without one; when the journal's name holds something that is not
// a regular file, the append fails with EEXIST and that thing is left alone.
AppendResult AppendRecord(FILE* file, const char* path, const char* data, size_t size);

// Takes the lock on `file` and rolls back an unfinished append, as the
// next append would. False, with errno, when a torn append could not be cut.
bool RollBackUnfinishedAppend(FILE* file, const char* path);

// ---- The journal's contents -------------------------------------------------

// What a journal records: the append starts at Offset and writes Data.
struct JournalRecord {
    uint64_t Offset;
    std::string_view Data;
};

// The journal's bytes for an append of `data` at `offset`: a header of four
// lines ("VORLEX append journal", "offset N", "length N", "check X", where X
// is a 64-bit check of the lines before it and the data) and the data.
std::string JournalText(uint64_t offset, std::string_view data);

// Reads a journal; false for anything that is not one whole journal exactly
// as JournalText makes it (torn, damaged or foreign bytes). `record.Data`
// points into `bytes`.
bool ParseJournal(std::string_view bytes, JournalRecord& record);

// Whether the end of a file of `fileSize` bytes is the torn part of the
// append `record` describes: the file holds more than `record.Offset`
// bytes, fewer than the whole record after it, and `tail`, its bytes from
// `record.Offset` on, are the first bytes of the record.
bool IsTornAppend(const JournalRecord& record, uint64_t fileSize, std::string_view tail);

// The longest record a journal holds; a longer one is refused.
constexpr size_t MaxJournaledRecord = 1 << 20;
