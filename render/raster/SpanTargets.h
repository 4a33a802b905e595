// The targets a span family draws into, as template parameters: the pixel
// type and the bits per pixel that a chooser matches against the target.
#pragma once

#include <cstdint>

struct Target32 {
    using Pixel = uint32_t;
    static constexpr int32_t kBits = 32;
};
struct Target16 {
    using Pixel = uint16_t;
    static constexpr int32_t kBits = 16;
};
struct Target8 {
    using Pixel = uint8_t;
    static constexpr int32_t kBits = 8;
};
