/*
 * Builds the drawing targets of the raster tests, turns them into pictures, and computes the
 * expected result of flat and Gouraud spans. A span's name is first parsed into its axes;
 * ReferenceDraw then takes these with the context's edges, planes and clip rectangle and draws one
 * trapezoid pixel by pixel. Each value is worked out from the row and column, not carried over
 * from the pixel before, so errors do not build up. The context is only read: the advanced edges
 * come back in the result for the caller to compare. The 16-bit paths depend on the pixel format
 * in force at the time of the call.
 */
#include "tests/render/raster/RasterTestSupport.h"

#include <cstring>

#include "render/context/PixelFormat16.h"

namespace {

// Rows are rounded up to 4 bytes and get 4 more: 23 pixels of 16 bits take 46 bytes, rounded to
// 48, so the pitch is 52.
int32_t Pitch(int32_t width, int32_t bits) { return ((width * bits / 8 + 3) & ~3) + 4; }

// Both tables are 4 by 4 patterns indexed by (y & 3) * 4 + (x & 3). The first drives the screen
// door and the 16-bit dither, the second the 16-bit Gouraud blend.
const uint32_t kThresholds[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};
const uint32_t kWeights[16] = {8, 184, 104, 216, 152, 40, 240, 82, 200, 120, 168, 24, 88, 232, 56, 136};

uint32_t Wrapped(int64_t v) { return static_cast<uint32_t>(v); }

uint32_t Plane(int32_t origin, int32_t perX, int32_t perY, int32_t x, int32_t y, int32_t ox, int32_t oy) {
    return Wrapped(int64_t{origin} + (int64_t{x} - ox) * perX + (int64_t{y} - oy) * perY);
}

// The offset decides whether a fraction rounds up: 10.5 << 20 gives 10 with offset 8 << 12 but 11
// with 184 << 12. Near full scale the sum can reach 32, hence the cap.
uint32_t Five(uint32_t channel, uint32_t offset) {
    const uint32_t v = (channel + offset) >> 20;
    return v > 31 ? 31 : v;
}

}  // namespace

RasterTarget::RasterTarget(int32_t w, int32_t h, int32_t bitsPerPixel, bool topDown)
    : width(w), height(h), bits(bitsPerPixel) {
    const int32_t pitch = Pitch(w, bitsPerPixel);
    colour.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
    depth.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The descriptor keeps working on colour's storage, so colour must not be resized after this.
    descriptor.Init(colour.data(), pitch, w, h, bitsPerPixel, bitsPerPixel, bitsPerPixel / 8, topDown ? 1 : 0, 0);
}

// Delegating gives the copy a descriptor over its own buffer. The assignments below are of equal
// size and so leave that storage in place.
RasterTarget::RasterTarget(const RasterTarget& other)
    : RasterTarget(other.width, other.height, other.bits, other.descriptor.IsTopDown()) {
    colour = other.colour;
    depth = other.depth;
}

uint32_t RasterTarget::Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = descriptor.PixelAddress(x, y);
    uint32_t v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bits / 8));
    return v;
}

void RasterTarget::Fill(uint32_t pixel) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) std::memcpy(descriptor.PixelAddress(x, y), &pixel, static_cast<size_t>(bits / 8));
}

void RasterTarget::FillDepth(int32_t value) { depth.assign(depth.size(), value); }

Picture PictureOfRasterTarget(const RasterTarget& t) {
    Picture p;
    p.width = t.width;
    p.height = t.height;
    const PixelFormat16& f = Current16BitPixelFormat();
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x) {
            uint32_t v = t.Pixel(x, y);
            if (t.bits == 16) {
                const uint32_t r = (v >> f.redShift) & 31, g = (v >> f.greenShift) & 31, b = (v >> f.blueShift) & 31;
                // Each value fills the top five bits of its byte, so a full 31 shows as 248, not
                // 255.
                v = r << 19 | g << 11 | b << 3;
            }
            p.pixels.push_back(0xFF000000 | (v & 0xFFFFFF));
        }
    return p;
}

// Reads the name from left to right: family, bits, set, depth rule.
// "GouraudSpanTo16BlendZTestWrite" gives gouraud, 16, set 1, and depth both tested and written. An
// unknown family or ending returns with known false, so callers must check it.
ReferenceSpan ReferenceSpanNamed(const std::string& name) {
    ReferenceSpan s;
    if (name.rfind("EmptySpan", 0) == 0) {
        s.known = s.empty = true;
        return s;
    }
    std::string rest;
    if (name.rfind("RecordSpanMode", 0) == 0) {
        s.recordMode = std::stoi(name.substr(14));
        s.known = s.recordMode >= 0 && s.recordMode <= 2;
        return s;
    }
    if (name.rfind("RampSpanTo", 0) == 0) {
        s.ramp = true;
        rest = name.substr(10);
    } else if (name.rfind("FlatSpanTo", 0) == 0) rest = name.substr(10);
    else if (name.rfind("GouraudSpanTo", 0) == 0) {
        s.gouraud = true;
        rest = name.substr(13);
    } else return s;
    const size_t digits = rest.find_first_not_of("0123456789");
    s.bits = std::stoi(rest.substr(0, digits));
    rest = rest.substr(digits);
    // The position in this list is the set number. Ramp names carry no set and stay at 0.
    const char* sets[] = {"Opaque", "Blend", "ScreenDoor"};
    for (int32_t i = 0; i < 3; ++i)
        if (rest.rfind(sets[i], 0) == 0) {
            s.set = i;
            rest = rest.substr(std::strlen(sets[i]));
        }
    if (rest == "NoDepth") {
    } else if (rest == "ZTest") s.testsDepth = true;
    else if (rest == "ZWrite") s.writesDepth = true;
    else if (rest == "ZTestWrite") s.testsDepth = s.writesDepth = true;
    else if (rest == "DepthOnlyWrite") s.writesDepth = true, s.writesColor = false;
    else if (rest == "DepthOnlyTestWrite") s.testsDepth = s.writesDepth = true, s.writesColor = false;
    else return s;
    s.known = true;
    return s;
}

ReferenceResult ReferenceDraw(const RasterContext& c, const ReferenceSpan& span, uint32_t edgeA, uint32_t edgeB,
                              int32_t firstRow, int32_t endRow, uint8_t* colourFirstRow, int32_t* depth) {
    ReferenceResult result{endRow, c.edgeX[edgeA], c.edgeX[edgeB]};
    if (span.empty || firstRow >= endRow) return result;
    // The left edge is chosen once, at the first row. Where both edges start at the same point,
    // the one with the smaller slope is the left.
    bool aLeft = true;
    if (c.edgeX[edgeB] < c.edgeX[edgeA]) aLeft = false;
    else if (c.edgeX[edgeB] == c.edgeX[edgeA] && c.edgeSlope[edgeB] < c.edgeSlope[edgeA]) aLeft = false;
    const PixelFormat16& f = Current16BitPixelFormat();
    const int32_t rows = endRow - firstRow;
    for (int32_t y = firstRow; y < endRow; ++y) {
        const int32_t k = y - firstRow;
        const int32_t xa = static_cast<int32_t>(Wrapped(int64_t{c.edgeX[edgeA]} + int64_t{k} * c.edgeSlope[edgeA]));
        const int32_t xb = static_cast<int32_t>(Wrapped(int64_t{c.edgeX[edgeB]} + int64_t{k} * c.edgeSlope[edgeB]));
        const int32_t left = aLeft ? xa : xb, right = aLeft ? xb : xa;
        // A pixel is 4096 units. An edge at 1.5 pixels (6144) gives 1 as a left end and 2 as a
        // right end, so pixel 1 is drawn on either side of a shared edge.
        int32_t xs = static_cast<int32_t>(Wrapped(int64_t{left} + 2047)) >> 12;
        int32_t xe = static_cast<int32_t>(Wrapped(int64_t{right} + 2048)) >> 12;
        if (xs < c.clipRect.left) xs = c.clipRect.left;
        if (xe > c.clipRect.right) xe = c.clipRect.right;
        for (int32_t x = xs; x < xe; ++x) {
            const uint32_t t = kThresholds[(y & 3) * 4 + (x & 3)] << 12;
            // Amounts to threshold < opacity: 128 lets 8 of the 16 positions through, 256 all of
            // them. A pixel stopped here keeps its depth as well.
            if (span.set == 2 && !(t < c.opacity * 4096u)) continue;
            int32_t* stored = depth + static_cast<int64_t>(y) * c.target.width + x;
            const int32_t z = static_cast<int32_t>(Plane(c.originZ, c.dzdx, c.dzdy, x, y, c.originX, c.originY) +
                                                   static_cast<uint32_t>(c.depthBias));
            // Gouraud spans let an equal depth pass; flat spans need a strictly greater one.
            if (span.testsDepth && !(span.gouraud ? *stored <= z : *stored < z)) continue;
            if (span.writesDepth) *stored = z;
            if (!span.writesColor) continue;
            // Comes after the depth write on purpose: a Gouraud blend at opacity 0 leaves the
            // colour but still updates the depth.
            if (span.gouraud && span.set == 1 && c.opacity == 0) continue;
            uint32_t s = c.flatColor;
            if (span.gouraud) {
                const uint32_t r = Plane(c.originC[0], c.dcdx[0], c.dcdy[0], x, y, c.originX, c.originY);
                const uint32_t g = Plane(c.originC[1], c.dcdx[1], c.dcdy[1], x, y, c.originX, c.originY);
                const uint32_t b = Plane(c.originC[2], c.dcdx[2], c.dcdy[2], x, y, c.originX, c.originY);
                s = span.bits == 32 ? (r >> 17) << 16 | (g >> 17) << 8 | (b >> 17)
                                    : Five(r, t) << f.redShift | Five(g, t) << f.greenShift | Five(b, t) << f.blueShift;
            }
            const int64_t step = span.bits == 32 ? (c.target.rowStep >> 2) * 4
                                 : span.bits == 16 ? (c.target.rowStep >> 1) * 2
                                                   : c.target.rowStep;
            uint8_t* p = colourFirstRow + y * step + x * (span.bits / 8);
            const uint32_t a = c.opacity;
            if (span.bits == 32) {
                uint32_t d;
                std::memcpy(&d, p, 4);
                if (span.set == 1) {
                    // Two channels share one word. A negative difference borrows from its
                    // neighbour, and the masks afterwards remove the stray bits. With 200 over 100
                    // at opacity 64, 100 * 64 >> 8 adds 25, giving 125.
                    const uint32_t rb = ((((s & 0xFF00FF) - (d & 0xFF00FF)) * a) >> 8) + (d & 0xFF00FF);
                    const uint32_t ag = (((((s >> 8) & 0xFF00FF) - ((d >> 8) & 0xFF00FF)) * a) >> 8) + ((d >> 8) & 0xFF00FF);
                    s = (rb & 0xFF00FF) | ((ag & 0xFF00FF) << 8);
                }
                std::memcpy(p, &s, 4);
            } else if (span.bits == 16) {
                uint16_t d16;
                std::memcpy(&d16, p, 2);
                const uint32_t d = d16, m = f.redBlueMask;
                s &= 0xFFFF;
                if (span.set == 1) {
                    // Scales opacity to 0..32. For Gouraud the pattern adds 0 to 7 before the
                    // shift, so opacity 130 gives 16 at some pixels and 17 at others.
                    const uint32_t w = span.gouraud ? ((kWeights[(y & 3) * 4 + (x & 3)] >> 5) + a) >> 3 : a >> 3;
                    const uint32_t outer = ((((s & m) - (d & m)) * w) >> 5) + (d & m);
                    // The middle channel is moved down 5 bits for the multiplication and back up
                    // afterwards.
                    const uint32_t middle =
                        (((((s >> 5) & (~m >> 5)) - ((d >> 5) & (~m >> 5))) * w) >> 5) + ((d >> 5) & (~m >> 5));
                    s = (outer & m) | ((middle << 5) & ~m);
                }
                const uint16_t out = static_cast<uint16_t>(s);
                std::memcpy(p, &out, 2);
            } else {
                // The difference is signed and the shift rounds down: 10 over 13 at 128 gives -384
                // >> 8 = -2, so 11.
                if (span.set == 1) s = static_cast<uint32_t>(*p + (((static_cast<int32_t>(s & 0xFF) - *p) * static_cast<int32_t>(a)) >> 8));
                *p = static_cast<uint8_t>(s);
            }
        }
    }
    // The edges advance by the full row count, even where clipping left no pixels.
    result.edgeXA = static_cast<int32_t>(Wrapped(int64_t{c.edgeX[edgeA]} + int64_t{rows} * c.edgeSlope[edgeA]));
    result.edgeXB = static_cast<int32_t>(Wrapped(int64_t{c.edgeX[edgeB]} + int64_t{rows} * c.edgeSlope[edgeB]));
    return result;
}
