// Fuzz target: rolling back an interrupted append, on real files, for any
// results file and any journal beside it. Whatever they hold, the rollback
// cuts the file back only to a journal's offset, and only when the bytes
// from there to the end are a strict part of the record that this very
// journal holds; an honest journal of a torn append cuts exactly the torn
// part; a journal cut short or with any byte changed cuts nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <filesystem>

#include "append_journal.h"
#include "fuzz_check.h"

namespace {

// The results file and its journal, in a folder of their own.
std::string Folder, Results, Journal;

std::string Take(Input& in, size_t count) {
    std::string bytes;
    while (bytes.size() < count && !in.Done()) bytes.push_back(static_cast<char>(in.Byte()));
    return bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The journal the fuzzer's bytes describe: an honest one of the torn
// append, one at another offset, one cut short or with a byte changed, or
// the bytes themselves. Sets `honest` when it is the append's own, unchanged.
std::string MakeJournal(Input& in, const std::string& before, const std::string& record,
                        bool& honest) {
    const uint8_t how = in.Byte() % 5;
    const std::string own = JournalText(before.size(), record);
    honest = how == 0;
    switch (how) {
    case 0:
        return own;
    case 1:
        return JournalText(in.Byte(), record);
    case 2:
        return own.substr(0, (in.Byte() * 256u + in.Byte()) % own.size());
    case 3: {
        std::string damaged = own;
        const size_t at = (in.Byte() * 256u + in.Byte()) % own.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (in.Byte() | 1));
        return damaged;
    }
    default:
        return Take(in, in.Byte() * 8u);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Files in memory where there is such a place: the rollback syncs.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
    dir += "/append-journal-fuzz-XXXXXX";
    if (!::mkdtemp(dir.data())) std::abort();
    Folder = dir;
    Results = Folder + "/fuzz.sav";
    Journal = JournalPathFor(Results.c_str());
    std::atexit([] { std::filesystem::remove_all(Folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const std::string before = Take(in, in.Byte());
    const std::string record = Take(in, in.Byte() * 4u + 1);
    const size_t written = record.empty() ? 0 : in.Byte() % (record.size() + 1);
    const std::string after = in.Byte() % 4 == 0 ? Take(in, in.Byte() % 8 + 1) : "";
    bool honest = false;
    const std::string journal = MakeJournal(in, before, record, honest);
    const std::string file = before + record.substr(0, written) + after;

    WriteBytes(Results, file);
    WriteBytes(Journal, journal);
    FILE* stream = std::fopen(Results.c_str(), "a+");
    REQUIRE(stream);
    REQUIRE(RollBackUnfinishedAppend(stream, Results.c_str()));
    std::fclose(stream);
    const std::string got = ReadBytes(Results);
    REQUIRE(::access(Journal.c_str(), F_OK) != 0); // a regular journal is always removed

    if (got != file) {
        // A cut: to the offset of a journal that is exactly what the writer
        // makes for a record whose strict part the cut bytes are.
        REQUIRE(got.size() < file.size() && file.compare(0, got.size(), got) == 0);
        JournalRecord parsed{};
        REQUIRE(ParseJournal(journal, parsed));
        REQUIRE(parsed.Offset == got.size());
        REQUIRE(JournalText(parsed.Offset, parsed.Data) == journal);
        const std::string cut = file.substr(got.size());
        REQUIRE(cut.size() < parsed.Data.size() && parsed.Data.substr(0, cut.size()) == cut);
    }
    if (honest) {
        // The bytes after `before` may also be a strict part of the record
        // when `after` happens to continue it: that is all a cut can know.
        const std::string tail = file.substr(before.size());
        const bool torn = !tail.empty() && tail.size() < record.size() &&
                          record.compare(0, tail.size(), tail) == 0;
        REQUIRE(got == (torn ? before : file));
    }
    return 0;
}
