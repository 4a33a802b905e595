// The one check of every picture-reader fuzz target. Invariants: a failure
// leaves the picture empty with a message; a success gives width x height
// pixels, the size that the header query answers for the same bytes.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/pictures/Picture.h"

using PictureReadFn = PictureResult (*)(const void*, size_t, Picture*);
using PictureQueryFn = PictureResult (*)(const void*, size_t, PictureSize*);

// A failed check is a finding. (The picture library stands alone: the
// shared fuzz helpers would bring the Windows stand-in.)
inline void CheckPicture(bool condition) {
    if (!condition) std::abort();
}

inline int FuzzPictureRead(const uint8_t* data, size_t size, PictureReadFn read, PictureQueryFn query) {
    Picture picture;
    const PictureResult r = read(data, size, &picture);
    PictureSize header;
    const PictureResult asked = query(data, size, &header);
    if (!r.Ok()) {
        CheckPicture(picture.pixels.empty() && picture.width == 0 && !r.message.empty());
        return 0;
    }
    CheckPicture(picture.width > 0 && picture.height > 0 &&
                 picture.pixels.size() == size_t(picture.width) * size_t(picture.height));
    CheckPicture(asked.Ok() && header.width == picture.width && header.height == picture.height);
    return 0;
}
