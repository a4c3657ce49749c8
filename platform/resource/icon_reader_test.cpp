// Tests of the icon reader: pictures encoded by the test come back exactly,
// the committed sample icon (written by make_icon.py, a separate encoder)
// reads back as its text picture, and damaged or foreign files are refused
// without reading outside the buffer.
#include "icon_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

struct Picture {
    std::vector<uint32_t> Palette;
    std::vector<uint8_t> Pixels; // top row first
    std::vector<uint8_t> Mask;
};

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = v & 0xFF;
    out[at + 1] = v >> 8;
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}

// Byte offsets of the fields that the refusal cases alter.
constexpr size_t EntryOffset = 6;
constexpr size_t ImageOffset = 22;
constexpr size_t InfoOffset = ImageOffset;

// An icon file of one image, laid out as the format has it: bottom row
// first, rows padded to four bytes, a 1-bit mask after the colours.
std::vector<uint8_t> Encode(const Picture& picture) {
    size_t paletteBytes = 4 * picture.Palette.size();
    size_t imageBytes = 40 + paletteBytes + 16 * 32 + 4 * 32;
    std::vector<uint8_t> out(ImageOffset + imageBytes, 0);
    PutU16(out, 2, 1);
    PutU16(out, 4, 1);
    out[EntryOffset] = 32;
    out[EntryOffset + 1] = 32;
    out[EntryOffset + 2] = 16;
    PutU16(out, EntryOffset + 4, 1);
    PutU16(out, EntryOffset + 6, 4);
    PutU32(out, EntryOffset + 8, static_cast<uint32_t>(imageBytes));
    PutU32(out, EntryOffset + 12, ImageOffset);
    PutU32(out, InfoOffset, 40);
    PutU32(out, InfoOffset + 4, 32);
    PutU32(out, InfoOffset + 8, 64);
    PutU16(out, InfoOffset + 12, 1);
    PutU16(out, InfoOffset + 14, 4);
    PutU32(out, InfoOffset + 32, static_cast<uint32_t>(picture.Palette.size()));
    size_t at = InfoOffset + 40;
    for (uint32_t colour : picture.Palette) {
        out[at++] = colour & 0xFF;
        out[at++] = (colour >> 8) & 0xFF;
        out[at++] = (colour >> 16) & 0xFF;
        out[at++] = 0;
    }
    size_t colours = at, mask = at + 16 * 32;
    for (int row = 0; row < 32; ++row) {
        int stored = 31 - row;
        for (int x = 0; x < 32; ++x) {
            uint8_t index = picture.Pixels[row * 32 + x];
            out[colours + stored * 16 + x / 2] |= x % 2 == 0 ? index << 4 : index;
            if (picture.Mask[row * 32 + x]) out[mask + stored * 4 + x / 8] |= 0x80 >> (x % 8);
        }
    }
    return out;
}

// Every pixel and mask bit differs from its neighbours in a pattern that
// is not symmetric, so a flip or a shift shows.
Picture Pattern(size_t colours) {
    Picture picture;
    for (size_t i = 0; i < colours; ++i)
        picture.Palette.push_back(static_cast<uint32_t>(0x102030 * (i + 1)) & 0xFFFFFF);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            picture.Pixels.push_back(static_cast<uint8_t>((x * 3 + y * 5 + x * y) % colours));
            picture.Mask.push_back((x + 7 * y) % 3 == 0);
        }
    }
    return picture;
}

bool Read(const std::vector<uint8_t>& bytes, DecodedIcon& icon, std::string& error) {
    return ReadIcon(bytes.data(), bytes.size(), icon, error);
}

void ExpectPicture(const DecodedIcon& icon, const Picture& picture) {
    EXPECT_EQ(icon.Width, 32);
    EXPECT_EQ(icon.Height, 32);
    EXPECT_EQ(icon.Palette, picture.Palette);
    EXPECT_EQ(icon.Pixels, picture.Pixels);
    EXPECT_EQ(icon.Mask, picture.Mask);
}

TEST(IconReader, ReadsEncodedPictureExactly) {
    for (size_t colours : {16u, 5u}) {
        SCOPED_TRACE(colours);
        Picture picture = Pattern(colours);
        DecodedIcon icon;
        std::string error;
        ASSERT_TRUE(Read(Encode(picture), icon, error)) << error;
        ExpectPicture(icon, picture);
    }
}

TEST(IconReader, PaletteCountZeroMeansSixteen) {
    Picture picture = Pattern(16);
    std::vector<uint8_t> bytes = Encode(picture);
    PutU32(bytes, InfoOffset + 32, 0);
    DecodedIcon icon;
    std::string error;
    ASSERT_TRUE(Read(bytes, icon, error)) << error;
    ExpectPicture(icon, picture);
}

// A file may hold other sizes too; the reader takes the one it can draw. The
// other entry, listed first, points at bytes that are no image at all.
TEST(IconReader, PicksThe32By32ImageAmongOthers) {
    Picture picture = Pattern(16);
    std::vector<uint8_t> bytes = Encode(picture);
    std::vector<uint8_t> other(bytes.begin() + EntryOffset, bytes.begin() + EntryOffset + 16);
    other[0] = other[1] = 16;
    PutU32(other, 12, 0);
    bytes.insert(bytes.begin() + EntryOffset, other.begin(), other.end());
    PutU16(bytes, 4, 2);
    PutU32(bytes, EntryOffset + 16 + 12, ImageOffset + 16);
    DecodedIcon icon;
    std::string error;
    ASSERT_TRUE(Read(bytes, icon, error)) << error;
    ExpectPicture(icon, picture);
}

// The picture make_icon.py encoded into testdata/sample.ico.
Picture ReadTextPicture(const std::string& path) {
    std::ifstream in(path);
    Picture picture;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("palette", 0) == 0) {
            std::istringstream colours(line.substr(7));
            std::string colour;
            while (colours >> colour) picture.Palette.push_back(std::stoul(colour, nullptr, 16));
            continue;
        }
        for (char c : line) {
            picture.Pixels.push_back(c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16));
            picture.Mask.push_back(c == '.');
        }
    }
    return picture;
}

TEST(IconReader, ReadsTheSampleIconUpright) {
    std::ifstream in(TESTDATA_DIR "/sample.ico", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    Picture picture = ReadTextPicture(TESTDATA_DIR "/sample_icon.txt");
    ASSERT_EQ(picture.Pixels.size(), 32u * 32u);
    DecodedIcon icon;
    std::string error;
    ASSERT_TRUE(Read(bytes, icon, error)) << error;
    ExpectPicture(icon, picture);
}

TEST(IconReader, RefusesEveryTruncation) {
    std::vector<uint8_t> whole = Encode(Pattern(16));
    for (size_t size = 0; size < whole.size(); ++size) {
        // A copy of exactly `size` bytes, so that a read past it is caught
        // by the address sanitizer.
        std::vector<uint8_t> part(whole.begin(), whole.begin() + size);
        DecodedIcon icon;
        std::string error;
        EXPECT_FALSE(ReadIcon(part.data(), part.size(), icon, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
}

TEST(IconReader, RefusesForeignOrDamagedFiles) {
    struct Case {
        const char* What;
        void (*Damage)(std::vector<uint8_t>&);
        const char* Message;
    };
    const Case cases[] = {
        {"bitmap file", [](auto& b) { b[0] = 'B', b[1] = 'M'; }, "not an icon file"},
        {"cursor file", [](auto& b) { PutU16(b, 2, 2); }, "not an icon file"},
        {"no images", [](auto& b) { PutU16(b, 4, 0); }, "holds no image"},
        {"directory longer than file", [](auto& b) { PutU16(b, 4, 0xFFFF); }, "truncated"},
        {"48 x 48 entry", [](auto& b) { b[EntryOffset] = b[EntryOffset + 1] = 48; },
         "no 32 x 32, 16-colour image"},
        {"256-colour entry", [](auto& b) { b[EntryOffset + 2] = 0, PutU16(b, EntryOffset + 6, 8); },
         "no 32 x 32, 16-colour image"},
        {"offset past the end", [](auto& b) { PutU32(b, EntryOffset + 12, 0xFFFFFFF0); },
         "beyond the end"},
        {"length past the end", [](auto& b) { PutU32(b, EntryOffset + 8, 0xFFFFFFFF); },
         "beyond the end"},
        {"length too short", [](auto& b) { PutU32(b, EntryOffset + 8, 100); }, "truncated"},
        {"newer header", [](auto& b) { PutU32(b, InfoOffset, 108); }, "unsupported image header"},
        {"16 pixels wide", [](auto& b) { PutU32(b, InfoOffset + 4, 16); }, "not 32 x 32"},
        {"no mask", [](auto& b) { PutU32(b, InfoOffset + 8, 32); }, "not 32 x 32"},
        {"two planes", [](auto& b) { PutU16(b, InfoOffset + 12, 2); }, "one plane"},
        {"8 bits per pixel", [](auto& b) { PutU16(b, InfoOffset + 14, 8); }, "not 16 colours"},
        {"compressed", [](auto& b) { PutU32(b, InfoOffset + 16, 2); }, "compressed"},
        {"17 colours", [](auto& b) { PutU32(b, InfoOffset + 32, 17); }, "more than 16"},
        {"pixel past the palette", [](auto& b) { PutU32(b, InfoOffset + 32, 4); },
         "beyond the palette"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Encode(Pattern(16));
        c.Damage(bytes);
        DecodedIcon icon;
        std::string error;
        EXPECT_FALSE(Read(bytes, icon, error)) << c.What;
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.What << ": " << error;
    }
}

} // namespace
