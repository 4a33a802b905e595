// ShadingTables: the two constant tables of vertex shading, built once from
// port blocks into the render state and kept until the state goes.
//
// - The reciprocal-square-root table: 1024 mantissas. Entry i is for the
//   float x with bits ((i & 0x3FF) << 14) | 0x3F000000, so entries below 512
//   cover [0.5, 1) and entries from 512 cover [1, 2); it holds the mantissa
//   bits (mask 0x7FE000) of 1/sqrt(x), and 0x7FE000 for x = 1, whose exact
//   answer 1.0 needs the exponent the lookup does not give it. A lookup
//   takes the exponent from the argument's and the mantissa from the table:
//   about 10 bits, good for normalising in the shading loops.
// - The sphere-map scale table: 1024 floats, then the size exponent 10 as a
//   32-bit integer. Entry i is 1/sqrt((1 - t^2) + (t - 1.00001)^2) with
//   t = i / 512 - 1: the reciprocal distance between the unit vector with
//   z = t and the point (0, 0, 1.00001).
//
// Per-object values (axis lengths, light directions) use FastInvSqrt, the
// bit-pattern start refined by two Newton steps, which is far closer than
// the table: a rotation's axes must come out of equal length.
#pragma once

#include <bit>
#include <cstdint>

inline constexpr int32_t kInvSqrtEntries = 1024;
inline constexpr int32_t kHalfVectorEntries = 1024;
inline constexpr int32_t kHalfVectorSizeExponent = 10;

struct ShadingTables {
    ShadingTables() = default;
    ShadingTables(const ShadingTables&) = delete;
    ShadingTables& operator=(const ShadingTables&) = delete;
    // Gives the blocks back (a render state replaced by a reset).
    ~ShadingTables();

    uint32_t* invSqrtMantissas = nullptr;  // kInvSqrtEntries words
    float* halfVectorScales = nullptr;     // kHalfVectorEntries floats, then the exponent word
};

// Frees both tables; the next build makes them again.
void FreeShadingTables(ShadingTables& tables);

// Builds the current render state's reciprocal-square-root table once.
// When its block cannot be had the table stays absent and TableInvSqrt
// falls back to FastInvSqrt.
void BuildInvSqrtTable();
// The table, built on first use; null when its block could not be had.
const uint32_t* InvSqrtMantissas();
// Builds the current render state's sphere-map scale table once: 0, or
// -108 when its block cannot be had (the table then stays absent).
int32_t BuildHalfVectorScaleTable();
// The sphere-map table, null until built.
const float* HalfVectorScales();

// 1/sqrt(x) from the bit pattern 0x5F3997BB - (bits(x) >> 1), refined by
// two Newton steps g = g (1.5 - 0.5 x g^2). Relative error below 2e-5 for
// positive normal x, either side of the exact value.
inline float FastInvSqrt(float x) {
    float g = std::bit_cast<float>(0x5F3997BBu - (std::bit_cast<uint32_t>(x) >> 1));
    const float half = 0.5f * x;
    g = g * (1.5f - half * g * g);
    g = g * (1.5f - half * g * g);
    return g;
}

// 1/sqrt(d) through the mantissa table (null: FastInvSqrt), for d > 0.
inline float TableInvSqrt(float d, const uint32_t* mantissas) {
    if (!mantissas) return FastInvSqrt(d);
    const uint32_t b = std::bit_cast<uint32_t>(d);
    const uint32_t exponent = ((0xBE000000u - (b & 0x7F800000u)) >> 1) & 0x7F800000u;
    return std::bit_cast<float>(exponent | mantissas[(b >> 14) & 0x3FFu]);
}

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// 1 / the length of a vector of squared length d, by FastInvSqrt; 0 for a
// zero vector, which has no direction to keep.
inline float InverseLength(float d) { return d > 0.0f ? FastInvSqrt(d) : 0.0f; }

// The length of a three-float axis by FastInvSqrt, with its reciprocal
// (0 for a zero axis).
inline float AxisLength(const float* axis, float* reciprocal) {
    const float d = Dot3(axis, axis);
    *reciprocal = InverseLength(d);
    return d * *reciprocal;
}

// Whether the second or third of three axis lengths differs from the first
// by more than 0.001: a non-uniform scale.
inline bool NonUniformAxes(const float* lengths) {
    const auto differ = [](float a, float b) { return (a > b ? a - b : b - a) > 0.001f; };
    return differ(lengths[1], lengths[0]) || differ(lengths[2], lengths[0]);
}
