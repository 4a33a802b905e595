// The preview's drawing against Mesa's software rasterisers. The sample
// scene's frame 0 (data/sample/Wave.pz3, shaded) is posed and drawn once
// through the preview's own actor drawing while a recorder in front of the
// renderer keeps every call it gets (array contents copied). A frame is
// then those calls replayed into the preview's offscreen buffer after its
// clear: transforms, per-vertex lighting with the scene's light, back-face
// culling, depth test and the fill, polygon by polygon as the preview hands
// them over (the figure's ground shadow included: 268 triangles). The
// same meshes are also cut into k x k triangles per triangle (k = 19: about
// 100,000 triangles; k = 61: about 1,000,000), at 640 x 480 and 1920 x
// 1080. Lines (the figure's guides) are left out on both sides.
//
// The references, when Mesa's off-screen library is found (libosmesa6-dev,
// pkg-config osmesa): the same triangles, projection (one matrix per
// transform the preview set, mapping onto the same pixels), light and
// material colours through OSMesa, indexed per mesh and colour, with
// GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0 and with softpipe, glFinish per
// frame. Mesa picks its driver once a process: each reference runs in a
// child process (one warm-up frame, then the timed one). Times are process
// CPU time per frame on both sides.
//
// Counters: "triangles"; on the references "x this" (this renderer's frame
// over the reference's, in the same run) and "coverage %" (the pixels drawn
// by one side only, in percent of the frame; above 0.01 % is an error).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/figures/Light.h"
#include "engine/port/ObjList.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/win32/Win32Path.h"
#include "render/OffscreenWorld.h"
#include "render/RenderDevice.h"
#include "render/RenderState.h"
#include "render/ScenePreview.h"

#if defined(VORIZ_HAVE_OSMESA)
#include <GL/osmesa.h>
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kShaded = 5;
constexpr float kColorScale = 1.0f / 65536.0f;
// The triangle counts the cut frames come near.
constexpr double kHundredThousand = 1e5;
constexpr double kMillion = 1e6;
// Coverage may differ on this share of the pixels.
constexpr double kCoverageTolerance = 0.0001;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One recorded renderer call. The reference and the cutting read the
// kinds they need; apply replays it.
struct Command {
    enum class Kind { State, Vertices, Normals, Transform, Polygon };
    Kind kind = Kind::State;
    std::function<void(RenderDevice&)> apply;
    std::vector<float> floats;      // Vertices, Normals: stride x count
    int32_t stride = 3;
    int32_t count = 0;
    Matrix4 matrix;                 // Transform
    Vec3 scale, offset;
    std::array<float, 16> glMatrix{};  // Transform: the same pixels for GL
    bool perspective = false;
    std::vector<uint32_t> indices;  // Polygon
    std::vector<uint32_t> cornersA; // Polygon: the texture corners bound
    std::array<float, 3> colour{};
    bool hasColour = false;
};

// Forwards every call to the renderer and records it; lines and points
// are not drawn.
class RecordingRenderer final : public PreviewRenderer {
public:
    RecordingRenderer(RenderDevice& device, std::vector<Command>& commands) : d_(device), out_(commands) {}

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
        Source(Command::Kind::Vertices, data, stride, count);
    }
    void SetNormalSource(const float* data, int32_t stride, int32_t count) override {
        Source(Command::Kind::Normals, data, stride, count);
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
        return d_.LoadTexCoords();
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
        return d_.ResetVertexFloats();
    }
    bool SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) override {
        State([=](RenderDevice& r) { r.SetTexture(image, id, flags, slot); });
        return d_.SetTexture(image, id, flags, slot);
    }
    bool SetObjectTransform(const Matrix4& matrix, const Vec3& scale, const Vec3& offset, bool keep) override {
        Command c;
        c.kind = Command::Kind::Transform;
        c.matrix = matrix;
        c.scale = scale;
        c.offset = offset;
        c.perspective = GlMatrix(matrix, scale, offset, c.glMatrix);
        c.apply = [=](RenderDevice& r) { r.SetObjectTransform(matrix, scale, offset, keep); };
        c.apply(d_);
        out_.push_back(std::move(c));
        return true;
    }
    void SetLightTransform(const Matrix4& matrix) override {
        State([=](RenderDevice& r) { r.SetLightTransform(matrix); });
    }
    void SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) override {
        State([=](RenderDevice& r) { r.SetViewDirectionFromMatrix(matrix, negate); });
    }
    bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) override {
        if (!indices || n < 3) return false;
        Command c;
        c.kind = Command::Kind::Polygon;
        c.indices.assign(indices, indices + n);
        if (cornersA_) c.cornersA.assign(cornersA_, cornersA_ + n);
        c.hasColour = colour != nullptr;
        if (colour) std::copy(colour, colour + 3, c.colour.begin());
        c.apply = PolygonReplay(c);
        c.apply(d_);
        out_.push_back(std::move(c));
        return true;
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

    // The replay of a polygon command (its own copies of the lists).
    static std::function<void(RenderDevice&)> PolygonReplay(const Command& c) {
        auto indices = std::make_shared<std::vector<uint32_t>>(c.indices);
        auto corners = std::make_shared<std::vector<uint32_t>>(c.cornersA);
        auto colour = std::make_shared<std::array<float, 3>>(c.colour);
        const bool hasColour = c.hasColour;
        return [=](RenderDevice& r) {
            r.SetCornerIndicesA(corners->empty() ? nullptr : corners->data());
            r.DrawPolygon(indices->data(), static_cast<int32_t>(indices->size()), hasColour ? colour->data() : nullptr);
        };
    }
    static std::function<void(RenderDevice&)> SourceReplay(const Command& c) {
        auto data = std::make_shared<std::vector<float>>(c.floats);
        const bool vertices = c.kind == Command::Kind::Vertices;
        const int32_t stride = c.stride, count = c.count;
        return [=](RenderDevice& r) {
            const float* p = data->empty() ? nullptr : data->data();
            if (vertices) r.SetVertexSource(p, stride, count);
            else r.SetNormalSource(p, stride, count);
        };
    }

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
    void State(std::function<void(RenderDevice&)> apply) {
        Command c;
        c.apply = std::move(apply);
        c.apply(d_);
        out_.push_back(std::move(c));
    }
    void Colour(const float* colour, void (RenderDevice::*set)(const float*)) {
        if (!colour) return State([=](RenderDevice& r) { (r.*set)(nullptr); });
        const std::array<float, 3> c{colour[0], colour[1], colour[2]};
        State([=](RenderDevice& r) { (r.*set)(c.data()); });
    }
    void Source(Command::Kind kind, const float* data, int32_t stride, int32_t count) {
        Command c;
        c.kind = kind;
        c.floats = Copied(data, stride, count);
        c.stride = stride;
        c.count = count;
        c.apply = SourceReplay(c);
        c.apply(d_);
        out_.push_back(std::move(c));
    }

    RenderDevice& d_;
    std::vector<Command>& out_;
    const uint32_t* cornersA_ = nullptr;
};

// Every triangle of the commands cut into cuts x cuts triangles: the
// points of a triangle's grid are weighted sums of its corners taken in
// the order of their vertex indices, so that two triangles sharing an edge
// make the same points on it (one vertex each, found through the map).
std::vector<Command> Cut(const std::vector<Command>& commands, int32_t cuts) {
    std::vector<Command> out;
    // The vertex and normal commands of each polygon.
    std::vector<int32_t> verticesOf(commands.size(), -1), normalsOf(commands.size(), -1);
    int32_t vertices = -1, normals = -1;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].kind == Command::Kind::Vertices) vertices = static_cast<int32_t>(i);
        if (commands[i].kind == Command::Kind::Normals) normals = static_cast<int32_t>(i);
        verticesOf[i] = vertices;
        normalsOf[i] = normals;
    }
    struct Mesh {
        std::vector<float> positions, normals;
        std::map<std::array<uint32_t, 6>, uint32_t> points;
    };
    std::map<std::pair<int32_t, int32_t>, Mesh> meshes;  // by (vertex command, normal command)
    std::map<int32_t, std::vector<uint32_t>> polygonCorners;  // new vertices per polygon command
    const auto pointOf = [&](Mesh& mesh, const Command& v, const Command* nc, std::array<std::pair<uint32_t, uint32_t>, 3> w) {
        std::sort(w.begin(), w.end());
        std::array<uint32_t, 6> key{};
        int32_t k = 0;
        for (const auto& [index, weight] : w)
            if (weight != 0) key[static_cast<size_t>(k++)] = index, key[static_cast<size_t>(k++)] = weight;
        const auto found = mesh.points.find(key);
        if (found != mesh.points.end()) return found->second;
        const auto made = static_cast<uint32_t>(mesh.positions.size() / 3);
        float p[3] = {}, n[3] = {};
        for (const auto& [index, weight] : w) {
            const float f = static_cast<float>(weight) / static_cast<float>(cuts);
            for (int32_t a = 0; a < 3; ++a) {
                p[a] += f * v.floats[static_cast<size_t>(index) * static_cast<size_t>(v.stride) + static_cast<size_t>(a)];
                if (nc && static_cast<size_t>(index) * static_cast<size_t>(nc->stride) + 2 < nc->floats.size())
                    n[a] += f * nc->floats[static_cast<size_t>(index) * static_cast<size_t>(nc->stride) + static_cast<size_t>(a)];
            }
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int32_t a = 0; a < 3; ++a) n[a] = length > 0.0f ? n[a] / length : 0.0f;
        mesh.positions.insert(mesh.positions.end(), p, p + 3);
        mesh.normals.insert(mesh.normals.end(), n, n + 3);
        mesh.points.emplace(key, made);
        return made;
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (c.kind != Command::Kind::Polygon || verticesOf[i] < 0) continue;
        const Command& v = commands[static_cast<size_t>(verticesOf[i])];
        const Command* nc = normalsOf[i] >= 0 ? &commands[static_cast<size_t>(normalsOf[i])] : nullptr;
        Mesh& mesh = meshes[{verticesOf[i], normalsOf[i]}];
        std::vector<uint32_t>& corners = polygonCorners[static_cast<int32_t>(i)];
        for (size_t t = 2; t < c.indices.size(); ++t) {
            const uint32_t a = c.indices[0], b = c.indices[t - 1], d = c.indices[t];
            if (std::max({a, b, d}) >= static_cast<uint32_t>(v.count)) continue;
            const auto at = [&](int32_t i0, int32_t j0) {
                const auto ua = static_cast<uint32_t>(cuts - i0 - j0), ub = static_cast<uint32_t>(i0),
                           ud = static_cast<uint32_t>(j0);
                return pointOf(mesh, v, nc, {{{a, ua}, {b, ub}, {d, ud}}});
            };
            // Rows of the grid from corner a; both triangle kinds of each
            // cell keep the winding of (a, b, d).
            for (int32_t i0 = 0; i0 < cuts; ++i0)
                for (int32_t j0 = 0; i0 + j0 < cuts; ++j0) {
                    corners.insert(corners.end(), {at(i0, j0), at(i0 + 1, j0), at(i0, j0 + 1)});
                    if (i0 + j0 + 1 < cuts) corners.insert(corners.end(), {at(i0 + 1, j0), at(i0 + 1, j0 + 1), at(i0, j0 + 1)});
                }
        }
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (c.kind == Command::Kind::Vertices || c.kind == Command::Kind::Normals) {
            // The cut mesh of this command with the normals bound at its
            // first polygon.
            Command s = c;
            const Mesh* mesh = nullptr;
            for (const auto& [key, m] : meshes)
                if ((c.kind == Command::Kind::Vertices ? key.first : key.second) == static_cast<int32_t>(i)) mesh = &m;
            if (mesh) {
                s.floats = c.kind == Command::Kind::Vertices ? mesh->positions : mesh->normals;
                s.stride = 3;
                s.count = static_cast<int32_t>(s.floats.size() / 3);
            }
            s.apply = RecordingRenderer::SourceReplay(s);
            out.push_back(std::move(s));
            continue;
        }
        if (c.kind != Command::Kind::Polygon) {
            out.push_back(c);
            continue;
        }
        const auto found = polygonCorners.find(static_cast<int32_t>(i));
        if (found == polygonCorners.end()) continue;
        for (size_t t = 0; t + 2 < found->second.size(); t += 3) {
            Command p;
            p.kind = Command::Kind::Polygon;
            p.indices.assign(found->second.begin() + static_cast<ptrdiff_t>(t), found->second.begin() + static_cast<ptrdiff_t>(t) + 3);
            p.hasColour = c.hasColour;
            p.colour = c.colour;
            p.apply = RecordingRenderer::PolygonReplay(p);
            out.push_back(std::move(p));
        }
    }
    return out;
}

int64_t TriangleCount(const std::vector<Command>& commands) {
    int64_t n = 0;
    for (const Command& c : commands)
        if (c.kind == Command::Kind::Polygon) n += static_cast<int64_t>(c.indices.size()) - 2;
    return n;
}

struct GlLight {
    std::array<float, 4> direction{};  // towards the light, w = 0
    std::array<float, 4> colour{};
};

// The sample in a scratch folder mapped as drive T:, loaded once for the
// program.
struct SampleScene {
    fs::path root;
    std::unique_ptr<LoadedSceneCache> cache;
    VorizSceneInterface* loaded = nullptr;
    Scene* scene = nullptr;

    SampleScene() {
        std::error_code ec;
        root = fs::temp_directory_path(ec) / ("voriz-bench-render-reference-" + std::to_string(::getpid()));
        fs::remove_all(root, ec);
        fs::create_directories(root, ec);
        fs::copy(VORIZ_SAMPLE_DATA "/Voriz", root / "Voriz", fs::copy_options::recursive, ec);
        fs::copy_file(VORIZ_SAMPLE_DATA "/Wave.pz3", root / "Wave.pz3", ec);
        Win32SetDriveRoot('T', root.string().c_str());
        ToolboxSetPortResourceFolder(fs::path(VORIZ_PORT_RESOURCE_FILE).parent_path().string().c_str());
        cache = std::make_unique<LoadedSceneCache>();
        if (cache->StartUniverse(GFile("T:\\Voriz")) != 0 || cache->Load("T:\\Wave.pz3", &loaded) != 0 || !loaded ||
            loaded->MakeCurrent() != 0 || !loaded->scene) {
            std::fprintf(stderr, "the sample cannot be read\n");
            return;
        }
        scene = loaded->scene;
    }
    ~SampleScene() {
        if (loaded) cache->Release(loaded);
        cache.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    SampleScene(const SampleScene&) = delete;
    SampleScene& operator=(const SampleScene&) = delete;
};

SampleScene& Sample() {
    static SampleScene sample;
    return sample;
}

// One picture size: the preview's offscreen buffer, the recorded frame and
// its cut versions, the lights, and this renderer's coverage and frame
// time per mesh (for the references that follow).
struct Frame {
    int32_t width = 0, height = 0;
    OffscreenWorld world;
    RenderDevice* renderer = nullptr;
    std::vector<Command> meshes[3];  // the sample, about 1e5 and 1e6 triangles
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
        for (const Command& c : meshes[mesh]) c.apply(*renderer);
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

Frame* FrameOf(int32_t width, int32_t) {
    static std::unique_ptr<Frame> small = MakeFrame(640, 480);
    static std::unique_ptr<Frame> large = MakeFrame(1920, 1080);
    return width == 640 ? small.get() : large.get();
}

void ThisRenderer(benchmark::State& state) {
    Frame* frame = FrameOf(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    const auto mesh = static_cast<int32_t>(state.range(0));
    if (!frame) {
        state.SkipWithError("no sample");
        return;
    }
    frame->Draw(mesh);  // warm-up
    int64_t frames = 0;
    double total = 0.0;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        frame->Draw(mesh);
        const double seconds = ProcessSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
        ++frames;
    }
    frame->seconds[mesh] = frames ? total / static_cast<double>(frames) : 0.0;
    frame->coverage[mesh] = frame->Coverage();
    state.counters["triangles"] = static_cast<double>(TriangleCount(frame->meshes[mesh]));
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
    b->Args({mesh, width, height})->UseManualTime()->Unit(benchmark::kMillisecond);
    if (iterations > 0) b->Iterations(iterations);
}

#if defined(VORIZ_HAVE_OSMESA)

// The reference's draw calls: per transform and mesh, the triangles of
// each colour as one index list.
struct GlBatch {
    const Command* vertices = nullptr;
    const Command* normals = nullptr;
    const Command* transform = nullptr;
    std::array<float, 3> colour{};
    std::vector<uint32_t> indices;
};

std::vector<GlBatch> GlBatches(const std::vector<Command>& commands) {
    std::vector<GlBatch> batches;
    const Command *vertices = nullptr, *normals = nullptr, *transform = nullptr;
    for (const Command& c : commands) {
        switch (c.kind) {
        case Command::Kind::Vertices: vertices = &c; break;
        case Command::Kind::Normals: normals = &c; break;
        case Command::Kind::Transform: transform = &c; break;
        case Command::Kind::Polygon: {
            if (!vertices || !normals || !transform || !transform->perspective) break;
            const std::array<float, 3> colour = c.hasColour ? c.colour : std::array<float, 3>{1.0f, 1.0f, 1.0f};
            if (batches.empty() || batches.back().vertices != vertices || batches.back().normals != normals ||
                batches.back().transform != transform || batches.back().colour != colour)
                batches.push_back({vertices, normals, transform, colour, {}});
            for (size_t t = 2; t < c.indices.size(); ++t)
                batches.back().indices.insert(batches.back().indices.end(), {c.indices[0], c.indices[t - 1], c.indices[t]});
            break;
        }
        default: break;
        }
    }
    return batches;
}

void DrawGlFrame(const std::vector<GlBatch>& batches) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    for (const GlBatch& b : batches) {
        glLoadMatrixf(b.transform->glMatrix.data());
        glVertexPointer(3, GL_FLOAT, b.vertices->stride * 4, b.vertices->floats.data());
        glNormalPointer(GL_FLOAT, b.normals->stride * 4, b.normals->floats.data());
        glColor3fv(b.colour.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT, b.indices.data());
    }
    glFinish();
}

struct GlResult {
    double seconds = -1.0;  // negative: failed
    int64_t differing = 0;  // pixels covered by one side only
};

[[noreturn]] void GlChild(int fd, const char* driver, const Frame& frame, int32_t mesh) {
    setenv("GALLIUM_DRIVER", driver, 1);
    setenv("LP_NUM_THREADS", "0", 1);
    GlResult result;
    const std::vector<GlBatch> batches = GlBatches(frame.meshes[mesh]);
    const int32_t width = frame.width, height = frame.height;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    OSMesaContext gl = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (gl && OSMesaMakeCurrent(gl, pixels.data(), GL_UNSIGNED_BYTE, width, height)) {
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
        DrawGlFrame(batches);
        const double start = ProcessSeconds();
        DrawGlFrame(batches);
        result.seconds = ProcessSeconds() - start;
        const std::vector<uint8_t>& ours = frame.coverage[mesh];
        for (size_t i = 0; i < ours.size(); ++i) result.differing += (pixels[4 * i + 3] != 0) != (ours[i] != 0) ? 1 : 0;
    }
    if (gl) OSMesaDestroyContext(gl);
    const ssize_t written = write(fd, &result, sizeof result);
    _exit(written == sizeof result ? 0 : 1);
}

GlResult RunGlChild(const char* driver, const Frame& frame, int32_t mesh) {
    GlResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        GlChild(fds[1], driver, frame, mesh);
    }
    close(fds[1]);
    if (child > 0) {
        if (read(fds[0], &result, sizeof result) != sizeof result) result = GlResult{};
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return result;
}

void MesaFrame(benchmark::State& state, const char* driver) {
    Frame* frame = FrameOf(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    const auto mesh = static_cast<int32_t>(state.range(0));
    if (!frame || frame->coverage[mesh].empty()) {
        state.SkipWithError("this renderer's frame did not run first");
        return;
    }
    double total = 0.0;
    int64_t frames = 0, differing = 0;
    for (auto _ : state) {
        const GlResult r = RunGlChild(driver, *frame, mesh);
        if (r.seconds < 0.0) {
            state.SkipWithError("Mesa's off-screen context failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        differing = r.differing;
        ++frames;
    }
    const double pixels = static_cast<double>(frame->width) * frame->height;
    state.counters["triangles"] = static_cast<double>(TriangleCount(frame->meshes[mesh]));
    state.counters["coverage %"] = 100.0 * static_cast<double>(differing) / pixels;
    if (frames > 0 && total > 0.0) state.counters["x this"] = frame->seconds[mesh] / (total / static_cast<double>(frames));
    if (static_cast<double>(differing) > kCoverageTolerance * pixels) state.SkipWithError("the coverage differs");
}

void Llvmpipe(benchmark::State& state) { MesaFrame(state, "llvmpipe"); }
void Softpipe(benchmark::State& state) { MesaFrame(state, "softpipe"); }

#endif

// This renderer first at each size and mesh, then the references, which
// compare against its time and coverage.
const bool kRegistered = [] {
    const int32_t sizes[2][2] = {{640, 480}, {1920, 1080}};
    for (int32_t mesh = 0; mesh < 3; ++mesh)
        for (const auto& size : sizes) {
            Register("ThisRenderer", ThisRenderer, mesh, size[0], size[1], 0);
#if defined(VORIZ_HAVE_OSMESA)
            Register("Llvmpipe", Llvmpipe, mesh, size[0], size[1], mesh == 2 ? 3 : 5);
            Register("Softpipe", Softpipe, mesh, size[0], size[1], mesh == 2 ? 1 : 2);
#endif
        }
    return true;
}();

}  // namespace
