/*
 * Drives ClipboardDispatcher through its get, put and query operations against the Win32 clipboard
 * and toolbox handles. The fixture's Put, Get and Query wrap the one entry point, while PutBlock
 * and PutBitmap fill the clipboard directly, as a foreign program would. Gets report through the
 * answer, the size and the handle's bytes; queries report through the answer and the scrap fields
 * of the shared PortStartupState. Several tests also compare the count of global blocks to see
 * that failed puts leave none behind.
 */
#include "engine/port/ClipboardDispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxHandles.h"
#include "platform/win32/Win32ClipboardTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MemoryTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

// The operation is the dispatcher's first argument.
constexpr int32_t kGet = 0, kPut = 1, kQuery = 2;

class ClipboardDispatcherTest : public PortPlatformTest {
protected:
    // Handles made by Get live until here, so that a test need not free them on each way out; one
    // of them arrives still locked.
    void TearDown() override {
        for (ToolboxHandle h : handles_) ToolboxDisposeHandle(h);
        PortPlatformTest::TearDown();
    }

    // Bytes are taken by value because the dispatcher gets a pointer to data it may write to, and
    // the size goes in by address.
    static uint8_t Put(uint32_t type, std::vector<uint8_t> bytes) {
        int32_t size = static_cast<int32_t>(bytes.size());
        return ClipboardDispatcher(kPut, 0, nullptr, nullptr, type, bytes.data(), &size);
    }
    // Reads format into a new handle (or without one): the answer, the
    // size, and the handle's bytes.
    struct Read {
        uint8_t answer = 0;
        int32_t size = 0;
        std::vector<uint8_t> bytes;
    };
    Read Get(int32_t format, bool withHandle, HDC context = nullptr) {
        Read r;
        // The handle starts with size 0, so the bytes found in it later are there because the
        // dispatcher grew it.
        ToolboxHandle handle = withHandle ? ToolboxNewHandle(0) : nullptr;
        if (handle) handles_.push_back(handle);
        r.answer = ClipboardDispatcher(kGet, format, context, handle, 0, nullptr, &r.size);
        if (handle) {
            EXPECT_FALSE(ToolboxHandleIsLocked(handle)) << "the fill ends unlocked";
            // The handle is dereferenced only after the call, because growing it may have moved
            // its block.
            r.bytes.assign(*handle, *handle + ToolboxGetHandleSize(handle));
        }
        return r;
    }
    // A query has no size argument; the size it finds goes to scrapSize in the startup state.
    static uint8_t Query(int32_t format) {
        return ClipboardDispatcher(kQuery, format, nullptr, nullptr, 0, nullptr, nullptr);
    }
    // Puts a block of the format on the clipboard the way another program
    // would.
    static void PutBlock(uint32_t format, const std::vector<uint8_t>& bytes) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        // Once this succeeds the clipboard owns the block, so it is not freed here. The same holds
        // for the bitmap in PutBitmap.
        ASSERT_EQ(SetClipboardData(format, block), block);
        ASSERT_TRUE(CloseClipboard());
    }
    // Puts a 24-bit bitmap of width x height on the clipboard, its bottom-left
    // pixel 0x123456 and its top-left 0xABCDEF.
    static void PutBitmap(int32_t width, int32_t height) {
        BITMAPINFO info;
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height makes the rows run bottom-up in memory, yet SetPixel counts y from the
        // top: height - 1 is the bottom row, which comes first in the bits.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HDC context = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(context, bitmap);
        SetPixel(context, 0, height - 1, RGB(0x12, 0x34, 0x56));
        SetPixel(context, 0, 0, RGB(0xAB, 0xCD, 0xEF));
        // The bitmap has to leave the context before the context is deleted and the clipboard
        // takes the bitmap over.
        SelectObject(context, old);
        DeleteDC(context);
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
        ASSERT_TRUE(CloseClipboard());
    }
    // Five 16-bit values from offset 0.
    static std::vector<uint16_t> Header(const std::vector<uint8_t>& bytes) {
        // The bytes must number at least 10; callers assert the full size first.
        std::vector<uint16_t> words(5);
        std::memcpy(words.data(), bytes.data(), 10);
        return words;
    }
    // A DIB block: a 40-byte header of a 3 x 2, 24-bit image (image size 24)
    // and its 24 pixel bytes 0, 1, ... 23.
    static std::vector<uint8_t> Dib3x2() {
        BITMAPINFOHEADER h;
        h.biSize = 40;
        h.biWidth = 3;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 24;
        // A row is 3 x 3 = 9 bytes, padded to a multiple of four: 12. Two rows make 24.
        h.biSizeImage = 24;
        std::vector<uint8_t> bytes(sizeof h);
        std::memcpy(bytes.data(), &h, sizeof h);
        for (uint8_t i = 0; i < 24; ++i) bytes.push_back(i);
        return bytes;
    }

    std::vector<ToolboxHandle> handles_;
};

TEST_F(ClipboardDispatcherTest, TextPutAndReadBackWithoutItsFinalByte) {
    const std::string text = "hello";
    // The + 1 takes the NUL along, so six bytes go onto the clipboard.
    ASSERT_EQ(Put(kScrapTypeText, std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1)), 1);
    // Without a handle a get only reports the size.
    const Read bare = Get(1, false);
    EXPECT_EQ(bare.answer, 1);
    EXPECT_EQ(bare.size, 5) << "six bytes less the NUL";
    const Read filled = Get(1, true);
    EXPECT_EQ(filled.answer, 1);
    EXPECT_EQ(filled.size, 5);
    EXPECT_EQ(std::string(filled.bytes.begin(), filled.bytes.end()), "hello");
    EXPECT_EQ(Query(1), 0) << "text is not a queried format";
}

TEST_F(ClipboardDispatcherTest, APictureGoesAsADibAndComesBackWithItsHeader) {
    std::vector<uint8_t> picture(10, 0);  // the header the library wrote
    const std::vector<uint8_t> dib = Dib3x2();
    picture.insert(picture.end(), dib.begin(), dib.end());
    ASSERT_EQ(Put(kScrapTypePicture, picture), 1);
    ASSERT_NE(GetClipboardData(CF_DIB), nullptr);
    // 74 bytes went in; 40 of header and 24 of pixels remain.
    EXPECT_EQ(GlobalSize(GetClipboardData(CF_DIB)), 64u) << "the picture less its 10-byte header";

    const Read r = Get(8, true);
    EXPECT_EQ(r.answer, 1);
    // 64 block bytes + 10.
    EXPECT_EQ(r.size, 74);
    ASSERT_EQ(r.bytes.size(), 74u);
    EXPECT_EQ(Header(r.bytes), (std::vector<uint16_t>{74, 0, 0, 2, 3})) << "size, 0, 0, height, width";
    // The block follows the 10-byte picture header unchanged, so a put and a get give back the
    // same DIB.
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), r.bytes.begin() + 10));
    EXPECT_EQ(Get(8, false).size, 74);

    // This refers to the live state, so each query's changes show without fetching it again.
    const PortStartupState& s = GetPortStartupState();
    ASSERT_EQ(Query(8), 1);
    // Image size 24 + header size 40 + 10.
    EXPECT_EQ(s.scrapSize, 74);
    EXPECT_EQ(s.scrapFirstFlag, 1);
    EXPECT_EQ(s.scrapSecondFlag, 1);
    EXPECT_EQ(s.scrapChanges, 1);
    ASSERT_EQ(Query(8), 1);
    EXPECT_EQ(s.scrapChanges, 2) << "each query counts a change";
}

// The fifty bytes are the 10-byte picture header and a 40-byte bitmap header. A bitmap has no
// block to copy, so both headers are made up and the pixels are fetched through the context handed
// in.
TEST_F(ClipboardDispatcherTest, ABitmapIsOfferedWithAFiftyByteHeader) {
    PutBitmap(3, 2);
    ASSERT_EQ(Query(2), 1);
    // Row: 3 x 3 = 9 bytes rounded up to 12; 12 x 2 + 50.
    EXPECT_EQ(GetPortStartupState().scrapSize, 74);
    EXPECT_EQ(Get(2, false).size, 74);

    HDC context = CreateCompatibleDC(nullptr);
    const Read r = Get(2, true, context);
    DeleteDC(context);
    ASSERT_EQ(r.answer, 1);
    ASSERT_EQ(r.size, 74);
    ASSERT_EQ(r.bytes.size(), 74u);
    EXPECT_EQ(Header(r.bytes), (std::vector<uint16_t>{74, 0, 0, 2, 3}));
    BITMAPINFOHEADER h;
    // Copied out because offset 10 is not aligned for the header's 32-bit fields.
    std::memcpy(&h, r.bytes.data() + 10, sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biXPelsPerMeter, 2800);
    EXPECT_EQ(h.biYPelsPerMeter, 2800);
    // Bottom row first, blue, green, red.
    EXPECT_EQ(r.bytes[50], 0x56);
    EXPECT_EQ(r.bytes[51], 0x34);
    EXPECT_EQ(r.bytes[52], 0x12);
    // Pixels start at byte 50, and a row of 9 bytes is padded to 12, so the top row is at 62.
    EXPECT_EQ(r.bytes[62], 0xEF) << "the top row starts 12 bytes on";
}

TEST_F(ClipboardDispatcherTest, QueriesWithoutDataAnswerFalseAndChangeNothing) {
    PortStartupState& s = GetPortStartupState();
    // A value other than 0, so that a query that clears the size without finding data is noticed.
    s.scrapSize = 7;
    // 2, 8 and 1 are the bitmap, DIB and text formats the other tests use; here the clipboard is
    // empty, so even these give no data.
    for (int32_t format : {2, 8, 1, 15}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(Query(format), 0);
        const Read r = Get(format, true);
        EXPECT_EQ(r.answer, 0);
        EXPECT_EQ(r.size, kClipboardNoData);
        EXPECT_TRUE(r.bytes.empty());
    }
    EXPECT_EQ(s.scrapSize, 7);
    EXPECT_EQ(s.scrapChanges, 0);
    EXPECT_EQ(s.scrapFirstFlag, 0);
    EXPECT_EQ(s.scrapSecondFlag, 0);
}

// 3 and 4 answer 0 whatever the format. 7 gives back the low byte of the format argument: 0x1234
// becomes 0x34. A put without a size pointer answers 0.
TEST_F(ClipboardDispatcherTest, OtherOperations) {
    EXPECT_EQ(ClipboardDispatcher(3, 0x1234, nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(ClipboardDispatcher(4, 0x1234, nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(ClipboardDispatcher(7, 0x1234, nullptr, nullptr, 0, nullptr, nullptr), 0x34);
    EXPECT_EQ(ClipboardDispatcher(kPut, 0, nullptr, nullptr, kScrapTypeText, nullptr, nullptr), 0)
        << "no size";
}

TEST_F(ClipboardDispatcherTest, RefusedPutsKeepNoBlock) {
    const size_t blocks = Win32GlobalBlockCount();
    // A refused block never passes to the clipboard, so it still belongs to the dispatcher, which
    // has to free it.
    Win32SetClipboardRefusesData(true);
    EXPECT_EQ(Put(kScrapTypeText, {'a', 0}), 0);
    EXPECT_EQ(Put(kScrapTypePicture, std::vector<uint8_t>(60, 1)), 0);
    Win32SetClipboardRefusesData(false);
    EXPECT_EQ(Win32GlobalBlockCount(), blocks) << "the refused blocks are freed";

    struct Case {
        const char* label;
        uint32_t type;
        size_t size;
    };
    const Case cases[] = {
        {"picture shorter than its header", kScrapTypePicture, 9},
        {"picture of its header alone: an empty block", kScrapTypePicture, 10},
        {"empty text", kScrapTypeText, 0},
        {"unknown type", 0x5354524E, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each of these leaves nothing to store: 9 bytes are less than the picture header, 10
        // bytes less the header are 0, the text has no bytes, and the last type is neither text
        // nor picture.
        EXPECT_EQ(Put(c.type, std::vector<uint8_t>(c.size, 'x')), 0);
        EXPECT_EQ(Win32GlobalBlockCount(), blocks);
    }
    // One allocation is made to fail, so this put ends without a block; the next one fails because
    // the clipboard is already open.
    Win32FailGlobalAllocations(1);
    EXPECT_EQ(Put(kScrapTypeText, {'a', 0}), 0) << "no block";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Put(kScrapTypeText, {'a', 0}), 0) << "the clipboard is open elsewhere";
    ASSERT_TRUE(CloseClipboard());
    // Compared again at the end, to cover the put that met the open clipboard as well.
    EXPECT_EQ(Win32GlobalBlockCount(), blocks);
}

TEST_F(ClipboardDispatcherTest, HostileBlocks) {
    // A DIB block shorter than its bitmap header holds no data.
    PutBlock(CF_DIB, std::vector<uint8_t>(12, 0xFF));
    // Twelve bytes cannot hold the 40-byte header, so neither the query nor the get reads fields
    // from it.
    EXPECT_EQ(Query(8), 0);
    Read r = Get(8, true);
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.size, kClipboardNoData);

    // A header whose image size runs past 32 bits: 0xFFFFFFF0 + 40 + 10.
    std::vector<uint8_t> dib = Dib3x2();
    const uint32_t huge = 0xFFFFFFF0;
    // Offset 20 is biSizeImage: three 32-bit fields, two 16-bit ones and biCompression come before
    // it.
    std::memcpy(dib.data() + 20, &huge, sizeof huge);
    PutBlock(CF_DIB, dib);
    // The sum is 2^32 + 34, which would wrap to a believable 34; the query answers 0 and counts no
    // change instead.
    EXPECT_EQ(Query(8), 0);
    EXPECT_EQ(GetPortStartupState().scrapChanges, 0);
    r = Get(8, true);
    EXPECT_EQ(r.answer, 1) << "the read itself goes by the block's size";
    // 64 bytes of block and the 10-byte header; the false image size plays no part.
    EXPECT_EQ(r.size, 74);

    // Text of its NUL alone: size 0, nothing copied.
    PutBlock(CF_TEXT, {0});
    // One byte less the NUL is 0, and that still counts as a successful read: the answer is 1,
    // unlike the case without data.
    r = Get(1, true);
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.size, 0);
    EXPECT_TRUE(r.bytes.empty());
}

// If the row size were kept in 16 bits, two rows would come to 4 x 2 + 50 = 58 bytes, far too
// small for the pixels. Width 21846 is the first at which 24-bit rows pass 65535 bytes.
TEST_F(ClipboardDispatcherTest, AWideBitmapsRowSizeDoesNotWrapAt16Bits) {
    // 21846 x 3 = 65538, rounded up to 65540: 4 in 16 bits.
    PutBitmap(21846, 2);
    ASSERT_EQ(Query(2), 1);
    EXPECT_EQ(GetPortStartupState().scrapSize, 65540 * 2 + 50);
    HDC context = CreateCompatibleDC(nullptr);
    const Read r = Get(2, true, context);
    DeleteDC(context);
    ASSERT_EQ(r.answer, 1);
    EXPECT_EQ(r.size, 131130);
    ASSERT_EQ(r.bytes.size(), 131130u) << "the handle holds every pixel GetDIBits writes";
    // 131130 less 2 x 65536 is 58, so a reader of a large picture cannot take its size from this
    // field.
    EXPECT_EQ(Header(r.bytes)[0], 131130 & 0xFFFF) << "the picture header keeps the low 16 bits";
    // Blue, green, red from byte 50 on, so byte 52 is the red of the bottom-left pixel; the next
    // check finds the red of the top-left one.
    EXPECT_EQ(r.bytes[52], 0x12);
    EXPECT_EQ(r.bytes[50 + 65540 + 2], 0xAB) << "the top row starts a whole row on";
}

TEST_F(ClipboardDispatcherTest, AHandleThatCannotGrowGetsItsStatus) {
    const std::string text = "hello";
    ASSERT_EQ(Put(kScrapTypeText, std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1)), 1);
    ToolboxHandle handle = ToolboxNewHandle(0);
    handles_.push_back(handle);
    // A locked handle cannot be resized, so the fill fails although the text is there.
    ToolboxLockHandle(handle);
    int32_t size = 0;
    EXPECT_EQ(ClipboardDispatcher(kGet, 1, nullptr, handle, 0, nullptr, &size), 0);
    // On this failure the size argument carries the toolbox status instead of a size, so a caller
    // must look at the answer before using it.
    EXPECT_EQ(size, kToolboxMemoryLocked);
}

}  // namespace
