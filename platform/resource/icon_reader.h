// Decoding of the icon files that a resource script names: one 32 x 32 image
// of 16 colours, stored as a device-independent bitmap with a colour (XOR)
// plane and a transparency (AND) mask.
//
// The reader works on a byte buffer so that it can be driven in-process by a
// fuzzer; it never reads outside the buffer, whatever the file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedIcon {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Palette; // 0x00RRGGBB entries, at most 16
    std::vector<uint8_t> Pixels;   // Width*Height palette indices, top row first
    std::vector<uint8_t> Mask;     // Width*Height bytes, 1 where the pixel is transparent
};

// The only image shape the layer draws.
constexpr int IconSize = 32;
constexpr int IconColours = 16;

// Decodes the 32 x 32, 16-colour image of an icon file. On failure returns
// false and sets `error` to a message without the file name.
bool ReadIcon(const uint8_t* data, size_t size, DecodedIcon& out, std::string& error);
