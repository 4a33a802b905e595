/*
 * Tests reading data files through numbered references: a specification is opened, read in pieces
 * and closed. The fixture writes a real file to a temporary folder and builds its specification by
 * hand. Open files are counted for the whole process, so the state is reset before and after each
 * test.
 */
#include "platform/toolbox/ToolboxDataFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxResources.h"
#include "tests/platform/toolbox/TempFolder.h"

namespace {

class ToolboxDataFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }

    // Writes the file, then resolves its folder to a volume and an id. Path("") ends in a
    // separator, which is cut off first. The name must be a plain file name of at most 255
    // characters, because its length goes into one byte.
    ToolboxFileSpec Spec(const std::string& name, const std::string& contents) {
        TempFolder::Write(folder_.Path(name), std::vector<uint8_t>(contents.begin(), contents.end()));
        ToolboxFileSpec spec;
        const std::string folder = folder_.Path("");
        spec.parentId = ToolboxResolveFolderPath(folder.substr(0, folder.size() - 1).c_str(), &spec.volume);
        spec.name[0] = static_cast<unsigned char>(name.size());
        for (size_t i = 0; i < name.size(); ++i) spec.name[i + 1] = static_cast<unsigned char>(name[i]);
        return spec;
    }

    TempFolder folder_;
};

TEST_F(ToolboxDataFilesTest, ReadsEndAfterACarriageReturnWhenAsked) {
    const ToolboxFileSpec spec = Spec("a.txt", "ab\rcd\nef");
    int16_t file = 0;
    ASSERT_EQ(ToolboxOpenDataFile(&spec, &file), 0);
    EXPECT_EQ(ToolboxOpenDataFileCount(), 1);
    char buffer[16] = {};
    // The count goes in as the room available and comes out as the bytes read, so it is set again
    // before each read.
    int32_t count = 16;
    EXPECT_EQ(ToolboxReadDataFile(file, buffer, &count, true), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "ab\r");
    // No carriage return left: the rest, and the end of the file.
    count = 16;
    // A line feed does not stop the read. Five bytes are left of the 16 asked for, so they arrive
    // together with the end-of-file code.
    EXPECT_EQ(ToolboxReadDataFile(file, buffer, &count, true), kToolboxEndOfFile);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "cd\nef");
    count = 16;
    EXPECT_EQ(ToolboxReadDataFile(file, buffer, &count, false), kToolboxEndOfFile);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ToolboxCloseDataFile(file), 0);
    EXPECT_EQ(ToolboxCloseDataFile(file), kToolboxBadFileReference);
    count = 1;
    EXPECT_EQ(ToolboxReadDataFile(file, buffer, &count, false), kToolboxBadFileReference);
    EXPECT_EQ(ToolboxOpenDataFileCount(), 0);
}

TEST_F(ToolboxDataFilesTest, FailuresHaveTheirCodes) {
    ToolboxFileSpec spec = Spec("a.txt", "x");
    int16_t file = 0;
    ToolboxFileSpec missing = spec;
    missing.name[1] = 'b';
    EXPECT_EQ(ToolboxOpenDataFile(&missing, &file), kToolboxFileNotFound);
    ToolboxFileSpec noFolder = spec;
    noFolder.parentId = 9999;
    EXPECT_EQ(ToolboxOpenDataFile(&noFolder, &file), kToolboxFolderNotFound);
    EXPECT_EQ(ToolboxOpenDataFile(nullptr, &file), kToolboxParamError);
    int32_t count = -1;
    char byte = 0;
    // No open has succeeded yet, so reference 1 is not open either; the negative count is what
    // gets reported.
    EXPECT_EQ(ToolboxReadDataFile(1, &byte, &count, false), kToolboxParamError);
    for (int32_t i = 0; i < kToolboxMaxOpenDataFiles; ++i) ASSERT_EQ(ToolboxOpenDataFile(&spec, &file), 0);
    // The highest reference equals the limit itself, so it must not be mistaken for one past the
    // end.
    EXPECT_EQ(file, kToolboxMaxOpenDataFiles);
    EXPECT_EQ(ToolboxOpenDataFile(&spec, &file), kToolboxTooManyDataFiles);
    // A fresh state closes them.
    ResetAllProcessState();
    EXPECT_EQ(ToolboxOpenDataFileCount(), 0);
}

}  // namespace
