/*
 * Checks the comparison helpers on small pictures built in memory and on files written during the
 * test. One test follows a mismatch from CompareImages to the files it leaves and reads them back;
 * the other feeds text grids to ReadReference.
 */
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

Picture Solid(int32_t width, int32_t height, uint32_t colour) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * size_t(height), 0xFF000000 | colour);
    return p;
}

TEST(RenderTestSupportTest, AMismatchWritesThreePictures) {
    const std::string folder = std::string(VORIZ_RENDER_MISMATCHES) + "/support-test";
    // Clears what an earlier run left, so the files read back below come from this one.
    std::filesystem::remove_all(folder);
    Picture actual = Solid(3, 2, 0x102030);
    Picture expected = actual;
    expected.pixels[4] = 0xFF102038;  // (1, 1): blue off by 8
    struct Case {
        const char* label;
        int32_t tolerance;
        bool matched;
    };
    // The blue channels are 0x30 and 0x38. A difference equal to the tolerance still matches, so 8
    // passes and 7 fails.
    const Case cases[] = {{"within tolerance", 8, true}, {"outside it", 7, false}};
    for (const Case& c : cases) {
        const ImageComparison r = CompareImages(actual, expected, c.tolerance, "wrong", folder);
        EXPECT_EQ(r.matched, c.matched) << c.label;
        if (c.matched) continue;
        EXPECT_NE(r.detail.find("pixel (1, 1)"), std::string::npos) << r.detail;
        for (const std::string& path : {r.actualPath, r.expectedPath, r.differencePath}) {
            ASSERT_FALSE(path.empty()) << c.label;
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Picture back;
            ASSERT_TRUE(ReadPng(bytes.data(), bytes.size(), &back).Ok()) << path;
            EXPECT_EQ(back.width, 3) << path;
        }
        Picture difference;
        std::string error;
        ASSERT_TRUE(ReadReference(r.differencePath, &difference, &error)) << error;
        EXPECT_EQ(difference.At(1, 1) & 0xFF, 64u + 8 * 4) << "a difference shows";
        EXPECT_EQ(difference.At(0, 0) & 0xFFFFFF, 0u) << "equal pixels are black";
    }
    // Tolerance 255 accepts any colour, so only the size can cause this mismatch.
    EXPECT_FALSE(CompareImages(actual, Solid(2, 2, 0), 255, "size", folder).matched) << "sizes differ";
}

TEST(RenderTestSupportTest, TextGridsReadAsPictures) {
    const std::string path = std::string(VORIZ_RENDER_MISMATCHES) + "/grid.txt";
    // Opening an ofstream does not create missing folders.
    std::filesystem::create_directories(VORIZ_RENDER_MISMATCHES);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // ReadReference opens it. The digits mix upper and lower case on purpose of coverage.
    std::ofstream(path) << "# a comment\nff0000 00ff00\n0000ff FFFFFF\n";
    Picture p;
    std::string error;
    ASSERT_TRUE(ReadReference(path, &p, &error)) << error;
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(p.At(1, 1), 0xFFFFFFFFu);
    // Reopening truncates the file, leaving rows of two pixels and one.
    std::ofstream(path) << "ff0000 00ff00\n0000ff\n";
    EXPECT_FALSE(ReadReference(path, &p, &error)) << "ragged rows";
    EXPECT_FALSE(ReadReference(path + ".missing", &p, &error));
}

}  // namespace
