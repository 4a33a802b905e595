/*
 * Checks opening, reading, drawing and closing of the one background movie. Each test writes an
 * AVI into a test folder, either built in memory or taken from a fixture, and opens it through a
 * file spec. Open fills the size, frame count, rate and frame reader and keeps the handles in a
 * shared state, which DrawFrame uses and Close empties. The counts of open files and library users
 * show whether every start is matched by an end, after failed opens too.
 */
#include "engine/scene/BackgroundMovie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32AviTesting.h"
#include "tests/engine/port/PortFilesFixture.h"
#include "tests/engine/scene/BackgroundMovieSupport.h"
#include "tests/platform/win32/AviBuilder.h"

namespace {

using avi_builder::Avi;
using avi_builder::Video;

// Supplies the output variables that Open fills. They start at -1, a value no test expects from a
// successful open, so one that was never written stands out.
class BackgroundMovieTest : public PortFilesTest {
protected:
    ToolboxFileSpec MovieFile(const std::string& bytes, const std::string& name = "clip.avi") {
        return WriteMovieFile(folder_, bytes, name);
    }
    int32_t height_ = -1, width_ = -1, frames_ = -1;
    float rate_ = -1.0f;
    PGETFRAME reader_ = nullptr;
};

// Rows of 3 pixels x 3 bytes = 9 bytes are padded to 12, so the 2 rows of a frame take 24 bytes.
// The rate is 30000 / 1001, about 29.97 frames a second.
Video TwoFrames() {
    Video v;
    v.width = 3;
    v.height = 2;
    v.rate = 30000;
    v.scale = 1001;
    v.frames = {std::string(24, 'a'), std::string(24, 'b')};
    return v;
}

TEST_F(BackgroundMovieTest, OpenReportsTheMovieAndCloseReleasesIt) {
    const ToolboxFileSpec spec = MovieFile(Avi(TwoFrames()));
    ASSERT_EQ(BackgroundMovie::Open(spec, &height_, &width_, &frames_, &rate_, &reader_), 0);
    EXPECT_EQ(height_, 2);
    EXPECT_EQ(width_, 3);
    EXPECT_EQ(frames_, 2);
    EXPECT_FLOAT_EQ(rate_, 30000.0f / 1001.0f);
    ASSERT_NE(reader_, nullptr);
    // The reference is held across Close, so the checks after it read the live state and not
    // values saved while the movie was open.
    const BackgroundMovieState& state = GetBackgroundMovieState();
    EXPECT_EQ(state.reader, reader_);
    EXPECT_NE(state.file, nullptr);
    EXPECT_NE(state.stream, nullptr);
    EXPECT_EQ(state.info.dwWidth, 3u);
    // Frames count from 0, so this is the last of the two.
    EXPECT_NE(AVIStreamGetFrame(reader_, 1), nullptr);
    EXPECT_EQ(Win32AviOpenFiles(), 1u);
    EXPECT_EQ(Win32AviUsers(), 1u);

    BackgroundMovie::Close();
    EXPECT_EQ(state.file, nullptr);
    EXPECT_EQ(state.stream, nullptr);
    EXPECT_EQ(state.reader, nullptr);
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
    EXPECT_EQ(Win32AviUsers(), 0u);
}

TEST_F(BackgroundMovieTest, FailuresGiveTheFailingStepsCode) {
    Video scaleZero = TwoFrames();
    // The rate is a quotient by the scale; a zero scale has to give 0 and still let the movie
    // open.
    scaleZero.scale = 0;
    Video noVideo = TwoFrames();
    noVideo.video = false;
    noVideo.audioFirst = true;
    // Differs from the 2 frames given on purpose: a reported 9 shows that the count was taken from
    // the file's main header and not from a stream.
    noVideo.totalFrames = 9;
    Video compressed = TwoFrames();
    compressed.compression = 0x47504A4D;  // MJPG
    struct Case {
        const char* label;
        std::string bytes;
        int32_t result;
        int32_t height, width, frames;
        float rate;
        bool stream;
    };
    // The stream column tells how far Open came. With compressed video only the last step fails,
    // so file and stream stay in the state until Close; callers must therefore close after a
    // failed open as well.
    const Case cases[] = {
        {"scale 0: a rate of 0", Avi(scaleZero), 0, 2, 3, 2, 0.0f, true},
        // The size and count read stay reported; the rate is avih's 25.
        {"no video stream", Avi(noVideo), AVIERR_NODATA, 2, 3, 9, 25.0f, false},
        {"compressed video: no reader", Avi(compressed), kBackgroundMovieNoReader, 2, 3, 2, 30000.0f / 1001.0f,
         true},
        // Nothing read: the rate is left as it was.
        {"not an AVI", std::string("RIFF\x04\0\0\0WAVE", 12), AVIERR_BADFORMAT, 0, 0, 0, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The last case expects the rate untouched, so the former case's value must not remain.
        // The size and count need no reset because a file that cannot be read sets them to 0.
        rate_ = -1.0f;
        EXPECT_EQ(BackgroundMovie::Open(MovieFile(c.bytes), &height_, &width_, &frames_, &rate_, &reader_), c.result);
        EXPECT_EQ(height_, c.height);
        EXPECT_EQ(width_, c.width);
        EXPECT_EQ(frames_, c.frames);
        EXPECT_FLOAT_EQ(rate_, c.rate);
        // reader_ is not reset between cases, so after the successful first one a failing Open has
        // to set it to null itself.
        EXPECT_EQ(reader_ != nullptr, c.result == 0);
        EXPECT_EQ(GetBackgroundMovieState().stream != nullptr, c.stream);
        BackgroundMovie::Close();
        EXPECT_EQ(Win32AviOpenFiles(), 0u);
        EXPECT_EQ(Win32AviUsers(), 0u);
    }
}

TEST_F(BackgroundMovieTest, APathThatDoesNotFitFailsTheOpen) {
    // Folder "T:\Movies" + '\' + a 255-character name passes 259 characters:
    // the open fails instead of opening a cut name.
    const std::string longName = std::string(251, 'm') + ".avi";
    // The file is written under a short name, and then only the name in the spec is replaced. 251
    // + 4 = 255 characters is the most that a one-byte length can hold.
    ToolboxFileSpec spec = MovieFile(Avi(TwoFrames()), "clip.avi");
    ToolboxCToLengthPrefixed(longName.c_str(), spec.name);
    EXPECT_EQ(BackgroundMovie::Open(spec, &height_, &width_, &frames_, &rate_, &reader_),
              kBackgroundMoviePathTooLong);
    EXPECT_EQ(GetBackgroundMovieState().file, nullptr);
    BackgroundMovie::Close();
    EXPECT_EQ(Win32AviUsers(), 0u);

    ToolboxFileSpec unknown = MovieFile(Avi(TwoFrames()));
    // No folder has this id, so no path can be made; the result is the same code as for a path
    // that is too long.
    unknown.parentId = 999999;
    EXPECT_EQ(BackgroundMovie::Open(unknown, &height_, &width_, &frames_, &rate_, &reader_),
              kBackgroundMoviePathTooLong);
    BackgroundMovie::Close();
}

TEST_F(BackgroundMovieTest, AnOpenWhileOpenClosesTheFormerMovie) {
    ASSERT_EQ(BackgroundMovie::Open(MovieFile(Avi(TwoFrames()), "a.avi"), &height_, &width_, &frames_, &rate_,
                                    &reader_),
              0);
    Video wide = TwoFrames();
    // Width 4 against 3 tells which of the two movies the outputs describe.
    wide.width = 4;
    wide.frames = {std::string(32, 'c')};
    ASSERT_EQ(BackgroundMovie::Open(MovieFile(Avi(wide), "b.avi"), &height_, &width_, &frames_, &rate_, &reader_),
              0);
    EXPECT_EQ(width_, 4);
    EXPECT_EQ(Win32AviOpenFiles(), 1u) << "the first file is released";
    EXPECT_EQ(Win32AviUsers(), 1u) << "one start for one open movie";
    BackgroundMovie::Close();
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
    EXPECT_EQ(Win32AviUsers(), 0u);

    // A failed Open (no path) followed by another Open: still one user.
    ToolboxFileSpec unknown = MovieFile(Avi(TwoFrames()));
    unknown.parentId = 999999;
    EXPECT_NE(BackgroundMovie::Open(unknown, &height_, &width_, &frames_, &rate_, &reader_), 0);
    ASSERT_EQ(BackgroundMovie::Open(MovieFile(Avi(TwoFrames())), &height_, &width_, &frames_, &rate_, &reader_), 0);
    // If each Open added a start of its own, the failed one would make this 2 and a single Close
    // would leave one behind.
    EXPECT_EQ(Win32AviUsers(), 1u);
    BackgroundMovie::Close();
    BackgroundMovie::Close();  // nothing open: nothing to end
    EXPECT_EQ(Win32AviUsers(), 0u);
}

// A frame's packed DIB (8 bits with its table, or 24 bits) as ffmpeg writes
// raw frames: 3-byte B, G, R pixels, rows from the top, no padding.
std::string TopDownBgr(const void* dib) {
    // Copied out, so that reading the header does not depend on the alignment of dib.
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    EXPECT_TRUE(header.biBitCount == 8 || header.biBitCount == 24);
    EXPECT_GT(header.biHeight, 0) << "frames are given bottom-up";
    const auto* table = static_cast<const char*>(dib) + header.biSize;
    // The pixels follow the colour table, 4 bytes an entry. This relies on biClrUsed holding the
    // real number of entries; with 0 the pixels start right after the header.
    const char* bits = table + size_t{header.biClrUsed} * 4;
    const auto width = static_cast<size_t>(header.biWidth);
    // Rows are rounded up to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 units, 12 bytes.
    const size_t rowBytes = (width * header.biBitCount + 31) / 32 * 4;
    std::string out;
    // The last row in memory is the top of the picture. Testing before the decrement lets the
    // unsigned y run from height - 1 down to 0 and stop there.
    for (auto y = static_cast<size_t>(header.biHeight); y-- > 0;) {
        const char* row = bits + y * rowBytes;
        for (size_t x = 0; x < width; ++x) {
            // The cast keeps indexes from 128 up from turning negative where char is signed. Table
            // entries begin with blue, green, red just as 24-bit pixels do, so the same 3 bytes
            // are taken from either.
            const char* pixel = header.biBitCount == 8 ? table + size_t{static_cast<uint8_t>(row[x])} * 4 : row + 3 * x;
            out.append(pixel, 3);
        }
    }
    return out;
}

TEST_F(BackgroundMovieTest, FfmpegMoviesOpenWithTheirFramesAsFfmpegDecodesThem) {
    // Sizes, counts and rates as ffprobe reports them; the raw frames are
    // ffmpeg's own decoding of each file.
    struct Case {
        const char* label;
        const char* movie;
        const char* frames;  // raw frames; null for video that is not decoded
        int32_t result, width, height, count;
        float rate;
    };
    const Case cases[] = {
        {"24 bits, top-down, 30000/1001", "bgr24.avi", "bgr24.bgr", 0, 8, 6, 5, 30000.0f / 1001.0f},
        {"8 bits with a 256-colour palette", "pal8.avi", "pal8.bgr", 0, 12, 4, 4, 10.0f},
        {"Motion JPEG: no reader", "mjpeg.avi", nullptr, kBackgroundMovieNoReader, 16, 16, 3, 25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolboxFileSpec spec = MovieFile(MovieFixture(c.movie), c.movie);
        ASSERT_EQ(BackgroundMovie::Open(spec, &height_, &width_, &frames_, &rate_, &reader_), c.result);
        EXPECT_EQ(width_, c.width);
        EXPECT_EQ(height_, c.height);
        EXPECT_EQ(frames_, c.count);
        EXPECT_FLOAT_EQ(rate_, c.rate);
        if (c.frames) {
            const std::string raw = MovieFixture(c.frames);
            const size_t frameBytes = size_t{3} * static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
            // Guards the substr calls below: 8 x 6 pixels x 3 bytes are 144 a frame, 720 for 5
            // frames. A raw file of another size would shift the frames or end too early.
            ASSERT_EQ(raw.size(), frameBytes * static_cast<size_t>(c.count));
            // The first and last frames, with the null expected one past the end, pin both ends of
            // the numbering.
            for (int32_t frame : {0, c.count - 1}) {
                const void* dib = AVIStreamGetFrame(reader_, frame);
                ASSERT_NE(dib, nullptr) << "frame " << frame;
                EXPECT_EQ(TopDownBgr(dib), raw.substr(static_cast<size_t>(frame) * frameBytes, frameBytes))
                    << "frame " << frame;
            }
            EXPECT_EQ(AVIStreamGetFrame(reader_, c.count), nullptr) << "past the last frame";
        } else {
            EXPECT_EQ(reader_, nullptr);
        }
        BackgroundMovie::Close();
        EXPECT_EQ(Win32AviOpenFiles(), 0u);
    }
}

// Frames drawn into a 4 x 4 surface.
class DrawFrameTest : public BackgroundMovieTest {
protected:
    void TearDown() override {
        // Closes here too, so a test that an assertion ended early does not leave its movie open
        // for the next one. It comes before the base fixture's TearDown, while the test folder is
        // still in use.
        BackgroundMovie::Close();
        BackgroundMovieTest::TearDown();
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    void OpenMovie(const Video& v) {
        ASSERT_EQ(BackgroundMovie::Open(MovieFile(Avi(v)), &height_, &width_, &frames_, &rate_, &reader_), 0);
    }

    MovieSurface surface_;
};

// 2 x 2 frames, each as the file stores it, and the picture seen from the
// top: a = top left, b = top right, c = bottom left, d = bottom right.
constexpr uint32_t kA = 0x102030, kB = 0x405060, kC = 0x708090, kD = 0xA0B0C0;

TEST_F(DrawFrameTest, FramesStretchOverTheRectanglesSizeAtTheOrigin) {
    // Every pixel of the 2 x 2 frame becomes a 2 x 2 block of the surface.
    const std::vector<uint32_t> stretched = {kA, kA, kB, kB, kA, kA, kB, kB, kC, kC, kD, kD, kC, kC, kD, kD};
    const uint32_t e = 0xEE;
    Video bottomUp;  // rows stored bottom first
    // The second frame has left and right swapped in both rows, so drawing the wrong frame cannot
    // pass.
    bottomUp.frames = {Frame24(kA, kB, kC, kD), Frame24(kB, kA, kD, kC)};
    Video topDown = bottomUp;
    // A negative height marks rows stored from the top. Frame24 writes its last two colours first,
    // so kA and kB are passed last to make the top row come first in the file.
    topDown.height = -2;
    topDown.frames = {Frame24(kC, kD, kA, kB)};  // top row first
    Video palette;
    palette.bits = 8;
    palette.clrUsed = 4;
    // Each entry is blue, green, red and a zero byte: 0x102030 is stored as 30 20 10 00.
    for (uint32_t colour : {kA, kB, kC, kD}) {
        palette.palette += static_cast<char>(colour & 0xFF);
        palette.palette += static_cast<char>((colour >> 8) & 0xFF);
        palette.palette += static_cast<char>((colour >> 16) & 0xFF);
        palette.palette += '\0';
    }
    // Indexes 2 and 3 (kC, kD) form the bottom row and 0 and 1 (kA, kB) the top one, each row
    // padded with two zeros. The length 8 is given because the text would otherwise end at its
    // first zero.
    palette.frames = {std::string("\x02\x03\0\0\x00\x01\0\0", 8)};  // rows of 4 bytes, bottom first
    struct Case {
        const char* label;
        Video video;
        int32_t frame;
        ShortRect rect;
        std::vector<uint32_t> expected;
    };
    // Rectangles are top, left, bottom, right. {7, 9, 9, 11} is 2 high and 2 wide, so the frame
    // lands unscaled in the top left corner. {0, 0, 1, 4} is one row of 4, into which the frame's
    // top row is stretched; the rest keeps the blank value e.
    const Case cases[] = {
        {"bottom-up 24 bits", bottomUp, 0, {{0, 0, 4, 4}}, stretched},
        {"second frame, mirrored", bottomUp, 1, {{0, 0, 4, 4}},
         {kB, kB, kA, kA, kB, kB, kA, kA, kD, kD, kC, kC, kD, kD, kC, kC}},
        {"top-down 24 bits", topDown, 0, {{0, 0, 4, 4}}, stretched},
        {"8 bits with a palette", palette, 0, {{0, 0, 4, 4}}, stretched},
        // The rectangle gives the size only: drawn at (0, 0) all the same.
        {"offset rectangle", bottomUp, 0, {{1, 1, 5, 5}}, stretched},
        {"rectangle of 2 x 2", bottomUp, 0, {{7, 9, 9, 11}}, {kA, kB, e, e, kC, kD, e, e, e, e, e, e, e, e, e, e}},
        {"wider than tall", bottomUp, 0, {{0, 0, 1, 4}}, {kA, kA, kB, kB, e, e, e, e, e, e, e, e, e, e, e, e}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenMovie(c.video);
        // The surface serves every case, so the former picture must go first; a draw that did
        // nothing would otherwise still match "stretched".
        surface_.Clear();
        EXPECT_EQ(BackgroundMovie::DrawFrame(c.frame, &surface_.map, c.rect), 0);
        EXPECT_EQ(surface_.Pixels(), c.expected);
        BackgroundMovie::Close();
    }
}

TEST_F(DrawFrameTest, FailuresDrawNothing) {
    const ShortRect whole{{0, 0, 4, 4}};
    // A valid surface and rectangle, so the lack of an open movie alone decides the result.
    EXPECT_EQ(BackgroundMovie::DrawFrame(0, &surface_.map, whole), kBackgroundMovieNoReader) << "before Open";
    Video v;
    // A 2 x 2 frame needs two rows of 8 bytes, 16 in all; this one has 5. The movie still opens,
    // and the fault shows only when the frame is asked for.
    v.frames = {Frame24(kA, kB, kC, kD), std::string(5, 'x')};  // the second frame is cut short
    OpenMovie(v);
    struct Case {
        const char* label;
        int32_t frame;
        bool surface;
        ShortRect rect;
        int32_t result;
    };
    // Frame faults and target faults have separate codes. The rectangles here have no positive
    // size: {3, 3, 3, 8} has height 0, and {4, 4, 0, 0} has its bottom above its top.
    const Case cases[] = {
        {"past the end", 2, true, whole, kBackgroundMovieNoFrame},
        {"negative frame", -1, true, whole, kBackgroundMovieNoFrame},
        {"frame shorter than its picture", 1, true, whole, kBackgroundMovieNoFrame},
        {"empty rectangle", 0, true, {{3, 3, 3, 8}}, kBackgroundMovieNotDrawn},
        {"inverted rectangle", 0, true, {{4, 4, 0, 0}}, kBackgroundMovieNotDrawn},
        {"no surface", 0, false, whole, kBackgroundMovieNotDrawn},
    };
    // One movie stays open for all cases and the surface is not cleared between them, so a pixel
    // drawn by any case shows in its own check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BackgroundMovie::DrawFrame(c.frame, c.surface ? &surface_.map : nullptr, c.rect), c.result);
        EXPECT_EQ(surface_.Pixels(), std::vector<uint32_t>(16, 0xEEu));
    }
    // Closing takes the reader away, so the call below must fail as it did before Open and not use
    // a released one.
    BackgroundMovie::Close();
    EXPECT_EQ(BackgroundMovie::DrawFrame(0, &surface_.map, whole), kBackgroundMovieNoReader) << "after Close";
}

}  // namespace
