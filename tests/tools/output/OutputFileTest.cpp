#include "tools/output/OutputFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/output/TestFolder.h"

namespace vorizoutput {
namespace {

namespace fs = std::filesystem;

using testing::ReadWhole;
using testing::WriteWhole;
using Folder = testing::TestFolder;

bool WriteText(OutputFile& file, const std::string& text) { return file.Write(text.data(), text.size()); }

// The temporary name is short whatever the target's: names up to the file
// system's 255 bytes are written.
TEST(OutputFileTest, ATargetOfAnyNameLengthIsWritten) {
    for (const size_t length : {size_t{1}, size_t{100}, size_t{245}, size_t{250}, size_t{255}}) {
        SCOPED_TRACE(length);
        Folder folder;
        const std::string name(length, 'n');
        OutputFile file(folder / name);
        ASSERT_TRUE(file.Create()) << file.Reason();
        ASSERT_TRUE(WriteText(file, "picture"));
        ASSERT_TRUE(file.Commit()) << file.Reason();
        EXPECT_TRUE(file.Committed());
        EXPECT_EQ(ReadWhole(folder / name), "picture");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
    }
}

// A file that has the target's name keeps its bytes until the commit; a
// file given up leaves it as it was, and only the temporary file goes.
TEST(OutputFileTest, AnEarlierFileStaysAsItWasUntilTheCommit) {
    Folder folder;
    const fs::path target = folder / "out.png";
    WriteWhole(target, "earlier");
    const std::string large(3 << 20, 'x');
    {
        OutputFile file(target);
        ASSERT_TRUE(file.Create());
        ASSERT_TRUE(WriteText(file, large));
        EXPECT_EQ(ReadWhole(target), "earlier");
        EXPECT_EQ(folder.Names().size(), 2u) << "the target and the temporary file";
    }
    EXPECT_EQ(ReadWhole(target), "earlier");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.png"});
    OutputFile file(target);
    ASSERT_TRUE(file.Create());
    ASSERT_TRUE(WriteText(file, "later"));
    file.Discard();
    EXPECT_EQ(ReadWhole(target), "earlier");
    EXPECT_FALSE(file.Commit());
    OutputFile replacing(target);
    ASSERT_TRUE(replacing.Create());
    ASSERT_TRUE(WriteText(replacing, "later"));
    ASSERT_TRUE(replacing.Commit());
    EXPECT_EQ(ReadWhole(target), "later");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.png"});
}

// A target that cannot be a file of ours is refused with its reason, and
// nothing there is touched.
TEST(OutputFileTest, ATargetThatCannotBeWrittenSaysWhy) {
    Folder folder;
    fs::create_directory(folder / "folder.png");
    WriteWhole(folder / "folder.png" / "inside", "kept");
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0644), 0);
    WriteWhole(folder / "plain", "kept");
    struct Case {
        const char* label;
        fs::path target;
        const char* reason;
        bool targetRefused;  // else the folder
    };
    const Case cases[] = {
        {"a folder", folder / "folder.png", "Is a directory", true},
        {"a FIFO", folder / "fifo.png", "not a regular file", true},
        {"a device", "/dev/null", "not a regular file", true},
        {"a missing folder", folder / "missing" / "out.png", "No such file or directory", false},
        {"below a file", folder / "plain" / "out.png", "Not a directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OutputFile file(c.target);
        EXPECT_FALSE(file.Create());
        EXPECT_EQ(file.Reason(), c.reason);
        EXPECT_EQ(file.TargetRefused(), c.targetRefused);
        EXPECT_FALSE(file.Created());
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fifo.png", "folder.png", "plain"}));
    EXPECT_EQ(ReadWhole(folder / "folder.png" / "inside"), "kept");
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.png"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A write past the file size limit fails with its reason (SIGXFSZ ignored,
// as EndingSignals ignores it), and the file given up leaves the earlier
// one as it was.
TEST(OutputFileTest, AWriteErrorNamesItsReason) {
    Folder folder;
    const fs::path target = folder / "out.png";
    WriteWhole(target, "earlier");
    testing::ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    OutputFile file(target);
    const bool created = file.Create();
    const bool written = WriteText(file, std::string(10000, 'x'));
    const bool committed = file.Commit();
    limit.Lift();
    EXPECT_TRUE(created);
    EXPECT_FALSE(written);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.Reason(), "File too large");
    file.Discard();
    EXPECT_EQ(ReadWhole(target), "earlier");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.png"});
}

}  // namespace
}  // namespace vorizoutput
