// The preview's drawing against Mesa's software rasterisers. The sample
// scene's frame 0 (data/sample/Wave.pz3, shaded) is posed and drawn once
// through the preview's own actor drawing while a recorder in front of the
// renderer keeps every call it gets (array contents copied). A frame is
// then those calls replayed into the preview's offscreen buffer after its
// clear: transforms, per-vertex lighting with the scene's light, back-face
// culling, depth test and the fill, polygon by polygon as the preview hands
// them over (the figure's ground shadow included: 268 triangles). The
// same meshes are also cut into k x k triangles per triangle (k = 19: about
// 100,000 triangles; k = 61: about 1,000,000). Lines (the figure's guides)
// are left out on both sides.
//
// Sizes: 640 x 480 and 1920 x 1440 show the same view at 9 times the
// pixels, and so do 640 x 360 and 1920 x 1080. The camera keeps its
// horizontal field, so the wide pictures show less of the scene: under
// half of the triangles are in view there, against 95 % at 4 : 3 (the
// counter "in view %"). Compare times across sizes of one shape only.
//
// The references, when Mesa's off-screen library is found (libosmesa6-dev,
// pkg-config osmesa): the same triangles, projection (one matrix per
// transform the preview set, mapping onto the same pixels), light and
// material colours through OSMesa, one draw per mesh and colour, with
// GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0 (one thread, as this renderer)
// and with softpipe, glFinish per frame. The meshes are in static buffer
// objects, uploaded once: Llvmpipe and Softpipe hand over every corner on
// its own (as the preview hands over polygons: glDrawArrays), the Indexed
// ones the meshes' shared vertices (glDrawRangeElements from an element
// buffer). Mesa picks its driver once a process: each reference runs in a
// child process with one context, which draws the warm-up frames (the
// first one compiles Mesa's shaders) and then every timed frame. Both sides
// draw the same warm-up frames first; times are process CPU time per frame.
//
// Counters: "triangles"; "median ms" (the median frame; the time column is
// the mean); on the references "x this" (this renderer's median frame over
// the reference's, in the same run) and "coverage %" (the pixels drawn by
// one side only, in percent of the frame; above 0.01 % is an error).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchLoadedSample.h"
#include "engine/figures/Light.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "render/context/RenderDevice.h"
#include "render/context/RenderState.h"
#include "render/preview/OffscreenWorld.h"
#include "render/preview/ScenePreview.h"

#if defined(VORIZ_HAVE_OSMESA)
#include <GL/osmesa.h>
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace {

constexpr int32_t kShaded = 5;
constexpr float kColorScale = 1.0f / 65536.0f;
// The triangle counts the cut frames come near.
constexpr double kHundredThousand = 1e5;
constexpr double kMillion = 1e6;
// Frames drawn before the clock starts, on both sides.
constexpr int32_t kWarmUpFrames = 3;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The recorded calls. Steps name their item in the list of their kind;
// polygons keep their corners in one pool.
struct Source {
    bool vertices = true;  // else normals
    std::vector<float> floats;
    int32_t stride = 3;
    int32_t count = 0;
};
struct Transform {
    Matrix4 matrix;
    Vec3 scale, offset;
    bool keep = false;
    std::array<float, 16> glMatrix{};  // the same pixels for GL
    bool perspective = false;
};
struct Polygon {
    uint32_t first = 0;     // corners in the pool
    int32_t count = 0;
    int32_t cornersA = -1;  // the texture corners bound, in the pool
    int32_t colour = -1;    // three floats in colours
};
enum class StepKind : uint8_t { State, Source, Transform, Polygon };
struct Step {
    StepKind kind = StepKind::State;
    uint32_t item = 0;
};

struct Recording {
    std::vector<Step> steps;
    std::vector<std::function<void(RenderDevice&)>> states;
    std::vector<Source> sources;
    std::vector<Transform> transforms;
    std::vector<Polygon> polygons;
    std::vector<uint32_t> pool;
    std::vector<float> colours;

    void Add(StepKind kind, size_t item) { steps.push_back({kind, static_cast<uint32_t>(item)}); }
    // A colour of three floats (the last one again when equal).
    int32_t ColourIndex(const float* colour) {
        if (!colour) return -1;
        const size_t n = colours.size();
        if (n >= 3 && std::equal(colour, colour + 3, colours.end() - 3)) return static_cast<int32_t>(n - 3);
        colours.insert(colours.end(), colour, colour + 3);
        return static_cast<int32_t>(n);
    }
    void AddPolygon(const uint32_t* corners, int32_t n, const uint32_t* cornersA, const float* colour) {
        Polygon p;
        p.first = static_cast<uint32_t>(pool.size());
        p.count = n;
        pool.insert(pool.end(), corners, corners + n);
        if (cornersA) {
            p.cornersA = static_cast<int32_t>(pool.size());
            pool.insert(pool.end(), cornersA, cornersA + n);
        }
        p.colour = ColourIndex(colour);
        Add(StepKind::Polygon, polygons.size());
        polygons.push_back(p);
    }
    void Apply(RenderDevice& r, const Step& step) const {
        switch (step.kind) {
        case StepKind::State:
            states[step.item](r);
            break;
        case StepKind::Source: {
            const Source& s = sources[step.item];
            const float* data = s.floats.empty() ? nullptr : s.floats.data();
            if (s.vertices) r.SetVertexSource(data, s.stride, s.count);
            else r.SetNormalSource(data, s.stride, s.count);
            break;
        }
        case StepKind::Transform: {
            const Transform& t = transforms[step.item];
            r.SetObjectTransform(t.matrix, t.scale, t.offset, t.keep);
            break;
        }
        case StepKind::Polygon: {
            const Polygon& p = polygons[step.item];
            r.SetCornerIndicesA(p.cornersA >= 0 ? &pool[static_cast<size_t>(p.cornersA)] : nullptr);
            r.DrawPolygon(&pool[p.first], p.count, p.colour >= 0 ? &colours[static_cast<size_t>(p.colour)] : nullptr);
            break;
        }
        }
    }
    void Replay(RenderDevice& r) const {
        for (const Step& step : steps) Apply(r, step);
    }
};

// Forwards every call to the renderer and records it; lines and points
// are not drawn.
class RecordingRenderer final : public PreviewRenderer {
public:
    RecordingRenderer(RenderDevice& device, Recording& recording) : d_(device), out_(recording) {}

    void SetDisplayMode(int32_t mode) override { State([=](RenderDevice& r) { r.SetDisplayMode(mode); }); }
    int32_t GetDisplayMode() const override { return d_.GetDisplayMode(); }
    void SetShadingModel(int32_t model) override { State([=](RenderDevice& r) { r.SetShadingModel(model); }); }
    void SetSpecular(float exponent, float strength) override {
        State([=](RenderDevice& r) { r.SetSpecular(exponent, strength); });
    }
    void SetSpecularColor(const float* c) override { Colour(c, &RenderDevice::SetSpecularColor); }
    void SetAmbientReflectance(const float* c) override { Colour(c, &RenderDevice::SetAmbientReflectance); }
    void SetEmissiveColor(const float* c) override { Colour(c, &RenderDevice::SetEmissiveColor); }
    const float* GetEmissiveColor() const override { return d_.GetEmissiveColor(); }
    void SetOpacity(float opacity) override { State([=](RenderDevice& r) { r.SetOpacity(opacity); }); }
    void SetBilinearFiltering(uint8_t on) override { State([=](RenderDevice& r) { r.SetBilinearFiltering(on); }); }
    void SetBackfaceCulling(uint8_t on) override { State([=](RenderDevice& r) { r.SetBackfaceCulling(on); }); }
    void SetDepthBufferEnabled(uint8_t on) override {
        State([=](RenderDevice& r) { r.SetDepthBufferEnabled(on); });
    }
    void SetLineDepthBias(float factor, int32_t shift) override {
        State([=](RenderDevice& r) { r.SetLineDepthBias(factor, shift); });
    }
    void SetDepthScale(float scale) override { State([=](RenderDevice& r) { r.SetDepthScale(scale); }); }
    void SetLineLoopMode(uint8_t on) override { State([=](RenderDevice& r) { r.SetLineLoopMode(on); }); }
    void SetRasterFlags(uint32_t flags) override { State([=](RenderDevice& r) { r.SetRasterFlags(flags); }); }
    uint32_t GetRasterFlags() const override { return d_.GetRasterFlags(); }
    void SetFogEnabled(uint8_t on) override { State([=](RenderDevice& r) { r.SetFogEnabled(on); }); }
    void SetFogColor(const float* c) override { Colour(c, &RenderDevice::SetFogColor); }
    void SetFogRange(float start, float end) override {
        State([=](RenderDevice& r) { r.SetFogRange(start, end); });
    }
    void SetVertexSource(const float* data, int32_t stride, int32_t count) override {
        AddSource(true, data, stride, count);
    }
    void SetNormalSource(const float* data, int32_t stride, int32_t count) override {
        AddSource(false, data, stride, count);
    }
    void SetColorSource(const float* data, int32_t stride, int32_t count) override {
        auto copy = std::make_shared<std::vector<float>>(Copied(data, stride, count));
        const bool none = data == nullptr;
        State([=](RenderDevice& r) { r.SetColorSource(none ? nullptr : copy->data(), stride, count); });
    }
    void SetTexCoordSource(const float* data, int32_t stride, int32_t count) override {
        auto copy = std::make_shared<std::vector<float>>(Copied(data, stride, count));
        const bool none = data == nullptr;
        State([=](RenderDevice& r) { r.SetTexCoordSource(none ? nullptr : copy->data(), stride, count); });
    }
    bool LoadTexCoords() override {
        State([](RenderDevice& r) { r.LoadTexCoords(); });
        return true;
    }
    void SetTextureScale(float su, float sv) override { State([=](RenderDevice& r) { r.SetTextureScale(su, sv); }); }
    // Kept with the following polygon, whose corner count it serves.
    void SetCornerIndicesA(const uint32_t* indices) override {
        cornersA_ = indices;
        d_.SetCornerIndicesA(indices);
    }
    void SetFaceNormals(const float* normals) override {
        std::array<float, 3> n{};
        if (normals) std::copy(normals, normals + 3, n.begin());
        const bool none = normals == nullptr;
        auto kept = std::make_shared<std::array<float, 3>>(n);
        State([=](RenderDevice& r) { r.SetFaceNormals(none ? nullptr : kept->data()); });
    }
    int32_t ResetVertexFloats() override {
        State([](RenderDevice& r) { r.ResetVertexFloats(); });
        return d_.GetVertexCount();
    }
    bool SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) override {
        State([=](RenderDevice& r) { r.SetTexture(image, id, flags, slot); });
        return true;
    }
    bool SetObjectTransform(const Matrix4& matrix, const Vec3& scale, const Vec3& offset, bool keep) override {
        Transform t;
        t.matrix = matrix;
        t.scale = scale;
        t.offset = offset;
        t.keep = keep;
        t.perspective = GlMatrix(matrix, scale, offset, t.glMatrix);
        out_.Add(StepKind::Transform, out_.transforms.size());
        out_.transforms.push_back(t);
        return Replayed();
    }
    void SetLightTransform(const Matrix4& matrix) override {
        State([=](RenderDevice& r) { r.SetLightTransform(matrix); });
    }
    void SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) override {
        State([=](RenderDevice& r) { r.SetViewDirectionFromMatrix(matrix, negate); });
    }
    bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) override {
        if (!indices || n < 3) return false;
        out_.AddPolygon(indices, n, cornersA_, colour);
        return Replayed();
    }
    bool DrawPoints(const uint32_t*, int32_t, const float*) override { return true; }
    bool DrawLineStrip(const uint32_t*, int32_t, const float*) override { return true; }
    bool SetLightCount(int32_t count) override {
        State([=](RenderDevice& r) { r.SetLightCount(count); });
        return true;
    }
    int32_t GetLightCount() const override { return d_.GetLightCount(); }
    void ShadeVertices(const uint32_t* indices, int32_t n, const float* colour) override {
        d_.ShadeVertices(indices, n, colour);
    }
    const float* GetShadedColors() const override { return d_.GetShadedColors(); }
    bool HasShadingCache() const override { return d_.HasShadingCache(); }
    PreviewLines* GetPreviewLines() override { return nullptr; }
    PreviewEdgeDrawer* GetEdgeDrawer() override { return nullptr; }

private:
    // The column-major GL matrix that puts a point on the pixel the
    // renderer projects it to (GL's window y grows upwards; rows are read
    // top first), with window depth 1 - near / w: the renderer's vertex
    // transform with the viewport state as it stands. False for a
    // parallel projection, which the reference does not draw.
    bool GlMatrix(const Matrix4& m, const Vec3& scale, const Vec3& offset, std::array<float, 16>& out) const {
        if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f) return false;
        const float* vs = d_.GetViewportScale();
        const float* vo = d_.GetViewportOffset();
        const float* shift = d_.GetSampleShift();
        const float zoom = d_.GetViewportZoom();
        const double inv = 1.0 / static_cast<double>(d_.GetDepthScale());
        const double vx = scale.x * vs[0] * zoom * inv, vy = scale.y * vs[1] * zoom * inv, vz = scale.z * vs[2] * inv;
        const double wx = (offset.x + vo[0] + shift[0]) * zoom, wy = (offset.y + vo[1] + shift[1]) * zoom;
        const double width = d_.GetWidth(), height = d_.GetHeight();
        const double nearW = 0.5 * static_cast<double>(d_.GetDepthUnit());
        for (int32_t r = 0; r < 4; ++r) {
            const double w = m[4 * r + 3] * vz;
            const double x = m[4 * r] * vx + wx * w;
            const double y = m[4 * r + 1] * vy + wy * w;
            out[static_cast<size_t>(4 * r)] = static_cast<float>(2.0 * x / width - w);
            out[static_cast<size_t>(4 * r + 1)] = static_cast<float>(w - 2.0 * y / height);
            out[static_cast<size_t>(4 * r + 2)] = static_cast<float>(r == 3 ? w - 2.0 * nearW : w);
            out[static_cast<size_t>(4 * r + 3)] = static_cast<float>(w);
        }
        return true;
    }
    static std::vector<float> Copied(const float* data, int32_t stride, int32_t count) {
        if (!data || stride <= 0 || count <= 0) return {};
        return std::vector<float>(data, data + static_cast<size_t>(stride) * static_cast<size_t>(count));
    }
    // The last step recorded, played on the renderer.
    bool Replayed() {
        out_.Apply(d_, out_.steps.back());
        return true;
    }
    void State(std::function<void(RenderDevice&)> apply) {
        out_.Add(StepKind::State, out_.states.size());
        out_.states.push_back(std::move(apply));
        Replayed();
    }
    void Colour(const float* colour, void (RenderDevice::*set)(const float*)) {
        if (!colour) return State([=](RenderDevice& r) { (r.*set)(nullptr); });
        const std::array<float, 3> c{colour[0], colour[1], colour[2]};
        State([=](RenderDevice& r) { (r.*set)(c.data()); });
    }
    void AddSource(bool vertices, const float* data, int32_t stride, int32_t count) {
        out_.Add(StepKind::Source, out_.sources.size());
        out_.sources.push_back({vertices, Copied(data, stride, count), stride, count});
        Replayed();
    }

    RenderDevice& d_;
    Recording& out_;
    const uint32_t* cornersA_ = nullptr;
};

// Every triangle of the recording cut into cuts x cuts triangles: the
// points of a triangle's grid are weighted sums of its corners taken in
// the order of their vertex indices, so that two triangles sharing an edge
// make the same points on it (one vertex each, found through the map).
// Texture corners are dropped (the shaded preview reads none).
Recording Cut(const Recording& in, int32_t cuts) {
    Recording out = in;
    out.steps.clear();
    out.polygons.clear();
    out.pool.clear();
    struct Mesh {
        std::vector<float> positions, normals;
        std::map<std::array<uint32_t, 6>, uint32_t> points;
    };
    std::map<std::pair<int32_t, int32_t>, Mesh> meshes;  // by (vertex source, normal source)
    const auto pointOf = [&](Mesh& mesh, const Source& v, const Source* nc,
                             std::array<std::pair<uint32_t, uint32_t>, 3> w) {
        std::sort(w.begin(), w.end());
        std::array<uint32_t, 6> key{};
        size_t k = 0;
        for (const auto& [index, weight] : w)
            if (weight != 0) key[k++] = index, key[k++] = weight;
        const auto found = mesh.points.find(key);
        if (found != mesh.points.end()) return found->second;
        const auto made = static_cast<uint32_t>(mesh.positions.size() / 3);
        float p[3] = {}, n[3] = {};
        for (const auto& [index, weight] : w) {
            const float f = static_cast<float>(weight) / static_cast<float>(cuts);
            const size_t at = static_cast<size_t>(index) * static_cast<size_t>(v.stride);
            const size_t atNormal = nc ? static_cast<size_t>(index) * static_cast<size_t>(nc->stride) : 0;
            for (size_t a = 0; a < 3; ++a) {
                p[a] += f * v.floats[at + a];
                if (nc && atNormal + 2 < nc->floats.size()) n[a] += f * nc->floats[atNormal + a];
            }
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) c = length > 0.0f ? c / length : 0.0f;
        mesh.positions.insert(mesh.positions.end(), p, p + 3);
        mesh.normals.insert(mesh.normals.end(), n, n + 3);
        mesh.points.emplace(key, made);
        return made;
    };
    // First the cut polygons, against the sources bound when each was
    // drawn; then the sources rewritten with their cut meshes.
    int32_t vertices = -1, normals = -1;
    std::vector<uint32_t> corners;
    for (const Step& step : in.steps) {
        if (step.kind == StepKind::Source) {
            (in.sources[step.item].vertices ? vertices : normals) = static_cast<int32_t>(step.item);
            out.steps.push_back(step);
            continue;
        }
        if (step.kind != StepKind::Polygon) {
            out.steps.push_back(step);
            continue;
        }
        const Polygon& polygon = in.polygons[step.item];
        if (vertices < 0) continue;
        const Source& v = in.sources[static_cast<size_t>(vertices)];
        const Source* nc = normals >= 0 ? &in.sources[static_cast<size_t>(normals)] : nullptr;
        Mesh& mesh = meshes[{vertices, normals}];
        const uint32_t* c = &in.pool[polygon.first];
        for (int32_t t = 2; t < polygon.count; ++t) {
            const uint32_t a = c[0], b = c[t - 1], d = c[t];
            if (std::max({a, b, d}) >= static_cast<uint32_t>(v.count)) continue;
            const auto at = [&](int32_t i, int32_t j) {
                const auto ua = static_cast<uint32_t>(cuts - i - j), ub = static_cast<uint32_t>(i),
                           ud = static_cast<uint32_t>(j);
                return pointOf(mesh, v, nc, {{{a, ua}, {b, ub}, {d, ud}}});
            };
            // Rows of the grid from corner a; both triangles of each cell
            // keep the winding of (a, b, d).
            for (int32_t i = 0; i < cuts; ++i)
                for (int32_t j = 0; i + j < cuts; ++j) {
                    const uint32_t first[3] = {at(i, j), at(i + 1, j), at(i, j + 1)};
                    const float* colour = polygon.colour >= 0 ? &in.colours[static_cast<size_t>(polygon.colour)] : nullptr;
                    out.AddPolygon(first, 3, nullptr, colour);
                    if (i + j + 1 < cuts) {
                        const uint32_t second[3] = {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                        out.AddPolygon(second, 3, nullptr, colour);
                    }
                }
        }
    }
    for (const auto& [key, mesh] : meshes) {
        Source& v = out.sources[static_cast<size_t>(key.first)];
        v.floats = mesh.positions;
        v.stride = 3;
        v.count = static_cast<int32_t>(mesh.positions.size() / 3);
        if (key.second < 0) continue;
        Source& n = out.sources[static_cast<size_t>(key.second)];
        n.floats = mesh.normals;
        n.stride = 3;
        n.count = v.count;
    }
    return out;
}

int64_t TriangleCount(const Recording& recording) {
    int64_t n = 0;
    for (const Polygon& p : recording.polygons) n += p.count - 2;
    return n;
}

// The share of the triangles, in percent, that are not wholly beyond one
// side of the view's frustum (the rest is dropped before any fill, on
// both sides). A wider picture of the same height shows less of the
// scene: the camera keeps its horizontal field.
double InViewPercent(const Recording& recording) {
    const Source* vertices = nullptr;
    const Transform* transform = nullptr;
    int64_t all = 0, inView = 0;
    const auto outside = [&](uint32_t v) {
        if (v >= static_cast<uint32_t>(vertices->count)) return 0x3f;
        const float* p = &vertices->floats[v * static_cast<size_t>(vertices->stride)];
        const std::array<float, 16>& m = transform->glMatrix;
        float clip[4];
        for (size_t k = 0; k < 4; ++k) clip[k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
        int sides = 0;
        for (size_t k = 0; k < 3; ++k)
            sides |= (clip[k] < -clip[3] ? 1 : 0) << (2 * k) | (clip[k] > clip[3] ? 1 : 0) << (2 * k + 1);
        return sides;
    };
    for (const Step& step : recording.steps) {
        if (step.kind == StepKind::Source && recording.sources[step.item].vertices) {
            vertices = &recording.sources[step.item];
        } else if (step.kind == StepKind::Transform) {
            transform = &recording.transforms[step.item];
        } else if (step.kind == StepKind::Polygon && vertices && transform && transform->perspective) {
            const Polygon& p = recording.polygons[step.item];
            const uint32_t* c = &recording.pool[p.first];
            for (int32_t t = 2; t < p.count; ++t, ++all)
                inView += (outside(c[0]) & outside(c[t - 1]) & outside(c[t])) == 0 ? 1 : 0;
        }
    }
    return all ? 100.0 * static_cast<double>(inView) / static_cast<double>(all) : 0.0;
}

struct GlLight {
    std::array<float, 4> direction{};  // towards the light, w = 0
    std::array<float, 4> colour{};
};

BenchLoadedSample& Sample() {
    static BenchLoadedSample sample("voriz-bench-render-reference-");
    return sample;
}

// One picture size: the preview's offscreen buffer, the recorded frame and
// its cut versions, the lights, and this renderer's coverage and frame
// time per mesh (for the references that follow).
struct Frame {
    int32_t width = 0, height = 0;
    OffscreenWorld world;
    RenderDevice* renderer = nullptr;
    Recording meshes[3];  // the sample, about 1e5 and 1e6 triangles
    std::vector<GlLight> lights;
    std::vector<uint8_t> coverage[3];
    double seconds[3] = {};

    Frame(int32_t w, int32_t h) : width(w), height(h) {}
    ~Frame() {
        if (renderer) world.EndDrawing();
        world.Dispose();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Clear and replay; this renderer's frame.
    void Draw(int32_t mesh) {
        renderer->Clear(nullptr);
        meshes[mesh].Replay(*renderer);
    }
    // Where the depth buffer was written.
    std::vector<uint8_t> Coverage() const {
        std::vector<uint8_t> drawn(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const ImageDescriptor* depth = renderer->GetDepthTarget();
        if (!depth || !depth->firstRow) return drawn;
        const int32_t base = renderer->GetDepthBase();
        for (int32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const int32_t*>(depth->firstRow + static_cast<ptrdiff_t>(y) * depth->rowStep);
            for (int32_t x = 0; x < width; ++x)
                drawn[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = row[x] > base ? 1 : 0;
        }
        return drawn;
    }
};

// Poses the frame, draws it once through the recorder and cuts it.
std::unique_ptr<Frame> MakeFrame(int32_t width, int32_t height) {
    Scene* scene = Sample().scene;
    if (!scene) return nullptr;
    auto frame = std::make_unique<Frame>(width, height);
    frame->world.Create(static_cast<int16_t>(width), static_cast<int16_t>(height), 0, kRequestedDepthRenderer);
    if (!frame->world.HasWorld() || !RendererOf(frame->world)) return nullptr;
    frame->world.BeginDrawing();
    RenderDevice* renderer = RendererOf(frame->world);
    frame->renderer = renderer;
    scene->displayMode = kShaded;
    scene->SetViewRect(0, 0, height, width);
    scene->movieInfo->SetCurrentFrame(0.0f, 0, false);
    scene->UpdateAll();
    const uint16_t* bg = GetSceneState().options.bgColor;
    renderer->SetBackgroundColor(bg[0] * kColorScale, bg[1] * kColorScale, bg[2] * kColorScale);
    renderer->Clear(nullptr);
    renderer->SetCullOrientation(0);
    LoadSceneLights(scene, renderer);
    // The reference's lights: those LoadSceneLights loads, as directions.
    for (int32_t i = 1; scene->lights && i <= scene->lights->Count(); ++i) {
        auto* light = static_cast<::Light*>(scene->lights->GetAt(i));
        if (!light || !light->IsLightOn()) continue;
        GlLight l;
        light->LightDirection(&l.direction[0], &l.direction[1], &l.direction[2], false);
        uint16_t rgb[3] = {};
        light->GetColor16(rgb, false);
        l.colour = {rgb[0] / 65535.0f, rgb[1] / 65535.0f, rgb[2] / 65535.0f, 1.0f};
        frame->lights.push_back(l);
    }
    {
        RecordingRenderer recorder(*renderer, frame->meshes[0]);
        RenderDevice* savedRenderer = CurrentRenderState().renderer;
        PreviewRenderer* savedPreview = GetSceneState().GlobalRenderer;
        CurrentRenderState().renderer = renderer;
        GetSceneState().GlobalRenderer = &recorder;
        DrawSceneActors(scene);
        CurrentRenderState().renderer = savedRenderer;
        GetSceneState().GlobalRenderer = savedPreview;
    }
    // Cuts per edge for about the triangles asked (each triangle gives
    // the square of its cuts).
    const auto cutsFor = [&](double triangles) {
        const double sample = static_cast<double>(std::max<int64_t>(TriangleCount(frame->meshes[0]), 1));
        return std::max(1, static_cast<int32_t>(std::lround(std::sqrt(triangles / sample))));
    };
    frame->meshes[1] = Cut(frame->meshes[0], cutsFor(kHundredThousand));
    frame->meshes[2] = Cut(frame->meshes[0], cutsFor(kMillion));
    return frame;
}

Frame* FrameOf(int32_t width, int32_t height) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Frame>> frames;
    auto& frame = frames[{width, height}];
    if (!frame) frame = MakeFrame(width, height);
    return frame.get();
}

// The frames' times (seconds) and their median.
struct FrameTimes {
    std::vector<double> seconds;

    void Add(benchmark::State& state, double s) {
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    double Median() {
        if (seconds.empty()) return 0.0;
        const auto middle = seconds.begin() + static_cast<ptrdiff_t>(seconds.size() / 2);
        std::nth_element(seconds.begin(), middle, seconds.end());
        if (seconds.size() % 2 != 0) return *middle;
        return 0.5 * (*middle + *std::max_element(seconds.begin(), middle));
    }
};

void ThisRenderer(benchmark::State& state) {
    Frame* frame = FrameOf(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    const auto mesh = static_cast<int32_t>(state.range(0));
    if (!frame) {
        state.SkipWithError("no sample");
        return;
    }
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame->Draw(mesh);
    FrameTimes times;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        frame->Draw(mesh);
        times.Add(state, ProcessSeconds() - start);
    }
    frame->seconds[mesh] = times.Median();
    frame->coverage[mesh] = frame->Coverage();
    state.counters["triangles"] = static_cast<double>(TriangleCount(frame->meshes[mesh]));
    state.counters["median ms"] = 1e3 * frame->seconds[mesh];
    state.counters["in view %"] = InViewPercent(frame->meshes[mesh]);
}

}  // namespace

namespace {

void Register(const char* name, void (*fn)(benchmark::State&), int32_t mesh, int32_t width, int32_t height,
              int64_t iterations) {
    auto* b = benchmark::RegisterBenchmark(
        (std::string(name) + "/" + (mesh == 0 ? "sample" : mesh == 1 ? "1e5" : "1e6") + "/" + std::to_string(width) +
         "x" + std::to_string(height))
            .c_str(),
        fn);
    b->Args({mesh, width, height})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
}

#if defined(VORIZ_HAVE_OSMESA)

// Coverage may differ on this share of the pixels.
constexpr double kCoverageTolerance = 0.0001;

// The triangles of one transform, mesh and colour, as one draw call.
struct GlBatch {
    const Source* vertices = nullptr;
    const Source* normals = nullptr;
    const Transform* transform = nullptr;
    std::array<float, 3> colour{};
    std::vector<uint32_t> indices;
};

std::vector<GlBatch> GlBatches(const Recording& recording) {
    std::vector<GlBatch> batches;
    const Source *vertices = nullptr, *normals = nullptr;
    const Transform* transform = nullptr;
    for (const Step& step : recording.steps) {
        if (step.kind == StepKind::Source) {
            const Source& s = recording.sources[step.item];
            (s.vertices ? vertices : normals) = &s;
        } else if (step.kind == StepKind::Transform) {
            transform = &recording.transforms[step.item];
        } else if (step.kind == StepKind::Polygon) {
            if (!vertices || !normals || !transform || !transform->perspective) continue;
            const Polygon& p = recording.polygons[step.item];
            std::array<float, 3> colour{1.0f, 1.0f, 1.0f};
            if (p.colour >= 0) std::copy_n(&recording.colours[static_cast<size_t>(p.colour)], 3, colour.begin());
            if (batches.empty() || batches.back().vertices != vertices || batches.back().normals != normals ||
                batches.back().transform != transform || batches.back().colour != colour)
                batches.push_back({vertices, normals, transform, colour, {}});
            const uint32_t* c = &recording.pool[p.first];
            for (int32_t t = 2; t < p.count; ++t) batches.back().indices.insert(batches.back().indices.end(), {c[0], c[t - 1], c[t]});
        }
    }
    return batches;
}

// The buffer-object entry points (GL 1.5), asked of the library.
struct GlBuffers {
    PFNGLGENBUFFERSPROC gen = nullptr;
    PFNGLBINDBUFFERPROC bind = nullptr;
    PFNGLBUFFERDATAPROC data = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC drawRange = nullptr;

    bool Load() {
        gen = reinterpret_cast<PFNGLGENBUFFERSPROC>(OSMesaGetProcAddress("glGenBuffers"));
        bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(OSMesaGetProcAddress("glBindBuffer"));
        data = reinterpret_cast<PFNGLBUFFERDATAPROC>(OSMesaGetProcAddress("glBufferData"));
        drawRange = reinterpret_cast<PFNGLDRAWRANGEELEMENTSPROC>(OSMesaGetProcAddress("glDrawRangeElements"));
        return gen && bind && data && drawRange;
    }
    GLuint Upload(GLenum target, const void* bytes, size_t size) const {
        GLuint name = 0;
        gen(1, &name);
        bind(target, name);
        data(target, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
        return name;
    }
};

// The recorded meshes in static buffer objects, made once: positions and
// normals interleaved. Indexed, one vertex buffer per mesh (vertex and
// normal source) and all index lists in one element buffer; not indexed,
// every corner its own position and normal, all batches in one buffer.
struct GlScene {
    struct Draw {
        const Transform* transform = nullptr;
        std::array<float, 3> colour{};
        GLuint vertexBuffer = 0;
        GLint first = 0;        // the first corner, or index, of the draw
        GLsizei count = 0;
        GLuint lowest = 0, highest = 0;  // the vertices the indices name
    };
    std::vector<Draw> draws;
    bool indexed = false;

    void Make(const GlBuffers& gl, const Recording& recording, bool withIndices) {
        indexed = withIndices;
        std::vector<float> interleaved;
        const auto put = [&](const GlBatch& b, uint32_t v) {
            const size_t at = v * static_cast<size_t>(b.vertices->stride), atNormal = v * static_cast<size_t>(b.normals->stride);
            interleaved.insert(interleaved.end(), &b.vertices->floats[at], &b.vertices->floats[at] + 3);
            interleaved.insert(interleaved.end(), &b.normals->floats[atNormal], &b.normals->floats[atNormal] + 3);
        };
        const std::vector<GlBatch> batches = GlBatches(recording);
        if (!indexed) {
            for (const GlBatch& b : batches) {
                Draw d{b.transform, b.colour, 0, static_cast<GLint>(interleaved.size() / 6),
                       static_cast<GLsizei>(b.indices.size()), 0, 0};
                for (uint32_t v : b.indices) put(b, v);
                draws.push_back(d);
            }
            const GLuint buffer = gl.Upload(GL_ARRAY_BUFFER, interleaved.data(), interleaved.size() * sizeof(float));
            for (Draw& d : draws) d.vertexBuffer = buffer;
            return;
        }
        std::map<std::pair<const Source*, const Source*>, GLuint> buffers;
        std::vector<uint32_t> indices;
        for (const GlBatch& b : batches) {
            GLuint& buffer = buffers[{b.vertices, b.normals}];
            if (buffer == 0) {
                interleaved.clear();
                const auto count = static_cast<uint32_t>(std::min(b.vertices->count, b.normals->count));
                for (uint32_t v = 0; v < count; ++v) put(b, v);
                buffer = gl.Upload(GL_ARRAY_BUFFER, interleaved.data(), interleaved.size() * sizeof(float));
            }
            const auto [lowest, highest] = std::minmax_element(b.indices.begin(), b.indices.end());
            draws.push_back({b.transform, b.colour, buffer, static_cast<GLint>(indices.size()),
                             static_cast<GLsizei>(b.indices.size()), *lowest, *highest});
            indices.insert(indices.end(), b.indices.begin(), b.indices.end());
        }
        gl.Upload(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(uint32_t));  // stays bound
    }

    // One frame, finished.
    void DrawFrame(const GlBuffers& gl) const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GLuint bound = 0;
        for (const Draw& d : draws) {
            glLoadMatrixf(d.transform->glMatrix.data());
            glColor3fv(d.colour.data());
            if (d.vertexBuffer != bound) {
                bound = d.vertexBuffer;
                gl.bind(GL_ARRAY_BUFFER, bound);
                glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
                glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
            }
            if (indexed)
                gl.drawRange(GL_TRIANGLES, d.lowest, d.highest, d.count, GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(static_cast<size_t>(d.first) * sizeof(uint32_t)));
            else
                glDrawArrays(GL_TRIANGLES, d.first, d.count);
        }
        glFinish();
    }
};

// Mesa picks its driver once a process, so each reference runs in a child
// of its own: it makes its context and buffers, draws the warm-up frames,
// reports whether it is ready and the coverage of its last frame, and then
// draws one timed frame for every byte the parent sends, answering with the
// frame's time, until the parent closes its end.
struct GlReady {
    int32_t ok = 0;
    int64_t differing = 0;  // pixels covered by one side only
};

template <class T>
bool WriteAll(int fd, const T& value) {
    return write(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}
template <class T>
bool ReadAll(int fd, T& value) {
    return read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

[[noreturn]] void GlChild(int commands, int answers, const char* driver, bool indexed, const Frame& frame,
                          int32_t mesh) {
    setenv("GALLIUM_DRIVER", driver, 1);
    setenv("LP_NUM_THREADS", "0", 1);  // llvmpipe draws on the calling thread
    GlReady ready;
    const int32_t width = frame.width, height = frame.height;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    GlBuffers gl;
    GlScene scene;
    if (context && OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, width, height) && gl.Load()) {
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_LIGHTING);
        for (size_t i = 0; i < frame.lights.size() && i < 8; ++i) {
            const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
            glEnable(light);
            glLightfv(light, GL_POSITION, frame.lights[i].direction.data());
            glLightfv(light, GL_DIFFUSE, frame.lights[i].colour.data());
            glLightfv(light, GL_SPECULAR, frame.lights[i].colour.data());
        }
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glShadeModel(GL_SMOOTH);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glMatrixMode(GL_PROJECTION);
        scene.Make(gl, frame.meshes[mesh], indexed);
        for (int32_t i = 0; i < kWarmUpFrames; ++i) scene.DrawFrame(gl);
        ready.ok = glGetError() == GL_NO_ERROR ? 1 : 0;
        const std::vector<uint8_t>& ours = frame.coverage[mesh];
        for (size_t i = 0; i < ours.size(); ++i) ready.differing += (pixels[4 * i + 3] != 0) != (ours[i] != 0) ? 1 : 0;
    }
    bool running = WriteAll(answers, ready) && ready.ok;
    for (char go = 0; running && ReadAll(commands, go);) {
        const double start = ProcessSeconds();
        scene.DrawFrame(gl);
        running = WriteAll(answers, ProcessSeconds() - start);
    }
    if (context) OSMesaDestroyContext(context);
    _exit(0);
}

// The parent's end of a child.
class GlRun {
public:
    GlRun(const char* driver, bool indexed, const Frame& frame, int32_t mesh) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            GlChild(toChild[0], fromChild[1], driver, indexed, frame, mesh);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands_ = toChild[1];
        answers_ = fromChild[0];
        if (child_ < 0 || !ReadAll(answers_, ready_)) ready_ = GlReady{};
    }
    ~GlRun() {
        if (commands_ >= 0) close(commands_);
        if (answers_ >= 0) close(answers_);
        if (child_ > 0) waitpid(child_, nullptr, 0);
    }
    GlRun(const GlRun&) = delete;
    GlRun& operator=(const GlRun&) = delete;

    const GlReady& Ready() const { return ready_; }
    // One timed frame's seconds; negative when the child failed.
    double TimedFrame() {
        double seconds = -1.0;
        const char go = 1;
        if (!WriteAll(commands_, go) || !ReadAll(answers_, seconds)) return -1.0;
        return seconds;
    }

private:
    pid_t child_ = -1;
    int commands_ = -1, answers_ = -1;
    GlReady ready_;
};

void MesaFrame(benchmark::State& state, const char* driver, bool indexed) {
    Frame* frame = FrameOf(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    const auto mesh = static_cast<int32_t>(state.range(0));
    if (!frame || frame->coverage[mesh].empty()) {
        state.SkipWithError("this renderer's frame did not run first");
        return;
    }
    GlRun run(driver, indexed, *frame, mesh);
    if (!run.Ready().ok) {
        state.SkipWithError("Mesa's off-screen context failed");
        return;
    }
    FrameTimes times;
    for (auto _ : state) {
        const double seconds = run.TimedFrame();
        if (seconds < 0.0) {
            state.SkipWithError("Mesa's off-screen context failed");
            break;
        }
        times.Add(state, seconds);
    }
    const double pixels = static_cast<double>(frame->width) * frame->height;
    const double median = times.Median();
    state.counters["triangles"] = static_cast<double>(TriangleCount(frame->meshes[mesh]));
    state.counters["median ms"] = 1e3 * median;
    state.counters["coverage %"] = 100.0 * static_cast<double>(run.Ready().differing) / pixels;
    if (median > 0.0) state.counters["x this"] = frame->seconds[mesh] / median;
    if (static_cast<double>(run.Ready().differing) > kCoverageTolerance * pixels) state.SkipWithError("the coverage differs");
}

void Llvmpipe(benchmark::State& state) { MesaFrame(state, "llvmpipe", false); }
void LlvmpipeIndexed(benchmark::State& state) { MesaFrame(state, "llvmpipe", true); }
void Softpipe(benchmark::State& state) { MesaFrame(state, "softpipe", false); }
void SoftpipeIndexed(benchmark::State& state) { MesaFrame(state, "softpipe", true); }

#endif

// This renderer first at each size and mesh, then the references, which
// compare against its time and coverage.
const bool kRegistered = [] {
    const int32_t sizes[4][2] = {{640, 480}, {1920, 1440}, {640, 360}, {1920, 1080}};
    for (int32_t mesh = 0; mesh < 3; ++mesh)
        for (const auto& size : sizes) {
            const int64_t frames = mesh == 0 ? 200 : mesh == 1 ? 60 : 25;
            Register("ThisRenderer", ThisRenderer, mesh, size[0], size[1], frames);
#if defined(VORIZ_HAVE_OSMESA)
            const int64_t softpipeFrames = mesh == 0 ? 30 : mesh == 1 ? 7 : 3;
            Register("Llvmpipe", Llvmpipe, mesh, size[0], size[1], frames);
            Register("LlvmpipeIndexed", LlvmpipeIndexed, mesh, size[0], size[1], frames);
            Register("Softpipe", Softpipe, mesh, size[0], size[1], softpipeFrames);
            Register("SoftpipeIndexed", SoftpipeIndexed, mesh, size[0], size[1], softpipeFrames);
#endif
        }
    return true;
}();

}  // namespace
