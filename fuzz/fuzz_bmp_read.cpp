// Reads arbitrary bytes as a BMP picture (checks: FuzzPictureRead.h).
#include <cstdint>

#include "fuzz/FuzzPictureRead.h"
#include "platform/pictures/BmpPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzPictureRead(data, size, ReadBmp, QueryBmpSize);
}
