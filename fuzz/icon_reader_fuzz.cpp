// Fuzz target: the icon reader on any bytes. It never reads outside the
// buffer (the sanitizer sees to that: libFuzzer hands over an allocation of
// exactly the input's size), and an icon it accepts is a whole 32 x 32 image
// whose every pixel names a colour of its palette.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "icon_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedIcon icon;
    std::string error;
    if (!ReadIcon(data, size, icon, error)) {
        REQUIRE(!error.empty());
        return 0;
    }
    REQUIRE(icon.Width == IconSize && icon.Height == IconSize);
    REQUIRE(!icon.Palette.empty() && icon.Palette.size() <= IconColours);
    for (uint32_t colour : icon.Palette) REQUIRE(colour <= 0xFFFFFF);
    const size_t pixels = static_cast<size_t>(IconSize) * IconSize;
    REQUIRE(icon.Pixels.size() == pixels && icon.Mask.size() == pixels);
    for (uint8_t index : icon.Pixels) REQUIRE(index < icon.Palette.size());
    for (uint8_t bit : icon.Mask) REQUIRE(bit <= 1);
    return 0;
}
