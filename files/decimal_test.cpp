// The number reader: signs, stops, wrap-around and 16-bit fields.
#include <gtest/gtest.h>

#include "decimal.h"

TEST(ReadDecimal, Table) {
    struct Case {
        const char* text;
        bool read;
        int32_t value;
    };
    // Past 32 bits the value wraps modulo 2^32: 5000000000 - 4294967296 leaves 705032704, while
    // 3000000000 lands in the negative half as 3000000000 - 4294967296 = -1294967296.
    const Case cases[] = {
        {"42", true, 42},
        {"  \t+7;comment", true, 7},
        {"-5", true, -5},
        {"42abc", true, 42},
        {"", false, 99},
        {"abc", false, 99},
        {"-", false, 99},
        {"- 5", false, 99},
        {"1 2", true, 1},
        {"3000000000", true, -1294967296},
        {"4294967297", true, 1},
        {"5000000000", true, 705032704},
        {"-2147483648", true, INT32_MIN},
    };
    for (const Case& c : cases) {
        // No row that reads successfully expects 99, so a refused text that still stored something
        // would show up here.
        int32_t value = 99;
        EXPECT_EQ(ReadDecimal(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ReadDecimal16, TakesTheLowSixteenBits) {
    struct Case {
        const char* text;
        int16_t value;
    };
    // For instance, 123456789 is 1883 * 65536 + 52501, and 52501 taken as a signed 16-bit number
    // is 52501 - 65536 = -13035.
    const Case cases[] = {{"65600", 64},     {"40000", -25536},     {"-32768", -32768},
                          {"32768", -32768}, {"123456789", -13035}, {"-7", -7}};
    for (const Case& c : cases) {
        int16_t value = 0;
        EXPECT_TRUE(ReadDecimal16(c.text, value));
        EXPECT_EQ(value, c.value) << c.text;
    }
    int16_t kept = 12;
    EXPECT_FALSE(ReadDecimal16("x", kept));
    EXPECT_EQ(kept, 12);
}
