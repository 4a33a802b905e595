// The program's shadows, on the small scenes of tests/data/shadows: a wall
// and a box over the ground, each lit by an infinite light whose shadow
// camera the scene names.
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

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

uint32_t Grey(uint32_t pixel) { return pixel & 0xFFu; }

class PreviewShadowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorizimport::testing::CopySample(VORIZ_SAMPLE_DATA, folder_.path());
        for (const char* name : {"Wall.pz3", "BoxOverGround.pz3", "GrowingMap.pz3"})
            fs::copy_file(fs::path(VORIZ_TEST_DATA) / "shadows" / name, folder_ / name);
    }
    // Draws scene into out; the run's status.
    ProgramRun Draw(const std::string& scene, const std::string& out, bool shadows) {
        std::vector<std::string> args{"-q", "--size", "160x120"};
        if (shadows) args.push_back("--shadows");
        args.push_back((folder_ / scene).string());
        args.push_back((folder_ / out).string());
        return RunProgram(VORIZ_PREVIEW_PROGRAM, args, folder_.path());
    }
    Picture Read(const std::string& name) {
        const std::string bytes = ReadWholeFile(folder_ / name);
        Picture picture;
        EXPECT_TRUE(ReadPng(bytes.data(), bytes.size(), &picture).Ok()) << name;
        return picture;
    }
    // The files of the folder besides the copied ones.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_.path())) {
            const std::string name = e.path().filename().string();
            if (name != "Voriz" && name.find(".pz3") == std::string::npos) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder_;
};

// The light's depthMapSize channel adds -10 x its shadow camera's ztran to
// 64: 64 when the map is made, 1064 once the depth pass has set ztran to
// -100. That pass is refused (the map was made for 64) with a warning that
// says so, and the wall is drawn unshadowed; nothing is written past the
// map, and the run leaves only its picture, with status 3 for the warning.
TEST_F(PreviewShadowsTest, AMapWhoseSizeMovesDuringThePassIsRefused) {
    const ProgramRun run = Draw("GrowingMap.pz3", "grow.png", true);
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("warning: A light's shadow depth map was dropped: its size changed from 64 to 1064 "
                           "while the map was drawn."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("2 to 4096"), std::string::npos) << run.err;
    EXPECT_EQ(Written(), std::vector<std::string>{"grow.png"});
    ASSERT_EQ(Draw("GrowingMap.pz3", "plain.png", false).status, 0);
    EXPECT_EQ(Read("grow.png").pixels, Read("plain.png").pixels);
}

// A size out of range from the start (the same channel at 5000, moved by
// nothing) gets no map at all: the warning names the sizes a map may have,
// and nothing about a size that changed; the status is 3.
TEST_F(PreviewShadowsTest, AMapSizeOutOfRangeIsRefusedWithTheRange) {
    std::string scene = ReadWholeFile(folder_ / "GrowingMap.pz3");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"k  0  64", "k  0  5000"},
                                   std::pair<std::string, std::string>{"deltaAddDelta -10", "deltaAddDelta 0"}}) {
        const size_t at = scene.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        scene.replace(at, from.size(), to);
    }
    std::ofstream(folder_ / "HugeMap.pz3", std::ios::binary) << scene;
    const ProgramRun run = Draw("HugeMap.pz3", "huge.png", true);
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("warning: A light gets no shadow depth map: its size must be 2 to 4096"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("changed"), std::string::npos) << run.err;
}

// Two runs of one command give the same bytes: the jitter of the shadow's
// filter is a function of the scene and the frame, not of the clock that
// seeds the runtime generator while the scene loads. The sample (its light
// casts shadows) and the box over the ground.
TEST_F(PreviewShadowsTest, TwoRunsGiveTheSamePicture) {
    for (const char* scene : {"Wave.pz3", "BoxOverGround.pz3"}) {
        SCOPED_TRACE(scene);
        ASSERT_EQ(Draw(scene, "first.png", true).status, 0);
        ASSERT_EQ(Draw(scene, "second.png", true).status, 0);
        EXPECT_EQ(ReadWholeFile(folder_ / "first.png"), ReadWholeFile(folder_ / "second.png"));
    }
}

// The wall faces the light at 30 degrees: 255 cos 30 = 221 grey, with and
// without shadows (nothing stands between them).
TEST_F(PreviewShadowsTest, AWallAloneIsNotInItsOwnShadow) {
    ASSERT_EQ(Draw("Wall.pz3", "lit.png", false).status, 0);
    ASSERT_EQ(Draw("Wall.pz3", "shadowed.png", true).status, 0);
    const Picture lit = Read("lit.png");
    const Picture shadowed = Read("shadowed.png");
    ASSERT_EQ(lit.width, kWidth);
    EXPECT_EQ(Grey(lit.At(kWidth / 2, kHeight / 2)), 221u);
    ASSERT_EQ(lit.pixels.size(), shadowed.pixels.size());
    uint32_t worst = 0;
    for (size_t i = 0; i < lit.pixels.size(); ++i)
        for (int32_t shift : {16, 8, 0}) {
            const uint32_t a = (lit.pixels[i] >> shift) & 0xFFu, b = (shadowed.pixels[i] >> shift) & 0xFFu;
            worst = std::max(worst, a > b ? a - b : b - a);
        }
    EXPECT_LE(worst, 1u);
}

// Seen from straight above, the ground (221 grey: the light 30 degrees off
// the vertical) keeps its light except in the box's shadow, which falls
// beside the box, away from the light, and is black there (strength 1, no
// ambient light); nothing gets brighter.
TEST_F(PreviewShadowsTest, TheBoxShadowsTheGroundBesideIt) {
    ASSERT_EQ(Draw("BoxOverGround.pz3", "lit.png", false).status, 0);
    ASSERT_EQ(Draw("BoxOverGround.pz3", "shadowed.png", true).status, 0);
    const Picture lit = Read("lit.png");
    const Picture shadowed = Read("shadowed.png");
    ASSERT_EQ(lit.pixels.size(), shadowed.pixels.size());
    ASSERT_EQ(lit.width, kWidth);
    EXPECT_EQ(Grey(lit.At(2, 2)), 221u);
    EXPECT_EQ(Grey(shadowed.At(2, 2)), 221u);
    int32_t darker = 0, brighter = 0, lowerHalf = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t a = Grey(lit.At(x, y)), b = Grey(shadowed.At(x, y));
            if (b > a) ++brighter;
            if (b < a) {
                ++darker;
                if (y >= kHeight / 2) ++lowerHalf;
                EXPECT_LE(b, a / 2) << x << "," << y;
            }
        }
    EXPECT_GT(darker, 100);
    EXPECT_EQ(brighter, 0);
    EXPECT_EQ(lowerHalf, 0);
    EXPECT_EQ(Grey(shadowed.At(kWidth / 2, 32)), 0u);
    EXPECT_EQ(Grey(lit.At(kWidth / 2, 32)), 221u);
}

}  // namespace
