// The rasterisers' constant tables, each built once on first use.
//
// - Reciprocals: 32 / i for i = -1024 to 1023 as floats, entry 0 holding 0,
//   addressed through ReciprocalOf32 (an edge's 1/32-row height d gives the
//   rows per 1/32 step, 32 / d). Heights outside the table compute the same
//   expression.
// - Channel clamp: i for 2 to 254; 0 and 1 give 2, 255 gives 254.
// - Signed fractions: i / 256 for i = -255 to 255 (entry 0 negative zero).
// - Identity bytes: entry i = i.
#pragma once

#include <cstdint>

inline constexpr int32_t kReciprocalTableHalf = 1024;

// 32 / d as the table holds it, for any d (0 gives 0).
float ReciprocalOf32(int64_t d);
// The table itself, 2048 entries; entry i + 1024 is 32 / i.
const float* ReciprocalTable();
const int32_t* ChannelClampTable();
// Entry i + 255 is i / 256.
const float* SignedFractionTable();
const uint8_t* IdentityByteTable();
