#include "tests/render/spans/TexturedHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/raster/ShadeModulationTables.h"

namespace {

using Rng = std::mt19937;

int32_t Between(Rng& rng, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(rng);
}
bool OneIn(Rng& rng, int32_t n) { return Between(rng, 0, n - 1) == 0; }
int32_t Any(Rng& rng) { return static_cast<int32_t>(rng()); }

// The bits of a 16-bit pixel that belong to a field: the spans write none
// of the others, so the targets start with them clear.
uint32_t FieldBits() {
    const PixelFormat16& f = Current16BitPixelFormat();
    return (f.redMask | f.greenMask | f.blueMask) & 0xFFFF;
}

// An edge x: anywhere around the target, on a pixel centre, or far off.
int32_t EdgeX(Rng& rng, int32_t width) {
    switch (Between(rng, 0, 5)) {
    case 0: return Between(rng, -4, width + 4) * 4096 + 2048;  // a pixel centre
    case 1: return Between(rng, -1 << 24, 1 << 24);          // far off
    default: return Between(rng, -6 * 4096, (width + 6) * 4096);
    }
}
int32_t EdgeStep(Rng& rng) {
    switch (Between(rng, 0, 5)) {
    case 0: return 0;
    case 1: return Between(rng, -1 << 20, 1 << 20);  // steep
    default: return Between(rng, -3 * 4096, 3 * 4096);
    }
}
// A plane step: gentle, steep or any 32-bit value.
int32_t PlaneStep(Rng& rng) {
    switch (Between(rng, 0, 3)) {
    case 0: return Any(rng);
    case 1: return Between(rng, -1 << 16, 1 << 16);
    default: return Between(rng, -1 << 22, 1 << 22);
    }
}

uint32_t Opacity(Rng& rng, SpanSet set) {
    static const uint32_t kEdges[] = {0, 1, 7, 8, 57, 82, 83, 128, 248, 255};
    if (set == SpanSet::Opaque) return OneIn(rng, 2) ? 256 : static_cast<uint32_t>(Between(rng, 0, 256));
    if (OneIn(rng, 2)) return kEdges[Between(rng, 0, 9)];
    return static_cast<uint32_t>(Between(rng, 0, set == SpanSet::Blend ? 255 : 256));
}

// A float plane value: mostly moderate, sometimes 0, negative or huge (an
// end point past the polygon, a quotient that overflows).
float FloatValue(Rng& rng, float scale) {
    switch (Between(rng, 0, 9)) {
    case 0: return 0.0f;
    case 1: return static_cast<float>(Between(rng, -1000, 1000)) * 1e30f;
    default: return static_cast<float>(Between(rng, -1 << 20, 1 << 20)) * scale / static_cast<float>(1 << 20);
    }
}

// The current mip level of a 32-bit texture: a level of 1 to 64 texels a
// side (powers of two), its rows top-down or bottom-up and padded (the
// last row without its padding), random
// texels with their top bytes set; the full-size masks those of a texture
// level times larger.
struct HarnessTexture {
    std::vector<uint32_t> texels;
    ImageDescriptor descriptor;

    void Randomise(Rng& rng, RasterContext& c) {
        const int32_t width = 1 << Between(rng, 0, 6), height = 1 << Between(rng, 0, 6);
        const int32_t pitchWords = width + (OneIn(rng, 2) ? 0 : Between(rng, 1, 3));
        // Exactly the level's extent: no slack after the last row's last
        // texel, so that the sanitizer pass catches a read outside it.
        texels.resize(static_cast<size_t>(pitchWords * (height - 1) + width));
        for (uint32_t& t : texels) t = static_cast<uint32_t>(rng());
        descriptor.Init(reinterpret_cast<uint8_t*>(texels.data()), pitchWords * 4, width, height, 32, 32, 4,
                        OneIn(rng, 3) ? 0 : 1, 0);
        c.texture = &descriptor;
        c.mipLevel = static_cast<uint32_t>(OneIn(rng, 2) ? 0 : Between(rng, 1, 4));
        c.uMask = static_cast<uint32_t>(width - 1);
        c.vMask = static_cast<uint32_t>(height - 1);
        c.uMaskFull = (c.uMask << c.mipLevel) | ((1u << c.mipLevel) - 1);
        c.vMaskFull = (c.vMask << c.mipLevel) | ((1u << c.mipLevel) - 1);
    }
};

// The shade table of the shade-table spans: 256 x 256 random entries; the
// material's rows any 5-bit levels, the colour multiplier any lanes.
struct HarnessShadeTable {
    std::vector<uint32_t> entries;

    void Randomise(Rng& rng, RasterContext& c) {
        entries.resize(256 * 256);
        for (uint32_t& e : entries) e = static_cast<uint32_t>(rng());
        c.shadeImage.Init(reinterpret_cast<uint8_t*>(entries.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        for (int32_t i = 0; i < 3; ++i) {
            c.shadeRow32[i] = Between(rng, 0, 31) * 256;
            c.shadeRow16[i] = Between(rng, 0, 31) * 128;
        }
        for (uint16_t& lane : c.colorMultiplier) lane = static_cast<uint16_t>(OneIn(rng, 2) ? 256 : rng());
    }
};
// The mask texture of the 8-bit texture spans: one byte a texel, levels
// of 1 to 64 texels a side, exactly sized as the 32-bit one; and the
// backdrop they read, an image of the target's size and depth.
struct HarnessMask {
    std::vector<uint8_t> texels;
    ImageDescriptor descriptor;
    std::vector<uint8_t> backdrop;
    ImageDescriptor backdropDescriptor;

    void Randomise(Rng& rng, RasterContext& c, const RasterTarget& target) {
        const int32_t width = 1 << Between(rng, 0, 6), height = 1 << Between(rng, 0, 6);
        const int32_t pitch = width + (OneIn(rng, 2) ? 0 : Between(rng, 1, 5));
        texels.resize(static_cast<size_t>(pitch * (height - 1) + width));
        for (uint8_t& t : texels) t = static_cast<uint8_t>(OneIn(rng, 4) ? (OneIn(rng, 2) ? 0 : 255) : rng());
        descriptor.Init(texels.data(), pitch, width, height, 8, 8, 1, OneIn(rng, 3) ? 0 : 1, 0);
        c.texture = &descriptor;
        c.uMask = static_cast<uint32_t>(width - 1);
        c.vMask = static_cast<uint32_t>(height - 1);
        c.uMaskFull = (c.uMask << c.mipLevel) | ((1u << c.mipLevel) - 1);
        c.vMaskFull = (c.vMask << c.mipLevel) | ((1u << c.mipLevel) - 1);
        c.flatColor = static_cast<uint32_t>(rng());
        if (OneIn(rng, 3)) {
            c.auxImage = c.target;  // the frame buffer as its own backdrop
            return;
        }
        const int32_t bytes = target.bits / 8;
        backdrop.resize(static_cast<size_t>(target.width * target.height * bytes));
        // Pixels as the target's: a 16-bit one only in its fields.
        const uint32_t fields = target.bits == 16 ? FieldBits() : 0xFFFFFFFFu;
        for (size_t i = 0; i < backdrop.size(); i += static_cast<size_t>(bytes)) {
            const uint32_t v = static_cast<uint32_t>(rng()) & fields;
            for (int32_t b = 0; b < bytes; ++b) backdrop[i + static_cast<size_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
        }
        backdropDescriptor.Init(backdrop.data(), target.width * bytes, target.width, target.height, target.bits,
                                target.bits, bytes, 1, 0);
        c.auxImage = backdropDescriptor;
    }
};
// The bump level of the bump-mapped shade spans: one byte a texel, most
// often of the texture level's size, else twice as large or smaller (down
// to one texel: the bump level's own masks keep the reads inside), rows
// padded or bottom-up, exactly sized; bytes random, flat (0x77) or of the
// extreme nibbles; the remap table the identity or random bytes.
struct HarnessBumpMap {
    std::vector<uint8_t> bytes;
    ImageDescriptor descriptor;
    uint8_t remap[256] = {};

    static int32_t Side(Rng& rng, uint32_t textureMask) {
        const int32_t side = static_cast<int32_t>(textureMask) + 1;
        switch (Between(rng, 0, 5)) {
        case 0: return side * 2;
        case 1: {
            const int32_t smaller = side >> Between(rng, 1, 6);
            return smaller > 0 ? smaller : 1;
        }
        default: return side;
        }
    }
    void Randomise(Rng& rng, RasterContext& c) {
        const int32_t width = Side(rng, c.uMask), height = Side(rng, c.vMask);
        const int32_t pitch = width + (OneIn(rng, 2) ? 0 : Between(rng, 1, 5));
        bytes.resize(static_cast<size_t>(pitch * (height - 1) + width));
        const int32_t kind = Between(rng, 0, 5);
        static const uint8_t kExtremes[] = {0x00, 0x0F, 0xF0, 0xFF, 0x77, 0x7F, 0xF7, 0x70, 0x07};
        for (uint8_t& b : bytes)
            b = kind == 0 ? kFlatBump : kind == 1 ? kExtremes[Between(rng, 0, 8)] : static_cast<uint8_t>(rng());
        descriptor.Init(bytes.data(), pitch, width, height, 8, 8, 1, OneIn(rng, 3) ? 0 : 1, 0);
        c.secondTexture = &descriptor;
        const bool identity = !OneIn(rng, 4);
        for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(identity ? static_cast<uint32_t>(i) : rng());
        c.byteTable = remap;
    }
    static constexpr uint8_t kFlatBump = 0x77;
};
bool IsBumpMapped(const SpanAxes& axes) {
    return axes.family == SpanFamily::BumpShadeTex && axes.addressing == SpanAddressing::Wrap;
}

bool IsWeightedTexture(const SpanAxes& axes) { return axes.texAlpha || axes.family == SpanFamily::Tex8; }

bool UsesShadeTable(const SpanAxes& axes) {
    return axes.family == SpanFamily::Shade || axes.family == SpanFamily::BumpShadeTex;
}

struct Case {
    RasterContext context;
    RasterTarget target;
    HarnessTexture texture;
    HarnessShadeTable shadeTable;
    HarnessMask mask;
    HarnessBumpMap bump;
    uint32_t edgeA = 0, edgeB = 1;
    int32_t firstRow = 0, endRow = 0;
    bool depthBuffer = true;

    Case(int32_t width, int32_t height, int32_t bits, bool topDown) : target(width, height, bits, topDown) {}
};

void Randomise(Case& k, Rng& rng, const SpanAxes& axes) {
    RasterContext& c = k.context;
    const int32_t width = k.target.width, height = k.target.height;
    c.target = k.target.descriptor;
    c.clipRect.left = OneIn(rng, 2) ? 0 : Between(rng, 0, width / 2);
    c.clipRect.right = OneIn(rng, 2) ? width : Between(rng, c.clipRect.left, width);
    c.clipRect.top = 0;
    c.clipRect.bottom = height;
    k.depthBuffer = axes.depthCase != DepthCase::NoDepth || !OneIn(rng, 2);
    c.depthBuffer = k.depthBuffer ? k.target.depth.data() : nullptr;
    c.opacity = Opacity(rng, axes.set);
    // Distinct edge indices anywhere in the table, with other edges set
    // around them.
    for (int32_t i = 0; i < kEdgeTableSize; ++i) {
        c.edgeX[i] = Any(rng);
        c.edgeSlope[i] = Any(rng);
    }
    k.edgeA = static_cast<uint32_t>(Between(rng, 0, kEdgeTableSize - 1));
    do k.edgeB = static_cast<uint32_t>(Between(rng, 0, kEdgeTableSize - 1));
    while (k.edgeB == k.edgeA);
    const int32_t shape = Between(rng, 0, 4);
    c.edgeX[k.edgeA] = EdgeX(rng, width);
    c.edgeX[k.edgeB] = shape == 0 ? c.edgeX[k.edgeA] : EdgeX(rng, width);  // equal x
    c.edgeSlope[k.edgeA] = EdgeStep(rng);
    c.edgeSlope[k.edgeB] = shape == 1 ? c.edgeSlope[k.edgeA] : EdgeStep(rng);  // equal steps
    if (shape == 2) {
        // Crossing within the rows: the left edge runs right, the right left.
        c.edgeX[k.edgeA] = Between(rng, 0, width * 2048);
        c.edgeX[k.edgeB] = c.edgeX[k.edgeA] + Between(rng, 0, 4 * 4096);
        c.edgeSlope[k.edgeA] = Between(rng, 4096, 3 * 4096);
        c.edgeSlope[k.edgeB] = -Between(rng, 4096, 3 * 4096);
    }
    k.firstRow = Between(rng, 0, height - 1);
    k.endRow = OneIn(rng, 8) ? Between(rng, k.firstRow - 2, k.firstRow) : Between(rng, k.firstRow + 1, height);
    // The planes: an origin anywhere (sometimes far off) and steps from
    // gentle to any value.
    c.originX = OneIn(rng, 4) ? Any(rng) : Between(rng, -10, width + 10);
    c.originY = OneIn(rng, 4) ? Any(rng) : Between(rng, -10, height + 10);
    c.originZ = Any(rng);
    c.depthBias = OneIn(rng, 2) ? 0 : Any(rng);
    c.dzdx = OneIn(rng, 6) ? 0 : PlaneStep(rng);
    c.dzdy = PlaneStep(rng);
    for (int32_t i = 0; i < 5; ++i) {
        c.originC[i] = OneIn(rng, 3) ? Any(rng) : Between(rng, 0, (1 << 25) - 1);
        c.dcdx[i] = PlaneStep(rng);
        c.dcdy[i] = PlaneStep(rng);
    }
    // The texture and the float planes of perspective stepping: q mostly
    // positive, uq and vq of some texels (a texel is 2^-8 of the float
    // form) times q.
    k.texture.Randomise(rng, c);
    c.originZF = OneIn(rng, 8) ? FloatValue(rng, 1.0f) : static_cast<float>(Between(rng, 1, 1 << 20)) / 65536.0f;
    c.dzdxF = FloatValue(rng, OneIn(rng, 2) ? 1e-3f : 1e-6f);
    c.dzdyF = FloatValue(rng, 1e-3f);
    for (int32_t i = 3; i < 5; ++i) {
        c.dcdxF[i] = FloatValue(rng, 0.05f);
        c.dcdyF[i] = FloatValue(rng, 0.05f);
    }
    c.originUF = FloatValue(rng, 4.0f);
    c.originVF = FloatValue(rng, 4.0f);
    if (UsesShadeTable(axes)) k.shadeTable.Randomise(rng, c);
    if (IsBumpMapped(axes)) k.bump.Randomise(rng, c);
    if (axes.family == SpanFamily::Tex8) k.mask.Randomise(rng, c, k.target);
    // The weighted texture members draw opaque polygons with their Blend
    // spans, so those see opacity 256 too.
    if (IsWeightedTexture(axes) && axes.set == SpanSet::Blend && OneIn(rng, 4)) c.opacity = 256;
    // The buffers: random colours; depths near the plane's (some equal,
    // some a little nearer or farther), or anything.
    const uint32_t fields = k.target.bits == 16 ? FieldBits() : 0xFFFFFFFFu;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = static_cast<uint32_t>(rng()) & fields;
            uint8_t* p = k.target.descriptor.PixelAddress(x, y);
            for (int32_t b = 0; b < k.target.bits / 8; ++b) p[b] = static_cast<uint8_t>(v >> (8 * b));
            const int32_t z = static_cast<int32_t>(
                ReferencePlane(c.originZ, c.dzdx, c.dzdy, x, y, c.originX, c.originY) + static_cast<uint32_t>(c.depthBias));
            const int32_t choice = Between(rng, 0, 3);
            k.target.depth[static_cast<size_t>(y * width + x)] =
                choice == 0 ? z : choice == 1 ? Any(rng) : static_cast<int32_t>(static_cast<uint32_t>(z) + static_cast<uint32_t>(Between(rng, -3, 3)));
        }
}

// The rounds both comparisons run from seed: each sets the 16-bit layout
// of the round (5-5-5 and 5-6-5 in turn), with varyDither a dither shift
// for the shade-table spans from 0 (the usual one) to ones that make the
// dither nothing or large, publishes the tables for the layout as the
// chooser does, and hands compare a random trapezoid with its label.
// compare returns false to stop at a fault. Returns the pixels of the rows
// of the rounds compare passed.
template <class Compare>
int64_t CompareRounds(const std::string& label, const SpanAxes& axes, int32_t rounds, uint32_t seed, bool varyDither,
                      Compare compare) {
    Rng rng(seed);
    static const uint32_t kLayouts[][3] = {{5, 5, 5}, {5, 6, 5}};
    int64_t compared = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        if (axes.bits == 16) {
            const uint32_t* l = kLayouts[round % 2];
            Set16BitPixelFormat(l[0], l[1], l[2]);
        }
        if (varyDither && UsesShadeTable(axes)) SetDitherTable(OneIn(rng, 2) ? 0 : Between(rng, -14, 6));
        UpdateShadeModulationTables(1);
        const int32_t width = OneIn(rng, 4) ? Between(rng, 1, 6) : Between(rng, 8, 72);
        Case k(width, Between(rng, 1, 6), axes.bits, !OneIn(rng, 3));
        Randomise(k, rng, axes);
        const std::string where = label + ", round " + std::to_string(round) + " (rows " + std::to_string(k.firstRow) +
                                  " to " + std::to_string(k.endRow) + ")";
        if (!compare(k, where)) return compared;
        for (int32_t y = k.firstRow; y < k.endRow; ++y) compared += width;
    }
    return compared;
}

// Whether drawn and other hold the same bytes; at a difference, a failure
// naming the first pixel that differs (other's value after relation), or
// padding when every pixel agrees.
bool SameColour(const RasterTarget& drawn, const RasterTarget& other, const std::string& where, const char* relation,
                const char* padding) {
    if (drawn.colour == other.colour) return true;
    for (int32_t y = 0; y < drawn.height; ++y)
        for (int32_t x = 0; x < drawn.width; ++x)
            if (drawn.Pixel(x, y) != other.Pixel(x, y)) {
                ADD_FAILURE() << where << ": colour at (" << x << ", " << y << ") " << std::hex << drawn.Pixel(x, y)
                              << relation << other.Pixel(x, y);
                return false;
            }
    ADD_FAILURE() << where << padding;
    return false;
}

}  // namespace

int32_t HarnessRounds(int32_t rounds) {
    const char* factor = std::getenv("VORIZ_SPAN_ROUNDS");
    const int32_t f = factor ? std::atoi(factor) : 1;
    return rounds * (f > 0 ? f : 1);
}

int64_t CompareTexturedSpan(const std::string& label, SpanFunction span, const SpanAxes& axes,
                            const TexturedPixelRule& rule, int32_t rounds, uint32_t seed) {
    return CompareRounds(label, axes, rounds, seed, true, [&](Case& k, const std::string& where) {
        RasterTarget expected(k.target);
        RasterContext* c = &k.context;
        const RasterContext before = *c;
        const ReferenceResult r =
            TexturedReferenceDraw(before, axes, rule, k.edgeA, k.edgeB, k.firstRow, k.endRow,
                                  expected.descriptor.firstRow, k.depthBuffer ? expected.depth.data() : nullptr);
        const int32_t returned = span(c, k.edgeA, k.edgeB, k.firstRow, k.endRow);
        EXPECT_EQ(returned, r.returned) << where;
        EXPECT_EQ(c->edgeX[k.edgeA], r.edgeXA) << where << ": edge A";
        EXPECT_EQ(c->edgeX[k.edgeB], r.edgeXB) << where << ": edge B";
        for (int32_t i = 0; i < kEdgeTableSize; ++i) {
            if (static_cast<uint32_t>(i) == k.edgeA || static_cast<uint32_t>(i) == k.edgeB) continue;
            if (c->edgeX[i] != before.edgeX[i]) ADD_FAILURE() << where << ": edge " << i << " changed";
        }
        if (!SameColour(k.target, expected, where, " expected ", ": padding bytes changed")) return false;
        if (k.target.depth != expected.depth) {
            const size_t width = static_cast<size_t>(k.target.width);
            for (size_t i = 0; i < k.target.depth.size(); ++i)
                if (k.target.depth[i] != expected.depth[i]) {
                    ADD_FAILURE() << where << ": depth at (" << i % width << ", " << i / width << ") "
                                  << k.target.depth[i] << " expected " << expected.depth[i];
                    return false;
                }
        }
        return true;
    });
}

int64_t CompareTexturedBodies(const std::string& label, SpanFunction first, SpanFunction second,
                              const SpanAxes& axes, int32_t rounds, uint32_t seed) {
    return CompareRounds(label, axes, rounds, seed, false, [&](Case& k, const std::string& where) {
        // The second body draws the same trapezoid into a copy of the
        // target, through a copy of the context pointed at that copy.
        RasterTarget other(k.target);
        RasterContext otherContext = k.context;
        otherContext.target = other.descriptor;
        otherContext.depthBuffer = k.depthBuffer ? other.depth.data() : nullptr;
        const int32_t returned = first(&k.context, k.edgeA, k.edgeB, k.firstRow, k.endRow);
        const int32_t otherReturned = second(&otherContext, k.edgeA, k.edgeB, k.firstRow, k.endRow);
        EXPECT_EQ(returned, otherReturned) << where;
        for (int32_t i = 0; i < kEdgeTableSize; ++i)
            if (k.context.edgeX[i] != otherContext.edgeX[i]) ADD_FAILURE() << where << ": edge " << i;
        if (!SameColour(k.target, other, where, " against ", ": padding bytes differ")) return false;
        EXPECT_EQ(k.target.depth, other.depth) << where << ": depth";
        return true;
    });
}
