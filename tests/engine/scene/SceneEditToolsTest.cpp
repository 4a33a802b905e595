/*
 * Exercises the scene's editing operations: ground colour, key thinning, deformer display, group
 * selection and cutting, master morphs, and the making of deformers and props from files, meshes
 * or groups. Table tests mostly build a fresh scene for each row, set the current actor or figure
 * that the operation reads, call it once and compare the scene with the row. Where the scene has a
 * recording owner, the messages it was sent are checked too. A group cut works on the selection
 * stored in the scene, so SelectGroupActor has to come first. The current actor is global, so
 * tests that set it clear it before their scene goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/ZoneProps.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "platform/win32/Win32Path.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneEditToolsTest : public ModelTest {
protected:
    StandardNames names_;
};

// A ground whose mesh has one material with the given diffuse colour.
struct Ground {
    // The mesh's material keeps a pointer to this member, so a Ground has to stay alive while the
    // ground colour is read or written.
    MaterialRecord record;
    Ground(Scene& scene, const float (&kd)[4]) {
        Actor* ground = AddUniverseActor(scene, "GROUND");
        ground->geometry = NewDefaultGeometry();
        FindOrAddGeometryMaterial(ground->geometry, "ground");
        // The mesh is new, so the material just added is entry 0.
        ground->geometry->materials[0].record = &record;
        for (int i = 0; i < 4; ++i) record.KdColor[i] = kd[i];
    }
};

TEST_F(SceneEditToolsTest, GroundColourTable) {
    struct Case {
        const char* label;
        bool ground;
        // The fourth value multiplies the other three before clamping, so 1e30 with a fourth value
        // of -1 becomes hugely negative and ends at 0, not at 65535.
        float kd[4];
        uint16_t expect[3];
        // The high bytes in the order red, green, blue: (32767, 65535, 0) gives 7F, FF and 00,
        // hence 0x7FFF00.
        uint32_t packed;
    };
    // Each component is trunc(fourth x c x 65535) clamped to [0, 65535];
    // the packed value keeps each high byte. 0.5 x 65535 = 32767.5 -> 32767
    // (0x7FFF); 0.25 x 65535 = 16383.75 -> 16383 (0x3FFF); 0.4f x 65535 =
    // 26214.0004 -> 26214 (0x6666).
    const Case cases[] = {
        {"half red, full green", true, {0.5f, 1.0f, 0.0f, 1.0f}, {32767, 65535, 0}, 0x7FFF00},
        {"fourth value scales", true, {1.0f, 0.5f, 0.0f, 0.5f}, {32767, 16383, 0}, 0x7F3F00},
        {"out of range clamps", true, {1.5f, -0.5f, 0.25f, 1.0f}, {65535, 0, 16383}, 0xFF003F},
        {"huge and negative fourth", true, {1e30f, 1.0f, 1.0f, -1.0f}, {0, 0, 0}, 0x000000},
        {"no ground: default green", false, {}, {0, 26214, 0}, 0x006600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        std::unique_ptr<Ground> ground;
        if (c.ground) ground = std::make_unique<Ground>(scene, c.kd);
        // Starts at 1, a value no row expects, so a component left unwritten would show.
        uint16_t out[3] = {1, 1, 1};
        EXPECT_EQ(scene.GetGroundColor(out), c.packed);
        EXPECT_EQ(out[0], c.expect[0]);
        EXPECT_EQ(out[1], c.expect[1]);
        EXPECT_EQ(out[2], c.expect[2]);
        // The output array is optional; the packed value is returned either way.
        EXPECT_EQ(scene.GetGroundColor(nullptr), c.packed);
    }
}

TEST_F(SceneEditToolsTest, SetGroundColourRoundTrips) {
    Scene scene(nullptr, nullptr);
    Ground ground(scene, {0.1f, 0.2f, 0.3f, 0.5f});
    const uint16_t colour[3] = {65535, 0, 32768};
    // Each component is divided by 65535, so 32768 becomes 0.5000076. The fourth value is set to
    // 1; had the old 0.5 stayed, reading back would halve the colour.
    scene.SetGroundColor(colour);
    EXPECT_NEAR(ground.record.KdColor[0], 1.0f, 1e-6f);
    EXPECT_EQ(ground.record.KdColor[1], 0.0f);
    EXPECT_NEAR(ground.record.KdColor[2], 0.5000076f, 1e-6f);
    EXPECT_EQ(ground.record.KdColor[3], 1.0f);
    uint16_t out[3];
    // The last byte depends on an exact round trip: 32768 has the high byte 0x80, while 32767, one
    // step lower, would give 0x7F.
    EXPECT_EQ(scene.GetGroundColor(out), 0xFF0080u);
    // Without ground nothing happens.
    Scene bare(nullptr, nullptr);
    // With no ground to hold it the colour is dropped, and reading still gives the default green.
    bare.SetGroundColor(colour);
    EXPECT_EQ(bare.GetGroundColor(nullptr), 0x006600u);
}

// An actor that counts its AfterLoad calls.
class CountingProp : public Prop {
public:
    CountingProp(Scene* s, EngineOwner* o) : Prop(kPropCode, s, o) {}
    // Counts the call and then passes it on, so the prop is still refreshed as an ordinary one
    // would be.
    void AfterLoad() override {
        ++afterLoads;
        Prop::AfterLoad();
    }
    int32_t afterLoads = 0;
};

TEST_F(SceneEditToolsTest, ThinKeysScopesAndMethods) {
    struct Case {
        const char* label;
        // 1 is the current actor, 2 the current figure and 3 everything; any other scope does
        // nothing.
        int32_t scope;
        // 1 reduces and 2 resamples. With another method the scopes differ: scope 1 still
        // refreshes its actor, scope 2 still sends its message, and scope 3 does neither.
        int32_t method;
        bool currentSet;
        // AfterLoad calls on the current prop and on the other prop;
        // messages 1288.
        int32_t currentLoads;
        int32_t otherLoads;
        // One message goes out for each figure handled, so scope 2 gives 1 and scope 3, with two
        // figures in the scene, gives 2.
        size_t messages;
    };
    // The tool refreshes each actor once after its keys.
    const Case cases[] = {
        {"current actor, reduce", 1, 1, true, 1, 0, 0},
        {"current actor, resample", 1, 2, true, 1, 0, 0},
        {"current actor, other method: refresh only", 1, 7, true, 1, 0, 0},
        {"no current actor", 1, 1, false, 0, 0, 0},
        {"current figure, reduce", 2, 1, true, 0, 0, 1},
        {"current figure, resample", 2, 2, true, 0, 0, 1},
        {"current figure, other method: message only", 2, 0, true, 0, 0, 1},
        {"everything, reduce", 3, 1, true, 1, 1, 2},
        {"everything, resample", 3, 2, true, 1, 1, 2},
        {"everything, other method: nothing", 3, 3, true, 0, 0, 0},
        {"unknown scope", 4, 1, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the scene so that it is destroyed after it; the scene is given a pointer
        // to it.
        RecordingOwner owner;
        Scene scene(nullptr, &owner);
        auto* current = AddOwnProp<CountingProp>(scene, "ball");
        auto* other = AddOwnProp<CountingProp>(scene, "box");
        scene.currentFigure = AddFigure(scene, "Figure 1");
        AddFigure(scene, "Figure 2");
        GetActorState().CurrentActor = c.currentSet ? current : nullptr;
        scene.ThinKeys(c.scope, c.method, 5, 0, 30);
        EXPECT_EQ(current->afterLoads, c.currentLoads);
        EXPECT_EQ(other->afterLoads, c.otherLoads);
        size_t thinned = 0;
        // The scene may send other messages as well, so only those with code 1288 are counted.
        for (const auto& m : owner.sceneMessages) thinned += m.second == 1288 ? 1u : 0u;
        EXPECT_EQ(thinned, c.messages);
        // The prop dies with the scene at the end of this pass, so the global pointer must not
        // keep it.
        GetActorState().CurrentActor = nullptr;
    }
    // Scope 2 without a current figure: nothing.
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    scene.ThinKeys(2, 1, 5, 0, 30);
    EXPECT_TRUE(owner.sceneMessages.empty());
}

struct Key {
    int32_t frame;
    float value;
    // Lets whole key lists be compared at once. The float comparison is exact, which works because
    // thinning drops keys or keeps their values but does not recompute them.
    bool operator==(const Key&) const = default;
};

// An xtran channel on the actor holding exactly these keys.
Channel* AddKeyedChannel(Scene& scene, Actor* actor, const std::vector<Key>& keys) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, &scene, nullptr));
    channel->Init("xtran", 1, 4, actor, 0);
    actor->AddChannel(channel, 1);
    for (const Key& key : keys) channel->keyTrack->SetKey(key.frame, key.value);
    return channel;
}

std::vector<Key> KeysOf(const Channel* channel) {
    std::vector<Key> keys;
    // Keys are numbered from 0, unlike the scene's actor and channel lists, where the first entry
    // is at 1.
    for (int32_t i = 0; i < channel->keyTrack->KeyCount(); ++i)
        keys.push_back({channel->keyTrack->KeyAt(i)->frame, channel->keyTrack->KeyAt(i)->value});
    return keys;
}

TEST_F(SceneEditToolsTest, ThinKeysThinsTheTracksOfItsScope) {
    // Every track starts with five keys on the line value = frame / 10.
    // Reducing (0, 40): every inner key lies on the line through its
    // neighbours, so only the ends stay. Resampling every 20th frame of
    // (0, 40): frames 0 and 20 are keyed (both already are, values kept),
    // frames 1 .. 19 and 21 .. 39 lose their keys (10, 30); frame 40 is the
    // range's end and is not walked, so it stays.
    const std::vector<Key> line = {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}};
    // Frame 20 goes as well, although it is a multiple of the step used in the rows: reducing
    // looks at the line through the neighbours, not at the step.
    const std::vector<Key> reduced = {{0, 0}, {40, 4}};
    const std::vector<Key> every20 = {{0, 0}, {20, 2}, {40, 4}};
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The two extremes would overflow a plain last minus first, so the range has to be cut to the
    // movie before anything is computed from it.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* label;
        int32_t scope, method, step, first, last;
        // The tracks afterwards: current prop, other prop, current figure's
        // part, other figure's part.
        std::vector<Key> ball, box, hip, hip2;
    };
    const Case cases[] = {
        {"current actor, reduce", 1, 1, 20, 0, 40, reduced, line, line, line},
        {"current actor, resample", 1, 2, 20, 0, 40, every20, line, line, line},
        {"current figure, reduce", 2, 1, 20, 0, 40, line, line, reduced, line},
        {"current figure, resample", 2, 2, 20, 0, 40, line, line, every20, line},
        {"everything, reduce", 3, 1, 20, 0, 40, reduced, reduced, reduced, reduced},
        {"everything, resample", 3, 2, 20, 0, 40, every20, every20, every20, every20},
        {"another method keeps the keys", 3, 5, 20, 0, 40, line, line, line, line},
        {"reduce past the last key", 3, 1, 20, 45, 60, line, line, line, line},
        {"resample an empty range", 3, 2, 20, 30, 30, line, line, line, line},
        {"resample a reversed range", 3, 2, 20, 40, 0, line, line, line, line},
        // Cut to frames 0 .. 60 (the movie's count): the walk keys 0, 20
        // and 40 and clears everything between; it ends after frame 59.
        {"resample the widest range", 3, 2, 20, kMin, kMax, every20, every20, every20, every20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        // Sixty frames leave room beyond the last key at 40, and they are the limit to which the
        // widest range is cut.
        scene.movieInfo->SetFrameCount(60, 0, false);
        Actor* ball = AddUniverseActor(scene, "ball");
        Actor* box = AddUniverseActor(scene, "box");
        scene.currentFigure = AddFigure(scene, "Figure 1");
        Actor* hip = AddPart(scene.currentFigure, "hip");
        // In the second figure, which is not the current one, so its track may change under scope
        // 3 only.
        Actor* hip2 = AddPart(AddFigure(scene, "Figure 2"), "hip:2");
        // The order matches the expected lists of a row: ball, box, hip, hip2.
        Channel* tracks[] = {AddKeyedChannel(scene, ball, line), AddKeyedChannel(scene, box, line),
                             AddKeyedChannel(scene, hip, line), AddKeyedChannel(scene, hip2, line)};
        // Makes ball the single target of scope 1; box has the same keys and shows that a
        // neighbour stays untouched.
        GetActorState().CurrentActor = ball;
        scene.ThinKeys(c.scope, c.method, c.step, c.first, c.last);
        GetActorState().CurrentActor = nullptr;
        EXPECT_EQ(KeysOf(tracks[0]), c.ball);
        EXPECT_EQ(KeysOf(tracks[1]), c.box);
        EXPECT_EQ(KeysOf(tracks[2]), c.hip);
        EXPECT_EQ(KeysOf(tracks[3]), c.hip2);
    }
}

TEST_F(SceneEditToolsTest, ThinKeysResampleStepBelowOneKeysEveryFrame) {
    // A step of 1 or less keys every frame of the range: 0 .. 39 keyed, the
    // end frame 40 kept; the five old keys keep their values.
    for (int32_t step : {1, 0, -7}) {
        SCOPED_TRACE(step);
        Scene scene(nullptr, nullptr);
        scene.movieInfo->SetFrameCount(60, 0, false);
        Actor* ball = AddUniverseActor(scene, "ball");
        // The key at frame 20 holds 5, off the line between its neighbours, which would give 2
        // there. A value worked out afresh instead of kept would therefore show.
        Channel* track = AddKeyedChannel(scene, ball, {{0, 0}, {10, 1}, {20, 5}, {30, 3}, {40, 4}});
        GetActorState().CurrentActor = ball;
        scene.ThinKeys(1, 2, step, 0, 40);
        GetActorState().CurrentActor = nullptr;
        const std::vector<Key> keys = KeysOf(track);
        // Frames 0 to 39 make 40 keys, and the kept key at frame 40 makes 41.
        ASSERT_EQ(keys.size(), 41u);
        // With a key on every frame the index equals the frame number, which the value checks
        // below rely on.
        for (int32_t f = 0; f <= 40; ++f) EXPECT_EQ(keys[static_cast<size_t>(f)].frame, f);
        EXPECT_EQ(keys[0].value, 0.0f);
        EXPECT_EQ(keys[10].value, 1.0f);
        EXPECT_EQ(keys[20].value, 5.0f);
        EXPECT_EQ(keys[30].value, 3.0f);
        EXPECT_EQ(keys[40].value, 4.0f);
    }
}

TEST_F(SceneEditToolsTest, DeformerDisplaySequence) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "ball");
    auto* magnet = AddOwnProp<MagnetDeformerProp>(scene, "Mag 1");
    auto* base = AddOwnProp<BaseProp>(scene, "Mag base 1");
    auto* zone = AddOwnProp<SphereZoneProp>(scene, "Mag zone 1");
    magnet->InitDefaults();
    // The display mode switches the deformer, its base and its zones together, so all three have
    // to be linked before the modes are tried.
    ASSERT_TRUE(magnet->SetBaseProp(base));
    ASSERT_TRUE(magnet->AddZone(zone));
    // Not the opposite of allOn: with one part shown and another hidden both are false, so a
    // half-done switch fails either check.
    auto allOff = [&] { return !magnet->IsOn() && !base->IsOn() && !zone->IsOn(); };
    auto allOn = [&] { return magnet->IsOn() && base->IsOn() && zone->IsOn(); };

    // Mode 1 hides all three and still returns false. The result is no general sign of a change;
    // of the modes tried here, only mode 2 reports one.
    EXPECT_FALSE(scene.SetDeformerDisplay(1));
    EXPECT_TRUE(allOff());
    EXPECT_EQ(scene.deformerDisplayMode, 1);
    GetActorState().CurrentActor = base;  // the deformer depends on it
    // Mode 2 shows a deformer only while something belonging to it is current. Here the base is,
    // so the parts go from hidden to shown and the change is reported.
    EXPECT_TRUE(scene.SetDeformerDisplay(2));
    EXPECT_TRUE(allOn());
    // The same call again finds everything shown already, so there is no change to report.
    EXPECT_FALSE(scene.SetDeformerDisplay(2));
    EXPECT_EQ(scene.deformerDisplayMode, 2);
    // Nothing current: mode 2 hides and reports the change.
    GetActorState().CurrentActor = nullptr;
    EXPECT_TRUE(scene.SetDeformerDisplay(2));
    EXPECT_TRUE(allOff());
    // Mode 0 shows everything whatever is current, and returns false although the parts were
    // hidden before.
    EXPECT_FALSE(scene.SetDeformerDisplay(0));
    EXPECT_TRUE(allOn());
    EXPECT_EQ(scene.deformerDisplayMode, 0);
    // An unknown mode changes nothing but the mode, which falls to 2.
    EXPECT_FALSE(scene.SetDeformerDisplay(9));
    EXPECT_TRUE(allOn());
    EXPECT_EQ(scene.deformerDisplayMode, 2);

    // No deformer: the mode ends at 2 whatever was asked.
    Scene bare(nullptr, nullptr);
    // Even a valid mode such as 1 is not kept when there is no deformer to apply it to.
    EXPECT_FALSE(bare.SetDeformerDisplay(1));
    EXPECT_EQ(bare.deformerDisplayMode, 2);
}

// A mesh with the given group slots named (empty: free).
Geometry* MeshWithGroups(const std::vector<std::string>& names) {
    Geometry* mesh = NewDefaultGeometry();
    // The slot index matters, since group i is bit i of a group mask. An empty string leaves its
    // slot unnamed, so {"", "leg"} puts leg in slot 1, with mask 2.
    for (size_t i = 0; i < names.size(); ++i) std::strncpy(mesh->groupNames[i].name, names[i].c_str(), 15);
    return mesh;
}

TEST_F(SceneEditToolsTest, SelectGroupActorTable) {
    struct Case {
        const char* label;
        int kind;  // 0 none, 1 camera, 2 prop with mesh, 3 prop without mesh
        std::vector<std::string> groups;
        // The group name the scene holds before the call. It is kept if the mesh has such a group;
        // otherwise the first named slot is taken, so "tail" turns into "leg".
        const char* stored;
        // -1 when there is no actor with a mesh, 0 when a group was chosen, 1 when the mesh has no
        // named group.
        int32_t result;
        const char* name;
        uint32_t mask;
        // Also true for result 1: an actor with a mesh is remembered even though no group could be
        // chosen.
        bool actorSet;
    };
    const Case cases[] = {
        {"no actor", 0, {}, "arm", -1, "", 0, false},
        {"a camera", 1, {}, "arm", -1, "", 0, false},
        {"no mesh", 3, {}, "arm", -1, "", 0, false},
        {"stored name present", 2, {"", "leg", "arm"}, "arm", 0, "arm", 1u << 2, true},
        {"first named group", 2, {"", "leg", "arm"}, "tail", 0, "leg", 1u << 1, true},
        {"no named group", 2, {"", ""}, "arm", 1, "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        Actor* actor = nullptr;
        if (c.kind == 1) actor = AddUniverseActor<Camera>(scene, "cam");
        if (c.kind >= 2) actor = AddUniverseActor(scene, "prop");
        if (c.kind == 2) actor->geometry = MeshWithGroups(c.groups);
        std::strcpy(scene.groupName, c.stored);
        // The mask and the word below start with values no row expects, so a field the call
        // forgets to reset would show.
        scene.groupMask = 0xFFu;
        scene.groupWord = 3;
        EXPECT_EQ(scene.SelectGroupActor(actor), c.result);
        EXPECT_STREQ(scene.groupName, c.name);
        EXPECT_EQ(scene.groupMask, c.mask);
        EXPECT_EQ(scene.groupWord, 0);
        EXPECT_EQ(scene.groupActor, c.actorSet ? actor : nullptr);
    }
    // A structure change forgets the actor and mask.
    Scene scene(nullptr, nullptr);
    Actor* prop = AddUniverseActor(scene, "prop");
    prop->geometry = MeshWithGroups({"arm"});
    scene.SelectGroupActor(prop);
    // Only the actor and the mask are checked to be dropped; a new selection is needed before the
    // next cut.
    scene.MarkStructureChanged();
    EXPECT_EQ(scene.groupActor, nullptr);
    EXPECT_EQ(scene.groupMask, 0u);
    // So does deleting the selected actor: a later cut makes nothing
    // instead of reading the freed actor.
    Actor* doomed = AddUniverseActor(scene, "doomed");
    doomed->geometry = MeshWithGroups({"arm"});
    ASSERT_EQ(scene.SelectGroupActor(doomed), 0);
    ASSERT_EQ(scene.groupActor, doomed);
    // Taken off the list before the delete, so that the scene keeps no entry for a freed actor.
    scene.actors->RemoveAt(scene.actors->IndexOf(doomed));
    delete doomed;
    EXPECT_EQ(scene.groupActor, nullptr);
    EXPECT_EQ(scene.CreatePropFromGroup("cut"), nullptr);
}

TEST_F(SceneEditToolsTest, MasterMorphDrivesMorphsAboveThreshold) {
    Scene scene(nullptr, nullptr);
    // The master goes on a part of the current figure, so without one there is nowhere to put it.
    EXPECT_EQ(scene.CreateMasterMorph("master"), nullptr);  // no current figure
    Figure* figure = AddFigure(scene, "Figure 1");
    scene.currentFigure = figure;
    Actor* hip = AddPart(figure, "hip");
    Actor* head = AddPart(figure, "head");
    struct Morph {
        Actor* on;
        float value;
        // A morph is driven when its size, whatever its sign, is at least 1e-5. The rows sit right
        // at the limit: 1e-5 and -1e-5 are in, 0.9e-5 and -0.9e-5 are out.
        bool driven;
    };
    const Morph morphs[] = {{hip, 0.5f, true},       {hip, 1e-5f, true},  {head, -1e-5f, true}, {head, 0.9e-5f, false},
                            {head, -0.9e-5f, false}, {head, 0.0f, false}, {head, -2.0f, true}};
    std::vector<Channel*> channels;
    for (const Morph& m : morphs) {
        auto* channel = static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, &scene, nullptr));
        channel->Init("morph", 1, 42, m.on, 0);
        // Set before the value, so that the range already covers -2, the lowest value in the
        // table.
        channel->minValue = -10, channel->maxValue = 10;
        channel->SetValue(m.value);
        m.on->AddChannel(channel, 1);
        channels.push_back(channel);
    }
    Channel* master = scene.CreateMasterMorph("master");
    ASSERT_NE(master, nullptr);
    // Position 1 is the front of the list, so the master comes before the two morphs hip already
    // had.
    EXPECT_EQ(hip->channels->GetAt(1), master);  // first on the root
    EXPECT_EQ(master->trackingScale, 0.004f);
    EXPECT_EQ(master->secondScale, 0.004f);
    // At 0 nothing changes; at 1 each driven morph reads twice its value.
    for (size_t i = 0; i < channels.size(); ++i) {
        SCOPED_TRACE(i);
        float v = 0;
        channels[i]->GetValue(&v);
        // With the master at 0 its share is nothing, so creating it does not disturb the current
        // shape.
        EXPECT_FLOAT_EQ(v, morphs[i].value);
    }
    // A driven morph adds its own value times the master's, so at 1 the 0.5 reads 1.0 and the -2
    // reads -4. The range of -10 to 10 holds all the doubled values.
    master->SetValue(1.0f);
    for (size_t i = 0; i < channels.size(); ++i) {
        SCOPED_TRACE(i);
        float v = 0;
        channels[i]->GetValue(&v);
        EXPECT_FLOAT_EQ(v, morphs[i].driven ? 2 * morphs[i].value : morphs[i].value);
    }
    // Checked after all the reads: none of them may leave this raised.
    EXPECT_EQ(scene.readingValues, 0);
}

#ifdef VORIZ_PORT_RESOURCE_FILE
// Built only when the resource file macro is defined, and stopped at the first assertion if that
// file does not open.
TEST_F(SceneEditToolsTest, CreateDeformerNamesPartsAndRefusesOtherKinds) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    AddUniverseActor(scene, "UNIVERSE");
    AddFigure(scene, "Figure 1");
    Figure* figure = AddFigure(scene, "Figure 2");
    // The number that ends up as ":2" in internal names. Display names go without it, which is why
    // they can keep a stem two characters longer.
    figure->instanceNumber = 2;
    Actor* chest = AddPart(figure, "chest:2");
    Actor* ball = AddUniverseActor(scene, "ball");
    const std::string a40(40, 'A');
    const std::string a26(26, 'A'), a28(28, 'A'), a22(22, 'A'), a24(24, 'A');
    struct Case {
        const char* label;
        Actor* source;
        const char* base;
        TypeCode kind;
        // 0 asks for no zone.
        TypeCode zoneKind;
        // Expected names: deformer internal / display, base internal /
        // display (empty: no base), zone internal (empty: no zone).
        std::string internal, display, baseInternal, baseDisplay, zoneInternal;
    };
    // "Mag" + " " + " 1" = "Mag  1" (two spaces), ":2" from figure 2. A
    // 40-character stem is shortened so the 31-character field keeps the
    // tail: 31 - 5 ("  1:2") = 26, 31 - 3 = 28, 31 - 9 (" Base 1:2") = 22,
    // 31 - 7 (" Base 1") = 24.
    const Case cases[] = {
        {"magnet in figure 2", chest, "Mag", kMagnetDeformerPropCode, kSphereZonePropCode, "Mag  1:2", "Mag  1",
         "Mag Base 1:2", "Mag Base 1", "Mag Zone 1:2"},
        {"magnet outside a figure", ball, "Pull", kMagnetDeformerPropCode, 0, "Pull  1", "Pull  1", "Pull Base 1",
         "Pull Base 1", ""},
        {"wave", ball, "Wav", kWaveDeformerPropCode, 0, "Wav  1", "Wav  1", "", "", ""},
        {"40-character stem", chest, a40.c_str(), kMagnetDeformerPropCode, 0, a26 + "  1:2", a28 + "  1",
         a22 + " Base 1:2", a24 + " Base 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the row before left, so that the last message checked below comes from this
        // creation.
        owner.sceneMessages.clear();
        DeformerProp* deformer = scene.CreateDeformer(c.source, c.base, c.kind, c.zoneKind);
        ASSERT_NE(deformer, nullptr);
        EXPECT_EQ(deformer->GetTypeCode(), c.kind);
        EXPECT_EQ(std::string(deformer->internalName), c.internal);
        EXPECT_EQ(std::string(deformer->displayName), c.display);
        EXPECT_EQ(deformer->figure, c.source->figure);
        EXPECT_EQ(deformer->dynamicsLock, 1);
        // A magnet comes with a base prop and a wave does not, so the parent differs. Without a
        // base the deformer hangs directly on the source; with one the chain runs from source to
        // base to deformer.
        if (c.baseInternal.empty()) {
            EXPECT_EQ(deformer->baseProp, nullptr);
            EXPECT_EQ(deformer->parent, c.source);
        } else {
            ASSERT_NE(deformer->baseProp, nullptr);
            EXPECT_EQ(std::string(deformer->baseProp->internalName), c.baseInternal);
            EXPECT_EQ(std::string(deformer->baseProp->displayName), c.baseDisplay);
            EXPECT_EQ(deformer->parent, deformer->baseProp);
            EXPECT_EQ(deformer->baseProp->parent, c.source);
        }
        if (c.zoneInternal.empty()) {
            EXPECT_EQ(deformer->ZoneCount(), 0);
        } else {
            ASSERT_EQ(deformer->ZoneCount(), 1);
            // Zones and channels of a deformer are numbered from 1, so ZoneAt(1) is the only one
            // there.
            EXPECT_EQ(std::string(deformer->ZoneAt(1)->internalName), c.zoneInternal);
        }
        // The deformer acts on the source, and the creation is announced.
        ASSERT_EQ(deformer->ChannelCount(), 1);
        EXPECT_EQ(deformer->ChannelAt(1)->ownerActor, c.source);
        ASSERT_FALSE(owner.sceneMessages.empty());
        EXPECT_EQ(owner.sceneMessages.back().second, 1094);
    }

    // Another kind, or no source: nothing is made.
    const int32_t actorsBefore = scene.CountActors();
    owner.sceneMessages.clear();
    // Both kinds refused here are real prop kinds, yet neither is a deformer. A valid zone kind
    // does not make up for a wrong main kind.
    EXPECT_EQ(scene.CreateDeformer(ball, "X", kSphereZonePropCode, kSphereZonePropCode), nullptr);
    EXPECT_EQ(scene.CreateDeformer(ball, "X", kBasePropCode, 0), nullptr);
    EXPECT_EQ(scene.CreateDeformer(nullptr, "X", kMagnetDeformerPropCode, 0), nullptr);
    EXPECT_EQ(scene.CountActors(), actorsBefore);
    EXPECT_TRUE(owner.sceneMessages.empty());
}
#endif

TEST_F(SceneEditToolsTest, PropFromObjFile) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    AddUniverseActor(scene, "UNIVERSE");
    std::string path;
    // The test data directory is a host path, while the call takes a Windows one, so it is
    // converted first.
    ASSERT_TRUE(Win32HostToWinPath(std::string(VORIZ_TEST_DATA) + "/obj/ball.obj", &path));
    Prop* prop = scene.CreatePropFromObjFile(path.c_str(), nullptr);
    ASSERT_NE(prop, nullptr);
    // The prop is named after the file, without directory and extension: ball.obj gives "ball".
    EXPECT_STREQ(prop->displayName, "ball");
    Vec3 end;
    prop->GetEndPoint(&end);
    EXPECT_EQ(end.x, 0.0f);
    EXPECT_EQ(end.y, 0.3f);
    EXPECT_EQ(end.z, 0.0f);
    ASSERT_NE(prop->geometry, nullptr);
    EXPECT_EQ(prop->geometry->vertexCount, 4);
    EXPECT_EQ(prop->dynamicsLock, 1);
    EXPECT_EQ(scene.FindActorByDisplayName("ball"), prop);
    std::vector<int32_t> messages;
    for (const auto& m : owner.sceneMessages) messages.push_back(m.second);
    // The prop's own steps may speak first; the tool ends with 1038, 1072.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], 1038);
    EXPECT_EQ(messages.back(), 1072);

    // A missing file: none, nothing added, nothing said.
    owner.sceneMessages.clear();
    const int32_t before = scene.CountActors();
    std::string missing;
    ASSERT_TRUE(Win32HostToWinPath(std::string(VORIZ_TEST_DATA) + "/obj/no-such-ball.obj", &missing));
    EXPECT_EQ(scene.CreatePropFromObjFile(missing.c_str(), nullptr), nullptr);
    // A null path ends like a missing file: null comes back and the scene is unchanged.
    EXPECT_EQ(scene.CreatePropFromObjFile(nullptr, nullptr), nullptr);
    EXPECT_EQ(scene.CountActors(), before);
    EXPECT_TRUE(owner.sceneMessages.empty());
}

#ifdef VORIZ_PORT_RESOURCE_FILE
TEST_F(SceneEditToolsTest, CurvePropEndsUnderTheUniverse) {
    PortResourceFileScope resources;
    // Run once without and once with a figure that has a BODY part, because such a part must not
    // become the curve's parent.
    for (bool withBody : {false, true}) {
        SCOPED_TRACE(withBody ? "with BODY" : "without BODY");
        Scene scene(nullptr, nullptr);
        Actor* universe = AddUniverseActor(scene, "UNIVERSE");
        if (withBody) AddPart(AddFigure(scene, "Figure 1"), "BODY");
        CurveProp* prop = scene.CreateCurveProp();
        ASSERT_NE(prop, nullptr);
        // The universe is the parent in both runs.
        EXPECT_EQ(prop->parent, universe);
        EXPECT_STREQ(prop->displayName, "Curve");
        EXPECT_EQ(prop->includeInDepthCue, 0);
        EXPECT_EQ(prop->dynamicsLock, 1);
        EXPECT_TRUE(prop->IsOn());
        // Added last to the scene's list.
        EXPECT_EQ(scene.actors->GetAt(scene.actors->Count()), prop);
    }
}
#endif

TEST_F(SceneEditToolsTest, AddPropWithGeometryTakesTheMesh) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    Actor* universe = AddUniverseActor(scene, "UNIVERSE");
    const int32_t before = scene.CountActors();
    // Bounds (1, 2, 3) .. (3, 6, 5): the origin is the centre (2, 4, 4),
    // the end point tops it at (2, 6, 4).
    Geometry* mesh = NewDefaultGeometry();
    AddVertices(mesh, {{1, 2, 3}, {3, 6, 3}, {2, 4, 5}});
    AddPolygon(mesh, {0, 1, 2});
    // The prop takes over this very mesh instead of a copy, so the test must not free it
    // afterwards.
    Prop* prop = scene.AddPropWithGeometry(mesh, "rock");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->geometry, mesh);
    EXPECT_STREQ(prop->displayName, "rock");
    EXPECT_EQ(prop->parent, universe);
    EXPECT_TRUE(prop->IsOn());
    EXPECT_EQ(prop->dynamicsLock, 1);
    EXPECT_EQ(prop->origin.x, 2.0f);
    EXPECT_EQ(prop->origin.y, 4.0f);
    EXPECT_EQ(prop->origin.z, 4.0f);
    Vec3 end;
    prop->GetEndPoint(&end);
    EXPECT_EQ(end.x, 2.0f);
    EXPECT_EQ(end.y, 6.0f);
    EXPECT_EQ(end.z, 4.0f);
    // Asks for one channel of each kind from 1 to 6, and names the missing kind on failure.
    for (int32_t kind = 1; kind <= 6; ++kind) EXPECT_NE(prop->FindChannelByKind(kind), nullptr) << kind;
    EXPECT_EQ(scene.CountActors(), before + 1);
    EXPECT_EQ(scene.FindActorByDisplayName("rock"), prop);

    // Without a name the prop keeps its default; without a mesh nothing is
    // made.
    Geometry* bare = NewDefaultGeometry();
    // Vertices without a polygon are enough for a prop to be made.
    AddVertices(bare, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    Prop* unnamed = scene.AddPropWithGeometry(bare, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->geometry, bare);
    const int32_t count = scene.CountActors();
    // No mesh means no prop, even with a name given, and the actor count stays the same.
    EXPECT_EQ(scene.AddPropWithGeometry(nullptr, "none"), nullptr);
    EXPECT_EQ(scene.CountActors(), count);
}

TEST_F(SceneEditToolsTest, CreatePropFromGeometryCopiesTheMeshAndItsMaterials) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    Actor* universe = AddUniverseActor(scene, "UNIVERSE");
    const int32_t before = scene.CountActors();
    // Bounds (0, 0, 0) .. (2, 4, 6): the origin is the centre (1, 2, 3).
    Geometry* mesh = NewDefaultGeometry();
    AddVertices(mesh, {{0, 0, 0}, {2, 4, 0}, {0, 0, 6}});
    AddPolygon(mesh, {0, 1, 2});
    FindOrAddGeometryMaterial(mesh, "bark");
    FindOrAddGeometryMaterial(mesh, "leaf");
    MaterialRecord bark;
    bark.KdColor[0] = 0.25f;
    // Binds the first entry to a record owned by the test, so that a copy can be told from a
    // shared pointer later on.
    mesh->materials[0].record = &bark;  // "leaf" has none

    // Cleared first; otherwise the check below could not tell that the call itself set the bit.
    scene.flags &= ~kSceneDirtyBit8;
    // Gives the selection a known value, so that the check below can tell whether the call
    // replaced it.
    GetActorState().CurrentActor = universe;
    Prop* prop = scene.CreatePropFromGeometry(mesh, "tree");
    ASSERT_NE(prop, nullptr);
    // Selected: the select slot sets change bit 0x08 and leaves the
    // selected actor as it was.
    EXPECT_NE(scene.flags & kSceneDirtyBit8, 0u);
    EXPECT_EQ(CurrentActor(), universe);
    GetActorState().CurrentActor = nullptr;
    EXPECT_EQ(prop->geometrySourceKind, 5);
    EXPECT_EQ(prop->kindWord, 0);  // not an imported prop
    EXPECT_EQ(prop->imported, 0);
    ASSERT_NE(prop->geometry, nullptr);
    EXPECT_NE(prop->geometry, mesh);  // a copy; the caller keeps the mesh
    EXPECT_EQ(prop->geometry->vertexCount, 3);
    EXPECT_EQ(mesh->materials[0].record, &bark);
    EXPECT_STREQ(prop->displayName, "tree");
    EXPECT_EQ(prop->parent, universe);
    EXPECT_TRUE(prop->IsOn());
    EXPECT_EQ(prop->dynamicsLock, 1);
    EXPECT_EQ(prop->origin.x, 1.0f);
    EXPECT_EQ(prop->origin.y, 2.0f);
    EXPECT_EQ(prop->origin.z, 3.0f);
    for (int32_t kind = 1; kind <= 6; ++kind) EXPECT_NE(prop->FindChannelByKind(kind), nullptr) << kind;
    // Axes count as x 0, y 1, z 2, so the order y, x, z reads 1, 0, 2. The -1 values would show an
    // entry left unwritten.
    int32_t order[3] = {-1, -1, -1};  // "yxz": y, x, z
    prop->GetRotationOrder(order, nullptr, nullptr, nullptr);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 2);
    // Its own records, in entry order at the front of its list, copies of
    // the copied entries' records (the copy gives an entry without one a
    // zero-filled record), each bound to its entry.
    MaterialRecord* first = prop->materials;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_STREQ(first->name, "bark");
    EXPECT_EQ(first->KdColor[0], 0.25f);
    EXPECT_NE(first, &bark);
    EXPECT_STREQ(first->next->name, "leaf");
    // Zero comes from the zero-filled record of the copy; a newly created record would have 1
    // here.
    EXPECT_EQ(first->next->KdColor[0], 0.0f);
    // The copied mesh must point to the prop's own records, not to the test's bark record, which
    // goes away with this function.
    EXPECT_EQ(prop->geometry->materials[0].record, first);
    EXPECT_EQ(prop->geometry->materials[1].record, first->next);
    EXPECT_EQ(scene.CountActors(), before + 1);
    std::vector<int32_t> messages;
    for (const auto& m : owner.sceneMessages) messages.push_back(m.second);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], 1038);
    EXPECT_EQ(messages.back(), 1072);
    // The prop was given a copy, so this mesh still belongs to the test, in contrast to
    // AddPropWithGeometry.
    FreeGeometry(mesh);

    owner.sceneMessages.clear();
    EXPECT_EQ(scene.CreatePropFromGeometry(nullptr, "none"), nullptr);
    EXPECT_EQ(scene.CountActors(), before + 1);
    EXPECT_TRUE(owner.sceneMessages.empty());
}

TEST_F(SceneEditToolsTest, CopyMatchingMaterialsTakesTheSourceList) {
    // The figure's list has skin 0.1 and eyes 0.2 (red); the source's own
    // list has skin 0.7. The prop has skin, eyes and cloth at the default 1.
    struct Case {
        const char* label;
        bool inFigure;
        bool custom;
        // The red expected in the prop's skin and eyes. Eyes stay at the default 1 when the
        // source's own list is used, as that list has no such entry.
        float skin, eyes;
    };
    const Case cases[] = {
        {"in a figure: the figure's list", true, false, 0.1f, 0.2f},
        {"custom materials: its own list", true, true, 0.7f, 1.0f},
        {"no figure: its own list", false, false, 0.7f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        Figure* figure = AddFigure(scene, "Figure 1");
        figure->AddMaterial("skin")->KdColor[0] = 0.1f;
        figure->AddMaterial("eyes")->KdColor[0] = 0.2f;
        Actor* source = c.inFigure ? static_cast<Actor*>(AddPart(figure, "hip")) : AddUniverseActor(scene, "hip");
        // This flag alone decides for a source inside a figure: with it the source's own list is
        // used, without it the figure's.
        if (c.custom) source->flags |= kActorCustomMaterial;
        source->materials = CreateMaterialRecord();
        CopyFixedText(source->materials->name, "skin");
        source->materials->KdColor[0] = 0.7f;
        // Set on the source's own record only, so it shows that more than the colour comes across.
        source->materials->NsExponent = 5.0f;

        Actor* prop = AddUniverseActor(scene, "cut");
        MaterialRecord* records[3] = {};
        const char* names[3] = {"skin", "eyes", "cloth"};
        // Each record is put in front of the ones before it, so the loop runs backwards to leave
        // the list as skin, eyes, cloth.
        for (int i = 2; i >= 0; --i) {
            records[i] = CreateMaterialRecord();
            CopyFixedText(records[i]->name, names[i]);
            records[i]->next = prop->materials;
            prop->materials = records[i];
        }
        CopyMatchingMaterials(source, prop);
        // The chain and names stay; the matched settings come across.
        ASSERT_EQ(prop->materials, records[0]);
        EXPECT_EQ(records[0]->next, records[1]);
        EXPECT_EQ(records[1]->next, records[2]);
        EXPECT_EQ(records[2]->next, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_STREQ(records[i]->name, names[i]);
        EXPECT_EQ(records[0]->KdColor[0], c.skin);
        // 5 comes with the source's own skin record; in the figure's row it is 30, as the figure's
        // record was never given another exponent.
        EXPECT_EQ(records[0]->NsExponent, c.skin == 0.7f ? 5.0f : 30.0f);
        EXPECT_EQ(records[1]->KdColor[0], c.eyes);
        EXPECT_EQ(records[2]->KdColor[0], 1.0f);
    }

    // A prop name filling all 32 bytes is read as its first 31 characters;
    // a missing side does nothing.
    Scene scene(nullptr, nullptr);
    Actor* source = AddUniverseActor(scene, "hip");
    source->materials = CreateMaterialRecord();
    // The longest name a 32-byte field can hold together with its closing zero.
    CopyFixedText(source->materials->name, std::string(31, 'm').c_str());
    source->materials->KdColor[1] = 0.25f;
    Actor* prop = AddUniverseActor(scene, "cut");
    prop->materials = CreateMaterialRecord();
    // Fills the field to the last byte with no closing zero. The comparison has to stop after 31
    // characters, or it would run on into the next field and miss the match.
    std::memset(prop->materials->name, 'm', sizeof prop->materials->name);
    CopyMatchingMaterials(source, prop);
    EXPECT_EQ(prop->materials->KdColor[1], 0.25f);
    // With either side null the call returns without touching the prop, so the colour copied above
    // is still there at the end.
    CopyMatchingMaterials(nullptr, prop);
    CopyMatchingMaterials(source, nullptr);
    EXPECT_EQ(prop->materials->KdColor[1], 0.25f);
}

// A mesh of two groups: "body" (slot 0, a triangle at the origin) and
// "part" (slot 1, the given vertices as one polygon).
Geometry* TwoGroupMesh(std::initializer_list<Vec3> part) {
    Geometry* mesh = NewDefaultGeometry();
    std::strcpy(mesh->groupNames[0].name, "body");
    std::strcpy(mesh->groupNames[1].name, "part");
    // A name without any polygon, used below for the case of a named group that has nothing to
    // cut.
    std::strcpy(mesh->groupNames[2].name, "empty");
    AddVertices(mesh, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}});
    AddVertices(mesh, part);
    const int32_t body[] = {0, 1, 2};
    // A polygon's groups are a bit word, with the slot number as the bit: body is 1 and part is 2.
    const uint32_t bodyWord = 1u << 0, partWord = 1u << 1;
    AddGeometryPolygon(mesh, body, 3, nullptr, 0, kPolygonFace, &bodyWord, 0, nullptr, 0);
    std::vector<int32_t> corners;
    // The body triangle takes vertices 0 to 2, so the part's corners start at 3.
    for (int32_t i = 0; i < static_cast<int32_t>(part.size()); ++i) corners.push_back(3 + i);
    AddGeometryPolygon(mesh, corners.data(), static_cast<int32_t>(corners.size()), nullptr, 0, kPolygonFace, &partWord,
                       0, nullptr, 0);
    return mesh;
}

// Returns a copy, so a list taken before a cut does not change along with the mesh and can be
// compared afterwards.
std::vector<Vec3> Points(const Geometry* g) { return std::vector<Vec3>(g->vertices, g->vertices + g->vertexCount); }

TEST_F(SceneEditToolsTest, PropFromGroupEndPointRule) {
    struct Case {
        const char* label;
        std::initializer_list<Vec3> part;
        Vec3 origin;
        // When x and z are equally wide, z wins: the flat square spans 2 in both, so its end point
        // is (1, 1, 2) and not (2, 1, 1).
        Vec3 end;
    };
    // Bounds of the part: the origin is the centre; the end point is (cx,
    // max y, cz) unless max y = min y, then max z when the z extent is not
    // smaller than the x extent, else max x.
    const Case cases[] = {
        {"not flat", {{1, 2, 3}, {3, 6, 3}, {2, 4, 5}}, {2, 4, 4}, {2, 6, 4}},
        {"flat, wider in x", {{0, 1, 0}, {4, 1, 0}, {2, 1, 1}}, {2, 1, 0.5f}, {4, 1, 0.5f}},
        {"flat, wider in z", {{0, 1, 0}, {1, 1, 0}, {0.5f, 1, 4}}, {0.5f, 1, 2}, {0.5f, 1, 4}},
        {"flat, square", {{0, 1, 0}, {2, 1, 0}, {2, 1, 2}}, {1, 1, 1}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        AddUniverseActor(scene, "UNIVERSE");
        Actor* source = AddUniverseActor(scene, "source");
        source->geometry = TwoGroupMesh(c.part);
        const std::vector<Vec3> before = Points(source->geometry);
        // The address is kept as well as the values: if the cut puts other vertices in place for a
        // while, the original array has to be back afterwards.
        const Vec3* beforeArray = source->geometry->vertices;
        // Set before selecting, because the selection keeps a stored name the mesh has. Otherwise
        // it would take the first named group, "body".
        std::strcpy(scene.groupName, "part");
        ASSERT_EQ(scene.SelectGroupActor(source), 0);
        Prop* prop = scene.CreatePropFromGroup("cut");
        ASSERT_NE(prop, nullptr);
        EXPECT_STREQ(prop->displayName, "cut");
        ASSERT_NE(prop->geometry, nullptr);
        // Only the part's vertices and its polygon are taken over; the source has six vertices and
        // two polygons.
        EXPECT_EQ(prop->geometry->vertexCount, 3);
        EXPECT_EQ(prop->geometry->polygonCount, 1);
        Vec3 end;
        prop->GetEndPoint(&end);
        EXPECT_EQ(end.x, c.end.x);
        EXPECT_EQ(end.y, c.end.y);
        EXPECT_EQ(end.z, c.end.z);
        EXPECT_EQ(prop->origin.x, c.origin.x);
        EXPECT_EQ(prop->origin.y, c.origin.y);
        EXPECT_EQ(prop->origin.z, c.origin.z);
        EXPECT_EQ(prop->dynamicsLock, 1);
        // The source's mesh is as it was.
        EXPECT_EQ(source->geometry->vertices, beforeArray);
        const std::vector<Vec3> after = Points(source->geometry);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].y, before[i].y);
    }
}

TEST_F(SceneEditToolsTest, PropFromGroupTakesMorphedVerticesAndRefuses) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Actor* source = AddUniverseActor(scene, "source");
    source->geometry = TwoGroupMesh({{1, 2, 3}, {3, 6, 3}, {2, 4, 5}});
    // A morph that lifts every vertex by 1 in y, at full strength.
    Geometry* target = CopyGeometry(source->geometry, 0);
    for (int32_t i = 0; i < target->vertexCount; ++i) target->vertices[i].y += 1.0f;
    Channel* morph = source->CreateMorphFromGeometry(target, "lift");
    // The morph goes on working after this, so it does not depend on the target mesh.
    FreeGeometry(target);
    ASSERT_NE(morph, nullptr);
    morph->SetValue(1.0f);
    // Taken with the morph at full strength, yet these are still the unlifted positions: the morph
    // is not written into the source's vertices.
    const std::vector<Vec3> before = Points(source->geometry);

    std::strcpy(scene.groupName, "part");
    ASSERT_EQ(scene.SelectGroupActor(source), 0);
    Prop* prop = scene.CreatePropFromGroup("lifted");
    ASSERT_NE(prop, nullptr);
    // Part vertices y 2, 6, 4 become 3, 7, 5: the end point tops at 7.
    Vec3 end;
    prop->GetEndPoint(&end);
    EXPECT_EQ(end.y, 7.0f);
    // Starts far above any vertex, so the first one replaces it.
    float lo = 1e9f;
    for (const Vec3& v : Points(prop->geometry)) lo = std::min(lo, v.y);
    // The lowest part vertex goes from 2 to 3. A body vertex that got into the cut would give
    // about 1 instead.
    EXPECT_EQ(lo, 3.0f);
    const std::vector<Vec3> after = Points(source->geometry);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].y, before[i].y);

    // Refusals: nothing is made and the mesh stays.
    struct Refusal {
        const char* label;
        // Spoils one condition of an otherwise valid selection, so each row tests a single reason
        // to refuse.
        void (*set)(Scene&);
    };
    const Refusal refusals[] = {
        {"group edit off", [](Scene& s) { s.groupEditActive = 0; }},
        {"no mask", [](Scene& s) { s.groupMask = 0; }},
        {"no group actor", [](Scene& s) { s.groupActor = nullptr; }},
        {"empty name", [](Scene& s) { s.groupName[0] = '\0'; }},
        {"missing group", [](Scene& s) { std::strcpy(s.groupName, "nothing"); }},
        {"group without polygons",
         [](Scene& s) {
             std::strcpy(s.groupName, "empty");
             // The mask is made to fit the name, slot 2, so that the lack of polygons is the
             // reason for the refusal and not a mismatch between the two.
             s.groupMask = 1u << 2;
         }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        // The rows share one scene, so a name, mask or actor spoiled by the row before is set up
        // again here.
        std::strcpy(scene.groupName, "part");
        ASSERT_EQ(scene.SelectGroupActor(source), 0);
        r.set(scene);
        const int32_t count = scene.CountActors();
        EXPECT_EQ(scene.CreatePropFromGroup("none"), nullptr);
        EXPECT_EQ(scene.CountActors(), count);
        const std::vector<Vec3> now = Points(source->geometry);
        // A refused cut must leave the source's vertices alone too, in case the work had begun
        // before it gave up.
        for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].y, before[i].y);
    }
}

}  // namespace
