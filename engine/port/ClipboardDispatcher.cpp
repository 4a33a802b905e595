/*
 * Moves pictures and text between toolbox handles and the Windows clipboard, and reports what is
 * on offer. The dispatcher turns an operation number into a read, a write or a query. Reads
 * measure the clipboard data first and fill a handle if one was given; writes copy the caller's
 * bytes into a new global block and pass it to the clipboard. A query copies no data but records
 * the offered size, two flags and a change count in the shared start-up state.
 */
#include "engine/port/ClipboardDispatcher.h"

#include <cstring>
#include <limits>

#include "engine/port/PortStartup.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Memory.h"

namespace {

constexpr int32_t kGetData = 0;
constexpr int32_t kPutData = 1;
constexpr int32_t kQueryData = 2;
constexpr int32_t kFirstRefused = 3;
constexpr int32_t kLastRefused = 4;
constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();
constexpr uint16_t kTrueColourBits = 24;

// A picture header: five 16-bit values in memory order.
void WritePictureHeader(uint8_t* out, int64_t total, int32_t height, int32_t width) {
    // Just the low 16 bits of each value are kept: a total of 70000 is stored as 4464. The full
    // size therefore has to travel separately, through the size result.
    const uint16_t words[5] = {static_cast<uint16_t>(total), 0, 0, static_cast<uint16_t>(height),
                               static_cast<uint16_t>(width)};
    std::memcpy(out, words, sizeof words);
}
static_assert(sizeof(uint16_t[5]) == kClipboardPictureHeaderBytes);

// The clipboard's block of a format, locked while it lives.
class LockedBlock {
public:
    // GetClipboardData needs the clipboard to be open already, which is left to the caller. The
    // block remains the clipboard's property, so the destructor unlocks it but doesn't free it. If
    // locking fails, data() stays null and size() stays 0.
    explicit LockedBlock(uint32_t format) : block_(GetClipboardData(format)) {
        if (block_) data_ = static_cast<const uint8_t*>(GlobalLock(block_));
        if (data_) size_ = GlobalSize(block_);
    }
    ~LockedBlock() {
        if (data_) GlobalUnlock(block_);
    }
    // A copy would unlock the same block a second time.
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    HGLOBAL block_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The bitmap header at the start of a DIB block; false when the block is
// shorter than it.
bool ReadInfoHeader(const LockedBlock& block, BITMAPINFOHEADER* header) {
    if (!block.data() || block.size() < sizeof(BITMAPINFOHEADER)) return false;
    // Copying into a local header avoids relying on the alignment of the block.
    std::memcpy(header, block.data(), sizeof *header);
    return true;
}

struct BitmapFacts {
    HBITMAP bitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t rowBytes = 0;
    int64_t size = 0;  // picture header, bitmap header and pixels
};

// The clipboard's bitmap and the size it is offered at; false when there is
// none or its size does not fit 32 bits.
bool ReadBitmapFacts(BitmapFacts* facts) {
    HBITMAP bitmap = GetClipboardBitmap();
    BITMAP record;
    // GetObjectA answers the number of bytes it stored; fewer than the whole record means the
    // fields can't be used.
    if (!bitmap || GetObjectA(bitmap, sizeof record, &record) < static_cast<int32_t>(sizeof record)) return false;
    if (record.bmWidth < 0 || record.bmHeight < 0) return false;
    facts->bitmap = bitmap;
    facts->width = record.bmWidth;
    facts->height = record.bmHeight;
    // Each row takes three bytes per pixel, padded to a multiple of four: width 5 gives 15 bytes,
    // stored as 16. With a height of 2 the full size is 16 x 2 + 50 = 82. The 64-bit arithmetic
    // lets the limit test below see the true size before it is narrowed.
    facts->rowBytes = (int64_t{record.bmWidth} * 3 + 3) & ~int64_t{3};
    facts->size = facts->rowBytes * record.bmHeight + kClipboardBitmapPixelsOffset;
    return facts->size <= kLargestSize;
}

// Sizes the handle and locks it; false (status in *size) when it cannot
// take the size.
bool PrepareHandle(ToolboxHandle handle, int64_t bytes, int32_t* size) {
    // Callers must have checked bytes against kLargestSize, because the size is narrowed here.
    // Resizing comes before locking since it may move the block, so callers read *handle only
    // after this returns true. Each success must be matched by ToolboxHandleDone.
    const int16_t status = ToolboxSetHandleSize(handle, static_cast<int32_t>(bytes));
    if (status != 0) {
        *size = status;
        return false;
    }
    ToolboxLockHandle(handle);
    return true;
}

bool GetDib(ToolboxHandle handle, int32_t* size) {
    const LockedBlock block(CF_DIB);
    BITMAPINFOHEADER header;
    if (!ReadInfoHeader(block, &header)) return false;
    const int64_t total = static_cast<int64_t>(block.size()) + kClipboardPictureHeaderBytes;
    if (total > kLargestSize) return false;
    if (handle) {
        // True here means that the data was found, not that it was copied. GetClipboardDataAs then
        // passes on the handle's status instead of replacing it with kClipboardNoData.
        if (!PrepareHandle(handle, total, size)) return true;
        WritePictureHeader(reinterpret_cast<uint8_t*>(*handle), total, header.biHeight, header.biWidth);
        ToolboxCopyBytes(block.data(), *handle + kClipboardPictureHeaderBytes, static_cast<int32_t>(block.size()));
        ToolboxHandleDone(handle);
    }
    *size = static_cast<int32_t>(total);
    return true;
}

bool GetBitmap(HDC context, ToolboxHandle handle, int32_t* size) {
    BitmapFacts facts;
    if (!ReadBitmapFacts(&facts)) return false;
    if (handle) {
        if (!PrepareHandle(handle, facts.size, size)) return true;
        BITMAPINFO info;
        BITMAPINFOHEADER& h = info.bmiHeader;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = facts.width;
        h.biHeight = facts.height;
        h.biPlanes = 1;
        h.biBitCount = kTrueColourBits;
        h.biCompression = BI_RGB;
        // This can't exceed 32 bits, because ReadBitmapFacts has already limited the larger total
        // that includes it.
        h.biSizeImage = static_cast<uint32_t>(facts.rowBytes * facts.height);
        h.biXPelsPerMeter = kClipboardPixelsPerMetre;
        h.biYPelsPerMeter = kClipboardPixelsPerMetre;
        auto* out = reinterpret_cast<uint8_t*>(*handle);
        WritePictureHeader(out, facts.size, facts.height, facts.width);
        std::memcpy(out + kClipboardPictureHeaderBytes, &h, sizeof h);
        BITMAPINFO scratch = info;  // GetDIBits may write to it
        // A bitmap of height 0 has no rows to fetch, so the call is skipped and 0 counts as
        // success. Otherwise GetDIBits answers the number of rows it copied.
        const int32_t rows = facts.height == 0 ? 0
                                               : GetDIBits(context, facts.bitmap, 0, static_cast<uint32_t>(facts.height),
                                                           out + kClipboardBitmapPixelsOffset, &scratch, DIB_RGB_COLORS);
        ToolboxHandleDone(handle);
        // The handle is released before this test so that a short read doesn't leave it locked.
        // The false answer makes the caller report kClipboardNoData.
        if (rows != facts.height) return false;
    }
    *size = static_cast<int32_t>(facts.size);
    return true;
}

bool GetText(ToolboxHandle handle, int32_t* size) {
    const LockedBlock block(CF_TEXT);
    if (!block.data()) return false;
    // The last byte is dropped as the terminator: a 4-byte block holding "abc" and its NUL gives
    // 3. The test for an empty block keeps the length from becoming -1.
    const int64_t length = block.size() > 0 ? static_cast<int64_t>(block.size()) - 1 : 0;
    if (length > kLargestSize) return false;
    if (handle) {
        if (!PrepareHandle(handle, length, size)) return true;
        ToolboxCopyBytes(block.data(), *handle, static_cast<int32_t>(length));
        ToolboxHandleDone(handle);
    }
    *size = static_cast<int32_t>(length);
    return true;
}

// Hands a new block to the clipboard as format; false (block freed) when
// the clipboard cannot be opened or refuses it.
bool Offer(uint32_t format, HGLOBAL block) {
    if (!OpenClipboard(GetPortStartupState().frame)) {
        GlobalFree(block);
        return false;
    }
    // Once SetClipboardData succeeds the system owns the block, and freeing it here would destroy
    // the clipboard's data. After a refusal it is still ours and must be freed.
    const bool taken = SetClipboardData(format, block) != nullptr;
    CloseClipboard();
    if (!taken) GlobalFree(block);
    return taken;
}

bool OfferBytes(uint32_t format, const uint8_t* bytes, size_t count) {
    // The clipboard requires memory allocated as moveable, which is why the block has to be locked
    // to obtain an address.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count);
    if (!block) return false;
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        return false;
    }
    if (count > 0) std::memcpy(data, bytes, count);
    // The block must be unlocked before it is handed to the clipboard.
    GlobalUnlock(block);
    return Offer(format, block);
}

}  // namespace

bool GetClipboardDataAs(int32_t format, HDC context, ToolboxHandle handle, int32_t* size) {
    if (!size) return false;
    const int32_t noData = kClipboardNoData;
    // Starting from kClipboardNoData covers unknown formats. The helpers write into this local, so
    // *size is set once, after the outcome is known.
    int32_t answer = noData;
    bool found = false;
    switch (format) {
        case static_cast<int32_t>(CF_DIB): found = GetDib(handle, &answer); break;
        case static_cast<int32_t>(CF_BITMAP): found = GetBitmap(context, handle, &answer); break;
        case static_cast<int32_t>(CF_TEXT): found = GetText(handle, &answer); break;
        default: break;
    }
    *size = found ? answer : noData;
    // A handle that could not take the data leaves its status in answer.
    return found && answer >= 0;
}

bool PutClipboardData(int32_t size, uint32_t type, const void* data) {
    if (!data || size < 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (type == kScrapTypePicture) {
        // This check keeps the subtraction below from going negative and becoming a huge size_t.
        if (size < kClipboardPictureHeaderBytes) return false;
        return OfferBytes(CF_DIB, bytes + kClipboardPictureHeaderBytes,
                          static_cast<size_t>(size - kClipboardPictureHeaderBytes));
    }
    if (type == kScrapTypeText) return OfferBytes(CF_TEXT, bytes, static_cast<size_t>(size));
    return false;
}

bool QueryClipboardData(int32_t format) {
    int64_t offered = 0;
    if (format == static_cast<int32_t>(CF_BITMAP)) {
        BitmapFacts facts;
        if (!ReadBitmapFacts(&facts)) return false;
        offered = facts.size;
    } else if (format == static_cast<int32_t>(CF_DIB)) {
        const LockedBlock block(CF_DIB);
        BITMAPINFOHEADER header;
        if (!ReadInfoHeader(block, &header)) return false;
        offered = int64_t{header.biSizeImage} + header.biSize + kClipboardPictureHeaderBytes;
        if (offered > kLargestSize) return false;
    } else {
        return false;
    }
    // The shared state is touched only after all checks have passed, so a failed query leaves the
    // earlier values in place.
    PortStartupState& s = GetPortStartupState();
    s.scrapSize = static_cast<int32_t>(offered);
    s.scrapFirstFlag = 1;
    s.scrapSecondFlag = 1;
    // Adding as unsigned lets the counter wrap without signed overflow.
    s.scrapChanges = static_cast<int32_t>(static_cast<uint32_t>(s.scrapChanges) + 1);
    return true;
}

uint8_t ClipboardDispatcher(int32_t operation, intptr_t a, void* b, ToolboxHandle c, uint32_t d, void* e, int32_t* f) {
    switch (operation) {
        case kGetData: return GetClipboardDataAs(static_cast<int32_t>(a), static_cast<HDC>(b), c, f) ? 1 : 0;
        // Here f carries the size in, while for kGetData it carries the size out; a null f is
        // refused before it is read.
        case kPutData: return f && PutClipboardData(*f, d, e) ? 1 : 0;
        case kQueryData: return QueryClipboardData(static_cast<int32_t>(a)) ? 1 : 0;
        default:
            if (operation >= kFirstRefused && operation <= kLastRefused) return 0;
            // The cast keeps the low byte: an a of 0x1FF answers 255.
            return static_cast<uint8_t>(a);
    }
}
