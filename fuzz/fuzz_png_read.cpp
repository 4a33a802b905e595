// Reads arbitrary bytes as a PNG picture. Invariants: a failure leaves the
// picture empty with a message; a success gives width x height pixels that
// write out and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pictures/PngPicture.h"

namespace {

// A failed check is a finding. (The picture library stands alone: the
// shared fuzz helpers would bring the Windows stand-in.)
void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Picture picture;
    const PictureResult r = ReadPng(data, size, &picture);
    if (!r.Ok()) {
        Check(picture.pixels.empty() && picture.width == 0 && !r.message.empty());
        return 0;
    }
    Check(picture.width > 0 && picture.height > 0 &&
          picture.pixels.size() == size_t(picture.width) * size_t(picture.height));
    std::vector<uint8_t> bytes;
    Check(WritePng(picture, &bytes).Ok());
    Picture back;
    Check(ReadPng(bytes.data(), bytes.size(), &back).Ok());
    Check(back.pixels == picture.pixels);
    return 0;
}
