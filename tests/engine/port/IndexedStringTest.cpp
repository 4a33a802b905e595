#include "engine/port/IndexedString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/port/CompanionResourceFile.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ResourceFork.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

std::vector<uint8_t> ListBytes(const std::vector<std::string>& entries) {
    std::vector<uint8_t> bytes = {uint8_t(entries.size() >> 8), uint8_t(entries.size())};
    for (const std::string& e : entries) {
        bytes.push_back(uint8_t(e.size()));
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    return bytes;
}

void WriteResourceFile(const std::string& hostPath, const std::vector<ResourceEntry>& entries) {
    ResourceFork fork;
    fork.entries = entries;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
    std::ofstream(hostPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}

ResourceEntry StringList(int16_t id, const std::vector<std::string>& entries) {
    ResourceEntry entry;
    entry.type = MakeFourCharCode("STR#");
    entry.id = id;
    entry.data = ListBytes(entries);
    return entry;
}

using IndexedStringTest = PortFilesTest;

TEST_F(IndexedStringTest, EntriesOfThePortResourceFile) {
    const std::string port = folder_.Host(kPortResourceFileName);
    WriteResourceFile(port, {StringList(1031, {"Figure", "", std::string(255, 'z')}),
                             StringList(3014, {"12abc", "-7", "99999999999", "none"})});
    ASSERT_GE(ToolboxSetPortResourceFile(port.c_str()), 0);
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
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(GetIndexedString(buffer, c.list, c.index), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
    }
    EXPECT_EQ(GetIndexedString(nullptr, 1031, 1), 0);
    EXPECT_EQ(GetIndexedNumber(3014, 1), 12);
    EXPECT_EQ(GetIndexedNumber(3014, 2), -7);
    EXPECT_EQ(GetIndexedNumber(3014, 3), INT32_MAX);
    EXPECT_EQ(GetIndexedNumber(3014, 4), 0);
    EXPECT_EQ(GetIndexedNumber(3014, 9), 0);
    ToolboxSetPortResourceFile(nullptr);
}

TEST_F(IndexedStringTest, CompanionResourceFilesReplaceTheExtension) {
    folder_.MakeFolder("Voriz/data.d");
    WriteResourceFile(folder_.Host("Voriz/data.d/figure.old.rsr"), {StringList(1, {"right"})});
    WriteResourceFile(folder_.Host("Voriz/data.rsr"), {StringList(1, {"wrong"})});
    WriteResourceFile(folder_.Host("Voriz/data.d/plain.rsr"), {StringList(1, {"plain"})});
    PortAddWritableRoot(folder_.Host("Voriz").c_str());  // host paths are also C: paths

    struct Case {
        std::string data;
        bool opens;
        const char* companion;
    };
    const Case cases[] = {
        {folder_.Host("Voriz/data.d/figure.old.obj"), true, "figure.old.rsr"},
        {folder_.Host("Voriz/data.d/plain"), true, "plain.rsr"},
        {folder_.Host("Voriz/data.d/missing.obj"), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const int16_t before = ToolboxCurrentResourceFile();
        unsigned char path[256];
        ToolboxCToLengthPrefixed(c.data.c_str(), path);
        const std::vector<unsigned char> unchanged(path, path + 256);
        int16_t reference = OpenCompanionResourceFile(path);
        EXPECT_EQ(std::vector<unsigned char>(path, path + 256), unchanged);
        EXPECT_EQ(reference >= 0, c.opens);
        if (reference >= 0) {
            EXPECT_EQ(ToolboxCurrentResourceFile(), reference);
            ToolboxHandle list = ToolboxGetResourceInCurrentFile(MakeFourCharCode("STR#"), 1);
            ASSERT_NE(list, nullptr);
            EXPECT_NE(std::string(*list + 3, static_cast<size_t>((*list)[2])), "wrong");
            ToolboxCloseResourceFile(reference);
        } else {
            EXPECT_EQ(ToolboxCurrentResourceFile(), before);
        }
    }
}

TEST_F(IndexedStringTest, CompanionsOutsideTheWritableFoldersAreRefused) {
    folder_.MakeFolder("Elsewhere");
    WriteResourceFile(folder_.Host("Elsewhere/geom.rsr"), {StringList(1, {"x"})});
    unsigned char path[256];
    ToolboxCToLengthPrefixed(folder_.Host("Elsewhere/geom.obj").c_str(), path);
    EXPECT_EQ(OpenCompanionResourceFile(path), -1);  // no writable folder yet
    PortAddWritableRoot(folder_.Host("Voriz").c_str());
    EXPECT_EQ(OpenCompanionResourceFile(path), -1);
    PortAddWritableRoot(folder_.Host("Elsewhere").c_str());
    int16_t reference = OpenCompanionResourceFile(path);
    EXPECT_GE(reference, 0);
    ToolboxCloseResourceFile(reference);
    // A companion name beyond 255 characters is refused.
    std::string longName(253, 'n');
    longName += ".o";
    ToolboxCToLengthPrefixed(longName.c_str(), path);
    EXPECT_EQ(OpenCompanionResourceFile(path), -1);
    EXPECT_EQ(OpenCompanionResourceFile(nullptr), -1);
}

}  // namespace
