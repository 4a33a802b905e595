// Opens arbitrary bytes as the background movie: the bytes become the file
// T:\movie.avi, then BackgroundMovie::Open (AVIFileInit, AVIFileOpenA,
// AVIFileInfoA, AVIFileGetStream, AVIStreamGetFrameOpen), the first frames,
// a few far ones and the reported last decoded (AVIStreamGetFrame) and
// drawn into a small surface (BackgroundMovie::DrawFrame), then
// BackgroundMovie::Close. Invariants checked: a frame is a packed bottom-up
// DIB of an accepted depth whose header, colour table and bits agree; a
// reader exists only for uncompressed video within the picture limit; a
// frame that decodes is drawn whole, one that does not draws nothing; once
// closed nothing stays open and nothing draws.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/scene/BackgroundMovie.h"
#include "fuzz/FuzzSupport.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Avi.h"
#include "platform/win32/Win32AviTesting.h"
#include "platform/win32/Win32Gdi.h"

using fuzz_support::CheckAt;

namespace {

constexpr char kMoviePath[] = "T:\\movie.avi";
constexpr int32_t kFirstFrames = 8;
constexpr int32_t kSurfaceSide = 8;

void CheckFrame(const void* dib) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    CheckAt(header.biSize == 40 && header.biPlanes == 1 && header.biCompression == BI_RGB, __LINE__);
    const uint32_t bits = header.biBitCount;
    CheckAt(bits == 8 || bits == 16 || bits == 24 || bits == 32, __LINE__);
    CheckAt(header.biWidth > 0 && header.biHeight > 0, __LINE__);
    CheckAt(bits == 8 ? header.biClrUsed >= 1 && header.biClrUsed <= 256 : header.biClrUsed == 0, __LINE__);
    const uint64_t row = ((uint64_t(uint32_t(header.biWidth)) * bits + 31) / 32) * 4;
    CheckAt(row * uint64_t(uint32_t(header.biHeight)) == header.biSizeImage, __LINE__);
    CheckAt(header.biSizeImage <= kAviMaxPictureBytes, __LINE__);
    // Touch the last byte of the bits: the buffer holds all of them.
    const auto* bytes = static_cast<const uint8_t*>(dib);
    volatile uint8_t last = bytes[40 + header.biClrUsed * 4 + header.biSizeImage - 1];
    (void)last;
}

// The movie file as the movie settings describe it: T:\ and its name.
ToolboxFileSpec MovieSpec() {
    unsigned char folder[256];
    ToolboxCToLengthPrefixed("T:\\", folder);
    CatalogRecord record;
    record.name = folder;
    CheckAt(ToolboxResolvePath(&record, 0) == 0, __LINE__);
    ToolboxFileSpec spec;
    spec.volume = record.volume;
    spec.parentId = record.folderId;
    ToolboxCToLengthPrefixed("movie.avi", spec.name);
    return spec;
}

// A small 32-bit surface behind a memory DC.
struct Surface {
    Surface() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = kSurfaceSide;
        info.bmiHeader.biHeight = kSurfaceSide;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        map.context = CreateCompatibleDC(nullptr);
        CheckAt(bitmap && map.context && SelectObject(map.context, bitmap), __LINE__);
        map.baseAddress = bits;
    }
    HBITMAP bitmap = nullptr;
    ToolboxPixelMap map;
};

// Decodes and draws frame: drawn exactly when it decodes.
void DrawFrame(PGETFRAME reader, int32_t frame, const Surface& surface) {
    const void* dib = AVIStreamGetFrame(reader, frame);
    if (dib) CheckFrame(dib);
    CheckAt(frame >= 0 || dib == nullptr, __LINE__);
    const ShortRect rect{{0, 0, kSurfaceSide, kSurfaceSide}};
    const int32_t drawn = BackgroundMovie::DrawFrame(frame, &surface.map, rect);
    CheckAt(drawn == (dib ? 0 : kBackgroundMovieNoFrame), __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("avi");
    CheckAt(ready, __LINE__);
    static const ToolboxFileSpec spec = MovieSpec();
    static const Surface surface;
    fuzz_support::WriteMappedFile(kMoviePath, std::string(reinterpret_cast<const char*>(data), size));

    int32_t height = -1, width = -1, count = -1;
    float rate = -1.0f;
    PGETFRAME reader = nullptr;
    const int32_t opened = BackgroundMovie::Open(spec, &height, &width, &count, &rate, &reader);
    CheckAt((opened == 0) == (reader != nullptr), __LINE__);
    CheckAt(reader == GetBackgroundMovieState().reader, __LINE__);
    if (reader) {
        CheckAt(rate >= 0.0f, __LINE__);
        for (int32_t frame = -1; frame < kFirstFrames; ++frame) DrawFrame(reader, frame, surface);
        const int32_t last = count & 0x7FFFFFFF;
        for (int32_t frame : {last - 1, last, 1000, 0x7FFFFFFF}) DrawFrame(reader, frame, surface);
    }
    BackgroundMovie::Close();
    CheckAt(Win32AviOpenFiles() == 0 && Win32AviUsers() == 0, __LINE__);
    const ShortRect rect{{0, 0, kSurfaceSide, kSurfaceSide}};
    CheckAt(BackgroundMovie::DrawFrame(0, &surface.map, rect) == kBackgroundMovieNoReader, __LINE__);
    return 0;
}

