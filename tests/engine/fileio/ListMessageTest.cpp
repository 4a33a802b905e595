#include "engine/fileio/ListMessage.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/fileio/SceneTextTestSupport.h"

namespace {

using ListMessageTest = SceneTextTest;

TEST_F(ListMessageTest, PatternsAreFilledNeverFormatted) {
    UseLists({{27, {"plain %d", "at %s and %s", "%s", std::string(250, 'x') + " %s"}}});
    struct Case {
        const char* label;
        int16_t index;
        const char* argument;
        std::string shown;
    };
    const Case cases[] = {
        {"no argument", 1, nullptr, "plain %d"},
        {"first %s only", 2, "A%n", "at A%n and %s"},
        {"argument only", 3, "x", "x"},
        {"cut to 255", 4, "yyyyyyyyyy", std::string(250, 'x') + " yyyy"},
        {"missing entry", 9, "p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        ShowListMessage(27, c.index, c.argument);
        ASSERT_EQ(sink_.texts.size(), 1u);
        EXPECT_EQ(sink_.texts[0], c.shown);
    }
}

}  // namespace
