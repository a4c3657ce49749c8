// Reading a decimal number from a text, as the parameter file and the entry
// dialogs do: leading white space, an optional sign, digits up to the first
// other character; the value wraps in 32 bits and the rest is ignored.
#pragma once

#include <cstdint>

// Stores the value read in `value` and returns true; returns false and leaves
// `value` alone when no digit follows the sign.
bool ReadDecimal(const char* text, int32_t& value);

// The same, for a 16-bit field: it receives the low 16 bits of the 32-bit value.
bool ReadDecimal16(const char* text, int16_t& value);
