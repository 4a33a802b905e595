// Picking through the render context: pick identifiers, the hit list and
// its depth sort, line hits, the two-layer depth buffer, and whole frames
// drawn in display modes 9 and 13.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/context/RecordSorter.h"
#include "render/image/DibImage.h"
#include "tests/render/VertexTestSupport.h"

namespace {

constexpr int32_t kPickWidth = 96, kPickHeight = 48;
constexpr int32_t kPickHalfDepth = 1 << 26;  // 1/2 in 2^-27

class PickingTest : public VertexContextTest {
protected:
    void AddHits(std::initializer_list<int32_t> depths) {
        uint32_t id = 1;
        for (int32_t depth : depths) ASSERT_TRUE(context->drawers.spanRecorder.AppendHit({id++, 0, depth, 0, 0}));
    }
    std::vector<int32_t> Depths(const HitRecord* first) const {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < context->GetHitCount(); ++k) out.push_back(first[k].depth);
        return out;
    }

    void Frame() {
        image = new DibImage(kPickWidth, kPickHeight, 32, 1, 0);
        ASSERT_TRUE(image->valid);
        ASSERT_TRUE(context->SetColorTarget(&image->descriptor));
        ASSERT_TRUE(context->CreateDepthBuffer());
        context->SetRasterFlags(context->GetRasterFlags());
        context->SetDepthScale(1.0f);
        context->SetBackfaceCulling(0);
        context->Clear(nullptr);
    }
    void TearDown() override {
        delete image;
        VertexContextTest::TearDown();
    }
    // The square (-1, -1) to (1, 1) facing the eye at eye depth distance,
    // f / distance pixels a unit, centred on the frame.
    void DrawSquare(float f, float distance) {
        context->SetVertexSource(square, 3, 4);
        const Matrix4 view{{f, 0, 0, 0, 0, -f, 0, 0, 0, 0, 0, 1, 0, 0, 0, distance}};
        ASSERT_TRUE(context->SetObjectTransform(view, one, Vec3{48.0f, 24.0f, 0}, false));
        const uint32_t corners[4] = {0, 1, 2, 3};
        ASSERT_TRUE(context->DrawPolygon(corners, 4, nullptr));
    }

    DibImage* image = nullptr;
    const float square[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
};

TEST_F(PickingTest, SortHitsOrdersFromFarthestToNearest) {
    EXPECT_EQ(context->SortHits(true), nullptr) << "empty list, sorted";
    EXPECT_EQ(context->SortHits(false), nullptr) << "empty list, unsorted";
    AddHits({300, 100, 200});
    const HitRecord* unsorted = context->SortHits(false);
    ASSERT_NE(unsorted, nullptr);
    EXPECT_EQ(Depths(unsorted), (std::vector<int32_t>{300, 100, 200}));
    EXPECT_EQ(Depths(context->SortHits(true)), (std::vector<int32_t>{100, 200, 300}));
    EXPECT_EQ(context->SortHits(true)->pickId1, 2u) << "whole records move";

    struct Case {
        const char* what;
        std::vector<int32_t> in, out;
    };
    const Case cases[] = {
        {"second farther: swapped", {5, 3}, {3, 5}},
        {"second nearer: kept", {3, 5}, {3, 5}},
        {"equal: kept", {4, 4}, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(context->ClearHits());
        for (int32_t d : c.in) context->drawers.spanRecorder.AppendHit({0, 0, d, 0, 0});
        EXPECT_EQ(Depths(context->SortHits(true)), c.out);
    }
    for (int32_t n : {16, 17}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(context->ClearHits());
        std::vector<int32_t> ascending;
        for (int32_t k = n; k >= 1; --k) context->drawers.spanRecorder.AppendHit({0, 0, k * 10, 0, 0});
        for (int32_t k = 1; k <= n; ++k) ascending.push_back(k * 10);
        EXPECT_EQ(Depths(context->SortHits(true)), ascending);
    }
    ASSERT_TRUE(context->ClearHits());
    EXPECT_EQ(context->GetHitCount(), 0);
}

TEST_F(PickingTest, PickIdsReachTheRecorderAndTheMainLineRasteriserOnly) {
    context->SetPickIds(0x11223344u, 0xAABBCCDDu);
    EXPECT_EQ(context->GetPickIds(), 0xAABBCCDD11223344ull);
    EXPECT_EQ(context->drawers.spanRecorder.pickId1, 0x11223344u);
    EXPECT_EQ(context->drawers.spanRecorder.pickId2, 0xAABBCCDDu);
    EXPECT_EQ(context->drawers.lineRasterizer.pickId[0], 0x11223344u);
    EXPECT_EQ(context->drawers.lineRasterizer.pickId[1], 0xAABBCCDDu);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.pickId[0], 0u);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.pickId[1], 0u);
    context->SetAllHits(1);
    EXPECT_EQ(context->drawers.spanRecorder.allHits, 1);
}

TEST_F(PickingTest, APickedPointBecomesAHitWithTheDepthInTheThirdWord) {
    Frame();
    context->SetPickIds(7, 9);
    LineRasterizer& lines = context->drawers.lineRasterizer;
    lines.pickFlag = 1;  // nothing in the system sets it
    const int32_t offset = lines.depthOffset;
    lines.DrawPoint(10.75f, 20.25f, 0.5f);
    ASSERT_EQ(context->GetHitCount(), 1);
    const HitRecord& hit = context->SortHits(false)[0];
    EXPECT_EQ(hit.pickId1, 7u);
    EXPECT_EQ(hit.pickId2, 9u);
    EXPECT_EQ(hit.depth, kPickHalfDepth + offset);
    EXPECT_EQ(hit.x, 10);
    EXPECT_EQ(hit.y, 20);
    // Without a context the callback drops the hit.
    RenderContext::RecordLineHit(1, 2, 3, 4, nullptr);
    EXPECT_EQ(context->GetHitCount(), 1);
}

TEST_F(PickingTest, TwoLayerDepthBufferIsMadeClearedAndFreed) {
    EXPECT_FALSE(context->CreateTwoLayerDepth()) << "no frame";
    EXPECT_FALSE(context->ClearTwoLayerDepth());
    std::vector<uint8_t> pixels(320 * 200 * 4);
    ImageDescriptor frame;
    frame.Init(pixels.data(), 320 * 4, 320, 200, 32, 32, 4, 1, 0);
    ASSERT_TRUE(context->SetColorTarget(&frame));
    ASSERT_TRUE(context->CreateTwoLayerDepth());
    static_cast<uint32_t*>(context->buffers.twoLayerDepth.data)[5] = 77;
    ASSERT_TRUE(context->ClearTwoLayerDepth());
    ASSERT_EQ(context->buffers.twoLayerDepth.count, 128000u);
    const auto* words = static_cast<const uint32_t*>(context->buffers.twoLayerDepth.data);
    EXPECT_EQ(std::count(words, words + 128000, 0u), 128000);
    const ImageDescriptor* d = context->GetTwoLayerDepth();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(context->drawers.spanRecorder.twoLayerDepth, d);
    EXPECT_EQ(d->depth, 64);
    EXPECT_EQ(d->bytesPerPixel, 8);
    EXPECT_EQ(d->pitch, 320 * 8);
    EXPECT_FALSE(d->IsTopDown());
    EXPECT_EQ(d->firstRow, d->pixels + 199 * 320 * 8);
    EXPECT_EQ(d->rowStep, -320 * 8);
    EXPECT_EQ(d->endOfRowSkip, -2 * 320 * 8);
    context->FreeTwoLayerDepth();
    EXPECT_EQ(context->GetTwoLayerDepth(), nullptr);
    EXPECT_EQ(context->drawers.spanRecorder.twoLayerDepth, nullptr);
    EXPECT_EQ(context->buffers.twoLayerDepth.capacity, 0u);

    // Frames whose pairs do not fit 32 bits of elements, or memory.
    for (int32_t side : {70000, 40000}) {
        SCOPED_TRACE(side);
        ImageDescriptor huge;
        huge.Init(nullptr, side * 4, side, side, 32, 32, 4, 1, 0);
        ASSERT_TRUE(context->SetColorTarget(&huge));
        EXPECT_FALSE(context->ClearTwoLayerDepth());
        EXPECT_EQ(context->buffers.twoLayerDepth.capacity, 0u);
        EXPECT_EQ(context->GetTwoLayerDepth(), nullptr);
    }
    context->SetColorTarget(nullptr);
}

// Two squares 20 and 40 pixels wide at eye depths 4 and 2, the far one
// drawn first: each trapezoid of each gives one hit; sorted, the last hit
// is the near square's, at depth 1/2.
TEST_F(PickingTest, ModeNinePicksTheNearerOfTwoOverlappingSquares) {
    Frame();
    context->SetDisplayMode(9);
    const int32_t base = context->GetDepthBase() + context->raster.depthBias;
    context->SetPickIds(1, 10);
    DrawSquare(40.0f, 4.0f);
    context->SetPickIds(2, 20);
    DrawSquare(40.0f, 2.0f);
    ASSERT_GE(context->GetHitCount(), 2);
    const HitRecord* sorted = context->SortHits(true);
    const HitRecord& last = sorted[context->GetHitCount() - 1];
    EXPECT_EQ(last.pickId1, 2u);
    EXPECT_EQ(last.pickId2, 20u);
    EXPECT_EQ(last.depth, kPickHalfDepth + base);
    EXPECT_EQ(sorted[0].pickId1, 1u);
    EXPECT_EQ(sorted[0].depth, kPickHalfDepth / 2 + base);
}

// With every hit recorded and the depth test on, the far square drawn
// first leaves 20 x 20 hits and the near one 40 x 40; drawn the other way
// round, the far square's pixels all fail the test.
TEST_F(PickingTest, AllHitsModeRecordsEveryPixelThatPassesTheDepthTest) {
    struct Case {
        const char* what;
        float firstDistance, secondDistance;
        int32_t hits;
    };
    const Case cases[] = {{"far first", 4.0f, 2.0f, 400 + 1600}, {"near first", 2.0f, 4.0f, 1600}};
    Frame();
    context->SetDisplayMode(9);
    context->SetAllHits(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->Clear(nullptr);
        ASSERT_TRUE(context->ClearHits());
        DrawSquare(40.0f, c.firstDistance);
        DrawSquare(40.0f, c.secondDistance);
        EXPECT_EQ(context->GetHitCount(), c.hits);
    }
}

// Three squares at eye depths 3, 2 and 4 over the centre pixel: the buffer
// keeps 1/2 and 1/3 there, and only the widest square's depth at a pixel
// that the other two miss.
TEST_F(PickingTest, ModeThirteenKeepsTheTwoNearestDepths) {
    Frame();
    context->SetDisplayMode(13);
    ASSERT_TRUE(context->ClearTwoLayerDepth());
    const int32_t base = context->GetDepthBase() + context->raster.depthBias;
    DrawSquare(60.0f, 3.0f);  // 40 pixels wide
    DrawSquare(40.0f, 2.0f);  // 40 pixels wide
    DrawSquare(160.0f, 4.0f);  // 80 pixels wide
    EXPECT_EQ(context->GetHitCount(), 0);
    const ImageDescriptor* d = context->GetTwoLayerDepth();
    ASSERT_NE(d, nullptr);
    const auto pair = [&](int32_t x, int32_t y) {
        const auto* p = reinterpret_cast<const int32_t*>(d->PixelAddress(x, y));
        return std::vector<int32_t>{p[0], p[1]};
    };
    // 1/3 as a float is 11184811 x 2^-25: 44739244 in 2^-27.
    EXPECT_EQ(pair(48, 24), (std::vector<int32_t>{kPickHalfDepth + base, 44739244 + base}));
    EXPECT_EQ(pair(10, 24), (std::vector<int32_t>{kPickHalfDepth / 2 + base, 0}));
    EXPECT_EQ(pair(2, 24), (std::vector<int32_t>{0, 0}));
}

}  // namespace
