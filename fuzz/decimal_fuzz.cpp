// Fuzz target: the decimal-number reader on any text. It never reads past the
// terminating null, and its value agrees with a plain long-hand reading.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    int32_t value = 12345;
    const bool read = ReadDecimal(text.data(), value);

    const char* p = text.data();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const bool hasDigit = std::isdigit(static_cast<unsigned char>(*p));
    if (read != hasDigit) std::abort();
    if (!read) {
        if (value != 12345) std::abort();
        return 0;
    }
    uint64_t wide = 0; // modulo 2^32 by masking, as an independent check
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        wide = (wide * 10 + (*p - '0')) & 0xFFFFFFFFu;
    if (negative) wide = (0x100000000u - wide) & 0xFFFFFFFFu;
    if (static_cast<uint32_t>(value) != wide) std::abort();

    int16_t narrow = 0;
    ReadDecimal16(text.data(), narrow);
    if (static_cast<uint16_t>(narrow) != (wide & 0xFFFF)) std::abort();
    return 0;
}
