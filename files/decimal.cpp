// The number reader shared by the parameter file and the entry dialogs.
#include "decimal.h"

#include <cctype>

bool ReadDecimal(const char* text, int32_t& value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(*p)) return false;
    // Accumulated unsigned so that long digit strings wrap modulo 2^32.
    uint32_t accumulated = 0;
    for (; std::isdigit(*p); ++p) accumulated = accumulated * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) accumulated = 0u - accumulated;
    value = static_cast<int32_t>(accumulated);
    return true;
}

bool ReadDecimal16(const char* text, int16_t& value) {
    int32_t wide = 0;
    if (!ReadDecimal(text, wide)) return false;
    value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(wide) & 0xFFFFu));
    return true;
}
