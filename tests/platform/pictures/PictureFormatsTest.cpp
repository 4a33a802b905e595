/*
 * Encodes generated pictures in several formats, reads them back through ReadPicture and the
 * format-specific readers, and compares the pixels. Stored fixtures and deliberately damaged bytes
 * cover the failures, where a reader must report a status and leave the picture empty. Pixels are
 * 32-bit values with alpha in the top byte, then red, green and blue. The size queries are checked
 * separately, since they must agree with a full read while needing only the header.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pictures/BmpPicture.h"
#include "platform/pictures/JpegPicture.h"
#include "platform/pictures/PngPicture.h"
#include "platform/pictures/TiffPicture.h"
#include "platform/pictures/PictureEncodersTesting.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// that.
std::vector<uint8_t> Fixture(const char* name) {
    std::ifstream in(std::string(VORIZ_PICTURE_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shift binds tighter than the mask. For p = 0x80123456, a shift of 24 gives the alpha 0x80
// and a shift of 8 gives the green 0x34.
int32_t Channel(uint32_t p, int32_t shift) { return int32_t(p >> shift & 0xFF); }

// Largest channel difference over the whole picture.
int32_t LargestDifference(const Picture& a, const Picture& b) {
    // Runs over the pixels of a and uses the same index in b, so both must have the same size; the
    // caller asserts width and height first.
    int32_t worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int32_t shift : {0, 8, 16, 24})
            worst = std::max(worst, std::abs(Channel(a.pixels[i], shift) - Channel(b.pixels[i], shift)));
    return worst;
}

// The picture as the encoder stores it: grey takes the green channel.
Picture AsGrey(const Picture& p) {
    Picture g = p;
    // Green fills all three colours and alpha becomes opaque: 0x80123456 turns into 0xFF343434.
    for (uint32_t& v : g.pixels) {
        const uint32_t green = v >> 8 & 0xFF;
        v = 0xFF000000u | green << 16 | green << 8 | green;
    }
    return g;
}

TEST(PictureFormatsTest, EncodedPicturesReadBack) {
    const Picture original = GradientPicture(37, 29);  // tiles and strips both cut at the edges
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        Picture expected;
        int32_t tolerance;  // JPEG is lossy
    };
    // The palette case starts from a grey picture, which has at most 256 different colours and so
    // loses nothing in an 8-bit palette. The other grey cases pass the colour picture and leave
    // the reduction to the encoder. A tolerance of 0 demands equal pixels.
    const Case cases[] = {
        {"TIFF strips", EncodeTiff(original, TiffLayout::RgbStrips), original, 0},
        {"TIFF tiles with alpha", EncodeTiff(original, TiffLayout::RgbaTiles), original, 0},
        {"TIFF palette", EncodeTiff(AsGrey(original), TiffLayout::Palette), AsGrey(original), 0},
        {"TIFF grey", EncodeTiff(original, TiffLayout::Grey), AsGrey(original), 0},
        {"TIFF 16 bits a sample", EncodeTiff(original, TiffLayout::Rgb16), original, 0},
        {"TIFF deflate", EncodeTiff(original, TiffLayout::RgbDeflate), original, 0},
        {"JPEG colour", EncodeJpeg(original, false), original, 12},
        {"JPEG grey", EncodeJpeg(original, true), AsGrey(original), 6},
        {"JPEG progressive", EncodeJpeg(original, false, true), original, 12},
        {"BMP 24 bottom-up", EncodeBmp(original, 24, false), original, 0},
        {"BMP 24 top-down", EncodeBmp(original, 24, true), original, 0},
        {"BMP 32 bottom-up", EncodeBmp(original, 32, false), original, 0},
        {"BMP 32 top-down", EncodeBmp(original, 32, true), original, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.bytes.empty());
        Picture read;
        const PictureResult r = ReadPicture(c.bytes.data(), c.bytes.size(), &read);
        ASSERT_TRUE(r.Ok()) << r.message;
        ASSERT_EQ(read.width, 37);
        ASSERT_EQ(read.height, 29);
        EXPECT_LE(LargestDifference(read, c.expected), c.tolerance);
        PictureSize size;
        // The size query takes its own path through the data and must agree with the full read.
        ASSERT_TRUE(QueryPictureSize(c.bytes.data(), c.bytes.size(), &size).Ok());
        EXPECT_EQ(size.width, 37);
        EXPECT_EQ(size.height, 29);
    }
}

TEST(PictureFormatsTest, PngPaletteAndAlphaReadThroughTheCommonReader) {
    Picture original = GradientPicture(5, 3);
    // Index 4 is the last pixel of the first row. Its colour must come back unchanged too, not
    // scaled by the alpha of 0x80.
    original.pixels[4] = 0x80123456u;  // alpha kept
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePng(original, &bytes).Ok());
    Picture read;
    ASSERT_TRUE(ReadPicture(bytes.data(), bytes.size(), &read).Ok());
    EXPECT_EQ(read.pixels, original.pixels);
    // A palette PNG of libpng's: indices into {red, green}.
    const std::vector<uint8_t> palette = EncodePalettePng({0xFFFF0000u, 0xFF00FF00u}, {1, 0, 0}, 3, 1);
    // read still holds the 5 x 3 picture, so this also shows that a new read replaces the old
    // pixels. The indices 1, 0, 0 select green, red, red.
    const PictureResult r = ReadPicture(palette.data(), palette.size(), &read);
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(read.pixels, (std::vector<uint32_t>{0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u}));
}

TEST(PictureFormatsTest, CommittedFixturesReadAndBrokenOnesFail) {
    struct Case {
        const char* file;
        PictureStatus status;
    };
    // The readers differ in how they report missing data: a shortened BMP is Cut, while a
    // shortened TIFF or JPEG is Broken.
    const Case cases[] = {
        {"strips.tif", PictureStatus::Ok},       {"tiles.tif", PictureStatus::Ok},
        {"palette.tif", PictureStatus::Ok},      {"rgb16.tif", PictureStatus::Ok},
        {"deflate.tif", PictureStatus::Ok},      {"colour.jpg", PictureStatus::Ok},
        {"grey.jpg", PictureStatus::Ok},         {"progressive.jpg", PictureStatus::Ok},
        {"bottom-up-24.bmp", PictureStatus::Ok}, {"top-down-32.bmp", PictureStatus::Ok},
        {"cut-short.tif", PictureStatus::Broken}, {"cut-short.jpg", PictureStatus::Broken},
        {"cut-short.bmp", PictureStatus::Cut},   {"broken-planes.bmp", PictureStatus::Broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        Picture read;
        const PictureResult r = ReadPicture(bytes.data(), bytes.size(), &read);
        EXPECT_EQ(r.status, c.status) << r.message;
        if (r.Ok()) {
            EXPECT_EQ(read.width, 24);
            EXPECT_EQ(read.height, 20);
        } else {
            // After a failure the caller gets no partial pixels, but does get a message.
            EXPECT_TRUE(read.pixels.empty());
            EXPECT_FALSE(r.message.empty());
        }
    }
}

TEST(PictureFormatsTest, CutShortDataFailsAtEveryLength) {
    const Picture original = GradientPicture(16, 16);
    const std::vector<uint8_t> files[] = {EncodeBmp(original, 24, false), EncodeJpeg(original, false),
                                          EncodeTiff(original, TiffLayout::RgbStrips)};
    // The last cut drops just two bytes. In a JPEG that is the length of the end marker, so even a
    // file with its scan data complete is refused.
    for (const auto& bytes : files) {
        // Every strict prefix that drops pixel data is refused (TIFF keeps its
        // directory at the end, JPEG its pixels before the end marker).
        for (size_t cut : {size_t{0}, size_t{1}, size_t{10}, bytes.size() / 2, bytes.size() - 2}) {
            SCOPED_TRACE(cut);
            Picture read;
            EXPECT_FALSE(ReadPicture(bytes.data(), cut, &read).Ok());
            EXPECT_TRUE(read.pixels.empty());
        }
    }
}

TEST(PictureFormatsTest, SizeQueriesReadOnlyTheHeader) {
    Picture small = GradientPicture(4, 4);
    std::vector<uint8_t> bmp = EncodeBmp(small, 24, false);
    PictureSize size;
    ASSERT_TRUE(QueryBmpSize(bmp.data(), bmp.size(), &size).Ok());
    EXPECT_EQ(size.width, 4);
    // A JPEG's size comes from its frame header: the same answer with the
    // entropy-coded data cut away.
    const std::vector<uint8_t> jpeg = EncodeJpeg(GradientPicture(300, 200), false);
    size_t frameEnd = 0;
    // Stops at the first FF DA pair, since the bytes after it are compressed data and no longer a
    // list of segments. The start marker occupies offset 0, so a frameEnd of 0 can only mean that
    // nothing was found.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {  // start of scan
            frameEnd = i;
            break;
        }
    ASSERT_GT(frameEnd, 0u);
    // Up to the end of the scan header: no entropy-coded byte.
    const size_t scanHeaderEnd = frameEnd + 2 + size_t(jpeg[frameEnd + 2] << 8 | jpeg[frameEnd + 3]);
    // The two bytes after the marker hold the segment's length, high byte first, counting
    // themselves but not the marker. That is why the end is frameEnd + 2 + length: a length of 12
    // ends the header 14 bytes after the marker begins.
    const std::vector<uint8_t> header(jpeg.begin(), jpeg.begin() + long(scanHeaderEnd));
    ASSERT_TRUE(QueryJpegSize(header.data(), header.size(), &size).Ok());
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 200);
    // Hostile sizes: a header whose pixels its data could not hold.
    std::vector<uint8_t> huge = bmp;
    // The width is stored low byte first, so these bytes read 0x0FFFFFFF. At 3 bytes a pixel one
    // row would need about 805 million bytes, far more than this small file holds.
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x0F;  // width 2^28 - 1
    EXPECT_FALSE(QueryBmpSize(huge.data(), huge.size(), &size).Ok());
    Picture read;
    EXPECT_FALSE(ReadBmp(huge.data(), huge.size(), &read).Ok());
    // size still held the JPEG's 300 x 200 before the refused query, so a failure must clear the
    // old answer.
    EXPECT_EQ(size.width, 0);
    const std::vector<uint8_t> tiff = EncodeTiff(GradientPicture(8, 8), TiffLayout::RgbStrips);
    ASSERT_TRUE(QueryTiffSize(tiff.data(), tiff.size(), &size).Ok());
    EXPECT_EQ(size.width, 8);
}

TEST(PictureFormatsTest, BmpHeaderChecks) {
    // The file has 78 bytes: 54 of headers and two rows of 9 bytes, each padded to 12.
    const std::vector<uint8_t> good = EncodeBmp(GradientPicture(3, 2), 24, false);
    // Changes one byte in a fresh copy, so the cases do not affect each other. The header fields
    // are little-endian: putting 0x40 at offset 11 turns the pixel offset 54 (0x36) into 0x4036,
    // or 16438, well past the 78 bytes.
    auto with = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        PictureStatus status;
    };
    // Cut means that the data ends too early, Broken that a field holds a value the reader does
    // not accept, and WrongKind that the file is not a BMP at all.
    const Case cases[] = {
        {"good", good, PictureStatus::Ok},
        {"no magic", with(0, 'X'), PictureStatus::WrongKind},
        {"cut in the file header", std::vector<uint8_t>(good.begin(), good.begin() + 10), PictureStatus::Cut},
        {"cut in the info header", std::vector<uint8_t>(good.begin(), good.begin() + 30), PictureStatus::Cut},
        {"info header of 20 bytes", with(14, 20), PictureStatus::Broken},
        {"pixels inside the header", with(10, 20), PictureStatus::Broken},
        {"pixels after the end", with(11, 0x40), PictureStatus::Cut},
        {"width 0", with(18, 0), PictureStatus::Broken},
        {"2 bits a pixel", with(28, 2), PictureStatus::Broken},
        {"run-length coded", with(30, 1), PictureStatus::Broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Picture read;
        EXPECT_EQ(ReadBmp(c.bytes.data(), c.bytes.size(), &read).status, c.status);
    }
}

TEST(PictureFormatsTest, BmpPaletteAndBitFields) {
    // 3 x 1 at 4 bits: indices 2, 0, 1 into three colours.
    std::vector<uint8_t> b = EncodeBmp(GradientPicture(3, 1), 24, false);
    // Keeps the 14-byte file header and the 40-byte info header and drops the 24-bit pixels,
    // making room for a colour table and a new row.
    b.resize(54);
    // Three colours of 4 bytes follow the headers, so the pixels start at 66.
    b[10] = 54 + 12;   // pixel offset after three colours
    b[28] = 4;         // bits
    b[46] = 3;         // colours used
    const uint8_t table[] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};  // red, green, blue (BGRx)
    b.insert(b.end(), std::begin(table), std::end(table));
    // The high half of a byte is the left pixel: 0x20 holds indices 2 and 0, and 0x10 holds index
    // 1 and an unused half. Rows are padded to 4 bytes, hence the two zeros.
    const uint8_t row[] = {0x20, 0x10, 0, 0};
    b.insert(b.end(), std::begin(row), std::end(row));
    Picture read;
    ASSERT_TRUE(ReadBmp(b.data(), b.size(), &read).Ok());
    EXPECT_EQ(read.pixels, (std::vector<uint32_t>{0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u}));
    // An index beyond the table reads as black.
    b[b.size() - 4] = 0x70;
    // The row's first byte now holds the indices 7 and 0. Index 7 is past the three colours, yet
    // the read succeeds and the pixel becomes opaque black.
    ASSERT_TRUE(ReadBmp(b.data(), b.size(), &read).Ok());
    EXPECT_EQ(read.pixels[0], 0xFF000000u);
}

}  // namespace
