/*
 * Serves constant lookup tables as raw pointers. Each accessor fills a function-local static on
 * its first call, so initialisation is thread-safe, later calls only return the pointer, and the
 * data stays valid until program exit. ReciprocalOf32 picks between its table and a direct
 * division; both go through Reciprocal, so the two ranges agree.
 */
#include "render/raster/RasterTables.h"

#include <array>
#include <cstddef>

namespace {

constexpr int32_t kChannelLow = 2;
constexpr int32_t kChannelHigh = 254;
constexpr int32_t kFractionHalf = 255;

float Reciprocal(int64_t d) { return d == 0 ? 0.0f : static_cast<float>(32.0 / static_cast<double>(d)); }

}  // namespace

const float* ReciprocalTable() {
    static const std::array<float, 2 * kReciprocalTableHalf> table = [] {
        std::array<float, 2 * kReciprocalTableHalf> t{};
        for (int32_t i = -kReciprocalTableHalf; i < kReciprocalTableHalf; ++i)
            t[static_cast<size_t>(i + kReciprocalTableHalf)] = Reciprocal(i);
        return t;
    }();
    return table.data();
}

float ReciprocalOf32(int64_t d) {
    // The half-open range matches the 2048 entries: d = -1024 reads entry 0 and d = 1023 entry
    // 2047, while d = 1024 is divided directly.
    if (d >= -kReciprocalTableHalf && d < kReciprocalTableHalf)
        return ReciprocalTable()[d + kReciprocalTableHalf];
    return Reciprocal(d);
}

const int32_t* ChannelClampTable() {
    static const std::array<int32_t, 256> table = [] {
        std::array<int32_t, 256> t{};
        for (int32_t i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = i < kChannelLow ? kChannelLow : i > kChannelHigh ? kChannelHigh : i;
        return t;
    }();
    return table.data();
}

const float* SignedFractionTable() {
    static const std::array<float, 2 * kFractionHalf + 1> table = [] {
        std::array<float, 2 * kFractionHalf + 1> t{};
        for (int32_t i = -kFractionHalf; i <= kFractionHalf; ++i)
            t[static_cast<size_t>(i + kFractionHalf)] = static_cast<float>(i) / 256.0f;
        // Replaces the positive zero the loop stored for i = 0; the two compare equal but differ
        // in the sign bit.
        t[kFractionHalf] = -0.0f;
        return t;
    }();
    return table.data();
}

const uint8_t* IdentityByteTable() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int32_t i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        return t;
    }();
    return table.data();
}
