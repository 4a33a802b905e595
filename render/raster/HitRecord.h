// HitRecord: one pick hit, five 32-bit words in this order. The depth is
// 2^-27 fixed point with the depth bias included, larger = nearer; hits are
// sorted by it as signed integers. A hit list holds whole records of this
// size, one per element.
#pragma once

#include <cstdint>

struct HitRecord {
    uint32_t pickId1 = 0;
    uint32_t pickId2 = 0;
    int32_t depth = 0;
    int32_t x = 0;
    int32_t y = 0;
};
static_assert(sizeof(HitRecord) == 5 * sizeof(uint32_t), "a hit record is five 32-bit words");
