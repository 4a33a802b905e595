// The program as a user runs it, on a copy of the sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pictures/PngPicture.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorizimport::testing::ProgramRun;
using vorizimport::testing::ReadWholeFile;
using vorizimport::testing::RunProgram;
using vorizimport::testing::ScratchFolder;

class PreviewProgramTest : public ::testing::Test {
protected:
    void SetUp() override { vorizimport::testing::CopySample(VORIZ_SAMPLE_DATA, folder_.path()); }
    ProgramRun Run(std::vector<std::string> args) { return RunProgram(VORIZ_PREVIEW_PROGRAM, args, folder_.path()); }
    // The files of the folder besides the sample's.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_.path())) {
            const std::string name = e.path().filename().string();
            if (name != "Voriz" && name != "Wave.pz3") names.push_back(name);
        }
        return names;
    }
    std::string Scene() const { return (folder_ / "Wave.pz3").string(); }
    std::string Out() const { return (folder_ / "out.png").string(); }

    ScratchFolder folder_;
};

TEST_F(PreviewProgramTest, WritesAPictureOfTheAskedSize) {
    const ProgramRun run = Run({"--size", "160x120", "--frame", "15", "-q", Scene(), Out()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
    const std::string bytes = ReadWholeFile(Out());
    Picture picture;
    ASSERT_TRUE(ReadPng(bytes.data(), bytes.size(), &picture).Ok());
    EXPECT_EQ(picture.width, 160);
    EXPECT_EQ(picture.height, 120);
    // The corners are the scene's background (black).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{0, 119}, std::pair{159, 119}})
        EXPECT_EQ(picture.At(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
}

// The program draws what the preview pass draws: the sample's file frame 14
// in SHADED (the sample names no mode), within the tolerance of the host
// module's comparison of the same picture (SamplePreviewTest.cpp).
TEST_F(PreviewProgramTest, FrameFifteenIsTheReferencePicture) {
    const ProgramRun run = Run({"--size", "160x120", "--frame", "15", "-q", Scene(), Out()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = ReadWholeFile(Out());
    const std::string referenceBytes = ReadWholeFile(std::string(VORIZ_TEST_DATA) + "/render/331-sample-frame15-shaded.png");
    Picture picture, reference;
    ASSERT_TRUE(ReadPng(bytes.data(), bytes.size(), &picture).Ok());
    ASSERT_TRUE(ReadPng(referenceBytes.data(), referenceBytes.size(), &reference).Ok());
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);
    int32_t worst = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int32_t shift : {16, 8, 0}) {
            const int32_t a = static_cast<int32_t>((picture.pixels[i] >> shift) & 0xFFu);
            const int32_t b = static_cast<int32_t>((reference.pixels[i] >> shift) & 0xFFu);
            worst = std::max(worst, a > b ? a - b : b - a);
        }
    EXPECT_LE(worst, 1);
}

TEST_F(PreviewProgramTest, FailuresLeaveNoFile) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string missingFolder = (folder_ / "missing" / "out.png").string();
    const Case cases[] = {
        {"missing scene", {(folder_ / "Nothing.pz3").string(), Out()}, 1,
         "voriz-preview: cannot read the scene '" + (folder_ / "Nothing.pz3").string() + "': no such file\n"},
        {"unwritable output", {Scene(), missingFolder}, 1,
         "voriz-preview: cannot write in '" + (folder_ / "missing").string() + "'\n"},
        {"output is a folder", {Scene(), folder_.path().string()}, 1,
         "voriz-preview: cannot write '" + folder_.path().string() + "': not a file name\n"},
        {"frame 0", {"--frame", "0", Scene(), Out()}, 2, "voriz-preview: --frame 0: frames count from 1\n"},
        {"frame past the end", {"--frame", "31", Scene(), Out()}, 2,
         "voriz-preview: --frame 31: the scene has 30 frames\n"},
        {"no Voriz folder", {"--voriz-dir", (folder_ / "NoVoriz").string(), Scene(), Out()}, 1,
         "voriz-preview: no Voriz folder '" + (folder_ / "NoVoriz").string() + "' (name one with --voriz-dir)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.message);
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(PreviewProgramTest, AFailedRunKeepsAnEarlierPicture) {
    ASSERT_EQ(Run({"--size", "16x12", "-q", Scene(), Out()}).status, 0);
    const std::string before = ReadWholeFile(Out());
    EXPECT_EQ(Run({"--frame", "40", Scene(), Out()}).status, 2);
    EXPECT_EQ(ReadWholeFile(Out()), before);
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
}

}  // namespace
