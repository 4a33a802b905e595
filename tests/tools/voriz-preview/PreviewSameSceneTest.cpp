// One scene, one picture: a material the files do not describe gets random
// colours, drawn the same way on every run.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorizimport::testing::ProgramRun;
using vorizimport::testing::ReadWholeFile;
using vorizimport::testing::RunProgram;
using vorizimport::testing::ScratchFolder;

// The sample with the ball's mesh using a material neither the scene nor
// the mesh's files describe (the scene describes "ballRed").
class UndescribedMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorizimport::testing::CopySample(VORIZ_SAMPLE_DATA, folder_.path());
        const fs::path ball = folder_ / "Voriz/Runtime/Geometries/Sample/Ball.obj";
        std::string text = ReadWholeFile(ball);
        const std::string used = "usemtl ballRed";
        size_t replaced = 0;
        for (size_t at = text.find(used); at != std::string::npos; at = text.find(used, at), ++replaced)
            text.replace(at, used.size(), "usemtl undescribed");
        ASSERT_GT(replaced, 0u);
        std::ofstream(ball, std::ios::binary) << text;
    }
    std::string Preview(const std::string& out) {
        const std::string path = (folder_ / out).string();
        const ProgramRun run = RunProgram(VORIZ_PREVIEW_PROGRAM,
                                          {"--size", "160x120", "--frame", "15", "-q",
                                           (folder_ / "Wave.pz3").string(), path},
                                          folder_.path());
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadWholeFile(path);
    }

    ScratchFolder folder_;
};

TEST_F(UndescribedMaterialTest, TwoRunsGiveTheSameBytes) {
    const std::string first = Preview("first.png");
    ASSERT_FALSE(first.empty());
    for (const char* out : {"second.png", "third.png"}) EXPECT_TRUE(Preview(out) == first) << out;
}

}  // namespace
