// Puts arbitrary bytes on the stand-in's clipboard as a DIB (format 8) and
// as text (format 1), and a bitmap (format 2) whose width and height are the
// first two 16-bit values of the input (at most 256 K pixels), then reads
// every format back through the clipboard dispatcher with and without a
// handle and queries it; finally hands the bytes to it as a picture and as
// text. Invariants: a read that succeeds gives a size that matches the
// handle's and the query's, and a DIB read gives the block plus its 10-byte
// header.
#include <cstdint>
#include <cstring>

#include "base/ProcessState.h"
#include "engine/port/ClipboardDispatcher.h"
#include "engine/port/PortStartup.h"
#include "fuzz/FuzzSupport.h"
#include "platform/toolbox/ToolboxHandles.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Memory.h"

namespace {

using fuzz_support::Check;

constexpr int64_t kMostPixels = int64_t{1} << 18;
constexpr int32_t kGet = 0, kPut = 1, kQuery = 2;
constexpr int32_t kFormats[] = {1, 2, 8, 15};

void PutBlock(uint32_t format, const uint8_t* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return;
    if (size > 0) std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) GlobalFree(block);
}

void PutBitmap(HDC context, const uint8_t* data, size_t size) {
    if (size < 4) return;
    const int32_t width = data[0] | data[1] << 8;
    const int32_t height = data[2] | data[3] << 8;
    if (int64_t{width} * height > kMostPixels) return;
    HBITMAP bitmap = CreateCompatibleBitmap(context, width, height);
    if (bitmap && !SetClipboardData(CF_BITMAP, bitmap)) DeleteObject(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetAllProcessState();
    HDC context = CreateCompatibleDC(nullptr);
    Check(OpenClipboard(nullptr));
    PutBlock(CF_DIB, data, size);
    PutBlock(CF_TEXT, data, size);
    PutBitmap(context, data, size);
    Check(CloseClipboard());

    for (int32_t format : kFormats) {
        int32_t bare = 0;
        const bool found = ClipboardDispatcher(kGet, format, context, nullptr, 0, nullptr, &bare) != 0;
        Check(found == (bare >= 0));
        ToolboxHandle handle = ToolboxNewHandle(0);
        int32_t filled = 0;
        const bool read = ClipboardDispatcher(kGet, format, context, handle, 0, nullptr, &filled) != 0;
        if (read) Check(filled == bare && ToolboxGetHandleSize(handle) == filled);
        if (read && format == static_cast<int32_t>(CF_BITMAP)) {
            const int32_t width = data[0] | data[1] << 8;
            const int32_t height = data[2] | data[3] << 8;
            Check(filled == ((width * 3 + 3) & ~3) * height + kClipboardBitmapPixelsOffset);
        }
        if (read && format == static_cast<int32_t>(CF_DIB))
            Check(filled == static_cast<int32_t>(size) + kClipboardPictureHeaderBytes);
        ToolboxDisposeHandle(handle);
        const int32_t before = GetPortStartupState().scrapChanges;
        const bool offered = ClipboardDispatcher(kQuery, format, nullptr, nullptr, 0, nullptr, nullptr) != 0;
        Check(GetPortStartupState().scrapChanges == before + (offered ? 1 : 0));
        if (offered && format == static_cast<int32_t>(CF_BITMAP)) Check(GetPortStartupState().scrapSize == bare);
    }
    DeleteDC(context);

    int32_t length = static_cast<int32_t>(size);
    ClipboardDispatcher(kPut, 0, nullptr, nullptr, kScrapTypePicture, const_cast<uint8_t*>(data), &length);
    ClipboardDispatcher(kPut, 0, nullptr, nullptr, kScrapTypeText, const_cast<uint8_t*>(data), &length);
    ResetAllProcessState();
    return 0;
}
