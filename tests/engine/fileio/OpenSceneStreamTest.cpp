#include "engine/fileio/OpenSceneStream.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "platform/win32/Win32File.h"
#include "tests/engine/fileio/SceneTextTestSupport.h"

namespace {

using OpenSceneStreamTest = SceneTextTest;

std::string ReadAll(FileStream* s) {
    std::string text;
    for (int32_t c = s->Getc(); c != kStreamEnd; c = s->Getc()) text += static_cast<char>(c);
    return text;
}

TEST_F(OpenSceneStreamTest, ReadsPlainGzipAndTwins) {
    PutVoriz("Runtime/scene.pz3", "{ plain }");
    PutVoriz("Runtime/packed.pz3", Gzip("{ packed }"));
    PutVoriz("Runtime/pose.p2z", Gzip("{ twin }"));
    struct Case {
        const char* label;
        const char* path;
        const char* native;
        const char* text;
    };
    const Case cases[] = {
        {"relative engine path", ":Runtime:scene.pz3", nullptr, "{ plain }"},
        {"gzip read through", ":runtime:PACKED.pz3", nullptr, "{ packed }"},
        {"missing pose read as its twin", ":Runtime:pose.pz2", nullptr, "{ twin }"},
        {"native path wins", ":nowhere.pz3", "T:\\Voriz\\Runtime\\scene.pz3", "{ plain }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s(OpenSceneStream(c.path, 0, c.native, 1));
        ASSERT_TRUE(s);
        EXPECT_EQ(ReadAll(s.get()), c.text);
        EXPECT_STREQ(GetFileIoState().CurrentResourceFile.path, c.native ? c.native : c.path);
    }
    EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(OpenSceneStreamTest, ANativePathRootedByASlashIsNotRelative) {
    // A host program hands its own file names over as they are.
    PutVoriz("Runtime/scene.pz3", "{ plain }");
    const std::string host = folder_.Host("Voriz/Runtime/scene.pz3");
    ASSERT_EQ(host.front(), '/');
    StreamPtr s(OpenSceneStream(":nowhere.pz3", 0, host.c_str(), 1));
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadAll(s.get()), "{ plain }");
}

TEST_F(OpenSceneStreamTest, MissingFilesAreReportedWhenAsked) {
    EXPECT_EQ(OpenSceneStream(":Runtime:none.pz3", 0, nullptr, 0), nullptr);
    EXPECT_TRUE(sink_.texts.empty());
    EXPECT_STREQ(GetFileIoState().CurrentResourceFile.path, ":Runtime:none.pz3");
    // The path fills the text's one "%s"; it is never a printf format.
    EXPECT_EQ(OpenSceneStream(":Runtime:100%s%n.pz3", 0, nullptr, 1), nullptr);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0], "m38 T:\\Voriz\\Runtime\\100%s%n.pz3 %d");
    // A long path is cut to the message's 255 characters.
    const std::string longPath = ":" + std::string(400, 'p');
    EXPECT_EQ(OpenSceneStream(longPath.c_str(), 0, nullptr, 1), nullptr);
    ASSERT_EQ(sink_.texts.size(), 2u);
    EXPECT_EQ(sink_.texts[1].size(), 255u);
    EXPECT_EQ(std::string(GetFileIoState().CurrentResourceFile.path).size(), 255u);
}

TEST_F(OpenSceneStreamTest, WritesOnlyInsideWritableFolders) {
    folder_.MakeFolder("Elsewhere");
    EXPECT_EQ(OpenSceneStream(nullptr, 1, "T:\\Elsewhere\\out.pz2", 1), nullptr);
    EXPECT_FALSE(folder_.Exists("Elsewhere/out.pz2"));
    EXPECT_EQ(sink_.texts.size(), 1u);

    StreamPtr s(OpenSceneStream(":out.pz2", 1, nullptr, 1));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Printf("first\n"));
    EXPECT_TRUE(s->Close());
    s.reset();
    GetFileIoState().SceneFileOptions = kOptionAppend;
    s.reset(OpenSceneStream(":out.pz2", 1, nullptr, 1));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Printf("second\n"));
    EXPECT_TRUE(s->Close());
    s.reset();
    EXPECT_EQ(Read("Voriz/out.pz2"), "first\nsecond\n");

    SetCompressOutput(1);
    GetFileIoState().SceneFileOptions = 0;
    s.reset(OpenSceneStream(":packed.pz2", 1, nullptr, 1));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Printf("zipped\n"));
    EXPECT_TRUE(s->Close());
    s.reset();
    EXPECT_EQ(Gunzip(Read("Voriz/packed.pz2")), "zipped\n");
}

// A file that cannot be opened for writing is refused and reported; the
// write never lands in its compressed twin, which stays as it was.
TEST_F(OpenSceneStreamTest, AWriteNeverFallsBackToTheTwin) {
    PutVoriz("locked.pz2", "old");
    PutVoriz("locked.p2z", "twin");
    const std::string host = folder_.Win("Voriz\\locked.pz2");
    ASSERT_TRUE(SetFileAttributesA(host.c_str(), FILE_ATTRIBUTE_READONLY));
    StreamPtr s(OpenSceneStream(":locked.pz2", 1, nullptr, 1));
    SetFileAttributesA(host.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(s);
    EXPECT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(Read("Voriz/locked.pz2"), "old");
    EXPECT_EQ(Read("Voriz/locked.p2z"), "twin");
}

}  // namespace
