// The shade-table spans as registered: every function against the
// reference, the names against the members' naming rule, the four names of
// each untextured span sharing one function; then the frame's edge cases,
// the shade pixels and the depth-only spans by hand.
#include "render/spans/shade/ShadeSpans.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanFamilies.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexturedHarness.h"

namespace {

// A fresh state with the families registered and the tables built.
using ShadeSpansTest = LitTexSpansFixture;

// A missing name is reported as a failure and answered with the empty span, so a caller that goes
// on to call the result does not jump through a null pointer.
SpanFunction ShadeNamed(const std::string& name) {
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), name.c_str());
    EXPECT_NE(row, nullptr) << name;
    return row ? row->span : &EmptySpanShaded;
}

const char* const kSets[] = {"ScreenDoor", "Blend", "Opaque"};
const char* const kCases[] = {"NoDepth", "ZTest", "ZWrite", "ZTestWrite"};
const char* const kGroups[] = {"MmxPoint", "Point", "Bilinear", "MmxBilinear"};

TEST_F(ShadeSpansTest, EveryFunctionMatchesTheReference) {
    // Counts distinct functions, not rows. The untextured spans give 2 targets x 3 sets x 4 depth
    // cases = 24, and the plain shade-textured ones have four groups of that size, 4 x 24 = 96.
    std::set<SpanFunction> compared;
    int64_t pixels = 0;
    uint32_t seed = 1;
    for (const SpanEntry& row : ShadeSpanTable()) {
        // The seed advances before any row is skipped, so the seed of a row depends only on its
        // place in the table, not on which other rows are compared.
        ++seed;
        if (row.span == &EmptySpanShaded) continue;
        if (IsShadeTexMmxRow(row.axes)) continue;  // ShadeTexMmxSpansTest.cpp
        // The four names of an untextured span share their function.
        if (!compared.insert(row.span).second) continue;
        // A depth-only row passes an empty rule on, as it has no pixel colour to predict; a colour
        // row without a rule stops the test.
        TexturedPixelRule rule;
        if (WritesColor(row.axes.depthCase)) {
            rule = TexturedPixelRuleOf(row.axes);
            ASSERT_TRUE(rule) << row.name;
        }
        pixels += CompareTexturedSpan(row.name, row.span, row.axes, rule, HarnessRounds(60), seed);
    }
    // 24 untextured, 4 depth-only and 96 shade-textured functions.
    // 96 bump-mapped functions on each path.
    EXPECT_EQ(compared.size(), 124u + 192u);
    EXPECT_GT(pixels, 0);
}

TEST_F(ShadeSpansTest, NamesFollowTheMembersRule) {
    // Per target the loops build 48 untextured names, 2 depth-only, 48 plain and 48 MMX
    // shade-textured and 96 bump-mapped ones, 242 in all; two targets and the empty row make 485.
    std::set<std::string> expected;
    for (const char* target : {"To32", "To16"}) {
        for (const char* group : kGroups)
            for (const char* set : kSets)
                for (const char* depth : kCases)
                    expected.insert(std::string("ShadeSpan") + target + group + set + depth);
        for (const char* depth : {"DepthOnlyWrite", "DepthOnlyTestWrite"})
            expected.insert(std::string("BumpShadeTexSpan") + target + "MmxAffinePoint" + depth);
        for (const char* group : {"AffinePoint", "AffineBilinear", "PerspPoint", "PerspBilinear"})
            for (const char* set : kSets)
                for (const char* depth : kCases)
                    expected.insert(std::string("ShadeTexSpan") + target + group + set + depth);
        for (const char* group : {"MmxPerspBilinear", "MmxAffineBilinear", "MmxPerspPoint", "MmxAffinePoint",
                                  "PerspBilinear", "AffineBilinear", "PerspPoint", "AffinePoint"})
            for (const char* set : kSets)
                for (const char* depth : kCases)
                    expected.insert(std::string("BumpShadeTexSpan") + target + group + set + depth);
        for (const char* group : {"MmxPerspPoint", "MmxAffinePoint", "MmxAffineBilinear", "MmxPerspBilinear"})
            for (const char* set : kSets)
                for (const char* depth : kCases)
                    expected.insert(std::string("ShadeTexSpan") + target + group + set + depth);
    }
    expected.insert("EmptySpanShaded");
    std::set<std::string> registered;
    // The insert result catches a name registered twice, which the comparison of the two sets
    // would hide.
    for (const SpanEntry& row : ShadeSpanTable()) EXPECT_TRUE(registered.insert(row.name).second) << row.name;
    EXPECT_EQ(registered, expected);
    // Every row but the empty one is filled.
    for (const SpanEntry& row : ShadeSpanTable())
        EXPECT_EQ(row.span == &EmptySpanShaded, std::string(row.name) == "EmptySpanShaded") << row.name;
}

TEST_F(ShadeSpansTest, FourNamesOfAnUntexturedSpanShareOneFunction) {
    // Holds one pointer for each target, set and depth case, then takes the depth-only spans as
    // well. A failed insert means that two spans meant to differ share a function, also when one
    // draws colour and the other only depth.
    std::set<SpanFunction> functions;
    for (const char* target : {"To32", "To16"})
        for (const char* set : kSets)
            for (const char* depth : kCases) {
                const std::string tail = std::string(set) + depth;
                const SpanFunction first = ShadeNamed(std::string("ShadeSpan") + target + kGroups[0] + tail);
                for (const char* group : kGroups)
                    EXPECT_EQ(ShadeNamed(std::string("ShadeSpan") + target + group + tail), first) << group << tail;
                EXPECT_TRUE(functions.insert(first).second) << target << tail << " shares a function with another";
            }
    EXPECT_EQ(functions.size(), 24u);
    // The depth-only spans: one function per name.
    for (const char* target : {"To32", "To16"})
        for (const char* depth : {"DepthOnlyWrite", "DepthOnlyTestWrite"})
            EXPECT_TRUE(functions.insert(ShadeNamed(std::string("BumpShadeTexSpan") + target + "MmxAffinePoint" + depth)).second)
                << target << depth;
    // The rows carry their own names' axes.
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), "ShadeSpanTo16MmxBilinearBlendZTest");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->axes.family, SpanFamily::Shade);
    EXPECT_EQ(row->axes.bits, 16);
    EXPECT_TRUE(row->axes.mmx);
    EXPECT_EQ(row->axes.filter, SpanFilter::Bilinear);
    EXPECT_EQ(row->axes.set, SpanSet::Blend);
    EXPECT_EQ(row->axes.depthCase, DepthCase::ZTest);
    EXPECT_EQ(row->portable, row->span);
    EXPECT_EQ(row->simd, nullptr);
}

TEST_F(ShadeSpansTest, RowsStayEmptyUntilRegistered) {
    // Undoes the registration made by SetUp. The rows stay in the table, but each one falls back
    // to the empty span.
    ResetAllProcessState();
    for (const SpanEntry& row : ShadeSpanTable()) EXPECT_EQ(row.span, &EmptySpanShaded) << row.name;
}

// A target of 8 x 4 pixels, a 256 x 256 shade table of one entry, the
// material colour's rows, constant shade planes and a depth plane of one
// value; no depth test fails against the initial depths.
struct ShadeRig {
    RasterTarget target;
    std::vector<uint32_t> table = std::vector<uint32_t>(256 * 256);
    // The context holds raw pointers into the target's depths and into the table, so a rig has to
    // stay in place while it is used; a copy's context would still point at the first rig's
    // storage.
    RasterContext c;

    explicit ShadeRig(int32_t bits, int32_t width = 8, int32_t height = 4) : target(width, height, bits) {
        c.target = target.descriptor;
        c.clipRect = {0, 0, width, height};
        c.depthBuffer = target.depth.data();
        target.FillDepth(INT32_MIN);
        c.shadeImage.Init(reinterpret_cast<uint8_t*>(table.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        Material(255, 255, 255);
    }
    // Cuts each 8-bit channel to its top five bits and stores the offset of that row in the
    // modulation tables, whose rows are 256 entries long on 32 bits and 128 on 16. A channel of
    // 200 becomes level 25, stored as 6400 and 3200.
    void Material(uint32_t red, uint32_t green, uint32_t blue) {
        const uint32_t v[3] = {red, green, blue};
        for (int32_t i = 0; i < 3; ++i) {
            c.shadeRow32[i] = static_cast<int32_t>(v[i] >> 3) * 256;
            c.shadeRow16[i] = static_cast<int32_t>(v[i] >> 3) * 128;
        }
    }
    // Assigning the same size keeps the vector's storage, so the pixel pointer given to the shade
    // image stays valid.
    void Entry(uint32_t entry) { table.assign(table.size(), entry); }
    // Rows firstRow to endRow - 1, pixels x0 to x1 - 1, through edges 0 and 1.
    void Draw(const std::string& name, int32_t x0, int32_t x1, int32_t firstRow, int32_t endRow) {
        // Edges count 4096 to a pixel, and a pixel whose centre lies on an edge is drawn, so both
        // are set on centres: x0 = 0 and x1 = 8 give 2048 and 30720, the centres of columns 0 and
        // 7. Setting them on each call also undoes the stepping of the last draw.
        c.edgeX[0] = x0 * 4096 + 2048;
        c.edgeX[1] = x1 * 4096 - 2048;
        c.edgeSlope[0] = c.edgeSlope[1] = 0;
        ShadeNamed(name)(&c, 0, 1, firstRow, endRow);
    }
    int32_t Depth(int32_t x, int32_t y) const { return target.depth[static_cast<size_t>(y * target.width + x)]; }
    int32_t& DepthAt(int32_t x, int32_t y) { return target.depth[static_cast<size_t>(y * target.width + x)]; }
};

// Modulation tables that show what the spans read: the 32-bit table holds
// its column (so a 32-bit pixel is the entry's three low bytes on row 0),
// the 16-bit blue table its column (a 16-bit pixel is the blue column read)
// and the red and green ones 0.
struct MarkerTables {
    std::vector<uint32_t> table32 = std::vector<uint32_t>(32 * 256);
    std::vector<uint32_t> column16 = std::vector<uint32_t>(32 * 128);
    std::vector<uint32_t> zero16 = std::vector<uint32_t>(32 * 128);

    MarkerTables() {
        for (size_t i = 0; i < table32.size(); ++i) table32[i] = static_cast<uint32_t>(i % 256);
        for (size_t i = 0; i < column16.size(); ++i) column16[i] = static_cast<uint32_t>(i % 128);
        // The slots point into this object's vectors, so it has to outlive every draw that reads
        // them.
        ShadeModulationSlots& slots = CurrentRenderState().shadeModulationSlots;
        slots.blue32 = table32.data();
        // Zero in red and green leaves the blue column alone in the pixel, even a column above 31
        // that overruns a 5-bit field.
        slots.red16 = slots.green16 = zero16.data();
        slots.blue16 = column16.data();
    }
};

struct FrameCase {
    const char* what;
    int32_t bits;
    std::function<void(ShadeRig&)> run;
};

TEST_F(ShadeSpansTest, FrameEdgeCases) {
    const MarkerTables markers;
    const FrameCase cases[] = {
        {"edges in either order: the same pixels and edge x", 32,
         [](ShadeRig& r) {
             ShadeRig other(32);
             // The second rig draws the same trapezoid with the edge numbers passed the other way
             // round. It is local to this case, so the loop that runs the cases does not set its
             // material.
             other.Material(0, 0, 0);
             for (ShadeRig* rig : {&r, &other}) {
                 // The odd factor makes the low 24 bits of all 65536 entries differ, so a lookup
                 // at another entry gives another pixel.
                 for (uint32_t i = 0; i < rig->table.size(); ++i) rig->table[i] = i * 2654435761u;
                 rig->c.originC[0] = 5 << 17;
                 rig->c.dcdx[0] = 3 << 16;
                 rig->c.dcdy[1] = 7 << 17;
                 rig->c.edgeX[0] = 1 * 4096 + 100;
                 rig->c.edgeX[1] = 6 * 4096 + 3000;
                 rig->c.edgeSlope[0] = 1000;
                 rig->c.edgeSlope[1] = -700;
             }
             EXPECT_EQ(ShadeNamed("ShadeSpanTo32PointOpaqueNoDepth")(&r.c, 0, 1, 0, 4), 4);
             EXPECT_EQ(ShadeNamed("ShadeSpanTo32PointOpaqueNoDepth")(&other.c, 1, 0, 0, 4), 4);
             EXPECT_EQ(r.target.colour, other.target.colour);
             // Each drawn row adds the slope once, the last row too: the left edge ends at 4196 +
             // 4000 = 8196 and the right one at 27576 - 2800 = 24776.
             EXPECT_EQ(r.c.edgeX[0], 1 * 4096 + 100 + 4 * 1000);
             EXPECT_EQ(r.c.edgeX[1], 6 * 4096 + 3000 - 4 * 700);
             EXPECT_EQ(other.c.edgeX[0], r.c.edgeX[0]);
             EXPECT_EQ(other.c.edgeX[1], r.c.edgeX[1]);
         }},
        {"equal x: the smaller slope is the left edge", 32,
         [](ShadeRig& r) {
             r.Entry(0x010203);
             // Both edges start on the centre of column 3. In row 1 edge 0 has moved to column 4
             // and edge 1 to column 2, so edge 1 has to be taken as the left one for columns 2 to
             // 4 to appear.
             r.c.edgeX[0] = r.c.edgeX[1] = 3 * 4096 + 2048;
             r.c.edgeSlope[0] = 4096;
             r.c.edgeSlope[1] = -4096;
             ShadeNamed("ShadeSpanTo32MmxPointOpaqueNoDepth")(&r.c, 0, 1, 0, 2);
             for (int32_t x = 0; x < 8; ++x) {
                 EXPECT_EQ(r.target.Pixel(x, 0), x == 3 ? 0x010203u : 0u) << x;
                 EXPECT_EQ(r.target.Pixel(x, 1), x >= 2 && x <= 4 ? 0x010203u : 0u) << x;
             }
         }},
        {"both edges on the centre of column 5: that column", 32,
         [](ShadeRig& r) {
             r.Entry(0x0A0B0C);
             r.c.edgeX[0] = r.c.edgeX[1] = 5 * 4096 + 2048;
             ShadeNamed("ShadeSpanTo32BilinearOpaqueNoDepth")(&r.c, 0, 1, 0, 1);
             for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(r.target.Pixel(x, 0), x == 5 ? 0x0A0B0Cu : 0u) << x;
         }},
        {"first row at the end row: nothing, edges kept", 32,
         [](ShadeRig& r) {
             r.Entry(0x0A0B0C);
             // These edges and slopes would draw and move if a row ran; the empty row range has to
             // return the end row and leave both edges where they were.
             r.c.edgeX[0] = 0;
             r.c.edgeX[1] = 8 * 4096;
             r.c.edgeSlope[0] = r.c.edgeSlope[1] = 4096;
             EXPECT_EQ(ShadeNamed("ShadeSpanTo32PointOpaqueNoDepth")(&r.c, 0, 1, 2, 2), 2);
             EXPECT_EQ(r.c.edgeX[0], 0);
             EXPECT_EQ(r.c.edgeX[1], 8 * 4096);
             EXPECT_EQ(r.target.Pixel(0, 2), 0u);
         }},
        {"equal depth passes, a stored depth one greater blocks", 32,
         [](ShadeRig& r) {
             r.Entry(0x112233);
             // With the bias the depth of the pixels is 1000 + 24 = 1024. Against a stored 1024 it
             // passes, against 1025 it fails, and the failing pixel keeps both its colour and its
             // stored depth.
             r.c.originZ = 1000;
             r.c.depthBias = 24;
             r.DepthAt(0, 0) = 1024;
             r.DepthAt(1, 0) = 1025;
             r.Draw("ShadeSpanTo32PointOpaqueZTestWrite", 0, 2, 0, 1);
             EXPECT_EQ(r.target.Pixel(0, 0), 0x112233u);
             EXPECT_EQ(r.target.Pixel(1, 0), 0u);
             EXPECT_EQ(r.Depth(1, 0), 1025);
         }},
        {"Blend at opacity 0 writes the depth only", 32,
         [](ShadeRig& r) {
             r.Entry(0x112233);
             r.target.Fill(0x44556677);
             r.c.opacity = 0;
             r.c.originZ = 77;
             r.Draw("ShadeSpanTo32MmxPointBlendZWrite", 0, 8, 0, 4);
             for (int32_t x = 0; x < 8; ++x) {
                 EXPECT_EQ(r.target.Pixel(x, 3), 0x44556677u);
                 EXPECT_EQ(r.Depth(x, 3), 77);
             }
         }},
        {"ScreenDoor at opacity 9: (0, 0) of each block; skipped pixels keep their depth", 16,
         [](ShadeRig& r) {
             r.Entry(0x000000);
             r.target.Fill(0x1234);
             // A pixel is drawn where its screen-door base is below the opacity. The bases run
             // from 8 to 248, and the 8 at (0, 0) is the only one under 9.
             r.c.opacity = 9;
             r.c.originZ = 5;
             r.Draw("ShadeSpanTo16PointScreenDoorZWrite", 0, 8, 0, 4);
             for (int32_t y = 0; y < 4; ++y)
                 for (int32_t x = 0; x < 8; ++x) {
                     const bool drawn = (x & 3) == 0 && (y & 3) == 0;
                     EXPECT_EQ(r.target.Pixel(x, y), drawn ? 0u : 0x1234u) << x << ", " << y;
                     EXPECT_EQ(r.Depth(x, y), drawn ? 5 : INT32_MIN) << x << ", " << y;
                 }
         }},
        {"ScreenDoor at 249 draws all sixteen, at 0 none", 32,
         [](ShadeRig& r) {
             r.Entry(0x000001);
             // The greatest base, 248, is below 249, so all pixels pass; no base is below 0. The
             // fill is renewed for each opacity, so the second pass does not see the first one's
             // pixels.
             for (const auto& [opacity, expected] : {std::pair{249u, 1u}, std::pair{0u, 0xFFu}}) {
                 r.target.Fill(0xFF);
                 r.c.opacity = opacity;
                 r.Draw("ShadeSpanTo32MmxBilinearScreenDoorNoDepth", 0, 8, 0, 4);
                 for (int32_t y = 0; y < 4; ++y)
                     for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(r.target.Pixel(x, y), expected) << opacity;
             }
         }},
        {"s + d passing 2^32 wraps to column 0", 32,
         [](ShadeRig& r) {
             for (uint32_t i = 0; i < 256; ++i) r.table[i] = 0x100 | i;  // row 0: its column
             // The sum is 2^32 + 3995 and wraps to 3995, which lies in column 0. A sum that stuck
             // at the largest value would read column 255 and give 0x1FF.
             r.c.originC[0] = static_cast<int32_t>(0xFFFFFFFFu - 100);  // d at (0, 0) is 4096
             r.Draw("ShadeSpanTo32PointOpaqueNoDepth", 0, 1, 0, 1);
             EXPECT_EQ(r.target.Pixel(0, 0), 0x100u);
         }},
        {"32-bit Blend: the top byte 255 at 128 leaves 127; 200 over 100 and 100 over 200 give 150; 0 over 1 at 1 "
         "gives 0",
         32,
         [](ShadeRig& r) {
             r.Entry(0x00C864);  // red 0, green 200, blue 100
             // The target holds red 1, green 100 and blue 200. At half weight green and blue both
             // come to 150 (0x96), while red's half is cut to 0.
             r.target.Fill(0xFF0164C8);
             r.c.opacity = 128;
             r.Draw("ShadeSpanTo32PointBlendNoDepth", 0, 1, 0, 1);
             EXPECT_EQ(r.target.Pixel(0, 0), 0x7F009696u);
             r.Entry(0x000000);
             r.target.Fill(0x00000001);
             // A weighted mean of 0 and 1 lies below 1 and has to be cut to 0, even at the
             // smallest nonzero opacity.
             r.c.opacity = 1;
             r.Draw("ShadeSpanTo32PointBlendNoDepth", 0, 1, 0, 1);
             EXPECT_EQ(r.target.Pixel(0, 0), 0u);
         }},
        {"16-bit Blend at 255 weighs 31 or 32 by position", 16,
         [](ShadeRig& r) {
             // Blue byte 124 reads column 31 at dither 0 and 1: at (0, 0)
             // (blend base 8) the weight is 31, at (1, 1) (base 40) 32.
             r.Entry(0x00007C);
             // Over a target of 0 the blue value 31 gives 31 x 31 / 32 = 30 at the lower weight
             // and 31 x 32 / 32 = 31 at the full one.
             r.c.opacity = 255;
             r.Draw("ShadeSpanTo16PointBlendNoDepth", 0, 2, 0, 2);
             EXPECT_EQ(r.target.Pixel(0, 0), 30u);
             EXPECT_EQ(r.target.Pixel(1, 1), 31u);
         }},
        {"shade byte 255 with dither 7 reads column 65", 16,
         [](ShadeRig& r) {
             r.Entry(0x0000FF);
             r.Draw("ShadeSpanTo16MmxPointOpaqueNoDepth", 0, 4, 1, 2);
             EXPECT_EQ(r.target.Pixel(2, 1), 65u);  // screen-door base 248: dither 7
             EXPECT_EQ(r.target.Pixel(1, 1), 64u);  // base 40: dither 1
         }},
    };
    for (const FrameCase& k : cases) {
        SCOPED_TRACE(k.what);
        ShadeRig rig(k.bits);
        rig.Material(0, 0, 0);  // row 0 of the marker tables
        k.run(rig);
    }
}

struct PixelCase {
    const char* what;
    int32_t bits;
    uint32_t red, green, blue;  // the material colour
    uint32_t entry;
    std::vector<std::pair<int32_t, uint32_t>> expected;  // column of row 0, pixel
};

TEST_F(ShadeSpansTest, ShadePixels) {
    // SetUp built the tables before this format was set, so they are built again after it; the
    // 16-bit pixels expected below are in 5-5-5 layout.
    Set16BitPixelFormat(5, 5, 5);
    UpdateShadeModulationTables(1);
    // On 32 bits a level k at shade 128 gives 8k: 200, 100 and 50 are levels 25, 12 and 6, hence
    // 200, 96 and 48. Shade 255 adds 2 x 127 = 254, so level 0 gives 254 and level 1 is cut from
    // 262 to 255. On 16 bits level 16 gives 16 x 31 / 32 = 15 at column 31 and 16 + 1 = 17 at
    // column 33.
    const PixelCase cases[] = {
        {"shade 128 clears the material's low three bits", 32, 200, 100, 50, 0x808080, {{0, 0xC86030}}},
        {"shade 0 is black", 32, 200, 100, 50, 0x000000, {{0, 0}}},
        {"shade 255: 254 for a channel below 8, else 255", 32, 5, 8, 255, 0xFFFFFF, {{0, 0xFEFFFF}}},
        {"white at shade 128: 248 a byte", 32, 255, 255, 255, 0x808080, {{0, 0xF8F8F8}, {3, 0xF8F8F8}}},
        {"white at shade 128 on 5-5-5: 0x7FFF at every dither", 16, 255, 255, 255, 0x808080,
         {{0, 0x7FFF}, {1, 0x7FFF}, {2, 0x7FFF}, {3, 0x7FFF}}},
        // Level 10: column 32 at dither 0 gives 10, column 33 at dither 7
        // ((2, 1) is read in the second row) 11.
        {"16-bit shade 128: the level at dither 0", 16, 80, 80, 80, 0x808080, {{0, (10 << 10) | (10 << 5) | 10}}},
        // Level 16, shade 126: dither 0 (column 31) 15, dither 5 (column
        // 32) 16, dither 6 (column 33) 17.
        {"16-bit shade 126: columns 31, 32, 33 by position", 16, 128, 128, 128, 0x7E7E7E,
         {{0, (15 << 10) | (15 << 5) | 15}, {1, (16 << 10) | (16 << 5) | 16}, {3, (17 << 10) | (17 << 5) | 17}}},
    };
    for (const PixelCase& k : cases) {
        SCOPED_TRACE(k.what);
        ShadeRig rig(k.bits);
        rig.Material(k.red, k.green, k.blue);
        rig.Entry(k.entry);
        // The two pixel sizes go through different group names, and the extra draw below uses a
        // third; the untextured groups share a function, so the choice does not change the pixels.
        rig.Draw(k.bits == 32 ? "ShadeSpanTo32PointOpaqueNoDepth" : "ShadeSpanTo16MmxPointOpaqueNoDepth", 0, 8, 0, 2);
        for (const auto& [x, pixel] : k.expected) EXPECT_EQ(rig.target.Pixel(x, 0), pixel) << x;
    }
    // Dither 7 at (2, 1): one level more.
    ShadeRig rig(16);
    rig.Material(80, 80, 80);
    // At (2, 1) the byte becomes (128 + 7) / 4 = 33, one above 32, and level 10 rises to 11.
    rig.Entry(0x808080);
    rig.Draw("ShadeSpanTo16BilinearOpaqueNoDepth", 0, 8, 0, 2);
    EXPECT_EQ(rig.target.Pixel(2, 1), (11u << 10) | (11u << 5) | 11u);
}

TEST_F(ShadeSpansTest, DepthOnlySpans) {
    struct Case {
        const char* name;
        bool tests;
    };
    const Case cases[] = {
        {"BumpShadeTexSpanTo32MmxAffinePointDepthOnlyTestWrite", true},
        {"BumpShadeTexSpanTo16MmxAffinePointDepthOnlyTestWrite", true},
        {"BumpShadeTexSpanTo32MmxAffinePointDepthOnlyWrite", false},
        {"BumpShadeTexSpanTo16MmxAffinePointDepthOnlyWrite", false},
    };
    // Keyed by whether the span tests depth: the depths left by the first target under a rule are
    // kept, and those of the other pixel size have to match them.
    std::map<bool, std::vector<int32_t>> depthByRule;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int32_t bits = std::string(k.name).find("To32") != std::string::npos ? 32 : 16;
        ShadeRig rig(bits);
        rig.Entry(0xFFFFFF);
        rig.target.Fill(0x5A5A);
        // The plane is 100 + 10 x + y, so the last drawn pixel, (7, 1), gets 171.
        rig.c.originZ = 100;
        rig.c.dzdx = 10;
        rig.c.dzdy = 1;
        // Column x of row 0 has depth 100 + 10 x; stored: equal at 0, one
        // greater at 1, far greater at 2, less elsewhere.
        rig.DepthAt(0, 0) = 100;
        rig.DepthAt(1, 0) = 111;
        rig.DepthAt(2, 0) = INT32_MAX;
        rig.Draw(k.name, 0, 8, 0, 2);
        EXPECT_EQ(rig.Depth(0, 0), 100);
        // At column 1 the plane gives 110, which loses to the stored 111 under the test and
        // replaces it without one.
        EXPECT_EQ(rig.Depth(1, 0), k.tests ? 111 : 110);
        EXPECT_EQ(rig.Depth(2, 0), k.tests ? INT32_MAX : 120);
        EXPECT_EQ(rig.Depth(7, 1), 171);
        EXPECT_EQ(rig.Depth(0, 2), INT32_MIN);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(rig.target.Pixel(x, y), 0x5A5Au);
        // Both targets leave the same depths.
        const auto [it, inserted] = depthByRule.emplace(k.tests, rig.target.depth);
        if (!inserted) {
            EXPECT_EQ(rig.target.depth, it->second);
        }
    }
}

}  // namespace
