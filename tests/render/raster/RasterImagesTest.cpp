// Polygons drawn whole and compared with reference pictures (tolerance 0:
// the rasterisers' arithmetic is exact integer arithmetic).
#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/GouraudSpanRasterizer.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

class RasterImagesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

Picture PictureOf(const RasterTarget& t) { return PictureOfRasterTarget(t); }

void PrepareImage(GouraudSpanRasterizer& r, RasterTarget& t, uint32_t flags, uint32_t opacity) {
    r.SetTarget(&t.descriptor);
    r.SetClipRectFrom(nullptr);
    r.depthBuffer = t.depth.data();
    r.rasterFlags = flags;
    r.opacity = opacity;
}

// Two triangles sharing the diagonal through the pixel centres (k + 0.5,
// k + 0.5), blended at half opacity over black: one cover gives 127, two
// give 191. No pixel of the square is left out, and the pixels whose
// centre lies on the shared edge are drawn by both.
TEST_F(RasterImagesTest, TrianglesSharingAnEdgeLeaveNoGap) {
    RasterTarget t(10, 10, 32);
    GouraudSpanRasterizer r;
    PrepareImage(r, t, 2, 128);
    r.SpanRasterizer::ChooseSpans();
    const RasterPoint p[] = {{0.5f, 0.5f, 0}, {8.5f, 0.5f, 0}, {8.5f, 8.5f, 0}, {0.5f, 8.5f, 0}};
    const uint32_t upper[] = {0, 1, 2}, lower[] = {0, 2, 3};
    r.SpanRasterizer::DrawPolygon(p, upper, 3, 0xFFFFFF);
    r.SpanRasterizer::DrawPolygon(p, lower, 3, 0xFFFFFF);
    for (int32_t y = 1; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint32_t expected = x == y ? 0xBFBFBF : 0x7F7F7F;
            EXPECT_EQ(t.Pixel(x, y), expected) << x << ", " << y;
        }
    EXPECT_MATCHES_REFERENCE(PictureOf(t), "003-shared-edge-blend.txt", 0);
}

TEST_F(RasterImagesTest, GouraudPolygonsOn32And16Bits) {
    struct Case {
        const char* reference;
        int32_t bits;
        uint32_t flags;
    };
    const Case cases[] = {{"004-gouraud-triangle-32.txt", 32, 14}, {"005-gouraud-triangle-16-dithered.txt", 16, 14}};
    for (const Case& c : cases) {
        RasterTarget t(16, 12, c.bits);
        GouraudSpanRasterizer r;
        PrepareImage(r, t, c.flags, 256);
        r.ChooseSpans();
        const RasterPoint p[] = {{1.2f, 0.7f, 0.3f}, {15.1f, 4.4f, 0.6f}, {4.6f, 11.8f, 0.9f}, {0.3f, 6.0f, 0.2f}};
        const RasterColor colours[] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}, {0.5f, 0.5f, 0.5f}};
        const uint32_t idx[] = {0, 1, 2, 3};
        r.DrawPolygonFan(p, colours, idx, nullptr, 4);
        EXPECT_MATCHES_REFERENCE(PictureOf(t), c.reference, 0);
    }
}

}  // namespace
