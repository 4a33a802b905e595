#include "engine/fileio/OpenSceneStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// Every entry under a host folder, links not followed: a file as its text,
// a folder as "/", a link as "-> " and what it names.
std::map<std::string, std::string> Entries(const std::string& host) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(host); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(host).string();
        if (it->is_symlink())
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "/";
        else if (std::ifstream in(it->path(), std::ios::binary); in)
            entries[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return entries;
}

// A write through symbolic links goes to the file they lead to, which must
// lie inside the writable folders; the links stay links, and nothing else
// appears or changes anywhere.
TEST_F(OpenSceneStreamTest, WritesThroughLinksOnlyToFilesInsideWritableFolders) {
    namespace fs = std::filesystem;
    struct Case {
        const char* label;
        const char* name;  // engine path, from the Voriz folder
        bool append;
        const char* written;  // the file that holds the text afterwards, under the test folder; null when refused
        const char* text;     // what it holds
    };
    const Case cases[] = {
        {"plain file", ":plain.pz2", false, "Voriz/plain.pz2", "new\n"},
        {"link inside to a file inside", ":inside.pz2", false, "Voriz/Sub/real.pz2", "new\n"},
        {"appending through a link", ":inside.pz2", true, "Voriz/Sub/real.pz2", "old\nnew\n"},
        {"link to a link to a file inside", ":chain.pz2", false, "Voriz/Sub/real.pz2", "new\n"},
        {"link inside to a file outside", ":outside.pz2", false, nullptr, nullptr},
        {"folder link inside to a folder outside", ":Shelf:secret.pz2", false, nullptr, nullptr},
        {"new file through that folder link", ":Shelf:new.pz2", false, nullptr, nullptr},
        {"dangling link to a file inside: it is made", ":dangling.pz2", false, "Voriz/Sub/made.pz2", "new\n"},
        {"dangling link to a file outside", ":lost.pz2", false, nullptr, nullptr},
        {"loop of links", ":loopA.pz2", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder_.Host("Voriz"));
        fs::remove_all(folder_.Host("Outside"));
        PutVoriz("plain.pz2", "old\n");
        PutVoriz("Sub/real.pz2", "old\n");
        Put("Outside/secret.pz2", "secret\n");
        fs::create_symlink("Sub/real.pz2", folder_.Host("Voriz/inside.pz2"));
        fs::create_symlink("inside.pz2", folder_.Host("Voriz/chain.pz2"));
        fs::create_symlink(folder_.Host("Outside/secret.pz2"), folder_.Host("Voriz/outside.pz2"));
        fs::create_directory_symlink("../Outside", folder_.Host("Voriz/Shelf"));
        fs::create_symlink("Sub/made.pz2", folder_.Host("Voriz/dangling.pz2"));
        fs::create_symlink("../Outside/lost.pz2", folder_.Host("Voriz/lost.pz2"));
        fs::create_symlink("loopB.pz2", folder_.Host("Voriz/loopA.pz2"));
        fs::create_symlink("loopA.pz2", folder_.Host("Voriz/loopB.pz2"));
        std::map<std::string, std::string> expected = Entries(folder_.Host());
        if (c.written) expected[c.written] = c.text;
        sink_.texts.clear();

        GetFileIoState().SceneFileOptions = c.append ? kOptionAppend : 0;
        StreamPtr s(OpenSceneStream(c.name, 1, nullptr, 1));
        EXPECT_EQ(s != nullptr, c.written != nullptr);
        if (s) {
            EXPECT_TRUE(s->Printf("new\n"));
            EXPECT_TRUE(s->Close());
            s.reset();
        }
        // A refusal is reported; the outside files, the links and the rest
        // of the folders are as they were, and no temporary file is left.
        EXPECT_EQ(sink_.texts.size(), c.written ? 0u : 1u);
        EXPECT_EQ(Entries(folder_.Host()), expected);
    }
    GetFileIoState().SceneFileOptions = 0;
}

}  // namespace
