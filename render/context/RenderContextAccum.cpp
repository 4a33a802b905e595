// The accumulation buffer of multi-sample frames and the sample offsets.
//
// The buffer holds four 16-bit channels a frame pixel. Each frame adds its
// channels x its weight (16.16 fixed point, rounded); a sum saturates at
// 65535, so a bright pixel over many frames stays bright. The resolve
// multiplies each sum by trunc(65536 / total weight), in 64 bits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/context/FrameRect.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/context/SamplePatterns.h"
#include "render/image/DibImage.h"
#include "render/raster/RasterContext.h"

namespace {

// Sums are interleaved: pixel (x, y) of a frame starts at element (y * width + x) * 4. AddRows and
// ResolveAccumBuffer both index this way, so the layout can only change in both together.
constexpr int32_t kChannels = 4;
// Fixed-point factors are held within +-2^40 so that a factor times a
// 16-bit channel stays far inside 64 bits.
constexpr double kFactorLimit = 1099511627776.0;

// The clamp comes before the cast because converting a double outside the int64 range is
// undefined. A weight of 0.25 arrives as 16384.0 and becomes 16384. NaN would pass through the
// clamp, so both callers reject it beforehand.
int64_t FixedFactor(double value) {
    return static_cast<int64_t>(std::trunc(std::clamp(value, -kFactorLimit, kFactorLimit)));
}

// c x factor / 65536, rounded as the buffer's arithmetic does.
int64_t Weighted(uint32_t c, int64_t factor) { return (int64_t{c} * factor + (c >> 1) + 32768) >> 16; }

// The lower bound matters when a negative weight pulls a sum under zero.
uint16_t Saturated(int64_t sum) { return static_cast<uint16_t>(std::clamp<int64_t>(sum, 0, 65535)); }

uint32_t Clamped8(int64_t c) { return static_cast<uint32_t>(std::clamp<int64_t>(c, 0, 255)); }

// These are the depths ReadChannels and WriteChannels have branches for; callers test here before
// either runs.
bool AccumulableDepth(int32_t depth) { return depth == 32 || depth == 24 || depth == 16; }

// The four channels of a pixel as the buffer holds them.
template <int32_t Depth>
void ReadChannels(const uint8_t* p, const PixelFormat16& f, uint32_t out[kChannels]) {
    if constexpr (Depth == 32) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        out[0] = word >> 24;
        out[1] = (word >> 16) & 0xFF;
        out[2] = (word >> 8) & 0xFF;
        out[3] = word & 0xFF;
    } else if constexpr (Depth == 24) {
        // A 24-bit pixel has no fourth byte, so channel 0 adds nothing. The three bytes keep their
        // memory order, and WriteChannels stores them back in the same order.
        out[0] = 0;
        out[1] = p[0];
        out[2] = p[1];
        out[3] = p[2];
    } else {
        uint16_t half;
        std::memcpy(&half, p, 2);
        const uint32_t pixel = half;
        out[0] = 0;
        // Each field is cut to five bits and multiplied by 8, so a full field reads as 248, on the
        // same 0..255 scale as the other depths.
        out[1] = ((pixel >> f.redShift) & 31u) * 8;
        out[2] = ((pixel >> f.greenShift) & 31u) * 8;
        out[3] = ((pixel >> f.blueShift) & 31u) * 8;
    }
}

// Adds the weighted channels of the rectangle's pixels to the sums (one
// row of sums is width x 4 elements).
template <int32_t Depth>
void AddRows(const ImageDescriptor& source, const PortRect& r, int64_t k, uint16_t* sums, int32_t width) {
    // Only the 16-bit reader uses this format. AccumulateFrame must have set it from the source's
    // code before the call.
    const PixelFormat16& f = Current16BitPixelFormat();
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* p = source.PixelAddress(r.left, y);
        // The sums follow the frame width, not the pitch of the source. In a frame 640 wide, pixel
        // (10, 2) starts at (2 * 640 + 10) * 4 = 5160.
        uint16_t* sum = sums + (int64_t{y} * width + r.left) * kChannels;
        for (int32_t x = r.left; x < r.right; ++x, p += Depth / 8, sum += kChannels) {
            uint32_t c[kChannels];
            ReadChannels<Depth>(p, f, c);
            // A channel of 200 at weight 0.25 adds (200 * 16384 + 100 + 32768) >> 16 = 50, so four
            // such frames sum to 200.
            for (int32_t i = 0; i < kChannels; ++i) sum[i] = Saturated(sum[i] + Weighted(c[i], k));
        }
    }
}

// Mirrors ReadChannels for the resolve. The channels must already be within 0..255, or they would
// spill into their neighbours in the 32-bit word.
void WriteChannels(const ImageDescriptor& image, uint8_t* p, const uint32_t c[kChannels], int32_t x, int32_t y) {
    if (image.depth == 32) {
        const uint32_t word = c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3];
        std::memcpy(p, &word, 4);
    } else if (image.depth == 24) {
        p[0] = static_cast<uint8_t>(c[1]);
        p[1] = static_cast<uint8_t>(c[2]);
        p[2] = static_cast<uint8_t>(c[3]);
    } else {
        // Dithering spreads the loss from eight to five bits over neighbouring pixels. A channel
        // of 100 gives 3200, which is 12.5 steps of 256: a table value below 128 yields 12, one
        // from 128 up to 255 yields 13. The cap at 31 catches bright values that the table entry
        // would carry to 32.
        const uint32_t t = kBlendWeightTable[DitherIndex(x, y)];
        auto five = [t](uint32_t v) { return std::min((v * 32 + t) >> 8, 31u); };
        const uint16_t pixel = PackPixel16Full(five(c[1]), five(c[2]), five(c[3]), c[1], c[2], c[3]);
        std::memcpy(p, &pixel, 2);
    }
}

}  // namespace

// Sizes the buffer for the current frame. Both ClearAccumBuffer and AccumulateFrame go through
// here, so a changed frame size is picked up at either step.
bool RenderContext::CreateAccumBuffer() {
    const uint64_t width = uint64_t(std::max(GetWidth(), 0)), height = uint64_t(std::max(GetHeight(), 0));
    const uint64_t elements = width * height * kChannels;
    // A pixel takes eight bytes, so 16384 x 16384 pixels need 2147483648 bytes and are refused,
    // one byte over the limit. The check also keeps the cast of the element count lossless.
    if (elements * sizeof(uint16_t) > uint64_t{INT32_MAX}) return false;
    if (!buffers.accumBuffer.SetCount(static_cast<uint32_t>(elements))) return false;
    // AccumImageFor hands this copy out for writing without comparing its size, so one left from
    // another frame size must go now.
    if (buffers.accumImage &&
        (uint64_t(buffers.accumImage->width) != width || uint64_t(buffers.accumImage->height) != height)) {
        delete buffers.accumImage;
        buffers.accumImage = nullptr;
    }
    return true;
}

// Starts a new series. Sums and total weight are reset together because the resolve divides one by
// the other.
bool RenderContext::ClearAccumBuffer() {
    if (!CreateAccumBuffer()) return false;
    if (buffers.accumBuffer.count)
        std::memset(buffers.accumBuffer.data, 0, size_t(buffers.accumBuffer.count) * sizeof(uint16_t));
    buffers.accumWeight = 0.0f;
    return true;
}

// The total weight stays as it is, but a resolve after this is refused because the element count
// no longer matches the frame.
void RenderContext::FreeAccumBuffer() {
    buffers.accumBuffer.SetCount(0);
    buffers.accumBuffer.SetCapacity(0);
    delete buffers.accumImage;
    buffers.accumImage = nullptr;
}

// Picks the image to read from or write to. When *locked comes back true the result is the frame
// itself, and the caller must call UnlockFrame once it has finished with the pixels.
const ImageDescriptor* RenderContext::AccumImageFor(bool reading, bool* locked) {
    *locked = LockFrame();
    if (*locked && buffers.colorTarget.valid && buffers.colorTarget.pixels &&
        AccumulableDepth(buffers.colorTarget.depth))
        return &buffers.colorTarget;
    // The lock has to go before the copy below, since PresentToDC refuses a back buffer whose
    // lockCount is above zero.
    if (*locked) UnlockFrame();
    *locked = false;
    // Writing reuses the copy left by an earlier read. If no read needed one, there is nothing to
    // write to and the resolve fails.
    if (!reading) return buffers.accumImage ? &buffers.accumImage->descriptor : nullptr;
    // A frame that cannot be read directly is copied into a 32-bit image.
    if (!buffers.accumImage || buffers.accumImage->width != GetWidth() || buffers.accumImage->height != GetHeight()) {
        delete buffers.accumImage;
        buffers.accumImage = new DibImage;
        if (!buffers.accumImage || !buffers.accumImage->Create(GetWidth(), GetHeight(), 32, 1, 1)) {
            delete buffers.accumImage;
            buffers.accumImage = nullptr;
            return nullptr;
        }
        buffers.accumImage->Describe();
    }
    if (HDC dc = buffers.accumImage->AcquireDC()) {
        PresentToDC(dc);
        buffers.accumImage->ReleaseDC();
    }
    return &buffers.accumImage->descriptor;
}

// Adds the current frame to the sums. A zero weight succeeds without reading the frame, though the
// buffer has been sized by then.
bool RenderContext::AccumulateFrame(float weight) {
    if (!CreateAccumBuffer()) return false;
    if (weight == 0.0f) return true;
    // A NaN or infinity would also stay in accumWeight until the next clear.
    if (!std::isfinite(weight)) return false;
    bool locked = false;
    const ImageDescriptor* source = AccumImageFor(true, &locked);
    if (!source) return false;
    bool added = false;
    if (AccumulableDepth(source->depth)) {
        if (source->depth == 16) Set16BitPixelFormatFromCode(source->pixelFormat);
        const int64_t k = FixedFactor(static_cast<double>(weight) * 65536.0);
        // The sums are sized by the frame and the pixels by the source, so the rectangle must lie
        // inside both.
        const PortRect r = Intersection(Intersection(buffers.clipRect, source->GetBounds()), GetFrameRect());
        auto* sums = static_cast<uint16_t*>(buffers.accumBuffer.data);
        // The depth is settled once here, so the pixel loop runs without testing it.
        if (source->depth == 32)
            AddRows<32>(*source, r, k, sums, GetWidth());
        else if (source->depth == 24)
            AddRows<24>(*source, r, k, sums, GetWidth());
        else
            AddRows<16>(*source, r, k, sums, GetWidth());
        // One total serves the whole buffer, whatever rectangle was added.
        buffers.accumWeight += weight;
        added = true;
    }
    if (locked) UnlockFrame();
    return added;
}

bool RenderContext::ResolveAccumBuffer(float totalWeight) {
    // A total of zero asks for the weight gathered by AccumulateFrame.
    const float weight = totalWeight != 0.0f ? totalWeight : buffers.accumWeight;
    if (weight == 0.0f || !std::isfinite(weight)) return false;
    const uint64_t width = uint64_t(std::max(GetWidth(), 0)), height = uint64_t(std::max(GetHeight(), 0));
    // A frame resized since the last accumulation fails here, before its new width is used to
    // index the old sums.
    if (width * height == 0 || buffers.accumBuffer.count != width * height * kChannels) return false;
    bool locked = false;
    const ImageDescriptor* target = AccumImageFor(false, &locked);
    if (!target || !AccumulableDepth(target->depth)) {
        if (locked) UnlockFrame();
        return false;
    }
    if (target->depth == 16) Set16BitPixelFormatFromCode(target->pixelFormat);
    // Three frames of weight 1 give trunc(21845.33) = 21845. A sum of 600 then resolves to (600 *
    // 21845 + 300 + 32768) >> 16 = 200, the rounding making up for the truncated factor.
    const int64_t f = FixedFactor(65536.0 / static_cast<double>(weight));
    const PortRect r = Intersection(Intersection(buffers.clipRect, target->GetBounds()), GetFrameRect());
    const auto* sums = static_cast<const uint16_t*>(buffers.accumBuffer.data);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint16_t* sum = sums + (int64_t{y} * GetWidth() + x) * kChannels;
            uint32_t c[kChannels];
            // The clamp is needed when the caller's total is smaller than the weights added: a sum
            // of 200 over a total of 0.5 comes to 400.
            for (int32_t i = 0; i < kChannels; ++i) c[i] = Clamped8(Weighted(sum[i], f));
            WriteChannels(*target, target->PixelAddress(x, y), c, x, y);
        }
    }
    // A locked target is the frame itself, so the pixels are already in place.
    if (locked) {
        UnlockFrame();
        return true;
    }
    // The resolved copy goes back into the frame.
    HDC dc = GetFrameDC();
    if (!dc) return false;
    // Without the lock the target can only be the descriptor of accumImage, so the pointer is set
    // here.
    buffers.accumImage->SetDrawMode(kDibDrawDrawDib);
    buffers.accumImage->Draw(dc, r, r);
    ReleaseFrameDC();
    return true;
}

// Filter 3 takes pattern B unscaled; other filters take pattern A, widened by 1.875 for filter 1
// and by 1.5 otherwise. The third component is zero.
std::array<float, 3> RenderContext::GetSampleOffset(int32_t sample) const {
    if (buffers.sampleFilter == 3) {
        const SampleOffset o = SamplePatternB(sample);
        return {o.x, o.y, 0.0f};
    }
    const SampleOffset o = SamplePatternA(sample);
    const float scale = buffers.sampleFilter == 1 ? 2.5f * 0.75f : 1.5f;
    return {o.x * scale, o.y * scale, 0.0f};
}

// Only filter 1 weights its samples by distance. These weights need not add up to one, so the
// resolve has to divide by their sum, which a total of zero makes it do.
float RenderContext::GetSampleWeight(int32_t sample) const {
    if (buffers.sampleFilter != 1) return 1.0f;
    const std::array<float, 3> o = GetSampleOffset(sample);
    // A Gaussian of standard deviation 0.5 in units of r.
    const double r = std::sqrt(double(o[0]) * o[0] + double(o[1]) * o[1]) * 4.0 / 3.0;
    // The centre weighs about 0.798. An offset of length 0.375 gives r = 0.5 and a weight of about
    // 0.484.
    return static_cast<float>(std::exp(-2.0 * r * r) * std::sqrt(2.0 / 3.14159265358979323846));
}

// Null keeps the previous shift; otherwise three floats are read.
void RenderContext::SetSampleShift(const float* shift) {
    if (!shift) return;
    std::copy_n(shift, 3, buffers.sampleShift);
}
