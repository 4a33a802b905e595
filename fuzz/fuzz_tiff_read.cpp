// Reads arbitrary bytes as a TIFF picture (checks: FuzzPictureRead.h).
#include <cstdint>

#include "fuzz/FuzzPictureRead.h"
#include "platform/pictures/TiffPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzPictureRead(data, size, ReadTiff, QueryTiffSize);
}
