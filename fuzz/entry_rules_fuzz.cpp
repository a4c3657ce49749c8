// Fuzz target: the four entry-dialog rules on any text and any current value.
// Whatever is typed, each parameter ends within its rule, and the value is the
// number read from the text (or the current value when it holds none) put
// through that rule.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decimal.h"
#include "entry_rules.h"
#include "fuzz_check.h"
#include "sim_state.h"

namespace {

// The input starts with the current values, the text follows.
struct Current {
    int16_t SampleSize, InitialSeed, RefreshDelay;
    int32_t MaxReplications;
};

int32_t ReadOr(const char* text, int32_t current) {
    int32_t value = current;
    ReadDecimal(text, value);
    return value;
}

// The rules' expected result, by the standard library's clamp.
int32_t Clamp(int32_t value, ParamRange range) {
    return std::clamp(value, range.Lowest, range.Highest);
}

// A 16-bit field takes the low 16 bits of the 32-bit reading.
int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Current current{};
    if (size < sizeof current) return 0;
    std::memcpy(&current, data, sizeof current);
    std::vector<char> text(data + sizeof current, data + size);
    text.push_back('\0');
    const char* typed = text.data();

    const int16_t sampleSize = SampleSizeFromEntry(typed, current.SampleSize);
    REQUIRE(InRange(sampleSize, ParamRanges.SampleSize));
    REQUIRE(sampleSize == Clamp(Low16(ReadOr(typed, current.SampleSize)), ParamRanges.SampleSize));

    const int32_t maxReplications = MaxReplicationsFromEntry(typed, current.MaxReplications);
    REQUIRE(InRange(maxReplications, ParamRanges.MaxReplications));
    REQUIRE(maxReplications ==
            Clamp(ReadOr(typed, current.MaxReplications), ParamRanges.MaxReplications));

    const int16_t refreshDelay = RefreshDelayFromEntry(typed, current.RefreshDelay);
    REQUIRE(InRange(refreshDelay, ParamRanges.RefreshDelay));
    REQUIRE(refreshDelay ==
            Clamp(Low16(ReadOr(typed, current.RefreshDelay)), ParamRanges.RefreshDelay));

    // A negative seed becomes its magnitude; -32768 has none in 16 bits.
    const int16_t seed = InitialSeedFromEntry(typed, current.InitialSeed);
    REQUIRE(seed >= 0 || seed == -32768);
    const int32_t read = Low16(ReadOr(typed, current.InitialSeed));
    REQUIRE(seed == (read == -32768 ? -32768 : std::abs(read)));
    return 0;
}
