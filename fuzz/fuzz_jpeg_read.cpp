// Reads arbitrary bytes as a JPEG picture (checks: FuzzPictureRead.h).
#include <cstdint>

#include "fuzz/FuzzPictureRead.h"
#include "platform/pictures/JpegPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzPictureRead(data, size, ReadJpeg, QueryJpegSize);
}
