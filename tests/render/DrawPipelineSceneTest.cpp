// Meshes through the render context into the frame: a lit cube and a small
// sphere in the drawing modes, from outside and from inside the cube (the
// clipping pipelines), on 32- and 16-bit frames, compared exactly with
// reference pictures; and picking over one pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "render/image/DibImage.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/VertexTestSupport.h"

namespace {

struct Mesh {
    std::vector<float> positions;  // 3 floats a vertex
    std::vector<float> normals;    // one per vertex
    std::vector<uint32_t> triangles;
    std::vector<float> faceNormals;  // the first corner's normal, one per triangle

    void MakeFaceNormals() {
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const float* n = &normals[3 * triangles[t]];
            faceNormals.insert(faceNormals.end(), {n[0], n[1], n[2]});
        }
    }
};

// A cube of half-size h, four vertices a face so that each face keeps its
// own normal, turned by the exact rotation (0.8, 0.6) about y and then
// about x so that three faces show.
Mesh Cube(float h, bool turned) {
    Mesh m;
    const float c = turned ? 0.8f : 1.0f, s = turned ? 0.6f : 0.0f;
    const auto turn = [&](const float in[3], float out[3]) {
        const float x = c * in[0] + s * in[2], z = -s * in[0] + c * in[2];
        out[0] = x;
        out[1] = c * in[1] - s * z;
        out[2] = s * in[1] + c * z;
    };
    // Each face: its normal axis and sign, and two in-plane axes.
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (int32_t sign = -1; sign <= 1; sign += 2) {
            const int32_t u = (axis + 1) % 3, v = (axis + 2) % 3;
            const auto base = static_cast<uint32_t>(m.positions.size() / 3);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            float normal[3] = {}, n[3];
            normal[axis] = static_cast<float>(sign);
            turn(normal, n);
            for (const auto& corner : corners) {
                float p[3], q[3];
                p[axis] = h * static_cast<float>(sign);
                p[u] = h * corner[0];
                p[v] = h * corner[1] * static_cast<float>(sign);  // outward winding on both sides
                turn(p, q);
                m.positions.insert(m.positions.end(), {q[0], q[1], q[2]});
                m.normals.insert(m.normals.end(), {n[0], n[1], n[2]});
            }
            m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    m.MakeFaceNormals();
    return m;
}

// An octahedron split twice (128 triangles) and pushed onto the sphere of
// radius r; the normal is the unit position. sqrt is correctly rounded.
Mesh Sphere(float r) {
    struct Tri {
        float a[3], b[3], c[3];
    };
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Tri> tris;
    for (int32_t sx = 0; sx < 2; ++sx)
        for (int32_t sy = 0; sy < 2; ++sy)
            for (int32_t sz = 0; sz < 2; ++sz) {
                Tri t;
                std::memcpy(t.a, axes[sx], sizeof t.a);
                std::memcpy(t.b, axes[2 + sy], sizeof t.b);
                std::memcpy(t.c, axes[4 + sz], sizeof t.c);
                if ((sx + sy + sz) % 2 == 1) std::swap(t.b, t.c);
                tris.push_back(t);
            }
    const auto unit = [](const float* p, const float* q, float* out) {
        float m[3];
        for (int32_t i = 0; i < 3; ++i) m[i] = (p[i] + q[i]) * 0.5f;
        const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        for (int32_t i = 0; i < 3; ++i) out[i] = m[i] / length;
    };
    for (int32_t level = 0; level < 2; ++level) {
        std::vector<Tri> split;
        for (const Tri& t : tris) {
            Tri mid;
            unit(t.a, t.b, mid.a);
            unit(t.b, t.c, mid.b);
            unit(t.c, t.a, mid.c);
            Tri parts[4];
            std::memcpy(parts[0].a, t.a, 12), std::memcpy(parts[0].b, mid.a, 12), std::memcpy(parts[0].c, mid.c, 12);
            std::memcpy(parts[1].a, mid.a, 12), std::memcpy(parts[1].b, t.b, 12), std::memcpy(parts[1].c, mid.b, 12);
            std::memcpy(parts[2].a, mid.c, 12), std::memcpy(parts[2].b, mid.b, 12), std::memcpy(parts[2].c, t.c, 12);
            parts[3] = mid;
            split.insert(split.end(), parts, parts + 4);
        }
        tris.swap(split);
    }
    Mesh m;
    for (const Tri& t : tris)
        for (const float* p : {t.a, t.b, t.c}) {
            m.triangles.push_back(static_cast<uint32_t>(m.positions.size() / 3));
            m.positions.insert(m.positions.end(), {r * p[0], r * p[1], r * p[2]});
            m.normals.insert(m.normals.end(), {p[0], p[1], p[2]});
        }
    m.MakeFaceNormals();
    return m;
}

constexpr int32_t kWidth = 96, kHeight = 48;

// The cube left, the sphere right, both 5 units ahead of the eye, one
// light from the upper left and in front.
class SceneTest : public VertexContextTest {
protected:
    void Frame(int32_t depth) {
        delete image;
        image = new DibImage(kWidth, kHeight, depth, 1, 0);
        ASSERT_TRUE(image->valid);
        ASSERT_TRUE(context->SetColorTarget(&image->descriptor));
        ASSERT_TRUE(context->CreateDepthBuffer());
        context->SetDepthScale(1.0f);
        context->SetBackgroundColor(0.0f, 0.0f, 0.25f);
        context->SetShadingModel(3);
        const float light[3] = {-0.48f, 0.64f, -0.6f};  // towards the light, unit length
        context->SetLightDirection(0, light);
        context->SetSpecular(10.0f, 0.0f);
        const float ambient[3] = {0.15f, 0.15f, 0.15f};
        context->SetAmbientLight(ambient);
        context->Clear(nullptr);
    }
    void TearDown() override {
        delete image;
        VertexContextTest::TearDown();
    }
    // Screen position (f x / d + cx, -f y / d + cy) at eye depth d = z + distance.
    bool Place(const Mesh& m, float f, float distance, float cx, float cy) {
        const auto n = static_cast<int32_t>(m.positions.size() / 3);
        context->SetVertexSource(m.positions.data(), 3, n);
        context->SetNormalSource(m.normals.data(), 3, n);
        const Matrix4 view{{f, 0, 0, 0, 0, -f, 0, 0, 0, 0, 0, 1, 0, 0, 0, distance}};
        if (!context->SetObjectTransform(view, one, Vec3{cx, cy, 0}, false)) return false;
        context->SetLightTransform(identity);
        return true;
    }
    // The flat mode lights each triangle under its face normal.
    bool Draw(const Mesh& m) {
        context->SetFaceNormals(m.faceNormals.data());
        return context->DrawTriangleList(m.triangles.data(), static_cast<int32_t>(m.triangles.size()), nullptr);
    }
    void DrawScene(int32_t mode) {
        context->SetDisplayMode(mode);
        const float colour[3] = {0.9f, 0.55f, 0.2f};
        context->SetDefaultVertexColor(colour);
        ASSERT_TRUE(Place(cube, 60.0f, 5.0f, 24.0f, 24.0f));
        EXPECT_FALSE(context->IsNearClipping());
        Draw(cube);
        const float blue[3] = {0.3f, 0.6f, 0.95f};
        context->SetDefaultVertexColor(blue);
        ASSERT_TRUE(Place(sphere, 60.0f, 5.0f, 72.0f, 24.0f));
        Draw(sphere);
    }
    // The frame as a picture; 16-bit channels widen by repeating their top bits.
    Picture Shot() const {
        if (image->bitsPerPixel != 16) return PictureOfImage(*image);
        Picture p;
        p.width = kWidth;
        p.height = kHeight;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) p.pixels.push_back(0xFF000000u | Widen(Pixel16(x, y)));
        return p;
    }
    uint16_t Pixel16(int32_t x, int32_t y) const {
        uint16_t v = 0;
        std::memcpy(&v, image->descriptor.pixels + y * image->descriptor.pitch + 2 * x, 2);
        return v;
    }
    static uint32_t Widen(uint16_t v) {
        const auto channel = [&](uint32_t shift) {
            const uint32_t c = (uint32_t{v} >> shift) & 31u;
            return (c << 3) | (c >> 2);
        };
        return (channel(10) << 16) | (channel(5) << 8) | channel(0);
    }
    uint32_t Pixel32(int32_t x, int32_t y) const {
        uint32_t v = 0;
        std::memcpy(&v, image->descriptor.pixels + y * image->descriptor.pitch + 4 * x, 4);
        return v & 0xFFFFFFu;
    }

    DibImage* image = nullptr;
    const Mesh cube = Cube(1.0f, true);
    const Mesh sphere = Sphere(1.2f);
};

struct ModeCase {
    int32_t mode;
    const char* name;
};
constexpr ModeCase kModes[] = {{0, "gouraud"}, {1, "ramp"},    {2, "toon"},
                               {3, "flat"},    {7, "outline"}, {8, "points"}};

std::string Reference(int32_t number, const char* what, int32_t depth) {
    return std::to_string(number) + "-cube-sphere-" + what + "-" + std::to_string(depth) + ".png";
}

TEST_F(SceneTest, CubeAndSphereInEachModeOn32And16Bits) {
    int32_t number = 180;
    for (int32_t depth : {32, 16}) {
        for (const ModeCase& m : kModes) {
            SCOPED_TRACE(m.name);
            Frame(depth);
            DrawScene(m.mode);
            EXPECT_MATCHES_REFERENCE(Shot(), Reference(number++, m.name, depth), 0);
        }
    }
}

TEST_F(SceneTest, FromInsideTheCubeTheClippingPipelinesDraw) {
    // The eye at the cube's centre side: depths from -1.5 to 2.5 against
    // the near distance 1; culling off and both sides lit.
    const Mesh room = Cube(2.0f, false);
    int32_t number = 192;
    for (int32_t depth : {32, 16}) {
        Frame(depth);
        context->SetDisplayMode(0);
        context->SetBackfaceCulling(0);
        context->SetTwoSidedLighting(1);
        const float colour[3] = {0.9f, 0.55f, 0.2f};
        context->SetDefaultVertexColor(colour);
        ASSERT_TRUE(Place(room, 24.0f, 0.5f, 48.0f, 24.0f));
        EXPECT_TRUE(context->IsNearClipping());
        EXPECT_TRUE(Draw(room));
        EXPECT_MATCHES_REFERENCE(Shot(), Reference(number++, "inside", depth), 0);
    }
}

TEST_F(SceneTest, ADepthBufferMadeAfterTheTargetHidesWhatIsBehind) {
    // Frame() sets the target first and makes the depth buffer after it: the
    // far cube, drawn last, must stay behind the near sphere.
    Frame(32);
    context->SetDisplayMode(3);
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    context->SetDefaultVertexColor(blue);
    ASSERT_TRUE(Place(sphere, 60.0f, 5.0f, 48.0f, 24.0f));
    Draw(sphere);
    const uint32_t sphereOnly = Pixel32(48, 24);
    const float red[3] = {1.0f, 0.0f, 0.0f};
    context->SetDefaultVertexColor(red);
    ASSERT_TRUE(Place(cube, 60.0f, 9.0f, 48.0f, 24.0f));
    Draw(cube);
    EXPECT_GT(sphereOnly & 0xFFu, (sphereOnly >> 16) & 0xFFu);
    EXPECT_EQ(Pixel32(48, 24), sphereOnly);
}

TEST_F(SceneTest, PickingRecordsTheFrontFaceOverOnePixel) {
    Frame(32);
    SpanRecorder& recorder = context->drawers.spanRecorder;
    recorder.allHits = 1;
    recorder.pickId1 = 7;
    recorder.pickId2 = 9;
    struct Case {
        int32_t x, y;
        int32_t hits;
    };
    const Case cases[] = {{24, 24, 1}, {72, 24, 1}, {48, 24, 0}, {2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        context->Clear(nullptr);
        context->SetClipRect(c.x, c.y, c.x + 1, c.y + 1);
        const uint32_t before = recorder.HitCount();
        DrawScene(9);
        ASSERT_EQ(static_cast<int32_t>(recorder.HitCount() - before), c.hits);

        if (c.hits == 0) continue;
        const HitRecord& hit = recorder.Hits()[before];
        EXPECT_EQ(hit.pickId1, 7u);
        EXPECT_EQ(hit.pickId2, 9u);
        EXPECT_EQ(hit.x, c.x);
        EXPECT_EQ(hit.y, c.y);
        EXPECT_GT(hit.depth, 0);
    }
    context->SetClipRect(0, 0, kWidth, kHeight);
}

}  // namespace
