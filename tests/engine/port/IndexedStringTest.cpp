/*
 * Writes a resource file with two string lists, makes it the port's resource file and reads its
 * entries back as text and as numbers. Entries count from 1, and a missing list or index reads as
 * an empty string or 0.
 */
#include "engine/port/IndexedString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxStringList.h"
#include "tests/engine/port/PortFilesFixture.h"
#include "tests/engine/port/StringListFiles.h"

namespace {

using IndexedStringTest = PortFilesTest;

TEST_F(IndexedStringTest, EntriesOfThePortResourceFile) {
    folder_.MakeFolder("Voriz/Runtime");
    WriteResourceFile(folder_.Host(std::string("Voriz/Runtime/") + kPortResourceFileName),
                      {StringList(1031, {"Figure", "", std::string(255, 'z')}),
                       StringList(3014, {"12abc", "-7", "99999999999", "none"})});
    // Named in another case than on disk.
    ASSERT_GE(ToolboxSetPortResourceFile(folder_.Win("voriz\\RUNTIME\\asiport.rsr").c_str()), 0);
    struct Case {
        int16_t list;
        int16_t index;
        std::string text;
    };
    const Case cases[] = {
        {1031, 1, "Figure"}, {1031, 2, ""},        {1031, 3, std::string(255, 'z')},
        {1031, 4, ""},       {1031, 0, ""},        {2000, 1, ""},
        {3014, 1, "12abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + "/" + std::to_string(c.index));
        char buffer[kIndexedStringBytes];
        // Filled with 'x' so that the terminator must come from the call itself, also where the
        // entry is empty or missing.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(GetIndexedString(buffer, c.list, c.index), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
    }
    EXPECT_EQ(GetIndexedString(nullptr, 1031, 1), 0);
    // Parsing stops at the first character that is no digit, so "12abc" gives 12. Too large a
    // value is held at INT32_MAX, and text without digits gives 0.
    EXPECT_EQ(GetIndexedNumber(3014, 1), 12);
    EXPECT_EQ(GetIndexedNumber(3014, 2), -7);
    EXPECT_EQ(GetIndexedNumber(3014, 3), INT32_MAX);
    EXPECT_EQ(GetIndexedNumber(3014, 4), 0);
    EXPECT_EQ(GetIndexedNumber(3014, 9), 0);
    ToolboxSetPortResourceFile(nullptr);
}

}  // namespace
