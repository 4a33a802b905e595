// The bilinear texture members by hand: the two-bit filter of the plain
// path and the 8-bit filter of the MMX path (both bodies) on one pixel at
// chosen coordinates (affine members: the perspective ones share the
// fetch), the clamp and wrap addressing, the top byte, the
// 16-bit conversion of the filtered word, and two sets through them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexReference.h"

// Named, not anonymous: the test sources share unity batches.
namespace tex_bilinear_spans_test {

constexpr int32_t kTexel = 1 << 17;  // one texel of u or v
// Tests add this to a coordinate to cancel the bias and place the sample exactly.
constexpr int32_t kBias = 65536;     // the half texel the members take off

using TexBilinearSpansTest = LitTexSpansFixture;

// The bodies of a member: the portable one and, where registered, SSE2.
std::vector<SpanFunction> BodiesOf(const std::string& name) {
    // An unknown name fails the expectation and then returns an empty list, so the callers' loops
    // do nothing instead of calling a null function.
    const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), name.c_str());
    EXPECT_NE(row, nullptr) << name;
    if (row == nullptr) return {};
    std::vector<SpanFunction> bodies{row->span};
    // Both bodies go through the same cases, so a difference between them shows as a failure of
    // one.
    if (row->simd != nullptr) bodies.push_back(row->simd);
    return bodies;
}

// The pixel at (0, 0) drawn by span with the sample at (u, v), both after
// the half-texel bias, at the given level shift.
uint32_t SampleAt(LitTexRig& rig, SpanFunction span, int32_t u, int32_t v, uint32_t level = 0) {
    rig.c.mipLevel = level;
    // The members take the bias off before shifting down by the level, so the coordinate is scaled
    // up first and the bias added last. At level 1, u = 32768 is stored as 131072, and (131072 -
    // 65536) >> 1 is 32768 again. The shift is done unsigned because u may be negative.
    rig.c.originC[3] = static_cast<int32_t>((static_cast<uint32_t>(u) << level) + kBias);
    rig.c.originC[4] = static_cast<int32_t>((static_cast<uint32_t>(v) << level) + kBias);
    rig.target.Fill(0);
    rig.Draw(span, 0, 1, 0, 1);
    return rig.target.Pixel(0, 0);
}

// Repeats b in all four bytes; b must be at most 255, or it carries into the next byte.
uint32_t Bytes(uint32_t b) { return b * 0x01010101u; }

struct FilterCase {
    const char* label;
    int32_t texWidth, texHeight;
    // Must hold texWidth * texHeight words, the size the rig's texture is built with.
    std::vector<uint32_t> texels;  // row by row
    // Sample position after the bias; SampleAt adds the bias back.
    int32_t u, v;
    uint32_t level;
    uint32_t expected;
};

// Runs every case on each body of each named span, so the expected values must hold for all the
// spans listed together.
void CheckFilterCases(const std::vector<std::string>& spans, const std::vector<FilterCase>& cases) {
    for (const std::string& name : spans)
        for (SpanFunction span : BodiesOf(name))
            for (const FilterCase& k : cases) {
                // A new rig for each case keeps coordinates and level from one case out of the
                // next.
                LitTexRig rig(32, 2, 1, k.texWidth, k.texHeight);
                rig.texels = k.texels;
                EXPECT_EQ(SampleAt(rig, span, k.u, k.v, k.level), k.expected) << name << ": " << k.label;
            }
}

const uint32_t kWhite = 0xFFFFFFFFu;
// This and kFraction are unsigned, so the cases build negative coordinates from the signed kTexel,
// as in -kTexel / 4; -kQuarter would be a huge positive number.
const uint32_t kQuarter = kTexel / 4;   // one step of the two-bit weight
const uint32_t kFraction = kTexel / 256;  // one step of the 8-bit weight

// Each pass drops the low two bits of its inputs and weighs them in quarters, across and then
// down. At wu 1 from 0 to 255 the first pass gives 63 * 1 = 63, and the second gives (63 >> 2) * 4
// = 60. At wv 1 the first pass gives 252 and the second (252 >> 2) * 1 = 63. The unequal 60 and 63
// pin the order of the passes.
TEST_F(TexBilinearSpansTest, PlainFilterInQuartersHorizontalFirst) {
    const std::vector<FilterCase> cases = {
        {"all 0xFF gives 252", 2, 2, {kWhite, kWhite, kWhite, kWhite}, 3 * kQuarter, kQuarter, 0, Bytes(252)},
        {"texel centre clears the low two bits", 2, 1, {0x78563412, 0}, 0, 0, 0, 0x78543410},
        {"wu 1 across", 2, 1, {0, kWhite}, 1 * kQuarter, 0, 0, Bytes(60)},
        {"wu 2 across", 2, 1, {0, kWhite}, 2 * kQuarter, 0, 0, Bytes(124)},
        {"wu 3 across", 2, 1, {0, kWhite}, 3 * kQuarter, 0, 0, Bytes(188)},
        {"wv 1 down", 1, 2, {0, kWhite}, 0, 1 * kQuarter, 0, Bytes(63)},
        {"wv 2 down", 1, 2, {0, kWhite}, 0, 2 * kQuarter, 0, Bytes(126)},
        {"wv 3 down", 1, 2, {0, kWhite}, 0, 3 * kQuarter, 0, Bytes(189)},
        {"one texel wide filters down only", 1, 2, {0, kWhite}, 2 * kQuarter, 2 * kQuarter, 0, Bytes(126)},
        {"one texel high filters across only", 2, 1, {0, kWhite}, 2 * kQuarter, 2 * kQuarter, 0, Bytes(124)},
    };
    // Coordinates in these cases stay inside the texture, and a one-texel axis looks the same
    // under both rules, so clamp and wrap members share the list.
    CheckFilterCases({"Tex32SpanTo32AffineBilinearClampOpaqueNoDepth", "Tex32SpanTo32AffineBilinearWrapOpaqueZTest",
                      "Tex32SpanTo32AffineBilinearWrapOpaqueZWrite"},
                     cases);
}

TEST_F(TexBilinearSpansTest, PlainAddressingAtTheEdges) {
    // Four columns, column 0 white.
    const std::vector<uint32_t> row = {kWhite, 0, 0, 0};
    // Clamping moves the index but keeps the fraction: -32768 has wu 3, so white column 0 counts
    // for one quarter and gives 60. Past the right edge both taps are the last column; a neighbour
    // at column 0 would lower 252 to 188.
    CheckFilterCases({"Tex32SpanTo32AffineBilinearClampOpaqueNoDepth"},
                     {
                         // -32768: column 0 with wu 3 toward column 1.
                         {"negative u clamps to column 0", 4, 1, row, -kTexel / 4, 0, 0, Bytes(60)},
                         {"past the right edge reads the last column", 4, 1, {0, 0, 0, kWhite}, 9 * kTexel + kQuarter,
                          0, 0, Bytes(252)},
                     });
    // The index is masked, so -65536 falls in column -1 & 3 = 3 with a fraction of one half, and 7
    // texels is column 3 again. Column 3 is black, so the whole result comes from its neighbour,
    // the white column 0.
    CheckFilterCases({"Tex32SpanTo32AffineBilinearWrapOpaqueNoDepth"},
                     {
                         {"last column toward column 0, wu 2", 4, 1, row, 3 * kTexel + 2 * kQuarter, 0, 0, 0x7C7C7C7C},
                         {"last column toward column 0, wu 3", 4, 1, row, 3 * kTexel + 3 * kQuarter, 0, 0, 0xBCBCBCBC},
                         {"-65536 is the last column at wu 2", 4, 1, row, -kTexel / 2, 0, 0, Bytes(124)},
                         {"a whole width further is the same", 4, 1, row, 7 * kTexel + 2 * kQuarter, 0, 0,
                          Bytes(124)},
                     });
}

// Here the weight has eight bits and each pass is a + floor((b - a) * f / 256), so f = 255 stops
// one short at 255 * 255 / 256 = 254. Weight 0 returns the texel with its low bits intact, unlike
// the plain filter.
TEST_F(TexBilinearSpansTest, MmxFilterInEighthBits) {
    const std::vector<uint32_t> row = {kWhite, 0, 0, 0};
    const std::vector<FilterCase> cases = {
        {"a texel centre is the texel, all bytes", 2, 1, {0x78563412, 0}, 0, 0, 0, 0x78563412},
        {"fu 255 toward 255", 2, 1, {0, kWhite}, 255 * kFraction, 0, 0, Bytes(254)},
        {"fu 127 toward 255, top byte 0", 2, 1, {0, 0x00FFFFFF}, 127 * kFraction, 0, 0, 0x007E7E7E},
        {"one colour with a top byte keeps it", 2, 2, {0x80FF8040, 0x80FF8040, 0x80FF8040, 0x80FF8040},
         77 * kFraction, 200 * kFraction, 0, 0x80FF8040},
        {"one texel wide filters down only", 1, 2, {0, kWhite}, 128 * kFraction, 128 * kFraction, 0, Bytes(127)},
    };
    // The list includes a blend member, which must give the bare filter value at the opacity the
    // rig starts with.
    CheckFilterCases({"Tex32SpanTo32MmxAffineBilinearClampOpaqueNoDepth", "Tex32SpanTo32MmxAffineBilinearWrapOpaqueZTestWrite",
                      "Tex32SpanTo32MmxAffineBilinearWrapBlendZWrite"},
                     {cases[0], cases[1], cases[2], cases[3], cases[4]});
    // Black column 3 mixes toward white column 0, so each value is 255 * fu / 256 rounded down: 63
    // for 64, 127 for 128 and 254 for 255.
    CheckFilterCases({"Tex32SpanTo32MmxAffineBilinearWrapOpaqueNoDepth", "Tex32SpanTo32MmxAffineBilinearWrapOpaqueZTest"},
                     {
                         {"last column toward column 0, fu 64", 4, 1, row, 3 * kTexel + 64 * kFraction, 0, 0, Bytes(63)},
                         {"fu 128", 4, 1, row, 3 * kTexel + 128 * kFraction, 0, 0, Bytes(127)},
                         {"fu 255", 4, 1, row, 3 * kTexel + 255 * kFraction, 0, 0, Bytes(254)},
                         {"-65536 at level 0: fu 128", 4, 1, row, -kTexel / 2, 0, 0, Bytes(127)},
                     });
    // At level 1 a coordinate of 0 is -32768 after the bias: fu 192.
    for (SpanFunction span : BodiesOf("Tex32SpanTo32MmxAffineBilinearWrapOpaqueNoDepth")) {
        LitTexRig rig(32, 2, 1, 4, 1);
        rig.texels = row;
        rig.c.mipLevel = 1;
        // The bias is not added back here, so (0 - 65536) >> 1 = -32768 lands in column 3, three
        // quarters of the way to white column 0: 255 * 192 / 256 = 191.
        rig.c.originC[3] = rig.c.originC[4] = 0;
        rig.Draw(span, 0, 1, 0, 1);
        EXPECT_EQ(rig.target.Pixel(0, 0), Bytes(191));
    }
}

// The filtered word loses its top byte and the low bits of each colour. 0xFF8040 gives 31, 16 and
// 8 in 5-5-5. In 5-6-5 green is 128 / 4 = 32 from bit 5 up, which is the 16 << 6 in the table.
TEST_F(TexBilinearSpansTest, MmxWordToSixteenBits) {
    struct Case {
        const char* label;
        uint32_t left, right;
        uint32_t green, blue;
        uint32_t expected;
    };
    // Top bytes 0x01 and 0xFE filter to something other than either, so a top byte leaking into
    // red would show. White and black half way give 127 in either order, and 127 / 8 is 15.
    const Case cases[] = {
        {"one colour, top byte 128, 5-5-5", 0x80FF8040, 0x80FF8040, 5, 5, (31u << 10) | (16u << 5) | 8u},
        {"one colour, top byte 0, 5-6-5", 0x00FF8040, 0x00FF8040, 6, 5, (31u << 11) | (16u << 6) | 8u},
        {"differing top bytes never show", 0x01FF8040, 0xFEFF8040, 6, 5, (31u << 11) | (16u << 6) | 8u},
        {"white beside black at fu 128", 0x00FFFFFF, 0, 5, 5, (15u << 10) | (15u << 5) | 15u},
        {"black beside white at fu 128", 0, 0x00FFFFFF, 5, 5, (15u << 10) | (15u << 5) | 15u},
    };
    for (const char* name : {"Tex32SpanTo16MmxAffineBilinearWrapOpaqueNoDepth", "Tex32SpanTo16MmxAffineBilinearWrapOpaqueZWrite"})
        for (SpanFunction span : BodiesOf(name))
            for (const Case& k : cases) {
                // The format changes from case to case, so it is set before each rig and draw.
                Set16BitPixelFormat(5, k.green, k.blue);
                LitTexRig rig(16, 2, 1, 2, 1);
                rig.texels = {k.left, k.right};
                EXPECT_EQ(SampleAt(rig, span, 128 * kFraction, 0), k.expected) << name << ": " << k.label;
            }
}

// Two addressing rules are kept apart: an index is ANDed with the mask even when the width is not
// a power of two, while the right neighbour goes to column 0 only after the last column.
TEST_F(TexBilinearSpansTest, NonPowerOfTwoMaskAndPaddedPitch) {
    // uMask 5: indices 0 to 7 reach columns 0, 1, 0, 1, 4, 5, 4, 5; column
    // k holds 4k in every byte, so the plain filter keeps it too.
    const uint32_t columnOf[8] = {0, 1, 0, 1, 4, 5, 4, 5};
    for (const char* name : {"Tex32SpanTo32AffineBilinearWrapOpaqueNoDepth", "Tex32SpanTo32MmxAffineBilinearWrapOpaqueNoDepth"})
        for (SpanFunction span : BodiesOf(name)) {
            LitTexRig rig(32, 8, 1, 6, 1);
            for (int32_t k = 0; k < 6; ++k) rig.Texel(k, 0) = Bytes(4u * static_cast<uint32_t>(k));
            // One texel per pixel from a bias-corrected origin puts each sample on a texel centre,
            // so the neighbour has no weight and only the index rule shows.
            rig.c.dcdx[3] = kTexel;
            rig.c.originC[3] = kBias;
            rig.Draw(span, 0, 8, 0, 1);
            for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(rig.target.Pixel(x, 0), Bytes(4 * columnOf[x])) << name << " " << x;
        }
    // Column 5's neighbour is column 0 (0), not column 4 (16): wu 2 gives 8.
    {
        LitTexRig rig(32, 2, 1, 6, 1);
        for (int32_t k = 0; k < 6; ++k) rig.Texel(k, 0) = Bytes(4u * static_cast<uint32_t>(k));
        // 20 counts as 5 quarters twice, giving 10, and the second pass makes (10 >> 2) * 4 = 8.
        // With column 4 as the neighbour the sum would be 18 and the result 16.
        EXPECT_EQ(SampleAt(rig, Named("Tex32SpanTo32AffineBilinearWrapOpaqueNoDepth"), 5 * kTexel + 2 * kQuarter, 0),
                  Bytes(8));
    }

    // A pitch of 8 words over rows of 4 texels: the padding, poisoned, is
    // never read, whatever u is, clamped or wrapped, on either path.
    for (const char* name :
         {"Tex32SpanTo32AffineBilinearWrapOpaqueNoDepth", "Tex32SpanTo32AffineBilinearClampOpaqueNoDepth",
          "Tex32SpanTo32MmxAffineBilinearWrapOpaqueNoDepth", "Tex32SpanTo32MmxAffineBilinearClampOpaqueNoDepth"})
        for (SpanFunction span : BodiesOf(name)) {
            LitTexRig rig(32, 64, 1, 4, 2);
            // Two rows of eight words; only the first four of each row become texels, so a read
            // that runs on past a row meets nonzero bytes.
            std::vector<uint32_t> padded(16, 0xDEADBEEFu);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 4; ++x) padded[static_cast<size_t>(y * 8 + x)] = 0;
            // The second argument is the pitch in bytes, 32 for eight words, while the width stays
            // 4.
            rig.texture.Init(reinterpret_cast<uint8_t*>(padded.data()), 32, 4, 2, 32, 32, 4, 1, 0);
            rig.c.dcdx[3] = kTexel / 5;
            rig.c.dcdx[4] = kTexel / 7;
            // u starts at -20 texels and gains about 12.6 over the 64 pixels, so the wrapped spans
            // cross the row's end several times from the negative side. v gains about 9 rows and
            // so passes through both.
            rig.c.originC[3] = -20 * kTexel;
            // Nonzero, so a pixel that was never drawn fails against the expected 0.
            rig.target.Fill(1);
            rig.Draw(span, 0, 64, 0, 1);
            for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(rig.target.Pixel(x, 0), 0u) << name << " " << x;
        }
}

TEST_F(TexBilinearSpansTest, ClampAndWrapAgreeInsideTheLevel) {
    // Non-negative coordinates whose base tap stays below the last column
    // and row: no edge rule applies, so the addressing cannot show.
    const std::pair<const char*, const char*> pairs[] = {
        {"Tex32SpanTo32AffineBilinearClampOpaqueNoDepth", "Tex32SpanTo32AffineBilinearWrapOpaqueNoDepth"},
        {"Tex32SpanTo16AffineBilinearClampOpaqueNoDepth", "Tex32SpanTo16AffineBilinearWrapOpaqueNoDepth"},
        {"Tex32SpanTo32MmxAffineBilinearClampOpaqueNoDepth", "Tex32SpanTo32MmxAffineBilinearWrapOpaqueNoDepth"},
    };
    for (const auto& [clamped, wrapped] : pairs) {
        const int32_t bits = std::string(clamped).find("To16") != std::string::npos ? 16 : 32;
        LitTexRig a(bits, 40, 8, 8, 8), b(bits, 40, 8, 8, 8);
        uint32_t seed = 7;
        // A fixed seed with unsigned wraparound gives the same varied texels on every run.
        for (uint32_t& t : a.texels) t = seed = seed * 1664525u + 1013904223u;
        b.texels = a.texels;
        for (LitTexRig* rig : {&a, &b}) {
            // The step truncates to 22937, so the last pixel is at 39 * 22937 = 894543, short of 7
            // texels (917504). The base tap is at most column 6 and its neighbour column 7 is
            // still inside.
            rig->c.dcdx[3] = 7 * kTexel / 40;  // 0 to 7 texels across the row
            // The last row samples v at 7 * 7 / 8 = 6.125 texels, which leaves row 7 as its lower
            // neighbour.
            rig->c.dcdy[4] = 7 * kTexel / 8;
            rig->c.originC[3] = rig->c.originC[4] = kBias;
        }
        a.Draw(clamped, 0, 40, 0, 8);
        b.Draw(wrapped, 0, 40, 0, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(a.target.Pixel(x, y), b.target.Pixel(x, y)) << clamped << " " << x << "," << y;
    }
}

// Compares two draws instead of worked values: the 16-bit member must filter exactly as its 32-bit
// partner does and differ only in the final conversion.
TEST_F(TexBilinearSpansTest, SixteenBitPixelIsTheConversionOfTheThirtyTwoBitOne) {
    const char* groups[][2] = {
        {"Tex32SpanTo32PerspBilinearClamp", "Tex32SpanTo16PerspBilinearClamp"},
        {"Tex32SpanTo32AffineBilinearWrap", "Tex32SpanTo16AffineBilinearWrap"},
        {"Tex32SpanTo32MmxPerspBilinearWrap", "Tex32SpanTo16MmxPerspBilinearWrap"},
        {"Tex32SpanTo32MmxAffineBilinearWrap", "Tex32SpanTo16MmxAffineBilinearWrap"},
    };
    for (const auto& group : groups)
        for (const uint32_t green : {5u, 6u}) {
            Set16BitPixelFormat(5, green, 5);
            LitTexRig wide(32, 24, 6, 4, 4), narrow(16, 24, 6, 4, 4);
            uint32_t seed = 3;
            for (uint32_t& t : wide.texels) t = seed = seed * 22695477u + 1u;
            // Both rigs need the same texels, planes and size, as the pixels are compared one by
            // one.
            narrow.texels = wide.texels;
            for (LitTexRig* rig : {&wide, &narrow}) {
                rig->c.dcdx[3] = kTexel / 3;
                rig->c.dcdy[4] = kTexel / 2;
                rig->c.dcdx[4] = kTexel / 11;
                // The perspective members' planes: q falling across the row.
                rig->c.originZF = 1.0f;
                // q falls from 1 to 1 - 23 / 200 = 0.885 at the last column, so it stays positive
                // and the perspective coordinates are not a straight line.
                rig->c.dzdxF = -1.0f / 200.0f;
                // The float steps are the integer ones in texels over 256: a third of a texel is 1
                // / 768, a half is 1 / 512 and an eleventh is 1 / 2816.
                rig->c.dcdxF[3] = 1.0f / 768.0f;
                rig->c.dcdyF[4] = 1.0f / 512.0f;
                rig->c.dcdxF[4] = 1.0f / 2816.0f;
            }
            wide.Draw(std::string(group[0]) + "OpaqueNoDepth", 0, 24, 0, 6);
            narrow.Draw(std::string(group[1]) + "OpaqueNoDepth", 0, 24, 0, 6);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 24; ++x)
                    EXPECT_EQ(narrow.target.Pixel(x, y), ReferenceTexelPixel16(wide.target.Pixel(x, y)))
                        << group[1] << " " << x << "," << y;
        }
}

// The four groups between them take in both target depths, affine and perspective, clamp and wrap,
// and the plain and MMX paths, so the set suffixes are tried on each kind.
TEST_F(TexBilinearSpansTest, ScreenDoorAndBlendSets) {
    for (const char* group : {"Tex32SpanTo32AffineBilinearWrap", "Tex32SpanTo16PerspBilinearClamp",
                              "Tex32SpanTo32MmxAffineBilinearClamp", "Tex32SpanTo16MmxPerspBilinearWrap"}) {
        const int32_t bits = std::string(group).find("To16") != std::string::npos ? 16 : 32;
        // ScreenDoor with ZWrite at opacity 9: only threshold 8, at (0, 0)
        // of each 4 x 4 block, lets colour and depth through.
        LitTexRig door(bits, 8, 8, 2, 2);
        door.Fill(0x00FFFFFF);
        // The next threshold above 8 is 24, so 9 opens exactly one position in sixteen.
        door.c.opacity = 9;
        door.c.dzdx = 1;
        door.c.originZF = 1.0f;
        door.target.Fill(0);
        door.Draw(std::string(group) + "ScreenDoorZWrite", 0, 8, 0, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool through = (x & 3) == 0 && (y & 3) == 0;
                EXPECT_EQ(door.target.Pixel(x, y) != 0, through) << group << " " << x << "," << y;
                // INT32_MIN is the depth of a pixel nobody wrote, so this checks that a closed
                // door holds back the depth along with the colour.
                EXPECT_EQ(door.target.depth[static_cast<size_t>(y * 8 + x)] != INT32_MIN, through)
                    << group << " " << x << "," << y;
            }
        // Blend with ZTestWrite at opacity 0: depth only.
        LitTexRig blend(bits, 8, 2, 2, 2);
        blend.Fill(0x00FFFFFF);
        // At opacity 0 the colour has no weight, yet the pixel still counts as drawn and its depth
        // is written.
        blend.c.opacity = 0;
        // A constant depth above the buffer's starting INT32_MIN, so the depth test passes at each
        // pixel and 5 is what must be stored.
        blend.c.originZ = 5;
        blend.c.originZF = 1.0f;
        // Fits both target depths, so the unchanged pixel compares equal on either.
        blend.target.Fill(0x1234);
        blend.Draw(std::string(group) + "BlendZTestWrite", 0, 8, 0, 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(blend.target.Pixel(x, y), 0x1234u) << group;
                EXPECT_EQ(blend.target.depth[static_cast<size_t>(y * 8 + x)], 5) << group;
            }
    }
}

}  // namespace tex_bilinear_spans_test
