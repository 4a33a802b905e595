// Loads arbitrary bytes as a bitmap resource of the module: byte 0 picks
// the form (bit 0: a whole bitmap file, else a bare header and pixels), the
// target depth (bits 1-2: as stored, 24, 32, 8) and the orientation (bits
// 3-4: as stored, bottom-up, top-down) and bit 5 a DIB section; the rest is
// the resource. Invariants: a load either fails leaving an invalid image
// with no memory, or gives a valid image whose descriptor covers exactly its
// pixel rows, which are all readable (checked by touching the last byte of
// every row) and whose every displayed pixel reads back.
#include <cstdint>
#include <cstring>

#include "base/ProcessState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "render/image/DibImage.h"

namespace {

using fuzz_support::Check;

constexpr int32_t kDepths[] = {-1, 24, 32, 8};
constexpr int32_t kOrientations[] = {-1, 0, 1, -1};
constexpr uint16_t kId = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ResetAllProcessState();
    const uint8_t control = data[0];
    const bool whole = (control & 1) != 0;
    Win32SetModuleResource(nullptr, whole ? "FDIB" : RT_BITMAP, MakeIntResource(kId), data + 1,
                           static_cast<uint32_t>(size - 1));
    DibImage image(nullptr, kId, kDepths[(control >> 1) & 3], kOrientations[(control >> 3) & 3],
                   (control >> 5) & 1, whole ? 1 : 0, nullptr, nullptr);
    if (!image.valid) {
        Check(image.headerBlock == nullptr && image.section == nullptr);
        return 0;
    }
    const ImageDescriptor& d = image.descriptor;
    Check(d.valid && d.width > 0 && d.height > 0 && d.pitch >= d.rowBytes && d.pixels == image.bits);
    volatile uint8_t sink = 0;
    for (int32_t row = 0; row < d.height; ++row) sink = sink + d.pixels[int64_t{row} * d.pitch + d.pitch - 1];
    if (d.bytesPerPixel >= 3) {
        uint8_t out[4];
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) Check(image.GetPixel(x, y, out));
        Check(!image.GetPixel(d.width, 0, out));
    }
    image.Release();
    ResetAllProcessState();
    return 0;
}
