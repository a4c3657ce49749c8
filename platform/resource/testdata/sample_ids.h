// Identifiers the sample script shares with a program's code, written the
// way such a header is: #define lines among C++ that the compiler skips.
#pragma once

#include <cstdint>

#define SampleSave 108
#define SampleExit 0xA
#define SampleShapeHeading (38)
#define SampleUniform 112
#define SampleNormal SampleUniform /* redefined below */
#undef SampleNormal
#define SampleNormal 116
#define SampleEntryStyle 0x80

// Code the script never sees: "#define Hidden 1", /* or */ '#'.
constexpr int16_t SampleSizeField = 207;
struct SampleFields {
    int Value = 1016;
};
