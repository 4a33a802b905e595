// Scene files with every kind of object that changes a mesh, read through
// the scene reader and posed by the host's frame step at two frames: the
// vertices that must move reach the positions worked out by hand from the
// deformers' formulas, and those that must not stay where they are.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MeshSink.h"
#include "tests/engine/scenefile/DeformerSceneFixtures.h"
#include "tests/engine/scenefile/SceneFileTestData.h"

namespace {

// The posed world positions of every emitted mesh, by internal name (a
// figure part's ":n" suffix dropped).
class PositionSink : public MeshSink {
public:
    int32_t AddPosedMesh(const char* internalName, const char*, const char*, const char*, const char*,
                         Geometry* mesh, const Vec3*, const Vec3*) override {
        std::string name = internalName ? internalName : "";
        name = name.substr(0, name.find(':'));
        std::vector<Vec3>& posed = meshes[name];
        if (mesh && mesh->vertices) posed.assign(mesh->vertices, mesh->vertices + mesh->vertexCount);
        return 0;
    }
    int32_t Finish() override { return 0; }
    std::map<std::string, std::vector<Vec3>> meshes;
};

const std::vector<Vec3> kGrid = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 1}};

Vec3 Up(const Vec3& p, float dy) { return Vec3{p.x, p.y + dy, p.z}; }

// (x, z) turned about the y axis through (0, y, 0) by degrees, as the
// rotateY channel turns: (x cos a + z sin a, z cos a - x sin a).
Vec3 TurnedY(const Vec3& p, float degrees) {
    const double a = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    return Vec3{static_cast<float>(p.x * std::cos(a) + p.z * std::sin(a)), p.y,
                static_cast<float>(p.z * std::cos(a) - p.x * std::sin(a))};
}

bool Near(const Vec3& a, const Vec3& b) {
    constexpr float kTolerance = 1e-4f;
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance && std::fabs(a.z - b.z) < kTolerance;
}

std::string Text(const Vec3& p) {
    return "(" + deformer_scene::Number(p.x) + ", " + deformer_scene::Number(p.y) + ", " + deformer_scene::Number(p.z) +
           ")";
}

// Where one rest vertex of an object must be at each of the two frames.
struct VertexExpectation {
    const char* object;
    Vec3 rest;
    Vec3 atFirst;
    Vec3 atSecond;
};

struct DeformerCase {
    const char* label;
    std::string scene;
    float frames[2];
    std::vector<VertexExpectation> vertices;
};

class DeformerSceneTest : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        maps_ = std::make_unique<ImageMapLibrary>(scene_.get());
        GetSceneState().ImageMaps = maps_.get();
        PutVoriz("Runtime/Geometries/Deform/Grid.obj", deformer_scene::kGridObj);
        PutVoriz("Runtime/Geometries/Deform/Bend.obj", deformer_scene::kBendObj);
    }
    void TearDown() override {
        scene_.reset();
        GetSceneState().ImageMaps = nullptr;
        maps_.reset();
        SceneDataTest::TearDown();
    }
    std::map<std::string, std::vector<Vec3>> PoseAt(float frame) {
        PositionSink sink;
        PoseSceneInto(scene_.get(), frame, &sink);
        return sink.meshes;
    }
    // The index of the object's rest vertex p; -1 when it has none.
    int32_t RestIndex(const char* object, const Vec3& p) const {
        const Actor* actor = scene_->FindActorByName(object);
        const Geometry* mesh = actor ? actor->geometry : nullptr;
        for (int32_t i = 0; mesh && i < mesh->vertexCount; ++i)
            if (Near(mesh->vertices[i], p)) return i;
        return -1;
    }

    std::unique_ptr<ImageMapLibrary> maps_;
};

std::vector<Vec3> Ring(float y) {
    constexpr float h = 0.125f;
    return {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}};
}

std::vector<DeformerCase> Cases() {
    std::vector<DeformerCase> cases;

    // Magnet: zone radius 2 (scale 2) with the straight falloff, so a grid
    // vertex at distance d has weight w = max(0, 1 - d / 2). The magnet
    // rests on its base (both identities), so in the per-vertex mode each
    // vertex moves by its channels taken at w: translateY t gives
    // (0, w t, 0), blended in by the channel value 1. t = 0.4 at frame 0,
    // 0.8 at frame 10:
    //   d    0     0.5   1     1.5   2   3   (0,0,1): 1
    //   w    1     0.75  0.5   0.25  0   0            0.5
    //   dy0  0.4   0.3   0.2   0.1   0   0            0.2
    //   dy10 0.8   0.6   0.4   0.2   0   0            0.4
    {
        DeformerCase c{"magnet with base and zone", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::MagnetScene();
        const float w[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.5f};
        for (size_t i = 0; i < kGrid.size(); ++i)
            c.vertices.push_back({"grid", kGrid[i], Up(kGrid[i], 0.4f * w[i]), Up(kGrid[i], 0.8f * w[i])});
        cases.push_back(c);
    }

    // Wave at the origin, radial, no zone (weight 1), value 1: a vertex at
    // distance d goes along the wave's y axis by (v - 0.5) x 2 x A, with v
    // the triangle wave at x = d: the cell n = trunc(x), f = x - n, mirrored
    // (1 - f) in odd cells. A = 0.2 at frame 0, 0.4 at frame 10:
    //   d    0     0.5   1     1.5   2     3     (0,0,1): 1
    //   v    0     0.5   1     0.5   0     1              1
    //   dy0  -0.2  0     0.2   0     -0.2  0.2            0.2
    //   dy10 -0.4  0     0.4   0     -0.4  0.4            0.4
    {
        DeformerCase c{"wave deformer", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::WaveScene();
        const float v[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f};
        for (size_t i = 0; i < kGrid.size(); ++i)
            c.vertices.push_back({"grid", kGrid[i], Up(kGrid[i], (v[i] - 0.5f) * 2.0f * 0.2f),
                                  Up(kGrid[i], (v[i] - 0.5f) * 2.0f * 0.4f)});
        cases.push_back(c);
    }

    // The same wave at A = 0.2, the grid's section first with its channel of
    // the wave keyed 0 at frame 0 and 0.5 at frame 10: the wave's target
    // line takes that channel over, so its keys blend the wave in. Value 0
    // deforms nothing; value 0.5 moves each vertex half-way, dy = 0.5 x (v -
    // 0.5) x 2 x 0.2:
    //   d      0     0.5   1     1.5   2     3     (0,0,1): 1
    //   v      0     0.5   1     0.5   0     1              1
    //   dy0    0     0     0     0     0     0              0
    //   dy10   -0.1  0     0.1   0     -0.1  0.1            0.1
    {
        DeformerCase c{"wave blended by the target's keyed channel", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::WaveBlendedScene();
        const float v[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f};
        for (size_t i = 0; i < kGrid.size(); ++i)
            c.vertices.push_back({"grid", kGrid[i], kGrid[i], Up(kGrid[i], 0.5f * (v[i] - 0.5f) * 2.0f * 0.2f)});
        cases.push_back(c);
    }

    // The same wave (A = 0.2) limited by a sphere zone of radius 2 (scale
    // 2, straight falloff) whose translateX is 0 at frame 0 and 2 at frame
    // 10: w = max(0, 1 - |p - c| / 2) and dy = (v - 0.5) x 2 x w x A.
    //   p              (0)   (0.5) (1)   (1.5) (2)   (3)   (0,0,1)
    //   v              0     0.5   1     0.5   0     1     1
    //   c = 0:  w      1     0.75  0.5   0.25  0     0     0.5
    //           dy     -0.2  0     0.1   0     0     0     0.1
    //   c = 2:  w      0     0.25  0.5   0.75  1     0.5   0 (|p - c| = sqrt 5)
    //           dy     0     0     0.1   0     -0.2  0.1   0
    {
        DeformerCase c{"sphere zone moving over a wave", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::ZoneOverWaveScene();
        const float first[] = {-0.2f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.1f};
        const float second[] = {0.0f, 0.0f, 0.1f, 0.0f, -0.2f, 0.1f, 0.0f};
        for (size_t i = 0; i < kGrid.size(); ++i)
            c.vertices.push_back({"grid", kGrid[i], Up(kGrid[i], first[i]), Up(kGrid[i], second[i])});
        cases.push_back(c);
    }

    // Curve prop through four points on the z axis: its mesh is the path's
    // samples, then the control points themselves; translateX moves it all
    // by 0 at frame 0 and 0.5 at frame 10. The control points are checked
    // below with the samples (all on the line x = translateX, y = 0).
    {
        DeformerCase c{"curve prop", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::CurvePropScene();
        for (float z : {0.0f, 1.0f, 2.0f, 3.0f})
            c.vertices.push_back({"curve", Vec3{0, 0, z}, Vec3{0, 0, z}, Vec3{0.5f, 0, z}});
        cases.push_back(c);
    }

    // Bend: the chest turns by its rotateY a = 60 at frame 10. The twist
    // (not flipped) weighs a vertex at height t by 1 - s, s = (t - 0.5) /
    // (1 - 0.5) clamped to [0, 1], and turns it back by that share of a:
    // the seam ring (s = 0) stays, the ring at 0.75 keeps a / 2 = 30, the
    // top ring the whole 60. The seam ring is welded to the hip's top ring,
    // which does not move. Frame 0: everything at rest.
    {
        DeformerCase c{"twist channel with a weld", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::BendScene(true);
        for (const Vec3& p : Ring(0.25f)) c.vertices.push_back({"hip", p, p, p});
        for (const Vec3& p : Ring(0.5f)) c.vertices.push_back({"hip", p, p, p});
        for (const Vec3& p : Ring(0.5f)) c.vertices.push_back({"chest", p, p, p});
        for (const Vec3& p : Ring(0.75f)) c.vertices.push_back({"chest", p, p, TurnedY(p, 30.0f)});
        for (const Vec3& p : Ring(1.0f)) c.vertices.push_back({"chest", p, p, TurnedY(p, 60.0f)});
        cases.push_back(c);
    }

    // The weld alone: without the twist the chest turns whole by 60, and
    // only the weld holds its seam ring on the hip's (at rest).
    {
        DeformerCase c{"weld holding a turned part", "", {0.0f, 10.0f}, {}};
        c.scene = deformer_scene::BendScene(false);
        for (const Vec3& p : Ring(0.5f)) c.vertices.push_back({"chest", p, p, p});
        for (const Vec3& p : Ring(0.75f)) c.vertices.push_back({"chest", p, p, TurnedY(p, 60.0f)});
        for (const Vec3& p : Ring(1.0f)) c.vertices.push_back({"chest", p, p, TurnedY(p, 60.0f)});
        cases.push_back(c);
    }
    return cases;
}

TEST_F(DeformerSceneTest, EachKindThatChangesAMeshMovesTheVerticesItMust) {
    for (const DeformerCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        scene_.reset();
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        GetActorState().CurrentActor = nullptr;
        ASSERT_EQ(ReadScene(c.scene), 0);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("frame " + deformer_scene::Number(c.frames[k]));
            const std::map<std::string, std::vector<Vec3>> posed = PoseAt(c.frames[k]);
            for (const VertexExpectation& e : c.vertices) {
                const auto found = posed.find(e.object);
                ASSERT_NE(found, posed.end()) << e.object << " not emitted";
                const int32_t at = RestIndex(e.object, e.rest);
                ASSERT_GE(at, 0) << e.object << " has no vertex at " << Text(e.rest);
                ASSERT_LT(static_cast<size_t>(at), found->second.size());
                const Vec3& expected = k == 0 ? e.atFirst : e.atSecond;
                EXPECT_TRUE(Near(found->second[static_cast<size_t>(at)], expected))
                    << e.object << " vertex " << Text(e.rest) << " at " << Text(found->second[static_cast<size_t>(at)])
                    << ", expected " << Text(expected);
            }
        }
    }
}

// A magnet and a wave each deforming 20,000 props, the deformers' sections
// read before the props' (their "deformTarget" lines make the channels, and
// the props' channel blocks key them) or after them (the props' blocks leave
// unbound channels of the deformers' names, adopted with their keys). Either
// way each prop ends with exactly one channel of each deformer, keyed as its
// block says (magnet 0.25, wave 0.75, against the value 1 of a made
// channel), and each deformer lists its channels in the order of its target
// lines. Attaching the targets must stay linear for this to read in time.
TEST_F(DeformerSceneTest, ManyTargetsGetOneChannelOfEachDeformerInEitherSectionOrder) {
    constexpr int kProps = 20000;
    const auto block = [](const char* name, const char* value) {
        return std::string("\t\tdeformerPropChan ") + name + "\n\t\t\t{\n\t\t\tname " + name +
               "\n\t\t\tinitValue 1\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  " + value +
               "\n\t\t\t\t}\n\t\t\t}\n";
    };
    const std::string channels = "\tchannels\n\t\t{\n" + block("magnet", "0.25") + block("wave", "0.75") + "\t\t}\n";
    std::string made = "magnetDeformerProp magnet\n\t{\n\t}\nwaveDeformerProp wave\n\t{\n\t}\n";
    std::string targets;
    std::string magnet = "magnetDeformerProp magnet\n\t{\n\tname magnet\n\ton\n\tparent UNIVERSE\n";
    std::string wave = "waveDeformerProp wave\n\t{\n\tname wave\n\ton\n\tparent UNIVERSE\n";
    std::vector<std::string> names;
    for (int i = 0; i < kProps; ++i) {
        const std::string name = "p" + std::to_string(i);
        made += "prop " + name + "\n\t{\n\tstorageOffset 0 0 0\n\t}\n";
        targets += "prop " + name + "\n\t{\n\tname " + name + "\n\ton\n\tparent UNIVERSE\n" + channels + "\t}\n";
        magnet += "\tdeformTarget " + name + "\n";
        wave += "\tdeformTarget " + name + "\n";
        names.push_back(name);
    }
    const std::string deformers = magnet + "\t}\n" + wave + "\t}\n";
    names.insert(names.end(), {"magnet", "wave"});

    for (const bool targetsFirst : {false, true}) {
        SCOPED_TRACE(targetsFirst ? "props' sections first" : "deformers' sections first");
        scene_.reset();
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        GetActorState().CurrentActor = nullptr;
        ASSERT_EQ(ReadScene(deformer_scene::SceneText(made + (targetsFirst ? targets + deformers : deformers + targets),
                                                      names)),
                  0);
        auto* magnetProp = dynamic_cast<DeformerProp*>(scene_->FindActorByName("magnet"));
        auto* waveProp = dynamic_cast<DeformerProp*>(scene_->FindActorByName("wave"));
        ASSERT_NE(magnetProp, nullptr);
        ASSERT_NE(waveProp, nullptr);
        ASSERT_EQ(magnetProp->ChannelCount(), kProps);
        ASSERT_EQ(waveProp->ChannelCount(), kProps);
        int wrong = 0;
        for (int i = 0; i < kProps && wrong < 5; ++i) {
            const Actor* target = scene_->FindActorByName(names[static_cast<size_t>(i)].c_str());
            ASSERT_NE(target, nullptr);
            const bool inOrder = magnetProp->ChannelAt(i + 1)->ownerActor == target &&
                                 waveProp->ChannelAt(i + 1)->ownerActor == target;
            int ofMagnet = 0, ofWave = 0, others = 0;
            float magnetValue = 0.0f, waveValue = 0.0f;
            for (int32_t c = 1; target->channels && c <= target->channels->Count(); ++c) {
                auto* channel = dynamic_cast<DeformerPropChannel*>(static_cast<SceneObject*>(target->channels->GetAt(c)));
                if (!channel) continue;
                if (channel->deformerProp == magnetProp) {
                    ++ofMagnet;
                    magnetValue = channel->GetValueAtFrame(0);
                } else if (channel->deformerProp == waveProp) {
                    ++ofWave;
                    waveValue = channel->GetValueAtFrame(0);
                } else {
                    ++others;
                }
            }
            if (inOrder && ofMagnet == 1 && ofWave == 1 && others == 0 && magnetValue == 0.25f && waveValue == 0.75f)
                continue;
            ++wrong;
            ADD_FAILURE() << "p" << i << ": in order " << inOrder << ", channels of the magnet " << ofMagnet
                          << " (value " << magnetValue << "), of the wave " << ofWave << " (value " << waveValue
                          << "), others " << others;
        }
    }
}

}  // namespace
