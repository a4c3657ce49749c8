// Decoding of 32 x 32, 16-colour icon files (see icon_reader.h). Every
// offset and length taken from the file is checked against the buffer before
// it is used, in 64-bit arithmetic so that no sum can wrap.
#include "icon_reader.h"

namespace {

constexpr size_t DirectoryHeaderSize = 6;
constexpr size_t DirectoryEntrySize = 16;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint16_t IconFileType = 1;

// Rows of a bitmap are padded to a multiple of four bytes.
constexpr size_t ColourRowBytes = (IconSize * 4 / 8 + 3) / 4 * 4;
constexpr size_t MaskRowBytes = (IconSize / 8 + 3) / 4 * 4;

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(ReadU32(p));
}

// The directory entry of the 32 x 32, 16-colour image, or null when the file
// has none. A colour count of 0 is accepted with 4 bits per pixel because
// some editors leave the count out.
const uint8_t* FindIconEntry(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + DirectoryHeaderSize + i * DirectoryEntrySize;
        uint8_t colours = entry[2];
        uint16_t bitCount = ReadU16(entry + 6);
        bool sixteenColours = colours == IconColours || (colours == 0 && bitCount == 4);
        if (entry[0] == IconSize && entry[1] == IconSize && sixteenColours) return entry;
    }
    return nullptr;
}

bool Fail(std::string& error, const char* message) {
    error = message;
    return false;
}

// Checks the bitmap header of the image: 32 pixels wide, twice 32 high (the
// colour plane and the mask), one plane, 4 bits per pixel, uncompressed.
bool CheckInfoHeader(const uint8_t* dib, uint32_t& paletteSize, std::string& error) {
    if (ReadU32(dib) != InfoHeaderSize) return Fail(error, "unsupported image header");
    if (ReadI32(dib + 4) != IconSize || ReadI32(dib + 8) != 2 * IconSize)
        return Fail(error, "image is not 32 x 32 pixels");
    if (ReadU16(dib + 12) != 1) return Fail(error, "image must have one plane");
    if (ReadU16(dib + 14) != 4) return Fail(error, "image is not 16 colours (4 bits per pixel)");
    if (ReadU32(dib + 16) != 0) return Fail(error, "compressed images are not supported");
    uint32_t used = ReadU32(dib + 32);
    if (used > IconColours) return Fail(error, "palette has more than 16 colours");
    paletteSize = used == 0 ? IconColours : used;
    return true;
}

void DecodePlanes(const uint8_t* palette, uint32_t paletteSize, const uint8_t* colourPlane,
                  const uint8_t* maskPlane, DecodedIcon& out) {
    out.Width = IconSize;
    out.Height = IconSize;
    out.Palette.clear();
    for (uint32_t i = 0; i < paletteSize; ++i) {
        const uint8_t* quad = palette + 4 * i; // blue, green, red, unused
        out.Palette.push_back((static_cast<uint32_t>(quad[2]) << 16) |
                              (static_cast<uint32_t>(quad[1]) << 8) | quad[0]);
    }
    out.Pixels.assign(IconSize * IconSize, 0);
    out.Mask.assign(IconSize * IconSize, 0);
    // Bitmaps are stored bottom row first; the table wants the top row first.
    for (int row = 0; row < IconSize; ++row) {
        const uint8_t* colours = colourPlane + (IconSize - 1 - row) * ColourRowBytes;
        const uint8_t* mask = maskPlane + (IconSize - 1 - row) * MaskRowBytes;
        for (int x = 0; x < IconSize; ++x) {
            uint8_t pair = colours[x / 2];
            out.Pixels[row * IconSize + x] = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
            out.Mask[row * IconSize + x] = (mask[x / 8] >> (7 - x % 8)) & 1;
        }
    }
}

} // namespace

bool ReadIcon(const uint8_t* data, size_t size, DecodedIcon& out, std::string& error) {
    if (size < DirectoryHeaderSize) return Fail(error, "file is too short to be an icon");
    if (ReadU16(data) != 0 || ReadU16(data + 2) != IconFileType)
        return Fail(error, "not an icon file");
    size_t count = ReadU16(data + 4);
    if (count == 0) return Fail(error, "icon file holds no image");
    if (size < DirectoryHeaderSize + count * DirectoryEntrySize)
        return Fail(error, "icon directory is truncated");

    const uint8_t* entry = FindIconEntry(data, count);
    if (!entry) return Fail(error, "icon file has no 32 x 32, 16-colour image");
    uint64_t length = ReadU32(entry + 8);
    uint64_t offset = ReadU32(entry + 12);
    if (offset + length > size) return Fail(error, "image data lies beyond the end of the file");
    if (length < InfoHeaderSize) return Fail(error, "image data is truncated");

    const uint8_t* dib = data + offset;
    uint32_t paletteSize = 0;
    if (!CheckInfoHeader(dib, paletteSize, error)) return false;
    uint64_t needed =
        InfoHeaderSize + 4ull * paletteSize + ColourRowBytes * IconSize + MaskRowBytes * IconSize;
    if (length < needed) return Fail(error, "image data is truncated");

    const uint8_t* palette = dib + InfoHeaderSize;
    const uint8_t* colourPlane = palette + 4 * paletteSize;
    const uint8_t* maskPlane = colourPlane + ColourRowBytes * IconSize;
    DecodePlanes(palette, paletteSize, colourPlane, maskPlane, out);
    for (uint8_t index : out.Pixels)
        if (index >= paletteSize) return Fail(error, "a pixel uses a colour beyond the palette");
    return true;
}
