// The correction rules of the entry dialogs, kept free of any window so that
// they can be exercised on their own.
#include "entry_rules.h"

#include "decimal.h"
#include "sim_state.h"

int16_t SampleSizeFromEntry(const char* text, int16_t current) {
    int16_t value = current;
    ReadDecimal16(text, value);
    return static_cast<int16_t>(ClampToRange(value, ParamRanges.SampleSize));
}

int32_t MaxReplicationsFromEntry(const char* text, int32_t current) {
    int32_t value = current;
    ReadDecimal(text, value);
    return ClampToRange(value, ParamRanges.MaxReplications);
}

int16_t InitialSeedFromEntry(const char* text, int16_t current) {
    int16_t value = current;
    ReadDecimal16(text, value);
    // Negated in 16-bit arithmetic: -32768 has no positive counterpart and
    // wraps back to itself.
    if (value < 0)
        value = static_cast<int16_t>(static_cast<uint16_t>(0u - static_cast<uint16_t>(value)));
    return value;
}

int16_t RefreshDelayFromEntry(const char* text, int16_t current) {
    int16_t value = current;
    ReadDecimal16(text, value);
    return static_cast<int16_t>(ClampToRange(value, ParamRanges.RefreshDelay));
}
