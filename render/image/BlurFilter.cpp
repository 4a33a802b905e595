/*
 * Blurs a rectangle of an image in place by repeated weighted averages of neighbouring samples.
 * Blur8 and Blur32 check the depth and pass on to BlurRect, which settles the radius and the
 * buffer and runs first the rows, then the columns. BlurRun loads one run into the buffer, filters
 * it through MultiStride and FilterRow, and stores the result. A caller can keep a BlurWork
 * between calls, set up with Init and ended with Free, to save an allocation per blur.
 */
#include "render/image/BlurFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/port/PortMemory.h"
#include "render/image/BlitContext.h"
#include "render/image/ImageAccess.h"

namespace {

// The size of a PackedSample, the larger of the two element types, so a buffer made by Init serves
// either depth.
constexpr int32_t kBufferElementBytes = 8;
// A radius beyond this needs a buffer no 32-bit block size can express.
constexpr float kLargestRadius = 1.0e9f;

// ceil(radius) for 0 < radius <= kLargestRadius; 0 otherwise.
int32_t CeilRadius(float radius) {
    if (!(radius > 0.0f) || radius > kLargestRadius) return 0;
    return static_cast<int32_t>(std::ceil(radius));
}

// Inputs of up to 65535 give at most 65535, since 4 x 65535 >> 2 is 65535, so the result fits 16
// bits again.
uint32_t Sum121(uint32_t a, uint32_t b, uint32_t c) { return (a + 2 * b + c) >> 2; }

PackedSample FilterPacked(const PackedSample& a, const PackedSample& b, const PackedSample& c) {
    return PackedSample{FilterPacked121(a.alphaRed, b.alphaRed, c.alphaRed),
                        FilterPacked121(a.greenBlue, b.greenBlue, c.greenBlue)};
}

template <typename Element, typename Filter>
void FilterRow(Element* values, int32_t count, int32_t stride, Element before, Element after, Filter filter) {
    // The neighbour before an element is already overwritten when that element is reached, so its
    // old value is carried along in previous. With zeros outside, 0, 1024, 0 becomes 256, 512,
    // 256.
    Element previous = before;
    for (int32_t i = 0; i < count; ++i) {
        Element& current = values[int64_t{i} * stride];
        const Element next = i + 1 < count ? values[int64_t{i + 1} * stride] : after;
        const Element original = current;
        current = filter(previous, original, next);
        previous = original;
    }
}

template <typename Element, typename Row>
void MultiStride(Element* values, int32_t count, int32_t stride, Row row) {
    if (count <= 0) return;
    // Stride 5 gives passes of 5, 3, 2 and 1. Stride 1 has to end the loop explicitly, because (1
    // + 1) >> 1 is 1 again.
    for (int32_t s = stride; s > 0; s = s == 1 ? 0 : (s + 1) >> 1) {
        // Copied before the pass, which overwrites both ends in place.
        const Element first = values[0];
        const Element last = values[count - 1];
        // The count is the rounded-up number of elements from j on: with count 10 and stride 4 the
        // sequences have 3, 3, 2 and 2. The test against count skips sequences that would start
        // past the end.
        for (int32_t j = 0; j < s && j < count; ++j) row(values + j, (count - j + s - 1) / s, s, first, last);
    }
}

// How a depth's pixels become buffer elements and back.
struct ByteSamples {
    using Element = uint16_t;
    static Element Load(const uint8_t* p) { return static_cast<Element>(*p << 8); }
    static void Store(uint8_t* p, Element e) { *p = static_cast<uint8_t>(e >> 8); }
    static void Filter(Element* values, int32_t count, int32_t stride) { MultiStrideFilter16(values, count, stride); }
};

struct PixelSamples {
    using Element = PackedSample;
    // Each channel byte lands in the upper byte of its 16-bit half, leaving eight fraction bits:
    // 0x80402010 becomes 0x80004000 and 0x20001000.
    static Element Load(const uint8_t* p) {
        const uint32_t v = LoadPixel(p);
        return PackedSample{((v >> 24) << 24) | (((v >> 16) & 0xFF) << 8),
                            (((v >> 8) & 0xFF) << 24) | ((v & 0xFF) << 8)};
    }
    static void Store(uint8_t* p, const Element& e) {
        StorePixel(p, ((e.alphaRed >> 24) << 24) | (((e.alphaRed >> 8) & 0xFF) << 16) | ((e.greenBlue >> 24) << 8) |
                          ((e.greenBlue >> 8) & 0xFF));
    }
    static void Filter(Element* values, int32_t count, int32_t stride) {
        MultiStrideFilterPacked(values, count, stride);
    }
};

// Filters one run of length pixels starting at first, spaced step bytes
// apart, through buffer (length + 2r elements). The r elements at each end
// repeat the end pixels, or with wrap take the pixels of the other end.
template <typename Samples>
void BlurRun(uint8_t* first, int64_t step, int32_t length, int32_t r, bool wrap, typename Samples::Element* buffer) {
    auto pixel = [&](int64_t i) { return first + i * step; };
    for (int32_t i = 0; i < length; ++i) buffer[r + i] = Samples::Load(pixel(i));
    for (int32_t i = 0; i < r; ++i) {
        if (wrap) {
            // The modulo is taken twice because the first can be negative, and it also covers a
            // radius longer than the run. With length 5 and r 2 the front takes pixels 3 and 4,
            // the back 0 and 1.
            buffer[i] = buffer[r + ((int64_t{i} - r) % length + length) % length];
            buffer[r + length + i] = buffer[r + i % length];
        } else {
            buffer[i] = buffer[r];
            buffer[r + length + i] = buffer[r + length - 1];
        }
    }
    Samples::Filter(buffer, length + 2 * r, r);
    for (int32_t i = 0; i < length; ++i) Samples::Store(pixel(i), buffer[r + i]);
}

template <typename Samples>
bool BlurRect(const ImageDescriptor& image, const PortRect* rect, float radius, BlurWork* work, bool wrap) {
    using Element = typename Samples::Element;
    const int32_t wanted = CeilRadius(radius);
    // A zero, negative or NaN radius leaves the image as it is and succeeds; one above
    // kLargestRadius fails.
    if (wanted == 0) return radius <= 0.0f || std::isnan(radius);
    const PortRect r = CutToImage(image, rect);
    if (r.IsEmpty()) return false;
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    const int64_t longest = std::max(width, height);

    BlurWork own;
    BlurWork* use = nullptr;
    int32_t radiusUsed = wanted;
    if (work && work->valid && work->buffer) {
        // A usable record caps the radius at the one it was made for. If it does not cover the run
        // even so, the full radius is used with a buffer of this call's own.
        const int32_t limited = std::min(wanted, work->maximumRadius);
        if (limited >= 0 && work->Covers(longest + 2 * int64_t{limited}, sizeof(Element))) {
            use = work;
            radiusUsed = limited;
            work->horizontalRadius = work->verticalRadius = limited;
        }
    }
    if (!use) {
        if (!own.Init(radius, image.width, image.height)) return false;
        use = &own;
    }
    // The block is aligned for any element (a port block).
    auto* buffer = reinterpret_cast<Element*>(use->buffer);
    const int32_t pixelBytes = image.pixelStep / 8;
    if (use->horizontalPass) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            BlurRun<Samples>(RowAddress(image, y) + int64_t{r.left} * pixelBytes, pixelBytes, width, radiusUsed, wrap,
                             buffer);
    }
    if (use->verticalPass) {
        // Columns read the pixels the row pass has just written; stepping by rowStep lets the same
        // run code walk downwards.
        for (int32_t x = r.left; x < r.right; ++x)
            BlurRun<Samples>(ByteAddress(image, x, r.top), image.rowStep, height, radiusUsed, wrap, buffer);
    }
    if (use == &own) own.Free();
    return true;
}

}  // namespace

// Overwrites the record without freeing a buffer it may hold, so call Free before using it again.
// Radius 2.5 for 100 x 50 gives r 3 and (100 + 6 + 1) x 8 = 856 bytes.
bool BlurWork::Init(float radius, int32_t width, int32_t height) {
    *this = BlurWork{};
    const int32_t r = CeilRadius(radius);
    const int64_t bytes = (int64_t{std::max({width, height, 0})} + 2 * int64_t{r} + 1) * kBufferElementBytes;
    if (bytes > std::numeric_limits<int32_t>::max()) return false;
    buffer = static_cast<uint8_t*>(PortNewBlock(static_cast<int32_t>(bytes), 0));
    if (!buffer) return false;
    maximumRadius = r;
    horizontalRadius = verticalRadius = r;
    bufferSize = static_cast<int32_t>(bytes);
    horizontalPass = verticalPass = 1;
    valid = 1;
    return true;
}

void BlurWork::Free() {
    valid = 0;
    PortDisposeBlock(buffer);
    buffer = nullptr;
    bufferSize = 0;
}

// BlurRect sets the radii again from its own radius argument; the pass flags stay and decide which
// passes it runs.
bool BlurWork::SetRadius(float radius, uint8_t horizontal, uint8_t vertical) {
    horizontalRadius = verticalRadius = std::min(CeilRadius(radius), maximumRadius);
    horizontalPass = horizontal;
    verticalPass = vertical;
    return true;
}

bool BlurWork::Covers(int64_t count, int32_t elementBytes) const {
    return buffer && count >= 0 && count * elementBytes <= bufferSize;
}

void FilterRow121(uint16_t* values, int32_t count, int32_t stride, uint16_t before, uint16_t after) {
    FilterRow(values, count, stride, before, after,
              [](uint16_t a, uint16_t b, uint16_t c) { return static_cast<uint16_t>(Sum121(a, b, c)); });
}

// Each half's result fits 16 bits, so nothing carries from the lower into the upper half.
uint32_t FilterPacked121(uint32_t a, uint32_t b, uint32_t c) {
    return (Sum121(a >> 16, b >> 16, c >> 16) << 16) | Sum121(a & 0xFFFF, b & 0xFFFF, c & 0xFFFF);
}

void FilterPackedRow121(PackedSample* elements, int32_t count, int32_t stride, PackedSample before,
                        PackedSample after) {
    FilterRow(elements, count, stride, before, after, FilterPacked);
}

void MultiStrideFilter16(uint16_t* values, int32_t count, int32_t stride) {
    MultiStride(values, count, stride, FilterRow121);
}

void MultiStrideFilterPacked(PackedSample* elements, int32_t count, int32_t stride) {
    MultiStride(elements, count, stride, FilterPackedRow121);
}

bool Blur8(const ImageDescriptor& image, const PortRect* rect, float radius, BlurWork* work) {
    if (!Is8(image)) return false;
    return BlurRect<ByteSamples>(image, rect, radius, work, false);
}

bool BlitContext::Blur32(const ImageDescriptor& image, const PortRect* rect, float radius, BlurWork* work) {
    if (!Is32(image)) return false;
    return BlurRect<PixelSamples>(image, rect, radius, work, wrapEdges != 0);
}
