/*
 * Checks the multimedia file calls on small RIFF files that are built in memory, written to a test
 * folder and opened through a Windows path. The usual path is to descend into the form, then to a
 * chunk within it, read, and ascend before looking for the next chunk. Both steps work from the
 * current file position, so the order of seeks, reads and ascents decides what is found. Damaged
 * sizes, forms of other types and closed handles cover the refusals.
 */
#include "platform/win32/Win32Mmio.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32MciTesting.h"
#include "tests/platform/win32/Win32TestFolder.h"
#include "tests/platform/win32/WaveBuilder.h"

namespace {

using namespace wave_builder;

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

class Win32MmioTest : public ::testing::Test {
protected:
    // Writes bytes to "T:\Sounds\clip.wav" and opens it (named in another
    // case, as scenes written on Windows do).
    HMMIO OpenBytes(const std::string& bytes) {
        folder_.MakeFile("Sounds/clip.wav", bytes);
        return mmioOpenA(folder_.Win("SOUNDS\\Clip.WAV").c_str(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    }
    Win32TestFolder folder_;
};

// Descends to the form, then to id inside it; the result of the second step.
uint32_t FindInForm(HMMIO file, FOURCC id, MMCKINFO* chunk) {
    MMCKINFO form;
    form.fccType = kWave;
    // A failure to find the form is returned as it is, and the chunk is then left untouched.
    if (const uint32_t error = mmioDescend(file, &form, nullptr, MMIO_FINDRIFF)) return error;
    chunk->ckid = id;
    // Passing the form as parent keeps the search within its bounds.
    return mmioDescend(file, chunk, &form, MMIO_FINDCHUNK);
}

TEST_F(Win32MmioTest, WalksAWaveFileAsTheSoundTrackDoes) {
    // "LIST" (odd size, padded) before "fmt ", then "data".
    const std::string format = Format(2, 22050, 16);
    const std::string bytes = Riff(Chunk("LIST", "INFOabc") + Chunk("fmt ", format) + Chunk("data", Pattern(40)));
    HMMIO file = OpenBytes(bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Win32MmioOpenCount(), 1u);

    MMCKINFO form;
    form.fccType = kWave;
    ASSERT_EQ(mmioDescend(file, &form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(form.ckid, FOURCC_RIFF);
    // The size field leaves out the 8 bytes of id and size before it. The file has 12 + 16 + 24 +
    // 48 = 100 bytes, so the form's size is 92.
    EXPECT_EQ(form.cksize, bytes.size() - 8);
    EXPECT_EQ(form.dwDataOffset, 8u);
    // A seek by 0 from the current position moves nothing and just reports where the descent
    // stopped.
    EXPECT_EQ(mmioSeek(file, 0, kMmioSeekFromCurrent), 12);  // after the form type

    MMCKINFO fmt;
    fmt.ckid = kFmt;
    ASSERT_EQ(mmioDescend(file, &fmt, &form, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // 12 + "LIST" header 8 + 7 bytes + pad 1 = 28; data after the 8-byte header.
    EXPECT_EQ(fmt.dwDataOffset, 36u);
    EXPECT_EQ(fmt.cksize, 16u);
    char read[16];
    EXPECT_EQ(mmioRead(file, read, 16), 16);
    EXPECT_EQ(std::string(read, 16), format);
    // Ascending puts the position at the end of "fmt ", 36 + 16 = 52, where the header of "data"
    // begins.
    ASSERT_EQ(mmioAscend(file, &fmt, 0), MMSYSERR_NOERROR);

    MMCKINFO data;
    data.ckid = kData;
    ASSERT_EQ(mmioDescend(file, &data, &form, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(data.cksize, 40u);
    // The data starts at 52 + 8 = 60, so this lands on 70 and leaves 30 of the 40 bytes to read.
    EXPECT_EQ(mmioSeek(file, 10, kMmioSeekFromCurrent), static_cast<int32_t>(data.dwDataOffset + 10));
    char samples[100];
    EXPECT_EQ(mmioRead(file, samples, 100), 30);  // cut at the end of the file
    EXPECT_EQ(samples[0], 10);
    EXPECT_EQ(mmioRead(file, samples, 100), 0);
    EXPECT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);

    // A closed handle is refused by every call.
    EXPECT_EQ(mmioRead(file, samples, 1), -1);
    EXPECT_EQ(mmioSeek(file, 0, kMmioSeekFromStart), -1);
    EXPECT_EQ(mmioDescend(file, &data, nullptr, 0), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioAscend(file, &data, 0), MMIOERR_CANNOTSEEK);
    EXPECT_EQ(mmioClose(file, 0), MMSYSERR_INVALHANDLE);
}

TEST_F(Win32MmioTest, ChunkSizesAreCheckedAgainstTheirParentAndTheFile) {
    const std::string fmt = Chunk("fmt ", Format(1, 8000, 8));
    struct Case {
        const char* label;
        std::string bytes;
        FOURCC sought;
        uint32_t result;
        uint32_t size;  // when found
    };
    // A "data" chunk whose size is 0 or runs too far is cut to the bytes that are there, and an
    // overlong form likewise ends with the file. Other chunks that overrun their form end the
    // search as not found. With a form size of 20 the form ends at 8 + 20 = 28, but "fmt " runs
    // from 12 to 36, so "data" is not reached. The cut at 18 bytes leaves 6 of the 8 header bytes
    // after the form's 12.
    const Case cases[] = {
        {"data of its true size", Riff(fmt + Chunk("data", Pattern(10))), kData, MMSYSERR_NOERROR, 10},
        {"data of size 0 (streamed)", Riff(fmt + Chunk("data", Pattern(10), 0)), kData, MMSYSERR_NOERROR, 10},
        {"data of size 0xFFFFFFFF", Riff(fmt + Chunk("data", Pattern(10), 0xFFFFFFFFu)), kData, MMSYSERR_NOERROR,
         10},
        {"data longer than the file", Riff(fmt + Chunk("data", Pattern(10), 1000000)), kData, MMSYSERR_NOERROR, 10},
        {"form size 0xFFFFFFFF", Riff(fmt + Chunk("data", Pattern(6)), "WAVE", 0xFFFFFFFFu), kData,
         MMSYSERR_NOERROR, 6},
        {"form longer than the file", Riff(fmt + Chunk("data", Pattern(6)), "WAVE", 5000), kData, MMSYSERR_NOERROR,
         6},
        {"unknown chunk skipped", Riff(Chunk("junk", "xyz") + fmt + Chunk("data", "ab")), kData, MMSYSERR_NOERROR,
         2},
        {"fmt past its form", Riff(Chunk("fmt ", Format(1, 8000, 8), 4000)), kFmt, MMIOERR_CHUNKNOTFOUND, 0},
        {"chunk before fmt past its form", Riff(Chunk("LIST", "INFO", 900) + fmt), kFmt, MMIOERR_CHUNKNOTFOUND, 0},
        {"form shorter than its chunks", Riff(fmt + Chunk("data", "abcd"), "WAVE", 20), kData,
         MMIOERR_CHUNKNOTFOUND, 0},
        {"header cut off", Riff(fmt).substr(0, 18), kFmt, MMIOERR_CHUNKNOTFOUND, 0},
        {"no such chunk", Riff(fmt), kData, MMIOERR_CHUNKNOTFOUND, 0},
        {"odd chunk without its pad byte at the end", Riff(fmt + Chunk("data", "abc", kTrueSize, false)), kData,
         MMSYSERR_NOERROR, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HMMIO file = OpenBytes(c.bytes);
        ASSERT_NE(file, nullptr);
        MMCKINFO chunk;
        EXPECT_EQ(FindInForm(file, c.sought, &chunk), c.result);
        if (c.result == MMSYSERR_NOERROR) {
            EXPECT_EQ(chunk.cksize, c.size);
        }
        mmioClose(file, 0);
    }
}

TEST_F(Win32MmioTest, FormsAreFoundByType) {
    const std::string bytes = Riff(Chunk("LIST", "INFOab"), "AVI ") + Riff(Chunk("fmt ", "x"), "WAVE");
    HMMIO file = OpenBytes(bytes);
    ASSERT_NE(file, nullptr);
    MMCKINFO form;
    form.fccType = kWave;
    ASSERT_EQ(mmioDescend(file, &form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(form.dwDataOffset, 26u + 8u);  // the second form, after 8 + 4 + 14 bytes
    // Offset 12 is the first chunk of the first form, just past its type.
    ASSERT_EQ(mmioSeek(file, 12, kMmioSeekFromStart), 12);
    MMCKINFO list;
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioDescend(file, &list, nullptr, MMIO_FINDLIST), MMSYSERR_NOERROR);
    // The size includes the 4-byte list type: "INFO" plus "ab".
    EXPECT_EQ(list.cksize, 6u);
    // Without a find flag: the chunk at the position, whatever it is.
    ASSERT_EQ(mmioSeek(file, 0, kMmioSeekFromStart), 0);
    MMCKINFO any;
    ASSERT_EQ(mmioDescend(file, &any, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(any.fccType, mmioFOURCC('A', 'V', 'I', ' '));
    // RIFX (big-endian RIFF) is no "RIFF".
    mmioClose(file, 0);
    file = OpenBytes(Riff(Chunk("fmt ", "x"), "WAVE", kTrueSize, "RIFX"));
    form.fccType = kWave;
    EXPECT_EQ(mmioDescend(file, &form, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
    mmioClose(file, 0);
}

TEST_F(Win32MmioTest, SeeksAndOpens) {
    HMMIO file = OpenBytes("0123456789");
    ASSERT_NE(file, nullptr);
    struct Case {
        int32_t offset, origin, result;
    };
    // The cases run in order on one handle of 10 bytes, each from where the last left it: 4, then
    // 4 + 2 = 6, then 10 - 1 = 9. From 9, going back 10 would be negative and is refused. Seeking
    // past the end to 100 is allowed, but adding 0x7FFFFFFF to that overflows and is refused, as
    // is the unknown origin 7.
    const Case cases[] = {
        {4, kMmioSeekFromStart, 4}, {2, kMmioSeekFromCurrent, 6}, {-1, kMmioSeekFromEnd, 9},
        {-10, kMmioSeekFromCurrent, -1}, {100, kMmioSeekFromStart, 100}, {0x7FFFFFFF, kMmioSeekFromCurrent, -1},
        {0, 7, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(mmioSeek(file, c.offset, c.origin), c.result) << c.offset;
    char byte = 0;
    EXPECT_EQ(mmioRead(file, &byte, 1), 0);  // past the end
    EXPECT_EQ(mmioRead(file, &byte, -1), -1);
    ASSERT_EQ(mmioSeek(file, 3, kMmioSeekFromStart), 3);
    EXPECT_EQ(mmioRead(file, &byte, 1), 1);
    EXPECT_EQ(byte, '3');
    mmioClose(file, 0);

    MMIOINFO info;
    EXPECT_EQ(mmioOpenA(folder_.Win("Sounds\\none.wav").c_str(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    // The clip exists by now, so it is the mode that gets refused; wErrorRet tells this from a
    // missing file, since both return null.
    EXPECT_EQ(mmioOpenA(folder_.Win("Sounds\\clip.wav").c_str(), &info, 0x2 /* MMIO_READWRITE */), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_CANNOTOPEN);
    EXPECT_EQ(mmioOpenA(nullptr, &info, MMIO_READ), nullptr);
}

}  // namespace
