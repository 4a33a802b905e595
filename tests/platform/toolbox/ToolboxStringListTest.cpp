/*
 * Checks that a text from a numbered string list is looked up in one resource file, the port file,
 * whichever file is current. The helpers turn strings into list bytes, wrap these as resource
 * entries and write them as a resource fork into a temporary folder; the tests then name that file
 * as the port file and read texts back by list id and index. The port file, the current file and
 * the last error are state shared between calls, so a status has to be read straight after the
 * call it belongs to.
 */
#include "base/ResourceFork.h"
#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "tests/platform/toolbox/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kStringList = MakeFourCharCode("STR#");

// Lays a list out as a big-endian 16-bit count, then a length byte and the bytes of each text:
// {"first", ""} gives 00 02, then 05 and five letters, then 00. A text may have at most 255 bytes,
// or its length byte would wrap.
std::vector<uint8_t> ListBytes(const std::vector<std::string>& entries) {
    std::vector<uint8_t> b = {uint8_t(entries.size() >> 8), uint8_t(entries.size())};
    for (const std::string& e : entries) {
        b.push_back(uint8_t(e.size()));
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

ResourceEntry List(int16_t id, std::vector<uint8_t> bytes) {
    ResourceEntry e;
    e.type = kStringList;
    e.id = id;
    e.data = std::move(bytes);
    return e;
}

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }

class ToolboxStringListTest : public ::testing::Test {
protected:
    // The port file and the error outlive a test's body, so the state is reset on both sides of
    // it.
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }

    std::string WritePortFile(const std::string& name, std::vector<ResourceEntry> entries) {
        ResourceFork fork;
        fork.entries = std::move(entries);
        std::vector<uint8_t> bytes;
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns a string.
        EXPECT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
        const std::string path = folder_.Path(name);
        TempFolder::Write(path, bytes);
        return path;
    }

    TempFolder folder_;
};

TEST_F(ToolboxStringListTest, EntriesComeFromThePortFile) {
    std::vector<uint8_t> truncated = ListBytes({"whole", "cut"});
    truncated.pop_back();  // the second entry runs past the end
    const std::string port = WritePortFile(kPortResourceFileName,
                                           {List(1031, ListBytes({"first", "", std::string(255, 'z')})),
                                            List(2032, ListBytes({"movieName"})), List(3000, truncated),
                                            List(3001, {0x00})});
    ASSERT_GE(ToolboxSetPortResourceFile(port.c_str()), 0);
    EXPECT_EQ(ToolboxPortResourceFile(), ToolboxCurrentResourceFile());

    struct Case {
        int16_t list;
        int16_t index;
        std::string expected;
        int16_t status;
    } cases[] = {
        {1031, 1, "first", 0},
        {1031, 2, "", 0},  // present but empty
        {1031, 3, std::string(255, 'z'), 0},
        {1031, 4, "", kToolboxResourceNotFound},  // past the count
        {1031, 0, "", kToolboxResourceNotFound},
        {1031, -1, "", kToolboxResourceNotFound},
        {2032, 1, "movieName", 0},
        {4444, 1, "", kToolboxResourceNotFound},  // no such list
        {3000, 1, "whole", 0},
        {3000, 2, "", kToolboxResourceNotFound},  // cut short in the file
        {3001, 1, "", kToolboxResourceNotFound},  // not even a count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + "/" + std::to_string(c.index));
        unsigned char out[256];
        // A call that left the buffer alone would keep this length and fail the comparison, even
        // where the expected text is empty.
        out[0] = 99;
        ToolboxGetListString(out, c.list, c.index);
        EXPECT_EQ(Text(out), c.expected);
        // The status alone tells an empty text (1031/2) from a missing one (1031/4). The success
        // at 2032/1 follows three failures, so it also shows that a good lookup sets the error
        // back to 0.
        EXPECT_EQ(ToolboxResourceError(), c.status);
    }
}

TEST_F(ToolboxStringListTest, OnlyThePortFileIsReadAndTheCurrentFileStays) {
    const std::string port = WritePortFile("port.rsr", {List(1, ListBytes({"port"}))});
    const std::string other = WritePortFile("other.rsr", {List(1, ListBytes({"other"})), List(2, ListBytes({"x"}))});
    const int16_t portRef = ToolboxSetPortResourceFile(port.c_str());
    const int16_t otherRef = ToolboxOpenResourceFile(LengthPrefixedName(other));
    ASSERT_GE(otherRef, 0);
    unsigned char out[256];
    // Both files hold list 1 and the other one is current, so "port" can only come from the port
    // file.
    ToolboxGetListString(out, 1, 1);
    EXPECT_EQ(Text(out), "port");
    ToolboxGetListString(out, 2, 1);
    EXPECT_EQ(Text(out), "");
    EXPECT_EQ(ToolboxCurrentResourceFile(), otherRef);

    // A new port file replaces the old one (which is closed); null forgets it.
    const std::string second = WritePortFile("second.rsr", {List(1, ListBytes({"second"}))});
    const int16_t secondRef = ToolboxSetPortResourceFile(second.c_str());
    ASSERT_GE(secondRef, 0);
    ToolboxUseResourceFile(portRef);
    // The old number must be refused, which also means that the second file was not given the same
    // one.
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceFileNotFound);
    ToolboxGetListString(out, 1, 1);
    EXPECT_EQ(Text(out), "second");
    // Makes the other file current first, so that the checks below show that forgetting the port
    // file leaves the current one alone.
    ToolboxUseResourceFile(otherRef);
    EXPECT_EQ(ToolboxSetPortResourceFile(nullptr), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxCurrentResourceFile(), otherRef);
    EXPECT_EQ(ToolboxPortResourceFile(), kToolboxNoResourceFile);
    ToolboxGetListString(out, 1, 1);
    EXPECT_EQ(Text(out), "");
    EXPECT_EQ(ToolboxResourceError(), kToolboxResourceNotFound);
    ToolboxGetListString(nullptr, 1, 1);  // harmless

    EXPECT_EQ(ToolboxSetPortResourceFile(folder_.Path("missing.rsr").c_str()), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileNotFound);
    EXPECT_EQ(ToolboxSetPortResourceFile("\\\\server\\share\\port.rsr"), kToolboxNoResourceFile);  // UNC
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileNotFound);
}

TEST_F(ToolboxStringListTest, PortFileBesideTheModuleIsNamedByItsHostPath) {
    WritePortFile("Port.rsr", {List(1, ListBytes({"host"}))});
    ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(folder_.Host("Port.rsr").c_str()), 0);
    unsigned char out[256];
    ToolboxGetListString(out, 1, 1);
    EXPECT_EQ(Text(out), "host");
    // Host paths are taken as they are: no case matching.
    EXPECT_EQ(ToolboxSetPortResourceFileAtHostPath(folder_.Host("PORT.RSR").c_str()), kToolboxNoResourceFile);
    EXPECT_EQ(ToolboxResourceError(), kToolboxFileNotFound);
    // The failed call does not fall back to Port.rsr, which was in use until then.
    EXPECT_EQ(ToolboxPortResourceFile(), kToolboxNoResourceFile);
}

}  // namespace
