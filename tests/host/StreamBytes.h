// Bytes of host streams for the tests of stored objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/GStream.h"

// What object writes as a streamable.
inline std::vector<uint8_t> Written(GStreamable& object) {
    opstream out;
    out.writeStreamable(object);
    EXPECT_TRUE(out.good());
    return out.bytes();
}

// The little-endian DWord at offset at.
inline uint32_t DWordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}
