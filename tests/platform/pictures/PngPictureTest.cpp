/*
 * Checks that pictures written as PNG read back pixel for pixel, and that damaged or oversized
 * input ends in an error status rather than a picture. The round-trip test feeds synthetic
 * pictures through WritePng and ReadPng. The error test writes one valid 8 x 8 file, then cuts or
 * patches copies of it to reach different refusals.
 */
#include "platform/pictures/PngPicture.h"

#include <gtest/gtest.h>

#include <vector>

#include <zlib.h>

namespace {

// Rows are pushed top to bottom. A pixel packs x * 7 + y, x, y and 0x5A from the high byte down,
// so (1, 0) is 0x0701005A; swapped channels or rows would show up. At width 300 the x byte wraps
// to 0 at x = 256.
Picture Gradient(int32_t width, int32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels.push_back(uint32_t(((x * 7 + y) & 0xFF) << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x5A));
    return p;
}

TEST(PngPictureTest, WrittenPicturesReadBackExactly) {
    for (const Picture& original : {Gradient(1, 1), Gradient(17, 5), Gradient(300, 2)}) {
        std::vector<uint8_t> bytes = {0xAB};  // writing appends
        ASSERT_TRUE(WritePng(original, &bytes).Ok());
        Picture back;
        // Reading starts after the seeded byte, so a writer that replaced the buffer would fail
        // here.
        const PictureResult r = ReadPng(bytes.data() + 1, bytes.size() - 1, &back);
        ASSERT_TRUE(r.Ok()) << r.message;
        EXPECT_EQ(back.width, original.width);
        EXPECT_EQ(back.height, original.height);
        EXPECT_EQ(back.pixels, original.pixels) << "alpha included";
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(WritePng(Picture{}, &out).Ok());
    Picture ragged = Gradient(2, 2);
    // Three pixels are left for a 2 x 2 picture, so size and pixel count disagree.
    ragged.pixels.pop_back();
    EXPECT_FALSE(WritePng(ragged, &out).Ok());
    EXPECT_TRUE(out.empty());
}

TEST(PngPictureTest, BrokenBytesGiveAnErrorStatus) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(WritePng(Gradient(8, 8), &good).Ok());
    // The header chunk: type at 12, width at 16, height at 20 (big-endian),
    // its checksum over type and data at 29.
    auto patched = [&good](size_t offset, std::vector<uint8_t> bytes, bool fixChecksum = true) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(offset));
        if (fixChecksum) {
            // The checksum spans 17 bytes, 4 of type and 13 of data (offsets 12 to 28). Without
            // renewing it, a patched size would be refused for its checksum and the size check
            // would go untested.
            const uLong crc = crc32(0, b.data() + 12, 17);
            for (int i = 0; i < 4; ++i) b[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        }
        return b;
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        PictureStatus status;
    };
    const Case cases[] = {
        {"empty", {}, PictureStatus::NotPng},
        {"not a signature", std::vector<uint8_t>(good.begin() + 1, good.end()), PictureStatus::NotPng},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), PictureStatus::Broken},
        {"cut inside the pixels", std::vector<uint8_t>(good.begin(), good.end() - 20), PictureStatus::Broken},
        {"header checksum broken", patched(29, {0, 0, 0, 0}, false), PictureStatus::Broken},
        {"zero width", patched(16, {0, 0, 0, 0}), PictureStatus::Broken},
        // A 50000 x 50000 picture claimed by 100 bytes: refused before allocating 10 GB.
        {"lying size", patched(16, {0, 0, 0xC3, 0x50, 0, 0, 0xC3, 0x50}), PictureStatus::TooLarge},
    };
    for (const Case& c : cases) {
        // Starting from a filled picture shows that a failed read clears the old contents.
        Picture p = Gradient(2, 2);
        const PictureResult r = ReadPng(c.bytes.data(), c.bytes.size(), &p);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r.message;
        EXPECT_FALSE(r.message.empty()) << c.label;
        EXPECT_TRUE(p.pixels.empty()) << c.label;
        EXPECT_EQ(p.width, 0) << c.label;
    }
    EXPECT_FALSE(ReadPng(nullptr, 10, nullptr).Ok());
}

}  // namespace
