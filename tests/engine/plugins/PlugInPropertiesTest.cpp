/*
 * Feeds property lists built in memory to ParsePlugInProperties and checks both its return value
 * and the fields it fills. Parse makes the call for most tests, which differ in the list they
 * build: a usual one, a table of odd and damaged ones, and one for the PowerPC words. The result
 * and the fields are checked apart, since many lists that answer 0 still fill in a version or an
 * entry point.
 */
#include "engine/plugins/PlugInProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/plugins/PlugInRecord.h"
#include "tests/engine/plugins/PiplBuilder.h"

namespace {

struct Parsed {
    int32_t result = 0;
    PlugInProperties properties;
};

// Parses from the resource's third byte, as the loader does.
Parsed Parse(const std::vector<uint8_t>& resource) {
    Parsed parsed;
    // The skip comes off the length as well, so the end given to the parser stays the resource's
    // own end. A resource shorter than the skip would wrap the unsigned length round to a huge
    // one.
    parsed.result = ParsePlugInProperties(resource.data() + kPropertyListSkip, resource.size() - kPropertyListSkip,
                                          &parsed.properties);
    return parsed;
}

TEST(PlugInPropertiesTest, ReadsTheUsualProperties) {
    const std::vector<uint8_t> resource = PiplResource(UsualProperties());
    const std::vector<uint8_t> before = resource;
    const Parsed parsed = Parse(resource);
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.properties.kind, MakeFourCharCode("IPRA")) << "the value as stored, little-endian";
    EXPECT_EQ(PlugInText(parsed.properties.name), "Test Plug-in");
    EXPECT_EQ(PlugInText(parsed.properties.category), "File Format");
    EXPECT_EQ(parsed.properties.version, 1);
    EXPECT_EQ(parsed.properties.powerPc[0], -1);
    EXPECT_EQ(parsed.properties.powerPc[1], -1);
    EXPECT_STREQ(parsed.properties.entryPoint, "TestPlugInMain");
    EXPECT_EQ(resource, before) << "the list is not written";
}

TEST(PlugInPropertiesTest, EdgeCasesAndHostileLists) {
    const std::string v7 = Little32(7);
    const std::string longEntry(256, 'E');
    struct Case {
        const char* label;
        std::vector<uint8_t> resource;
        int32_t result;
        int32_t version;
        std::string name;
        std::string entry;
    };
    std::vector<uint8_t> cutShort = PiplResource(UsualProperties());
    // The entry point's stored length still promises the bytes removed here. The row expects
    // result 1 with the name and version kept, because they were read before the cut.
    cutShort.resize(cutShort.size() - 8);  // the entry point's data is cut
    std::vector<uint8_t> headOnly = PiplResource({});
    headOnly.resize(6);
    // A number after a property's data replaces its stored length, and a second argument to
    // PiplResource replaces the count, so a row can claim more than it holds. With 'wx86' claiming
    // 0x7FFFFFF0 bytes, the version 7 before it is kept and the 'ivrs' of 9 after it is not
    // reached.
    const Case cases[] = {
        {"count 0", PiplResource(UsualProperties(), 0), 0, 0, "", ""},
        {"negative count", PiplResource(UsualProperties(), -3), 0, 0, "", ""},
        // Length 5 takes 8 bytes of data: the version that follows is read.
        {"length 5 is padded to 8", PiplResource({{"host", "12345"}, {"vers", v7}, {"wx86", std::string("M\0", 2)}}),
         0, 7, "", "M"},
        {"length 4 adds no padding", PiplResource({{"m68k", "1234"}, {"vers", v7}}), 0, 7, "", ""},
        {"'vers' then 'ivrs': the later wins", PiplResource({{"vers", v7}, {"ivrs", Little32(9)}}), 0, 9, "", ""},
        {"'ivrs' then 'vers'", PiplResource({{"ivrs", Little32(9)}, {"vers", v7}}), 0, 7, "", ""},
        {"no 'wx86'", PiplResource({{"vers", v7}}), 0, 7, "", ""},
        {"version 0", PiplResource({{"vers", Little32(0)}, {"wx86", std::string("M\0", 2)}}), 0, 0, "", "M"},
        {"unknown keys are skipped", PiplResource({{"zzzz", "abcdefg"}, {"vers", v7}}), 0, 7, "", ""},
        // Hostile: nothing past the end is read.
        {"count past the end", PiplResource({{"vers", v7}}, 1000), 0, 7, "", ""},
        {"count of 2^31 - 1", PiplResource({{"vers", v7}}, 0x7FFFFFFF), 0, 7, "", ""},
        {"length past the end ends the parse",
         PiplResource({{"vers", v7}, {"wx86", "Main", 0x7FFFFFF0}, {"ivrs", Little32(9)}}), 0, 7, "", ""},
        {"length of 2^32 - 1", PiplResource({{"name", Counted("N"), 0xFFFFFFFF}, {"vers", v7}}), 0, 0, "", ""},
        {"data cut before its end", cutShort, 1, 1, "Test Plug-in", ""},
        {"only the head", headOnly, 0, 0, "", ""},
        // Values too short for their key are ignored.
        {"'vers' of 3 bytes", PiplResource({{"vers", "\x07\x00\x00"}}), 0, 0, "", ""},
        {"text whose count passes its length", PiplResource({{"name", "\x09" "abc"}}), 0, 0, "", ""},
        {"empty text", PiplResource({{"name", ""}}), 0, 0, "", ""},
        // 255 characters fit the entry point's field; 256 would be cut.
        {"'wx86' of 255 characters", PiplResource({{"wx86", std::string(255, 'E') + '\0'}}), 0, 0, "",
         std::string(255, 'E')},
        {"'wx86' of 256 characters", PiplResource({{"wx86", longEntry + '\0'}}), 0, 0, "", ""},
        {"'wx86' without its zero", PiplResource({{"wx86", "Main"}}), 0, 0, "", "Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Parsed parsed = Parse(c.resource);
        EXPECT_EQ(parsed.result, c.result);
        EXPECT_EQ(parsed.properties.version, c.version);
        EXPECT_EQ(PlugInText(parsed.properties.name), c.name);
        // Building the string from the field relies on a closing zero in it, which matters most
        // for the row whose 'wx86' data brings none.
        EXPECT_EQ(std::string(parsed.properties.entryPoint), c.entry);
    }
}

// The pair is taken whole or not at all: with 4 bytes the first word stays -1 and does not become
// 3.
TEST(PlugInPropertiesTest, PowerPcWordsNeedEightBytes) {
    const Parsed eight = Parse(PiplResource({{"pwpc", Little32(3) + Little32(4)}}));
    EXPECT_EQ(eight.properties.powerPc[0], 3);
    EXPECT_EQ(eight.properties.powerPc[1], 4);
    const Parsed four = Parse(PiplResource({{"pwpc", Little32(3)}}));
    EXPECT_EQ(four.properties.powerPc[0], -1);
}

TEST(PlugInPropertiesTest, NullArguments) {
    PlugInProperties properties;
    // A value other than 0 makes the reset visible; the fields must be cleared even when there is
    // no list to read.
    properties.version = 5;
    // The length of 100 claims data behind a null pointer, so the pointer has to be tested before
    // the length is believed.
    EXPECT_EQ(ParsePlugInProperties(nullptr, 100, &properties), 0);
    EXPECT_EQ(properties.version, 0) << "reset";
    const std::vector<uint8_t> resource = PiplResource(UsualProperties());
    EXPECT_EQ(ParsePlugInProperties(resource.data(), resource.size(), nullptr), 0);
}

}  // namespace
