/*
 * Checks the AVIFile calls against small AVI files built in memory. A test describes a video,
 * turns it into bytes, patches some of them if it needs damage, and writes them to a test folder;
 * the file is then opened and followed from file handle to stream to frame reader to a bitmap in
 * memory. Handles are released on the way back, and the count of open files shows whether one was
 * left behind. Frames carry distinct bytes, so a wrong row, offset or position shows up as a wrong
 * string.
 */
#include "platform/win32/Win32Avi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32AviTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "tests/platform/win32/AviBuilder.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

using avi_builder::Avi;
using avi_builder::Index;
using avi_builder::Video;
using wave_builder::Chunk;
using wave_builder::PutU32;

// Three 2x2 24-bit frames: rows of 6 bytes of pixels and 2 of padding, the
// bytes of frame f counting up from 10 x f.
std::string Frame24(int f) {
    // Frame 1 is 10 to 15, two zeros, 16 to 21, two zeros: 16 bytes, as rows are padded to a
    // multiple of 4.
    std::string out;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 6; ++i) out += static_cast<char>(10 * f + 6 * row + i);
        out += std::string(2, '\0');
    }
    return out;
}

// The valid starting point, at 25 frames a second with a relative index; tests change single
// fields of a copy, so a different result comes from that change.
Video ThreeFrames() {
    Video v;
    v.frames = {Frame24(0), Frame24(1), Frame24(2)};
    return v;
}

class Win32AviTest : public ::testing::Test {
protected:
    // The file is opened in another letter case than it was written in, so a test that opens a
    // clip also relies on path lookup ignoring case. A later call overwrites the same clip.
    HRESULT Open(const std::string& bytes, PAVIFILE* file) {
        folder_.MakeFile("Movies/clip.avi", bytes);
        return AVIFileOpenA(file, folder_.Win("MOVIES\\Clip.AVI").c_str(), OF_READ, nullptr);
    }
    // The bits of frame position through a fresh file, stream and reader,
    // all released again; "none" when there is no frame.
    std::string FrameBits(const std::string& bytes, int32_t position, BITMAPINFOHEADER* header = nullptr,
                          std::string* table = nullptr) {
        // The answer tells how far the chain got: "no file", "no reader", or "none" when there is
        // no stream or no frame. In those cases header and table are left as the caller passed
        // them.
        PAVIFILE file = nullptr;
        PAVISTREAM stream = nullptr;
        std::string result = "none";
        if (Open(bytes, &file) != AVIERR_OK) return "no file";
        if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
            if (PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr)) {
                if (const auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(reader, position))) {
                    BITMAPINFOHEADER h;
                    // Everything is copied out here because the bitmap belongs to the reader and
                    // must not be used after the reader is closed.
                    std::memcpy(&h, dib, sizeof h);
                    if (header) *header = h;
                    // The bits start after the 40-byte header and the table, at byte 52 with 3
                    // colours. This relies on the returned header giving the real number of
                    // entries, 256 rather than 0 for a full table.
                    const size_t tableBytes = size_t{h.biClrUsed} * 4;
                    if (table) table->assign(reinterpret_cast<const char*>(dib) + 40, tableBytes);
                    result.assign(reinterpret_cast<const char*>(dib) + 40 + tableBytes, h.biSizeImage);
                }
                AVIStreamGetFrameClose(reader);
            } else {
                result = "no reader";
            }
            AVIStreamRelease(stream);
        }
        AVIFileRelease(file);
        return result;
    }
    Win32TestFolder folder_;
};

TEST_F(Win32AviTest, ReportsSizeFramesAndRate) {
    struct Case {
        const char* label;
        Video video;
        HRESULT stream;  // AVIFileGetStream's answer
        uint32_t width, height, scale, rate, length;
    };
    Video scaleZero = ThreeFrames();
    scaleZero.scale = 0;
    Video ntsc = ThreeFrames();
    ntsc.scale = 1001;
    ntsc.rate = 30000;
    ntsc.length = 90;  // the header's count is reported, whatever the file holds
    // The size and the count of 7 differ from the defaults, the 3 frames and the audio stream's
    // length of 8, so they can only have come from avih. 1000000 / 40000 is again 25 frames a
    // second.
    Video audioOnly = ThreeFrames();
    audioOnly.audioFirst = true;
    audioOnly.video = false;
    audioOnly.width = 320;
    audioOnly.height = 240;
    audioOnly.totalFrames = 7;
    // The stream format holds -2, while the size reported must be 2.
    Video topDown = ThreeFrames();
    topDown.height = -2;
    Video afterAudio = ThreeFrames();
    afterAudio.audioFirst = true;
    const std::vector<Case> cases = {
        {"plain", ThreeFrames(), AVIERR_OK, 2, 2, 1, 25, 3},
        {"scale 0 kept as 0", scaleZero, AVIERR_OK, 2, 2, 0, 25, 3},
        {"fractional rate", ntsc, AVIERR_OK, 2, 2, 1001, 30000, 90},
        // No video: avih's size stays, timing from avih (40000 us a frame).
        {"no video stream", audioOnly, AVIERR_NODATA, 320, 240, 40000, 1000000, 7},
        {"top-down", topDown, AVIERR_OK, 2, 2, 1, 25, 3},
        {"video after audio", afterAudio, AVIERR_OK, 2, 2, 1, 25, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PAVIFILE file = nullptr;
        ASSERT_EQ(Open(Avi(c.video), &file), AVIERR_OK);
        AVIFILEINFOA info;
        ASSERT_EQ(AVIFileInfoA(file, &info, sizeof info), AVIERR_OK);
        EXPECT_EQ(info.dwWidth, c.width);
        EXPECT_EQ(info.dwHeight, c.height);
        EXPECT_EQ(info.dwScale, c.scale);
        EXPECT_EQ(info.dwRate, c.rate);
        EXPECT_EQ(info.dwLength, c.length);
        PAVISTREAM stream = nullptr;
        EXPECT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), c.stream);
        EXPECT_EQ(stream != nullptr, c.stream == AVIERR_OK);
        AVIStreamRelease(stream);
        AVIFileRelease(file);
    }
    // Also covers the case without video, where the file was opened but gave no stream.
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
}

TEST_F(Win32AviTest, MalformedFilesGiveErrorCodes) {
    const std::string good = Avi(ThreeFrames());
    // Renaming a list type in place keeps the sizes right, so the missing list is the one thing
    // wrong with the file.
    std::string noHeaderList = good;
    noHeaderList.replace(noHeaderList.find("hdrl"), 4, "hdrX");
    std::string noMovie = good;
    noMovie.replace(noMovie.find("movi"), 4, "movX");
    // "avih" cut to 36 bytes: a chunk too short for the picture size.
    std::string shortMain = good;
    const size_t avih = shortMain.find("avih");
    // The size follows the id, lowest byte first, and is 56 here, so changing one byte is enough.
    // The width ends at byte 36, which leaves the height outside the chunk.
    shortMain[avih + 4] = 36;
    std::string shortFormat = good;
    const size_t strf = shortFormat.find("strf");
    // One byte less than the 40-byte bitmap header.
    shortFormat[strf + 4] = 39;
    // A "LIST" size running past the file.
    std::string pastEnd = good;
    // The list's size stands in the four bytes before its type; setting the highest of them to
    // 0x40 adds 1 GiB.
    pastEnd[pastEnd.find("hdrl") - 4 + 3] = 0x40;
    struct Case {
        const char* label;
        std::string bytes;
        HRESULT expected;
    };
    const std::vector<Case> cases = {
        {"empty", "", AVIERR_BADFORMAT},
        {"a WAVE file", wave_builder::PcmWave(1, 8000, 8, 4), AVIERR_BADFORMAT},
        {"cut after the form type", good.substr(0, 12), AVIERR_BADFORMAT},
        {"no header list", noHeaderList, AVIERR_BADFORMAT},
        {"no movie list", noMovie, AVIERR_BADFORMAT},
        {"short main header", shortMain, AVIERR_BADFORMAT},
        {"short stream format", shortFormat, AVIERR_BADFORMAT},
        {"list past the end", pastEnd, AVIERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as a non-null value that is not a file, so the check for null shows that a failed
        // open clears the handle.
        PAVIFILE file = reinterpret_cast<PAVIFILE>(this);
        EXPECT_EQ(Open(c.bytes, &file), c.expected);
        EXPECT_EQ(file, nullptr);
    }
    PAVIFILE file = nullptr;
    EXPECT_EQ(AVIFileOpenA(&file, folder_.Win("missing.avi").c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
    // The clip on disk is still the last malformed one, so this answer shows that the mode is
    // refused before the contents are judged.
    EXPECT_EQ(AVIFileOpenA(&file, folder_.Win("MOVIES\\clip.avi").c_str(), 1 /* OF_WRITE */, nullptr),
              AVIERR_BADFLAGS);
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
}

TEST_F(Win32AviTest, FramesArePixelExactAndBottomUp) {
    BITMAPINFOHEADER header;
    const std::string bytes = Avi(ThreeFrames());
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(FrameBits(bytes, f, &header), Frame24(f));
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 2);
        EXPECT_EQ(header.biHeight, 2);
        EXPECT_EQ(header.biBitCount, 24);
        EXPECT_EQ(header.biCompression, BI_RGB);
        EXPECT_EQ(header.biClrUsed, 0u);
        // The file's own header has 0 here, so the reader must work the size out: 2 rows of 8
        // bytes.
        EXPECT_EQ(header.biSizeImage, 16u);
    }
    // Top-down in the file: the rows come back swapped, the height positive.
    Video topDown = ThreeFrames();
    topDown.height = -2;
    const std::string f1 = Frame24(1);
    // Whole rows of 8 bytes change places, padding included; the bytes within a row keep their
    // order.
    EXPECT_EQ(FrameBits(Avi(topDown), 1, &header), f1.substr(8, 8) + f1.substr(0, 8));
    EXPECT_EQ(header.biHeight, 2);
}

TEST_F(Win32AviTest, DepthsAndPalettes) {
    // 3x1 pictures: 8 bits (3 bytes + 1 pad), 16 bits (6 + 2), 32 bits (12).
    Video pal;
    pal.width = 3;
    pal.height = 1;
    pal.bits = 8;
    pal.clrUsed = 3;
    // The length is given because the zero bytes in the entries would end a plain C string early.
    pal.palette = std::string("\x01\x02\x03\x00\x04\x05\x06\x00\x07\x08\x09\x00", 12);
    pal.frames = {std::string("\x02\x01\x00\x00", 4)};
    BITMAPINFOHEADER header;
    std::string table;
    EXPECT_EQ(FrameBits(Avi(pal), 0, &header, &table), pal.frames[0]);
    EXPECT_EQ(header.biClrUsed, 3u);
    EXPECT_EQ(table, pal.palette);

    // No count: 256 entries, those the file leaves out black.
    Video full = pal;
    full.clrUsed = 0;
    // Two entries of 4 bytes are left in the file, so 254 of the 256 must be filled in.
    full.palette = pal.palette.substr(0, 8);
    EXPECT_EQ(FrameBits(Avi(full), 0, &header, &table), pal.frames[0]);
    EXPECT_EQ(header.biClrUsed, 256u);
    EXPECT_EQ(table, full.palette + std::string(254 * 4, '\0'));

    for (uint16_t bits : {uint16_t{16}, uint16_t{32}}) {
        SCOPED_TRACE(bits);
        Video v = pal;
        v.bits = bits;
        v.clrUsed = 0;
        v.palette.clear();
        // The pattern also puts non-zero bytes in the padding (6 and 7 at 16 bits), so rows must
        // come back as stored. Unlike at 8 bits, a colour count of 0 here means no table.
        v.frames = {wave_builder::Pattern(bits == 16 ? 8 : 12)};
        EXPECT_EQ(FrameBits(Avi(v), 0, &header, &table), v.frames[0]);
        EXPECT_EQ(header.biBitCount, bits);
        EXPECT_TRUE(table.empty());
    }
}

TEST_F(Win32AviTest, FramesFoundThroughIndexOrWalk) {
    struct Case {
        const char* label;
        Index index;
        bool records;
        bool audioFirst;
    };
    // Nothing in the file says which kind of offset its index uses, so the reader has to find out:
    // the first frame's entry holds 4 when relative and 224 when absolute. Without an index the
    // frames are found by going through the chunks, entering "rec " lists on the way.
    const std::vector<Case> cases = {
        {"relative index", Index::Relative, false, false},
        {"absolute index", Index::Absolute, false, false},
        {"walk", Index::None, false, false},
        {"walk through records", Index::None, true, false},
        {"index with records", Index::Relative, true, false},
        {"audio between frames, indexed", Index::Relative, false, true},
        {"audio between frames, walked", Index::None, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Video v = ThreeFrames();
        v.index = c.index;
        v.records = c.records;
        // The video then becomes stream 1, with "01db" chunks between "00wb" ones, so chunks must
        // be picked by stream number.
        v.audioFirst = c.audioFirst;
        const std::string bytes = Avi(v);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(FrameBits(bytes, f), Frame24(f)) << f;
        EXPECT_EQ(FrameBits(bytes, 3), "none");
        EXPECT_EQ(FrameBits(bytes, -1), "none");
    }
}

TEST_F(Win32AviTest, BadFramesGiveNone) {
    // Frame 1 shorter than the picture.
    Video v = ThreeFrames();
    // One byte short of the 16 the picture needs. The frame gives nothing but keeps its position,
    // so frame 2 is still found at 2.
    v.frames[1] = Frame24(1).substr(0, 15);
    std::string bytes = Avi(v);
    EXPECT_EQ(FrameBits(bytes, 0), Frame24(0));
    EXPECT_EQ(FrameBits(bytes, 1), "none");
    EXPECT_EQ(FrameBits(bytes, 2), Frame24(2));

    // The index names frame 0 at an offset outside "movi": the entry is
    // ignored, so the file's frames 1 and 2 are the stream's 0 and 1.
    bytes = Avi(ThreeFrames());
    // The index is the last chunk, with three entries of 16 bytes: id, flags, offset, size.
    const size_t firstEntry = bytes.size() - 3 * 16;
    std::string outside = bytes;
    // The highest byte of the offset, which turns 4 into 0x10000004.
    outside[firstEntry + 8 + 3] = 0x10;
    EXPECT_EQ(FrameBits(outside, 0), Frame24(1));
    EXPECT_EQ(FrameBits(outside, 1), Frame24(2));
    EXPECT_EQ(FrameBits(outside, 2), "none");

    // Frame 2's chunk renamed after the index was written: the chunk header
    // is checked again.
    std::string renamed = bytes;
    // Steps back from the frame's data over the chunk's id and size. The index still names "00db"
    // at this place.
    const size_t chunk2 = bytes.find(Frame24(2)) - 8;
    renamed.replace(chunk2, 4, "99db");
    EXPECT_EQ(FrameBits(renamed, 2), "none");
}

TEST_F(Win32AviTest, OnlyUncompressedVideoGetsAReader) {
    struct Case {
        const char* label;
        uint16_t bits;
        uint32_t compression;
        int32_t width, height;
    };
    // The stream is found in these cases, but no reader is given for it. Sizes need more than 32
    // bits: 65536 x 65536 x 4 is 2 to the power 34, which would be cut to 0 and pass as small.
    const std::vector<Case> cases = {
        {"compressed", 24, 0x47504A4D /* MJPG */, 2, 2},
        {"bit fields", 16, BI_BITFIELDS, 2, 2},
        {"4 bits", 4, 0, 2, 2},
        {"zero width", 24, 0, 0, 2},
        {"zero height", 24, 0, 2, 0},
        {"negative width", 24, 0, -2, 2},
        {"picture over the maximum", 32, 0, 65536, 65536},
        {"row over the maximum", 32, 0, 0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Video v = ThreeFrames();
        v.bits = c.bits;
        v.compression = c.compression;
        v.width = c.width;
        v.height = c.height;
        EXPECT_EQ(FrameBits(Avi(v), 0), "no reader");
    }
    // The largest picture is allowed (no frame holds it here).
    Video largest = ThreeFrames();
    largest.bits = 32;
    largest.width = 4096;
    largest.height = 4096;
    // A picture of 64 MiB. "none" instead of "no reader" shows that the reader was opened and that
    // just the 16-byte frame was too short.
    EXPECT_EQ(FrameBits(Avi(largest), 0), "none");
}

TEST_F(Win32AviTest, HandlesKeepTheFileOpenUntilAllAreReleased) {
    AVIFileInit();
    AVIFileInit();
    EXPECT_EQ(Win32AviUsers(), 2u);
    PAVIFILE file = nullptr;
    ASSERT_EQ(Open(Avi(ThreeFrames()), &file), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    // Type 0 asks for the first stream of whatever type.
    ASSERT_EQ(AVIFileGetStream(file, &stream, 0, 0), AVIERR_OK);
    PAVISTREAM none = nullptr;
    EXPECT_EQ(AVIFileGetStream(file, &none, streamtypeVIDEO, 1), AVIERR_NODATA);
    PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(reader, nullptr);
    // The counts returned are those of the handles, and both reach 0 here. The file itself stays
    // open because the reader still uses it, and closing the reader then closes the file.
    EXPECT_EQ(AVIFileRelease(file), 0u);
    EXPECT_EQ(AVIStreamRelease(stream), 0u);
    EXPECT_EQ(Win32AviOpenFiles(), 1u);
    EXPECT_NE(AVIStreamGetFrame(reader, 0), nullptr);
    EXPECT_EQ(AVIStreamGetFrameClose(reader), AVIERR_OK);
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
    // Stale handles are refused.
    EXPECT_EQ(AVIStreamGetFrame(reader, 0), nullptr);
    EXPECT_EQ(AVIStreamGetFrameClose(reader), AVIERR_BADHANDLE);
    // A stale handle gives the same 0 as a real last release, so this answer cannot tell the two
    // apart.
    EXPECT_EQ(AVIFileRelease(file), 0u);
    AVIFILEINFOA info;
    EXPECT_EQ(AVIFileInfoA(file, &info, sizeof info), AVIERR_BADHANDLE);
    // One exit more than there were inits: the count must stop at 0 and not wrap.
    AVIFileExit();
    AVIFileExit();
    AVIFileExit();
    EXPECT_EQ(Win32AviUsers(), 0u);
}

TEST_F(Win32AviTest, HostileCountsSizeNothing) {
    // Counts of 4 billion frames in both headers and an index of 100000
    // entries that all point past "movi": opens, reports the counts, finds
    // no frame.
    Video v = ThreeFrames();
    // Just below 0xFFFFFFFF, which the builder would replace with the real number of frames.
    v.totalFrames = 0xFFFFFFF0u;
    v.length = 0xFFFFFFF0u;
    std::string bytes = Avi(v);
    std::string entries;
    for (int i = 0; i < 100000; ++i) {
        entries += "00db";
        PutU32(entries, 0x10);
        PutU32(entries, 0x7FFFFF00u);
        PutU32(entries, 0xFFFFFFFFu);
    }
    const size_t idx1 = bytes.rfind("idx1");
    // The new index takes 1.6 MB, so the file really holds its entries and they cannot be turned
    // down for their number alone.
    bytes = bytes.substr(0, idx1) + Chunk("idx1", entries);
    // The RIFF size counts what follows the first 8 bytes and has to match the longer file, or the
    // open could fail for another reason.
    const uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riffSize, 4);
    PAVIFILE file = nullptr;
    ASSERT_EQ(Open(bytes, &file), AVIERR_OK);
    AVIFILEINFOA info;
    AVIFileInfoA(file, &info, sizeof info);
    EXPECT_EQ(info.dwLength, 0xFFFFFFF0u);
    AVIFileRelease(file);
    // The three good frames are still in "movi", so this also fixes that an index without one
    // usable entry does not lead to a walk through the chunks.
    EXPECT_EQ(FrameBits(bytes, 0), "none");
}

}  // namespace
