// Opens arbitrary bytes as an AVI movie: the bytes become the file
// T:\movie.avi, then the calls the background movie makes: AVIFileInit,
// AVIFileOpenA, AVIFileInfoA, AVIFileGetStream, AVIStreamGetFrameOpen,
// AVIStreamGetFrame for the first frames, a few far ones and the reported
// last, then the releases and AVIFileExit. Invariants checked: a frame is a
// packed bottom-up DIB of an accepted depth whose header, colour table and
// bits agree; a reader exists only for uncompressed video within the
// picture limit; nothing stays open once every handle is released.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Avi.h"
#include "platform/win32/Win32AviTesting.h"
#include "platform/win32/Win32Gdi.h"

using fuzz_support::CheckAt;

namespace {

constexpr char kMoviePath[] = "T:\\movie.avi";
constexpr int32_t kFirstFrames = 8;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("avi");
    CheckAt(ready, __LINE__);
    fuzz_support::WriteMappedFile(kMoviePath, std::string(reinterpret_cast<const char*>(data), size));

    AVIFileInit();
    PAVIFILE file = nullptr;
    const HRESULT opened = AVIFileOpenA(&file, kMoviePath, OF_READ, nullptr);
    CheckAt((opened == AVIERR_OK) == (file != nullptr), __LINE__);
    if (file) {
        AVIFILEINFOA info;
        CheckAt(AVIFileInfoA(file, &info, sizeof info) == AVIERR_OK, __LINE__);
        PAVISTREAM stream = nullptr;
        const HRESULT found = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
        CheckAt((found == AVIERR_OK) == (stream != nullptr), __LINE__);
        if (stream) {
            if (PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr)) {
                const auto length = static_cast<int32_t>(info.dwLength & 0x7FFFFFFF);
                for (int32_t frame = -1; frame < kFirstFrames; ++frame) {
                    if (const void* dib = AVIStreamGetFrame(reader, frame)) CheckFrame(dib);
                    CheckAt(frame >= 0 || AVIStreamGetFrame(reader, frame) == nullptr, __LINE__);
                }
                for (int32_t frame : {length - 1, length, 1000, 0x7FFFFFFF}) {
                    if (const void* dib = AVIStreamGetFrame(reader, frame)) CheckFrame(dib);
                }
                CheckAt(AVIStreamGetFrameClose(reader) == AVIERR_OK, __LINE__);
            }
            AVIStreamRelease(stream);
        }
        CheckAt(AVIFileRelease(file) == 0, __LINE__);
    }
    AVIFileExit();
    CheckAt(Win32AviOpenFiles() == 0 && Win32AviUsers() == 0, __LINE__);
    return 0;
}
