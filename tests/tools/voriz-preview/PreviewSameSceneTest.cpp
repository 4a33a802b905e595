// One scene, one picture: a material the files do not describe gets random
// colours, drawn the same way on every run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pictures/PngPicture.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace support = vorizimport::testing;

// The sample with the ball's mesh using a material neither the scene nor
// the mesh's files describe (the scene describes "ballRed").
class UndescribedMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::CopySample(VORIZ_SAMPLE_DATA, folder_.path());
        const std::filesystem::path ball = folder_ / "Voriz/Runtime/Geometries/Sample/Ball.obj";
        std::string text = support::ReadWholeFile(ball);
        const std::string used = "usemtl ballRed";
        size_t replaced = 0;
        for (size_t at = text.find(used); at != std::string::npos; at = text.find(used, at), ++replaced)
            text.replace(at, used.size(), "usemtl undescribed");
        ASSERT_GT(replaced, 0u);
        std::ofstream(ball, std::ios::binary) << text;
    }
    std::string Preview(const std::string& out) {
        const std::string path = (folder_ / out).string();
        const support::ProgramRun run = support::RunProgram(
            VORIZ_PREVIEW_PROGRAM, {"--size", "160x120", "--frame", "15", "-q", (folder_ / "Wave.pz3").string(), path},
            folder_.path());
        EXPECT_EQ(run.status, 0) << run.err;
        return support::ReadWholeFile(path);
    }

    support::ScratchFolder folder_;
};

TEST_F(UndescribedMaterialTest, TwoRunsGiveTheSameBytes) {
    const std::string first = Preview("first.png");
    ASSERT_FALSE(first.empty());
    for (const char* out : {"second.png", "third.png"}) EXPECT_TRUE(Preview(out) == first) << out;

    // The ball is drawn in the drawn colours, not the described red: where
    // the sample's picture shows the red ball, this one does not.
    const std::string referenceBytes =
        support::ReadWholeFile(std::string(VORIZ_TEST_DATA) + "/render/331-sample-frame15-shaded.png");
    Picture picture, reference;
    ASSERT_TRUE(ReadPng(first.data(), first.size(), &picture).Ok());
    ASSERT_TRUE(ReadPng(referenceBytes.data(), referenceBytes.size(), &reference).Ok());
    ASSERT_EQ(picture.pixels.size(), reference.pixels.size());
    auto red = [](uint32_t pixel) {
        const uint32_t r = (pixel >> 16) & 0xFFu, g = (pixel >> 8) & 0xFFu, b = pixel & 0xFFu;
        return r > 2 * g + 40 && r > 2 * b + 40;
    };
    size_t ball = 0, stillRed = 0;
    for (size_t i = 0; i < reference.pixels.size(); ++i) {
        if (!red(reference.pixels[i])) continue;
        ++ball;
        if (red(picture.pixels[i])) ++stillRed;
    }
    EXPECT_GT(ball, 10u);
    EXPECT_EQ(stillRed, 0u);
}

}  // namespace
