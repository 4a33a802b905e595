// Reads arbitrary bytes as a BMP picture. Invariants: a failure leaves the
// picture empty with a message; a success gives width x height pixels, the
// size that the header query answers for the same bytes.
#include <cstdint>
#include <cstdlib>

#include "platform/pictures/BmpPicture.h"

namespace {

// A failed check is a finding. (The picture library stands alone: the
// shared fuzz helpers would bring the Windows stand-in.)
void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Picture picture;
    const PictureResult r = ReadBmp(data, size, &picture);
    PictureSize header;
    const PictureResult query = QueryBmpSize(data, size, &header);
    if (!r.Ok()) {
        Check(picture.pixels.empty() && picture.width == 0 && !r.message.empty());
        return 0;
    }
    Check(picture.width > 0 && picture.height > 0 &&
          picture.pixels.size() == size_t(picture.width) * size_t(picture.height));
    Check(query.Ok() && header.width == picture.width && header.height == picture.height);
    return 0;
}
