#include "platform/crt/CrtStrings.h"

#include <gtest/gtest.h>

namespace {

int Sign(int32_t value) { return (value > 0) - (value < 0); }

// Only 'A'..'Z' fold; a byte above 0x7F keeps its value (and sorts after
// every ASCII letter), as in the "C" locale.
TEST(CrtStringsTest, StricmpFoldsAsciiLettersOnly) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Ball.OBJ", "ball.obj", 0},
        {"", "", 0},
        {"abc", "ABD", -1},
        {"abd", "ABC", 1},
        {"ab", "abc", -1},
        {"abc", "AB", 1},
        {"_", "a", -1},   // '_' (0x5F) against 'a' (0x61), not against 'A' (0x41)
        {"[", "a", -1},   // '[' sits between 'Z' and 'a'
        {"\xC4", "\xE4", -1},  // Latin-1 capital and small a-umlaut stay apart
        {"\xE4", "z", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(CrtStricmp(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(CrtStricmp(c.b, c.a)), -c.sign);
    }
}

}  // namespace
