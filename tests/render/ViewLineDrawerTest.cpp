// The view line drawer: near-plane clipping of eye-space segments, the
// plain and decorated styles on every frame depth, and the segments it
// leaves undrawn.
#include "render/pipeline/ViewLineDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "tests/render/RenderContextTestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

constexpr int32_t kViewWidth = 64, kViewHeight = 40;

// Frame comes before any drawing, since it gives the drawer its context and makes a new black
// target. The drawer itself is kept, so style, colour and scale carry over from one Frame to the
// next, and a copy of the pixels is needed to compare two pictures.
class ViewLineDrawerTest : public RenderContextFixture {
protected:
    void Frame(int32_t depth, int32_t format = 0) {
        frame = Target(kViewWidth, kViewHeight, depth, format);
        ASSERT_TRUE(context->SetColorTarget(&frame));
        drawer.renderContext = context;
    }
    // The raw pixel values, so that a picture shows every bit of an 8- or
    // 16-bit frame.
    Picture Shot() const {
        Picture p;
        p.width = kViewWidth;
        p.height = kViewHeight;
        for (int32_t y = 0; y < kViewHeight; ++y) {
            for (int32_t x = 0; x < kViewWidth; ++x) {
                const uint8_t* at = frame.PixelAddress(x, y);
                // An 8-bit frame is read as a single byte, the other depths through PixelOf.
                const uint32_t v = frame.depth == 8 ? *at : PixelOf(frame, x, y);
                // The alpha byte is forced to 255 and the raw value fills the rest, so a 16-bit
                // 0x7FFF shows as 0xFF007FFF.
                p.pixels.push_back(0xFF000000u | (v & 0xFFFFFFu));
            }
        }
        return p;
    }
    // Every byte of the target counts, so a single stray write anywhere in it shows up.
    bool Blank() const {
        for (uint8_t b : pixels)
            if (b != 0) return false;
        return true;
    }
    // An eye-space point at depth z that projects to (x, y).
    static std::vector<float> Eye(float x, float y, float z) { return {x * z, y * z, z}; }

    ImageDescriptor frame;
    ViewLineDrawer drawer;
};

// The end points are screen positions; the test turns them into eye space before drawing.
struct StyledSegment {
    int32_t style;
    float a[2], b[2];
    float colour[3];
};
// One segment for each style from 0 to 4, placed so that the segments do not cross.
constexpr StyledSegment kViewSegments[] = {
    {0, {4, 4}, {20, 12}, {0.9f, 0.9f, 0.9f}},    {1, {30, 6}, {56, 10}, {1.0f, 0.25f, 0.25f}},
    {2, {6, 22}, {22, 34}, {0.25f, 1.0f, 0.25f}}, {3, {30, 20}, {44, 34}, {0.25f, 0.25f, 1.0f}},
    {4, {48, 24}, {60, 36}, {1.0f, 1.0f, 0.25f}},
};

// Every style on each frame depth, from eye space at depth 2, against exact
// pictures.
TEST_F(ViewLineDrawerTest, StylesOnEveryFrameDepth) {
    struct Case {
        const char* reference;
        int32_t depth, format;
        uint32_t red, green, blue;  // 16-bit layout
    };
    const Case cases[] = {{"210-view-lines-32.txt", 32, 0, 0, 0, 0},
                          {"211-view-lines-16-555.txt", 16, 0, 5, 5, 5},
                          {"212-view-lines-16-556.txt", 16, 11, 5, 5, 6},
                          {"213-view-lines-8.txt", 8, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        Frame(c.depth, c.format);
        drawer.scale[0] = drawer.scale[1] = 3.0f;
        for (const StyledSegment& s : kViewSegments) {
            drawer.style = s.style;
            for (int32_t i = 0; i < 3; ++i) drawer.colour[i] = s.colour[i];
            // At depth 2 the screen point (4, 4) becomes the eye point (8, 8, 2), which lies in
            // front of the near plane at 1, so nothing is clipped here.
            const std::vector<float> a = Eye(s.a[0], s.a[1], 2.0f), b = Eye(s.b[0], s.b[1], 2.0f);
            drawer.DrawClippedSegment(a.data(), b.data(), true);
        }
        EXPECT_MATCHES_REFERENCE(Shot(), c.reference, 0);
    }
}

// The filled styles' colour in each frame format: 8 bits take the red
// byte, 16 bits the top five bits of each in the current layout (blue
// shifted too), 32 bits 0x00RRGGBB.
TEST_F(ViewLineDrawerTest, FilledStylesPackTheColourForTheFrame) {
    struct Case {
        const char* what;
        int32_t depth, format;
        uint32_t pixel;
    };
    // (1.0, 0.5, 0.75): bytes 255, 128, 192; five bits 31, 16, 24.
    const Case cases[] = {{"32", 32, 0, 0xFF80C0u},
                          {"16, 5-5-5", 16, 0, (31u << 10) | (16u << 5) | 24u},
                          {"16, 5-5-6", 16, 11, (31u << 11) | (16u << 6) | (24u << 1)},
                          {"8", 8, 0, 255u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame(c.depth, c.format);
        const float colour[3] = {1.0f, 0.5f, 0.75f};
        // These are screen points whose third value is 1 / z. The segment is level at y = 20, so
        // the pixel read below, (30, 20), lies at its middle, away from the decorated ends.
        const float a[3] = {10, 20, 0.5f}, b[3] = {50, 20, 0.5f};
        drawer.scale[0] = drawer.scale[1] = 4.0f;
        // The colour is handed over as an argument here; drawer.colour is not set by this test.
        drawer.DrawStyledSegment(a, b, colour, 1);
        const uint8_t* at = frame.PixelAddress(30, 20);
        EXPECT_EQ(c.depth == 8 ? *at : PixelOf(frame, 30, 20), c.pixel);
    }
}

// Near-plane cases against the same segment drawn from screen points.
TEST_F(ViewLineDrawerTest, NearPlaneClipping) {
    // The screen vectors hold x / z, y / z and 1 / z, as the line rasterizer takes them: Eye(50,
    // 30, 4) is the eye point (200, 120, 4) and becomes (50, 30, 0.25).
    struct Case {
        const char* what;
        std::vector<float> a, b;                  // eye space
        std::vector<float> screenA, screenB;      // empty: nothing drawn
    };
    const Case cases[] = {
        {"both in front", Eye(10, 10, 2), Eye(50, 30, 4), {10, 10, 0.5f}, {50, 30, 0.25f}},
        {"one end on the plane: whole", Eye(10, 10, 1), Eye(50, 30, 4), {10, 10, 1}, {50, 30, 0.25f}},
        {"other end on the plane: whole", Eye(50, 30, 4), Eye(10, 10, 1), {50, 30, 0.25f}, {10, 10, 1}},
        // t = (1 - 0) / (5 - 0) = 1/5: (-10, 0, 0) + (50, 25, 5) / 5.
        {"first end behind: clipped", {-10, 0, 0}, {40, 25, 5}, {0, 5, 1}, {8, 5, 0.2f}},
        {"second end behind: clipped", {40, 25, 5}, {-10, 0, 0}, {8, 5, 0.2f}, {0, 5, 1}},
        {"both on the plane", Eye(10, 10, 1), Eye(50, 30, 1), {}, {}},
        {"both behind", Eye(10, 10, 0.5f), Eye(50, 30, -1), {}, {}},
        {"one behind, one on the plane", Eye(10, 10, 0.5f), Eye(50, 30, 1), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame(32);
        drawer.style = 0;
        drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = 1.0f;
        drawer.DrawClippedSegment(c.a.data(), c.b.data(), true);
        // The copy is needed because the next Frame clears the target.
        const std::vector<uint8_t> drawn = pixels;
        Frame(32);
        // No colour is passed here: the reference line uses the white that the plain style left in
        // the line rasterizer. After a clip the far end is (40, 25, 5), which projects to (8, 5,
        // 0.2).
        if (!c.screenA.empty()) context->GetLineRasterizer()->DrawLine(c.screenA.data(), c.screenB.data());
        EXPECT_EQ(drawn, pixels);
        // Keeps the comparison above from passing on two empty pictures when a line was expected.
        EXPECT_EQ(Blank(), c.screenA.empty());
    }
}

TEST_F(ViewLineDrawerTest, PlainStyleSetsTheLineColourEvenWhenNothingIsDrawn) {
    Frame(32);
    drawer.style = 0;
    const float colour[3] = {1.0f, 0.5f, 0.0f};
    for (int32_t i = 0; i < 3; ++i) drawer.colour[i] = colour[i];
    // Both depths are below 1, so the whole segment lies behind the near plane.
    const std::vector<float> a = Eye(10, 10, 0.5f), b = Eye(20, 20, 0.25f);
    drawer.DrawClippedSegment(a.data(), b.data(), true);
    EXPECT_TRUE(Blank());
    // 1.0, 0.5 and 0.0 become the bytes 0xFF, 0x80 and 0x00. Later lines drawn through the context
    // would take this colour.
    EXPECT_EQ(context->GetLineRasterizer()->colour, 0xFF8000u);
}

TEST_F(ViewLineDrawerTest, UndrawableSegmentsLeaveTheFrame) {
    Frame(32);
    drawer.scale[0] = drawer.scale[1] = 3.0f;
    const float a[3] = {20, 20, 0.5f};
    const float colour[3] = {1, 1, 1};
    // Only the decorated styles are tried; they need a direction to build their shape from.
    for (int32_t style : {1, 2, 3, 4}) {
        SCOPED_TRACE(style);
        drawer.DrawStyledSegment(a, a, colour, style);  // no direction
        // A NaN coordinate makes every ordered comparison false, so a plain length test can let it
        // through; it must still draw nothing.
        const float b[3] = {NAN, 20, 0.5f};
        drawer.DrawStyledSegment(a, b, colour, style);
    }
    EXPECT_TRUE(Blank());

    // This segment has a length and finite ends, so only the bad index can be what stops it.
    const float far[3] = {40, 30, 0.5f};
    drawer.indexList[2] = 6;  // past the work points
    drawer.DrawStyledSegment(a, far, colour, 1);
    EXPECT_TRUE(Blank()) << "index list past the work points";

    // A drawer without a render context has to return quietly from each of its three entry points.
    // The frame watched here belongs to the fixture's drawer.
    ViewLineDrawer alone;
    alone.style = 1;
    alone.DrawStyledSegment(a, far, colour, 1);
    alone.DrawClippedSegment(a, far, false);
    alone.DrawSegment(0, 1);
    EXPECT_TRUE(Blank()) << "no render context";
}

// DrawSegment reads the context's transformed vertices; an index past them
// draws nothing.
TEST_F(ViewLineDrawerTest, SegmentsBetweenTransformedVertices) {
    Frame(32);
    // Three vertices, so the valid indices are 0 to 2. The first two lie in front of the near
    // plane and the third, at depth 0.5, behind it.
    const float points[9] = {10, 10, 2, 50, 30, 4, 0, 0, 0.5f};
    context->SetVertexSource(points, 3, 3);
    const Matrix4 perspective{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}};
    ASSERT_TRUE(context->SetObjectTransform(perspective, Vec3{1, 1, 1}, Vec3{0, 0, 0}, false));
    drawer.colour[0] = 1.0f;
    // Index 3 is the first one past the end, and the next call puts the bad index in the other
    // argument.
    drawer.DrawSegment(0, 3);
    drawer.DrawSegment(7, 1);
    EXPECT_TRUE(Blank());
    drawer.DrawSegment(0, 1);
    const std::vector<uint8_t> drawn = pixels;
    Frame(32);
    const float* eye = context->GetEyeVertices();
    // Eye vertices are packed three floats each, so eye + 3 is vertex 1. The same drawer is used
    // for both pictures, so style and colour are equal and only the source of the points differs.
    drawer.DrawClippedSegment(eye, eye + 3, true);
    EXPECT_FALSE(Blank());
    EXPECT_EQ(drawn, pixels);
}

TEST(ViewLineVectors, Min3AndMax3AreComponentWise) {
    const float a[3] = {1, -2, 3}, b[3] = {0, 5, 3};
    float low[3], high[3];
    // The results mix the two inputs: the minimum takes 0 from b and -2 from a, so picking one
    // whole vector would fail.
    Min3(a, b, low);
    Max3(a, b, high);
    EXPECT_EQ(std::vector<float>(low, low + 3), (std::vector<float>{0, -2, 3}));
    EXPECT_EQ(std::vector<float>(high, high + 3), (std::vector<float>{1, 5, 3}));
}

}  // namespace
