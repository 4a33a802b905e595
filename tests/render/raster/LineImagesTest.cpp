// Lines and points drawn whole and compared with reference pictures
// (tolerance 0: everything after the set-up is integer arithmetic), and
// lines along every edge of targets allocated to the byte, for the
// sanitizer runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"
#include "render/raster/LineRasterizer.h"
#include "render/raster/SmoothLineRasterizer.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/raster/LineTestSupport.h"

namespace {

class LineImagesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

constexpr float kPi = 3.14159265f;

// Eight screen lines from the centre in eight colours, a depth line across
// a surface of two depths, an attributed line from red to blue and three
// points.
void DrawStar(LineRasterizer& r, RasterTarget& t) {
    t.Fill(t.bits == 32 ? 0x202020u : 0x0C63u);
    for (int32_t x = 0; x < t.width; ++x)
        for (int32_t y = 0; y < t.height; ++y) t.depth[static_cast<size_t>(y * t.width + x)] = x < 12 ? 0 : INT32_MAX;
    for (int32_t i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * kPi / 4.0f + 0.3f;
        r.SetColorPacked(0x808080u | static_cast<uint32_t>(i * 0x1F) << 16 | static_cast<uint32_t>(255 - i * 0x1F));
        r.DrawLine2D(16.3f, 15.7f, 16.3f + 12.5f * std::cos(angle), 15.7f + 11.0f * std::sin(angle));
    }
    r.SetColorPacked(0xFFFF00);
    const float a[3] = {1.7f, 28.2f, 0.5f}, b[3] = {30.1f, 24.6f, 0.5f};
    r.DrawLine(a, b);
    const float c[3] = {2.2f, 2.6f, 0.0f}, d[3] = {29.4f, 7.9f, 0.0f};
    const float red[3] = {0.9f, 0.1f, 0.1f}, blue[3] = {0.1f, 0.1f, 0.9f};
    r.DrawLineAttr(c, red, d, blue);
    r.SetColorPacked(0x00FF80);
    r.DrawPoint(4.5f, 12.5f, 0.0f);
    r.DrawPoint2D(27.2f, 13.9f);
}

TEST_F(LineImagesTest, LineStar) {
    struct Case {
        const char* reference;
        int32_t bits;
        uint8_t smoothing;
    };
    const Case cases[] = {
        {"040-line-star-smooth-32.txt", 32, 1},
        {"041-line-star-smooth-16.txt", 16, 1},
        {"042-line-star-plain-32.txt", 32, 0},
    };
    for (const Case& c : cases) {
        LineCanvas<> k(32, 32, c.bits, true);
        k.r.smoothing = c.smoothing;
        DrawStar(k.r, k.target);
        EXPECT_MATCHES_REFERENCE(PictureOfRasterTarget(k.target), c.reference, 0);
    }
}

// A target whose colour rows and depth buffer are allocated to the byte,
// so that a write past either end is caught by the address sanitizer.
struct ExactTarget {
    int32_t width, height, bits;
    std::vector<uint8_t> colour;
    std::vector<int32_t> depth;
    ImageDescriptor descriptor;

    ExactTarget(int32_t w, int32_t h, int32_t b, bool topDown)
        : width(w),
          height(h),
          bits(b),
          colour(static_cast<size_t>(w * h * b / 8)),
          depth(static_cast<size_t>(w * h), INT32_MIN) {
        descriptor.Init(colour.data(), w * b / 8, w, h, b, b, b / 8, topDown ? 1 : 0, 0);
    }
};

// Every kind of line, in both forms on both depths and orientations, along
// and across all four edges of the target (and of a clip rectangle larger
// than the target), and points at the corners.
TEST_F(LineImagesTest, LinesAlongEveryEdgeStayInsideTheTarget) {
    constexpr int32_t w = 13, h = 9;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float lines[][4] = {
        {0, 0, fw, 0},      {0, fh - 1, fw, fh - 1}, {0, fh, fw, fh},         {0, fh - 0.001f, fw, fh - 0.001f},
        {0, 0, 0, fh},      {fw - 1, 0, fw - 1, fh}, {fw, 0, fw, fh},         {fw - 0.001f, 0, fw - 0.001f, fh},
        {0, 0, fw, fh},     {fw, 0, 0, fh},          {-50, -30, fw + 50, fh + 30}, {fw + 3, -2, -4, fh + 5},
        {0.5f, 0.5f, 0.5f, 0.7f}, {fw - 0.2f, fh - 0.2f, fw - 0.1f, fh - 0.6f},
    };
    ShadeTestImage shade;
    RasterTarget texture(4, 4, 32);
    texture.Fill(0xFFFFFF);
    const PortRect clips[] = {{0, 0, w, h}, {-100, -100, 1000, 1000}};
    for (int32_t bits : {32, 16})
        for (bool topDown : {true, false})
            for (uint8_t smooth : {uint8_t{0}, uint8_t{1}})
                for (const PortRect& clip : clips)
                    for (bool withDepth : {false, true}) {
                        ExactTarget t(w, h, bits, topDown);
                        SmoothLineRasterizer r;
                        r.target = &t.descriptor;
                        r.clipRect = clip;
                        r.depthBuffer = withDepth ? t.depth.data() : nullptr;
                        r.depthWrite = 1;
                        r.smoothing = smooth;
                        r.SetColorPacked(0xFFFFFF);
                        r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
                        r.SetTexture(&texture.descriptor, kLineTextureSlot);
                        for (const auto& l : lines) {
                            const float p[3] = {l[0], l[1], 0.5f}, q[3] = {l[2], l[3], 0.5f};
                            const float a[3] = {0.2f, 0.9f, 1.0f}, b[3] = {1.0f, 0.0f, 0.3f};
                            const float uv[4] = {0.0f, 0.0f, 3.0f, 5.0f};
                            r.DrawLine2D(l[0], l[1], l[2], l[3]);
                            r.DrawLine(p, q);
                            CurrentRenderState().ExactClipFlag = 1;  // a stale flag cannot widen a depth line
                            r.DrawLine(p, q);
                            r.LineRasterizer::DrawLineAttr(p, a, q, b);
                            r.DrawLineAttr(p, a, q, b);
                            r.DrawLineColorTexture(p, a, uv, q, b, uv + 2);
                            const float points[6] = {l[0], l[1], 0.5f, l[2], l[3], 0.5f};
                            r.DrawLineTextureByIndex(points, uv, 0, 1);  // reads two floats per coordinate
                            r.DrawPoint(l[0], l[1], 0.5f);
                            r.DrawPoint2D(l[2], l[3]);
                        }
                        int32_t drawn = 0;
                        for (uint8_t v : t.colour) drawn += v != 0;
                        EXPECT_GT(drawn, 0);
                    }
}

}  // namespace
