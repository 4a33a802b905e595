// The blur of 8-bit and 32-bit images: separable, made of repeated [1 2 1]
// passes at shrinking strides, so that its cost per pixel grows with
// log2 of the radius rather than with the radius.
//
// Samples are 8.8 fixed point (a byte value times 256) in 16 bits. A 32-bit
// pixel is blurred as a PackedSample of four such samples. Each row and then
// each column of the rectangle is copied into one buffer with r extra
// elements at each end (r = ceil(radius)), filtered with strides r,
// ceil(r / 2), ... 1, and written back from the samples' upper bytes.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"

// Four 8.8 samples of a 32-bit pixel: alpha in the upper and red in the
// lower half of the first word, green and blue likewise in the second.
struct PackedSample {
    uint32_t alphaRed = 0;
    uint32_t greenBlue = 0;
};

// A reusable blur buffer. A caller's record is used only when its buffer
// holds the longest run of the rectangle with its extra elements; otherwise
// the blur works as without a record.
struct BlurWork {
    int32_t valid = 0;
    int32_t maximumRadius = 0;
    int32_t horizontalRadius = 0;  // set equal to the vertical one
    int32_t verticalRadius = 0;    // the radius the passes use
    int32_t bufferSize = 0;        // bytes
    uint8_t* buffer = nullptr;     // a port block
    uint8_t horizontalPass = 0;
    uint8_t verticalPass = 0;

    // Clears the record, then takes a buffer of (max(width, height) +
    // 2 ceil(radius) + 1) x 8 bytes; both passes on, radius ceil(radius).
    // False (record cleared) when the buffer cannot be had or its size does
    // not fit 32 bits.
    bool Init(float radius, int32_t width, int32_t height);
    void Free();
    // Both radii = min(ceil(radius), maximum radius); the pass flags as given.
    bool SetRadius(float radius, uint8_t horizontal, uint8_t vertical);
    // Whether the buffer holds count elements of elementBytes each.
    bool Covers(int64_t count, int32_t elementBytes) const;
};

// One [1 2 1] pass in place over count values taken every stride: each
// becomes (previous + 2 x itself + next) >> 2 from the values before the
// pass, with before and after outside the two ends.
void FilterRow121(uint16_t* values, int32_t count, int32_t stride, uint16_t before, uint16_t after);
// ((a_hi + 2 b_hi + c_hi) >> 2) << 16 | ((a_lo + 2 b_lo + c_lo) >> 2), the
// 16-bit halves taken separately.
uint32_t FilterPacked121(uint32_t a, uint32_t b, uint32_t c);
void FilterPackedRow121(PackedSample* elements, int32_t count, int32_t stride, PackedSample before, PackedSample after);
// Passes with strides s, (s + 1) >> 1, ... 1 (none for s <= 0). A pass of
// stride s filters the s interleaved sequences j, j + s, ... each with the
// run's first and last element, as they stood when the pass began, outside
// its ends.
void MultiStrideFilter16(uint16_t* values, int32_t count, int32_t stride);
void MultiStrideFilterPacked(PackedSample* elements, int32_t count, int32_t stride);

// Blurs rect (null: the whole image) of an 8-bit image; the run's ends
// repeat its first and last pixel. True at once for a radius of 0 or below;
// false for another depth, a rectangle outside the image, or a buffer that
// cannot be had. The 32-bit blur is BlitContext::Blur32.
bool Blur8(const ImageDescriptor& image, const PortRect* rect, float radius, BlurWork* work);
