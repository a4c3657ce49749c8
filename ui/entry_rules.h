// How the four entry dialogs turn the text typed into a parameter value: the
// number read from the text, or the current value when the text holds none,
// corrected silently by the parameter's own rule. Input is never rejected.
#pragma once

#include <cstdint>

// Each value is clamped into its range (ParamRanges): below it becomes the
// lowest value, above it the highest.

// N.
int16_t SampleSizeFromEntry(const char* text, int16_t current);

// Averages per run.
int32_t MaxReplicationsFromEntry(const char* text, int32_t current);

// Initial seed: a negative value is negated in 16 bits (so -32768 stays);
// 0 asks for a seed from the clock.
int16_t InitialSeedFromEntry(const char* text, int16_t current);

// Cycles between refreshes.
int16_t RefreshDelayFromEntry(const char* text, int16_t current);
