// The draw pipelines: colour conversion, list decomposition and face bits,
// culling, and the near-plane clip.
#include "render/pipeline/DrawPipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "render/image/DibImage.h"
#include "render/raster/FixedPoint.h"
#include "tests/render/VertexTestSupport.h"

namespace {

TEST(DrawPipelineColour, ChannelsRoundThenCutAndHold) {
    struct Case {
        const char* label;
        float c;
        uint32_t byte;
    };
    // At a scale of 255, one half is 127.5 and must give 128, so a plain cut would fail. The huge
    // value needs holding before it becomes an integer, because converting a float outside the
    // integer's range is undefined.
    const Case cases[] = {{"one", 1.0f, 255}, {"negative", -0.1f, 0}, {"half", 0.5f, 128},
                          {"just below a step", 0.99999f, 255}, {"huge", 1e30f, 255}, {"zero", 0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(ChannelByte(c.c), c.byte) << c.label;
    const float white[3] = {1, 1, 1};
    EXPECT_EQ(PackFlatColor(white, 32), 0xFFFFFFu);
    EXPECT_EQ(PackFlatColor(white, 8), 0xFFu);
    // A depth without a packing answers 0, which is also the value of black, so a caller cannot
    // tell the two apart from the result.
    EXPECT_EQ(PackFlatColor(white, 24), 0u);
}

TEST(DrawPipelineColour, ToonTones) {
    // The 16-bit layout belongs to the process, not to a context. The test starts from the default
    // 5-5-5 and resets again at the end, since the 5-6-5 layout set below would otherwise reach
    // later tests.
    ResetAllProcessState();
    const float white[3] = {1, 1, 1};
    const float black[3] = {0, 0, 0};
    const ToonTones t32 = MakeToonTones(white, 32);
    EXPECT_EQ(t32.dark, 0x7F7F7Fu);
    EXPECT_EQ(t32.middle, 0xC0C0C0u);
    EXPECT_EQ(t32.light, 0xDFDFDFu);
    // 16 bits: the middle tone of white is 24, of black 0; the light tone
    // 31 + floor((m x 17 - 527) / 32) gives 27 and 14.
    const ToonTones w555 = MakeToonTones(white, 16);
    EXPECT_EQ(w555.dark, PixelFormat16{}.Pack(15, 15, 15));
    EXPECT_EQ(w555.middle, PixelFormat16{}.Pack(24, 24, 24));
    EXPECT_EQ(w555.light, PixelFormat16{}.Pack(27, 27, 27));
    // The division must round down, not towards zero: for white (24 x 17 - 527) / 32 = -3.72
    // becomes -4 and gives 27, and for black -16.47 becomes -17 and gives 14. Cutting towards zero
    // would give 28 and 15.
    EXPECT_EQ(MakeToonTones(black, 16).light, PixelFormat16{}.Pack(14, 14, 14));
    ASSERT_TRUE(Set16BitPixelFormat(5, 6, 5));
    const ToonTones w565 = MakeToonTones(white, 16);
    // Tones stay on the five-bit scale in 5-6-5 too. Green is shifted by 6 instead of 5, so its
    // sixth, lowest bit stays 0.
    EXPECT_EQ(w565.light, (27u << 11) | (27u << 6) | 27u);
    EXPECT_EQ(w565.middle, (24u << 11) | (24u << 6) | 24u);
    ResetAllProcessState();
}

// A context whose transform keeps positions: the eye position is the
// vertex, the projection (x / z, y / z, 1 / z).
class PipelineTest : public VertexContextTest {
protected:
    void SetUp() override {
        VertexContextTest::SetUp();
        image = new DibImage(64, 48, 32, 1, 0);
        ASSERT_TRUE(image->valid);
        context->SetColorTarget(&image->descriptor);
        context->SetDepthScale(1.0f);
    }
    // GoogleTest runs this even when SetUp stopped at a failed assertion; image starts as null, so
    // the delete is then harmless.
    void TearDown() override {
        delete image;
        VertexContextTest::TearDown();
    }
    // Vertex (px z, py z, z) projects to (px, py).
    void Mesh(std::initializer_list<std::array<float, 3>> screen) {
        positions.clear();
        normals.clear();
        for (const auto& p : screen) {
            // Multiplying x and y by the depth cancels the later division: (4, 20, 2) is stored as
            // (8, 40, 2) and projects back to (4, 20). A depth of 0 collapses the vertex to the
            // origin, whatever its x and y.
            positions.insert(positions.end(), {p[0] * p[2], p[1] * p[2], p[2]});
            normals.insert(normals.end(), {0, 0, -1});
        }
        const auto n = static_cast<int32_t>(screen.size());
        // The sources point into the fixture's own vectors, so the storage outlives this method. A
        // test that edits positions in place must call SetObjectTransform again before the change
        // can count.
        context->SetVertexSource(positions.data(), 3, n);
        context->SetNormalSource(normals.data(), 3, n);
        // This comes after both sources because it transforms them, and it also settles whether
        // near clipping is on: a single vertex nearer than depth 1 is enough, even one that no
        // primitive uses.
        ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    }
    // v may also be an index past the vertex count, which is how the tests read the corners that
    // clipping adds.
    const float* Eye(uint32_t v) const { return Floats(Arrays().eye) + 3 * v; }
    // Rows are 64 pixels of 4 bytes without padding. The top byte is masked off, so results
    // compare directly with packed 0xRRGGBB colours.
    uint32_t Pixel(int32_t x, int32_t y) const {
        uint32_t value = 0;
        std::memcpy(&value, image->descriptor.pixels + (y * 64 + x) * 4, 4);
        return value & 0xFFFFFF;
    }
    void ClearImage() { std::memset(image->descriptor.pixels, 0, 64 * 48 * 4); }
    // Flat white, unlit (no face normals).
    void FlatWhite() {
        context->SetDisplayMode(3);
        context->SetDefaultVertexColor(kWhite);
    }
    static constexpr float kWhite[3] = {1, 1, 1};
    // Pairs are counted from 1 here while the array starts at 0, so the default 2 is pipelines[1],
    // the Gouraud pair.
    ClippingPipeline& Clipping(int32_t pair = 2) { return context->drawers.pipelines[pair - 1].clipping; }

    DibImage* image = nullptr;
    std::vector<float> positions, normals;
};

TEST_F(PipelineTest, ATriangleListOfSevenIndicesDrawsTwoTrianglesAndKeepsTheirBits) {
    // Triangle 0 faces the viewer, triangle 1 is wound the other way.
    Mesh({{4, 4, 2}, {20, 4, 2}, {4, 20, 2}, {30, 30, 2}});
    // Seven indices make 7 / 3 = 2 triangles and the last index is ignored. On the screen the edge
    // cross product is 16 x 16 = 256 for (0, 1, 2) and -16 x 26 - 16 x 10 = -576 for (1, 2, 3),
    // hence the opposite facings.
    const uint32_t indices[7] = {0, 1, 2, 1, 2, 3, 0};
    for (int32_t orientation = 0; orientation < 2; ++orientation) {
        context->SetCullOrientation(static_cast<uint8_t>(orientation));
        ASSERT_TRUE(context->DrawTriangleList(indices, 7, nullptr));
        const BitSet& bits = *context->GetFaceCullBits();
        ASSERT_EQ(bits.bitCount, 2);
        EXPECT_NE(bits.Test(0), bits.Test(1)) << "one triangle of each facing, orientation " << orientation;
        // A set bit means the face was left out, so the bit is the opposite of the facing answer
        // for the same orientation.
        EXPECT_EQ(bits.Test(0), context->GetDirectPipeline(-1)->FacesViewer(0, 1, 2, orientation) ? false : true);
    }
    // With culling off both faces are drawn, so the bits left set by the previous list must be
    // cleared again.
    context->SetBackfaceCulling(0);
    ASSERT_TRUE(context->DrawTriangleList(indices, 7, nullptr));
    EXPECT_FALSE(context->GetFaceCullBits()->Test(0));
    EXPECT_FALSE(context->GetFaceCullBits()->Test(1));
    // ClassifyTriangleFacing agrees in 2-D.
    context->SetBackfaceCulling(1);
    ASSERT_TRUE(context->ClassifyTriangleFacing(indices, 7));
    EXPECT_NE(context->GetFaceCullBits()->Test(0), context->GetFaceCullBits()->Test(1));
}

TEST_F(PipelineTest, FillBitRangeSetsSingleBitsThenBytes) {
    BitSet bits;
    // 21 bits fill two bytes and part of a third, so the range ends inside a byte. The second fill
    // also starts inside one: bits 0 to 4 must survive while 5 to 7 of the same byte are cleared.
    ASSERT_TRUE(bits.Resize(21));
    FillBitRange(bits, 0, true);
    for (int32_t k = 0; k < 21; ++k) EXPECT_TRUE(bits.Test(k));
    FillBitRange(bits, 5, false);
    for (int32_t k = 0; k < 21; ++k) EXPECT_EQ(bits.Test(k), k < 5) << k;
}

TEST_F(PipelineTest, HostileFaceCountsAreRefused) {
    // With this base, adding 10 faces would overflow a signed 32-bit integer. The 30 indices below
    // also stand for 10 faces, and the null list shows that the count has to be refused before any
    // index is read.
    context->SetFaceIndexBase(INT32_MAX - 1);
    EXPECT_FALSE(context->BeginFaces(10));
    EXPECT_EQ(context->ClassifyTriangleFacing(nullptr, 30), 0);
}

TEST_F(PipelineTest, ClassifyTriangleFacingIn3D) {
    // One vertex nearer than the near distance: the 3-D test.
    Mesh({{4, 4, 2}, {20, 4, 2}, {4, 20, 0.5f}});
    ASSERT_TRUE(context->IsNearClipping());
    const uint32_t front[3] = {0, 1, 2};
    // The same corners in reverse order must flip the facing. With a corner nearer than the near
    // distance the projected triangle cannot be relied on, so this exercises the test made on eye
    // positions.
    const uint32_t back[3] = {0, 2, 1};
    ASSERT_TRUE(context->ClassifyTriangleFacing(front, 3));
    const bool first = context->GetFaceCullBits()->Test(0);
    ASSERT_TRUE(context->ClassifyTriangleFacing(back, 3));
    EXPECT_NE(context->GetFaceCullBits()->Test(0), first);
}

TEST_F(PipelineTest, ClippingOneCornerBehindGivesAQuadrilateralAtTheNearDistance) {
    // Vertices 2 and 3 lie at depth 0 and so both sit at the eye itself. Five vertices make entry
    // 5 the first spare one.
    Mesh({{4, 4, 2}, {20, 4, 2}, {4, 20, 0}, {20, 20, 0}, {12, 30, 3}});
    ClippingPipeline& p = Clipping();
    // Culling is off for now so that the facing of the result cannot hide the corner counts being
    // checked.
    p.cullingOff = 1;
    const uint32_t oneBehind[3] = {0, 1, 2};
    // Corners 0 and 1 stay, and the edges (1, 2) and (2, 0) are each cut at t = (1 - 2) / (0 - 2)
    // = 0.5. From eye positions (40, 8, 2) and (8, 8, 2) that gives (20, 4, 1) and (4, 4, 1), four
    // corners in all.
    ASSERT_EQ(p.ClipPolygonNearPlane(oneBehind, 3, ClippingPipeline::kClipPosition | ClippingPipeline::kClipColour),
              4);
    int32_t atNear = 0;
    // The depth is compared exactly: a new corner must lie on the near distance itself, not close
    // to it.
    for (int32_t k = 0; k < 4; ++k) atNear += Eye(p.clipVertices[k])[2] == 1.0f ? 1 : 0;
    EXPECT_EQ(atNear, 2);
    EXPECT_EQ(p.clipVertices[0], 0u);
    EXPECT_EQ(p.clipVertices[1], 1u);
    EXPECT_EQ(p.clipVertices[2], 5u) << "the first spare entry past the vertex count";
    EXPECT_EQ(p.clipVertices[3], 6u);
    // Two behind: a smaller triangle, in the same spare entries again.
    const uint32_t twoBehind[3] = {0, 2, 3};
    // Each clip starts again at the first spare entry, so the corners made for one polygon are
    // valid only until the next is clipped.
    ASSERT_EQ(p.ClipPolygonNearPlane(twoBehind, 3, ClippingPipeline::kClipPosition), 3);
    EXPECT_EQ(p.clipVertices[1], 5u);
    EXPECT_EQ(p.clipVertices[2], 6u);
    EXPECT_EQ(Eye(5)[2], 1.0f);
    const uint32_t allBehind[3] = {2, 3, 2};
    EXPECT_EQ(p.ClipPolygonNearPlane(allBehind, 3, ClippingPipeline::kClipPosition), ClippingPipeline::kClippedAway);
    // A back-facing result with culling on.
    p.cullingOff = 0;
    // Picks the orientation under which this triangle faces away, whichever way it is wound, so
    // the back-facing answer is certain. It has its own code, apart from the one for a polygon
    // clipped away entirely.
    p.cullOrientation = p.FacesViewer(0, 1, 2, 1) ? 0 : 1;
    EXPECT_EQ(p.ClipPolygonNearPlane(oneBehind, 3, ClippingPipeline::kClipPosition),
              ClippingPipeline::kClippedBackFacing);
}

TEST_F(PipelineTest, AWhollyNearerTriangleAnswersTrueAndItsQuadStripPartnerDraws) {
    Mesh({{4, 4, 0.5f}, {20, 4, 0.5f}, {4, 20, 0.5f}, {20, 20, 2}});
    ClippingPipeline& p = Clipping();
    const uint32_t behind[3] = {0, 1, 2};
    // Having nothing in front of the near distance is a normal outcome, not an error, so the
    // answer is still true.
    EXPECT_TRUE(p.DrawPolygon(behind, 3, nullptr));
    // The strip's second triangle (1, 2, 3) is drawn with culling off,
    // whatever its facing.
    const uint32_t strip[4] = {0, 1, 2, 3};
    // The strip splits into (0, 1, 2), which lies wholly nearer, and (1, 2, 3), which keeps only
    // vertex 3 and must still be drawn.
    EXPECT_TRUE(context->DrawQuadStrip(strip, 4, nullptr));
    EXPECT_EQ(p.cullingOff, 0) << "culling is back on after the pair";
}

TEST_F(PipelineTest, LargeAndConcavePolygonsNeverWritePastTheListsOrSpareEntries) {
    // A 40-corner convex polygon around (32, 24) whose lower half is nearer
    // than the near distance, and a comb whose teeth cross it again and
    // again.
    std::vector<std::array<float, 3>> ring;
    for (int32_t k = 0; k < 40; ++k) {
        // Corners 0 to 19 run along y = 10 from x = 22 to 41, and 20 to 39 run back along y = 30
        // from x = 42 to 23. Corners 0 to 4 are the ones at depth 0.5.
        const float x = static_cast<float>(32 + (k < 20 ? k - 10 : 30 - k));
        const float y = k < 20 ? 10.0f : 30.0f;
        ring.push_back({x, y, k < 5 ? 0.5f : 2.0f});
    }
    positions.clear();
    normals.clear();
    for (const auto& p : ring) {
        positions.insert(positions.end(), {p[0] * p[2], p[1] * p[2], p[2]});
        normals.insert(normals.end(), {0, 0, -1});
    }
    context->SetVertexSource(positions.data(), 3, 40);
    context->SetNormalSource(normals.data(), 3, 40);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    context->SetBackfaceCulling(0);
    std::vector<uint32_t> all(40);
    for (uint32_t k = 0; k < 40; ++k) all[k] = k;
    ClippingPipeline& p = Clipping();
    // The answer 0 is separate from the clipped-away and back-facing codes: the polygon does not
    // fit and is skipped. DrawPolygon still answers true for it.
    EXPECT_EQ(p.ClipPolygonNearPlane(all.data(), 40, ClippingPipeline::kClipPosition), 0)
        << "more corners than the lists hold: nothing written";
    EXPECT_TRUE(p.DrawPolygon(all.data(), 40, nullptr));
    // The comb: every other corner nearer, twelve crossings.
    for (uint32_t k = 0; k < 12; ++k) positions[3 * k + 2] = k % 2 ? 0.5f : 2.0f;
    // The depths were changed in place, so the eye positions have to be computed again.
    // Alternating depths make all 12 edges of the closed polygon cross the near distance, and each
    // crossing would need a new corner.
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    const uint32_t* first = all.data();
    EXPECT_EQ(p.ClipPolygonNearPlane(first, 12, ClippingPipeline::kClipPosition), 0)
        << "more new corners than spare entries: nothing written";
    EXPECT_TRUE(p.DrawPolygon(first, 12, nullptr));
    // No result is checked here. Each mode's own clipping pipeline, which -1 selects from the
    // display mode just set, only has to get through the oversized polygon without writing out of
    // bounds.
    for (int32_t mode : {0, 1, 2, 3, 7, 8}) {
        context->SetDisplayMode(mode);
        context->GetClippingPipeline(-1)->DrawPolygon(all.data(), 40, nullptr);
    }
}

TEST_F(PipelineTest, PointsAtInFrontOfAndBehindTheNearDistance) {
    // The first point lies exactly at the near distance and must be kept: only a smaller depth is
    // cut.
    Mesh({{10, 10, 1.0f}, {20, 10, 2.0f}, {30, 10, 0.5f}});
    ASSERT_TRUE(context->IsNearClipping());
    std::memset(image->descriptor.pixels, 0, 64 * 48 * 4);
    const float white[3] = {1, 1, 1};
    context->SetShadingModel(2);
    context->SetDefaultVertexColor(white);
    // A null index list takes vertices 0 to 2 in order.
    ASSERT_TRUE(context->DrawPoints(nullptr, 3, white));
    const auto pixel = [&](int32_t x, int32_t y) {
        uint32_t value = 0;
        std::memcpy(&value, image->descriptor.pixels + (y * 64 + x) * 4, 4);
        return value & 0xFFFFFF;
    };
    EXPECT_NE(pixel(10, 10), 0u) << "at the near distance";
    EXPECT_NE(pixel(20, 10), 0u) << "beyond";
    EXPECT_EQ(pixel(30, 10), 0u) << "nearer";
}

TEST_F(PipelineTest, ModesFiveAndFourteenUseTheGouraudPair) {
    // Addresses are compared, so these modes must share the one pair; an equal but separate
    // pipeline would fail.
    for (int32_t mode : {0, 5, 14, -3}) {
        EXPECT_EQ(context->GetDirectPipeline(mode), &context->drawers.pipelines[1].direct) << mode;
        EXPECT_EQ(context->GetClippingPipeline(mode), &context->drawers.pipelines[1].clipping) << mode;
    }
}

TEST_F(PipelineTest, CornerArraysAdvancePerPrimitiveAndComeBack) {
    Mesh({{4, 4, 2}, {20, 4, 2}, {4, 20, 2}, {20, 20, 2}});
    context->SetBackfaceCulling(0);
    const uint32_t corners[6] = {0, 1, 2, 1, 3, 2};
    // A list moves these pointers on by three entries for each triangle. They must be back at the
    // start afterwards, or the next draw would read past the six entries.
    context->SetCornerIndicesB(corners);
    context->SetCornerIndicesA(corners);
    const float faceNormals[6] = {0, 0, -1, 0, 0, -1};
    context->SetDisplayMode(3);
    context->SetFaceNormals(faceNormals);
    const uint32_t indices[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(context->DrawTriangleList(indices, 6, nullptr));
    EXPECT_EQ(context->vertexArrays.cornerIndicesB, corners);
    EXPECT_EQ(context->vertexArrays.cornerIndicesA, corners);
    // A face normal left behind here would light the next polygon drawn without one.
    EXPECT_EQ(context->GetDirectPipeline(-1)->currentFaceNormal, nullptr);
    // corners is a local array, so the context must let go of it before the test returns.
    context->SetCornerIndicesB(nullptr);
    context->SetCornerIndicesA(nullptr);
}

TEST_F(PipelineTest, OutOfRangeIndicesDrawNothing) {
    Mesh({{4, 4, 2}, {20, 4, 2}, {4, 20, 2}});
    // Only three vertices exist, so 99 lies past the arrays. A polygon with such a corner is
    // refused and answers false, while lines and points answer true.
    const uint32_t bad[3] = {0, 1, 99};
    EXPECT_FALSE(context->DrawPolygon(bad, 3, nullptr));
    EXPECT_TRUE(context->DrawLines(bad, 3, nullptr));
    EXPECT_TRUE(context->DrawPoints(bad, 3, nullptr));
}

TEST_F(PipelineTest, StripOrientationAlternatesSoAWholeStripFacesOneWay) {
    // Four triangles of a strip, each wound the other way from the last on
    // the screen, all facing the same way in space. The second pass puts
    // the last vertex nearer than the near distance (the clipping family).
    const std::array<float, 2> centroids[3] = {{9, 9}, {15, 15}, {25, 9}};
    // The sample points are the centroids of the first three triangles, as in (4 + 4 + 20) / 3 =
    // 9.33, taken as 9. The fourth triangle uses the vertex whose depth changes and is not
    // sampled.
    for (const float lastDepth : {2.0f, 0.5f}) {
        Mesh({{4, 4, 2}, {4, 20, 2}, {20, 4, 2}, {20, 20, 2}, {36, 4, 2}, {36, 20, lastDepth}});
        EXPECT_EQ(context->IsNearClipping(), lastDepth < 1.0f);
        FlatWhite();
        const uint32_t strip[6] = {0, 1, 2, 3, 4, 5};
        int32_t drawnPerOrientation[2] = {};
        for (uint8_t orientation = 0; orientation < 2; ++orientation) {
            ClearImage();
            context->SetCullOrientation(orientation);
            ASSERT_TRUE(context->DrawTriangleStrip(strip, 6, nullptr));
            for (const auto& c : centroids)
                drawnPerOrientation[orientation] +=
                    Pixel(static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1])) == 0xFFFFFFu ? 1 : 0;
        }
        // The sum alone is not enough. Without the alternation one orientation would draw
        // triangles 1 and 3 and the other triangle 2, which still adds up to 3 but makes the
        // product below 2 instead of 0.
        EXPECT_EQ(drawnPerOrientation[0] + drawnPerOrientation[1], 3) << "depth " << lastDepth;
        EXPECT_EQ(drawnPerOrientation[0] * drawnPerOrientation[1], 0) << "one orientation draws them all";
    }
}

TEST_F(PipelineTest, AQuadStripOfFiveVerticesDrawsOneQuad) {
    // A depth of 2 takes the direct family and 0.5 the clipping family.
    for (const float firstDepth : {2.0f, 0.5f}) {
        Mesh({{4, 4, firstDepth}, {4, 20, 2}, {20, 4, 2}, {20, 20, 2}, {36, 12, 2}});
        FlatWhite();
        context->SetBackfaceCulling(0);
        ClearImage();
        const uint32_t strip[5] = {0, 1, 2, 3, 4};
        ASSERT_TRUE(context->DrawQuadStrip(strip, 5, nullptr));
        // (14, 16) lies in the quad's second triangle (1, 2, 3), which does not use the vertex
        // that moves nearer, so it is lit in both passes. (26, 12) lies inside (2, 3, 4) and would
        // light up if the odd vertex were used.
        EXPECT_EQ(Pixel(14, 16), 0xFFFFFFu) << "the quad, depth " << firstDepth;
        EXPECT_EQ(Pixel(26, 12), 0u) << "nothing past it: the fifth vertex starts no quad";
    }
}

TEST_F(PipelineTest, LinesWithOneEndBehindAreCutAtTheNearDistance) {
    // From (10, 10) at depth 2 to eye (20, 5, 0.5): cut at depth 1, where
    // the eye position is (20, 10, 1), which projects to (20, 10).
    Mesh({{10, 10, 2}, {40, 10, 0.5f}, {40, 30, 0.5f}});
    ASSERT_TRUE(context->IsNearClipping());
    FlatWhite();
    // Both directions are drawn because either end may be the one that has to be cut.
    const uint32_t orders[2][2] = {{0, 1}, {1, 0}};
    for (const auto& order : orders) {
        ClearImage();
        ASSERT_TRUE(context->DrawLines(order, 2, nullptr));
        EXPECT_NE(Pixel(15, 10), 0u) << order[0];
        EXPECT_NE(Pixel(19, 10), 0u) << order[0];
        // Uncut, the far end would project to (40, 10). The cut is at t = (1 - 2) / (0.5 - 2) =
        // 2/3, where y = 20 - 15 x 2/3 = 10, so the line must stop at x = 20.
        EXPECT_EQ(Pixel(22, 10), 0u) << "the cut end, " << order[0];
        EXPECT_EQ(Pixel(30, 10), 0u) << order[0];
    }
    // Both ends behind: nothing; a strip through them keeps its front part.
    ClearImage();
    const uint32_t behind[2] = {1, 2};
    ASSERT_TRUE(context->DrawLines(behind, 2, nullptr));
    // The first segment (2, 1) is wholly nearer and adds nothing; (1, 0) is cut. The image was
    // cleared before both draws, so the count below covers the two together.
    const uint32_t strip[3] = {2, 1, 0};
    ASSERT_TRUE(context->DrawLineStrip(strip, 3, nullptr));
    // The line lies on the boundary of rows 9 and 10 and is shared by both.
    int32_t lit = 0, outside = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            if (Pixel(x, y) == 0) continue;
            ++lit;
            if (x < 10 || x > 20 || y < 9 || y > 10) ++outside;
        }
    // Without a lower limit an empty image would pass the check that nothing lies outside.
    EXPECT_GE(lit, 10);
    EXPECT_EQ(outside, 0) << "only the cut segment from (10, 10) to (20, 10)";
}

TEST_F(PipelineTest, ShadeTableClipKeepsTheInterpolatedReflectionCoordinatesOfNewCorners) {
    // One normal per vertex, in an array of exactly that size, so that a
    // normal read for a corner the clip made is caught by AddressSanitizer.
    Mesh({{4, 4, 2}, {20, 4, 2}, {4, 20, 0.5f}});
    // normals has grown by insertion and may hold spare capacity, which would hide a read past its
    // end. The copy is sized to its contents.
    const std::vector<float> exact(normals);
    context->SetNormalSource(exact.data(), 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    ASSERT_TRUE(context->IsNearClipping());
    context->SetDisplayMode(kDrawShadeTable);
    context->SetFloatOption(kOptionReflectionDepth, 0.5f);
    ASSERT_TRUE(context->ComputeShadeCoords34(Transform34{}));
    context->SetBackfaceCulling(0);
    auto* second = static_cast<float*>(Arrays().second->data);
    const auto* floats = static_cast<const float*>(Arrays().floats->data);
    // Two coordinates for each of the three original points. The fill proves that the draw wrote
    // them, since old values could pass unnoticed.
    for (int32_t i = 0; i < 6; ++i) second[i] = -5.0f;  // replaced by the reflection
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(context->DrawPolygon(triangle, 3, nullptr));
    for (int32_t i = 0; i < 6; ++i) EXPECT_NE(second[i], -5.0f) << "original corners got coordinates";
    // The clip: 0 and 1 kept, new corners on (1, 2) and (2, 0), in the
    // shading-point scratch past the vertex and normal counts.
    const auto& p = static_cast<const ClippingPipeline&>(*context->GetClippingPipeline(-1));
    EXPECT_EQ(p.clipShadePoints[2], 3u);
    EXPECT_EQ(p.clipShadePoints[3], 4u);
    // t12 = -1 / -1.5 = 2/3 and t20 = 0.5 / 1.5 = 1/3. Each is taken in the direction the polygon
    // is walked, because the comparison below is exact and the reverse direction could round
    // differently.
    const float t12 = (1.0f - 2.0f) / (0.5f - 2.0f), t20 = (1.0f - 0.5f) / (2.0f - 0.5f);
    const struct {
        uint32_t slot, a, b;
        float t;
    } made[2] = {{3, 1, 2, t12}, {4, 2, 0, t20}};
    for (const auto& m : made) {
        EXPECT_EQ(floats[m.slot], 0.0f) << m.slot;
        EXPECT_EQ(Eye(m.slot)[2], 1.0f);
        for (uint32_t k = 0; k < 2; ++k) {
            const float a = second[2 * m.a + k], b = second[2 * m.b + k];
            EXPECT_EQ(second[2 * m.slot + k], a + (b - a) * m.t) << m.slot << " coordinate " << k;
        }
    }
    context->SetFloatOption(kOptionReflectionDepth, 0.0f);
}

}  // namespace

namespace {

// Lists checked as a whole before their loop: a list draws exactly what its
// triangles drawn one by one draw, lit alike (Gouraud) or flat, in both
// families, and a triangle whose corner lies past the arrays is the only
// one left out (its face bit stays set).
class PipelineListTest : public PipelineTest {
protected:
    // Three separate triangles on the screen; with nearVertex a fourth
    // vertex, used by none, lies nearer than the near distance, so that the
    // clipping family draws.
    void ThreeTriangles(bool nearVertex) {
        std::vector<std::array<float, 3>> screen = {{2, 2, 2},  {14, 2, 3}, {2, 14, 2},  {20, 2, 2},
                                                    {34, 2, 3}, {20, 16, 4}, {40, 20, 2}, {60, 24, 3},
                                                    {44, 40, 2}};
        if (nearVertex) screen.push_back({30, 30, 0.001f});
        positions.clear();
        normals.clear();
        for (const auto& p : screen) {
            positions.insert(positions.end(), {p[0] * p[2], p[1] * p[2], p[2]});
            // The normals differ from vertex to vertex, so under Gouraud shading a corner lit with
            // the wrong normal changes the picture.
            const float n[3] = {p[0] / 64.0f - 0.5f, p[1] / 48.0f - 0.5f, -1.0f};
            normals.insert(normals.end(), {n[0], n[1], n[2]});
        }
        const auto count = static_cast<int32_t>(screen.size());
        context->SetVertexSource(positions.data(), 3, count);
        context->SetNormalSource(normals.data(), 3, count);
        ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
        // Guards the comparison: if the extra vertex did not switch the family, both passes would
        // test the same pipeline.
        ASSERT_EQ(context->transformState.nearClipping, nearVertex ? 1 : 0);
    }
    std::vector<uint8_t> Picture() const {
        return std::vector<uint8_t>(image->descriptor.pixels, image->descriptor.pixels + 64 * 48 * 4);
    }
};

TEST_F(PipelineListTest, AListDrawsWhatItsTrianglesDrawOneByOne) {
    struct Case {
        const char* label;
        uint32_t badVertex;  // replaces corner 1 of triangle 1 (0: none)
        uint32_t badPoint;   // its shading index (0: none)
    };
    const Case cases[] = {{"all valid", 0, 0}, {"a vertex past the arrays", 99, 0}, {"a shading point past them", 0, 99}};
    const float colour[3] = {0.8f, 0.5f, 0.3f};
    for (const int32_t mode : {0, 3}) {
        for (const bool nearVertex : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.label << ", mode " << mode << (nearVertex ? ", clipping" : ", direct"));
                context->SetDisplayMode(mode);
                context->SetShadingModel(0);
                uint32_t indices[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
                uint32_t shading[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
                // Entry 4 is corner 1 of triangle 1, so the triangles on both sides of the bad one
                // must still be drawn.
                if (c.badVertex) indices[4] = c.badVertex;
                if (c.badPoint) shading[4] = c.badPoint;
                context->SetCornerIndicesB(shading);
                ThreeTriangles(nearVertex);
                // The three are wound alike: culling keeps them all.
                context->SetCullOrientation(context->GetDirectPipeline(-1)->FacesViewer(0, 1, 2, 1) ? 1 : 0);
                ClearImage();
                // The counter keeps running, so only differences are compared.
                const uint32_t callsBefore = context->shading.shadeVertexCalls;
                ASSERT_TRUE(context->DrawTriangleList(indices, 9, colour));
                const uint32_t listCalls = context->shading.shadeVertexCalls - callsBefore;
                const std::vector<uint8_t> list = Picture();
                const bool bad = c.badVertex || c.badPoint;
                EXPECT_EQ(context->GetFaceCullBits()->Test(1), bad);
                EXPECT_FALSE(context->GetFaceCullBits()->Test(0));
                EXPECT_FALSE(context->GetFaceCullBits()->Test(2));

                // Without this reset, vertices already lit for the list would not be lit again,
                // and the second count would come out lower.
                ThreeTriangles(nearVertex);  // the shading marks reset
                ClearImage();
                const uint32_t separateBefore = context->shading.shadeVertexCalls;
                for (int32_t t = 0; t < 3; ++t) {
                    // A single polygon reads its shading indices from the start of the array, so
                    // the step of three that a list makes by itself is made here by hand.
                    context->SetCornerIndicesB(shading + 3 * t);
                    EXPECT_EQ(context->DrawPolygon(indices + 3 * t, 3, colour), !(bad && t == 1)) << t;
                }
                context->SetCornerIndicesB(nullptr);
                // Equal counts show that checking the list as a whole neither adds nor saves
                // lighting work.
                EXPECT_EQ(context->shading.shadeVertexCalls - separateBefore, listCalls);
                EXPECT_TRUE(list == Picture());
                // Two empty pictures would also be equal, so drawn pixels are checked as well.
                EXPECT_NE(Pixel(5, 5), 0u) << "the first triangle is drawn";
                EXPECT_NE(Pixel(43, 23), 0u) << "the last triangle is drawn";
            }
        }
    }
}

// The flat kind keeps the packed colour of the last polygon: polygons of
// alternating colours each get their own, and a 16-bit layout changed
// between two polygons of one colour is followed.
TEST_F(PipelineTest, FlatPolygonsOfAlternatingColoursAndLayouts) {
    Mesh({{2, 2, 2}, {14, 2, 2}, {2, 14, 2}, {20, 2, 2}, {34, 2, 2}, {20, 16, 2}, {40, 20, 2}, {60, 20, 2},
          {40, 40, 2}});
    context->SetDisplayMode(3);
    context->SetBackfaceCulling(0);
    const float red[3] = {0.9f, 0.1f, 0.1f};
    const float green[3] = {0.1f, 0.9f, 0.1f};
    const uint32_t t0[3] = {0, 1, 2}, t1[3] = {3, 4, 5}, t2[3] = {6, 7, 8};
    ASSERT_TRUE(context->DrawPolygon(t0, 3, red));
    ASSERT_TRUE(context->DrawPolygon(t1, 3, green));
    // Red returns after green, so a packed colour kept from the polygon before would show at once.
    ASSERT_TRUE(context->DrawPolygon(t2, 3, red));
    EXPECT_EQ(Pixel(4, 4), PackFlatColor(red, 32));
    EXPECT_EQ(Pixel(22, 4), PackFlatColor(green, 32));
    EXPECT_EQ(Pixel(43, 23), PackFlatColor(red, 32));

    DibImage sixteen(64, 48, 16, 1, 0);
    ASSERT_TRUE(sixteen.valid);
    ASSERT_TRUE(context->SetColorTarget(&sixteen.descriptor));
    const auto pixel16 = [&](int32_t x, int32_t y) {
        uint16_t value = 0;
        std::memcpy(&value, sixteen.descriptor.firstRow + y * sixteen.descriptor.rowStep + 2 * x, 2);
        return value;
    };
    ASSERT_TRUE(context->DrawPolygon(t0, 3, green));
    // Only the layout changes here, not the colour: a packed value kept by colour alone would
    // write the 5-5-5 pattern again.
    ASSERT_TRUE(Set16BitPixelFormat(5, 6, 5));
    ASSERT_TRUE(context->DrawPolygon(t1, 3, green));
    EXPECT_EQ(pixel16(22, 4), PackFlatColor(green, 16));
    EXPECT_NE(pixel16(4, 4), pixel16(22, 4)) << "5-5-5 and 5-6-5 differ for green";
    ASSERT_TRUE(Set16BitPixelFormat(5, 5, 5));
    // sixteen is destroyed at the end of this test, so the context is pointed back at the
    // fixture's image first.
    ASSERT_TRUE(context->SetColorTarget(&image->descriptor));
}

}  // namespace
