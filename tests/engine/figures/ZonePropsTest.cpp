/*
 * Checks the zones that weight a deformer's effect, and the ball mesh that shows them.
 * ComputeZoneWeights takes points in an actor's coordinates, carries them into the zone's through
 * both world matrices, and reads the falloff curve at their distance from the centre; named groups
 * can limit it to some vertices. The mesh tests install a loader with SetStockGeometryLoader
 * before BuildSphere, since that is where the ball is asked for. Further tests cover the fit to a
 * parent's box, the default channels and the preview colours.
 */
#include "engine/figures/ZoneProps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/FixedField.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/channels/SplineCurve.h"
#include "engine/math/GeometryGroups.h"
#include "engine/names/LocalizedNames.h"
#include "tests/engine/figures/DeformerTestSupport.h"

namespace {

class ZonePropsTest : public DeformerTest {
protected:
    // Runs InitDefaults as well, because the weight tests depend on the falloff curve that is in
    // place after it.
    SphereZoneProp* NewSphereZone(const char* name = "zone") {
        auto* zone = NewMade<SphereZoneProp>(kSphereZonePropCode, name);
        zone->InitDefaults();
        return zone;
    }
};

// The stock ball: 0.1 across, standing on the ground (centre (0, 0.05, 0)).
bool LoadBall(Actor* prop, const char* path) {
    // Noting the path lets a test check which file was asked for; returning true reports that the
    // prop now has a mesh.
    loadedStockPath = path;
    prop->geometry = PointMesh({{0.0f, 0.0f, 0.0f},
                                {0.0f, 0.1f, 0.0f},
                                {0.05f, 0.05f, 0.0f},
                                {-0.05f, 0.05f, 0.0f},
                                {0.0f, 0.05f, 0.05f},
                                {0.0f, 0.05f, -0.05f}});
    return true;
}

TEST_F(ZonePropsTest, Defaults) {
    SphereZoneProp* zone = NewSphereZone();
    EXPECT_EQ(zone->displayMode, kDisplayModeEdgesOnly);
    EXPECT_EQ(zone->includeInDepthCue, 0);
    EXPECT_TRUE(zone->flags & kActorCustomMaterial);
    EXPECT_FALSE(zone->flags & kActorCastsShadow);
    EXPECT_EQ(zone->dynamicsLock, 1);
    EXPECT_EQ(zone->useCount, 0);
    EXPECT_EQ(zone->zoneGroupsOn, 0);
    EXPECT_EQ(zone->ZoneGroupCount(), 0);
    EXPECT_TRUE(zone->HasConformingLink());
    ASSERT_NE(zone->falloffCurve, nullptr);
    ASSERT_EQ(zone->falloffCurve->GetKeyCount(), 4);
    const float keys[4][2] = {{0.0f, 1.0f}, {0.2f, 0.93f}, {0.8f, 0.07f}, {1.0f, 0.0f}};
    // GetKey counts keys from 1 while the table starts at 0, hence i - 1.
    for (int16_t i = 1; i <= 4; ++i) {
        float x = 0, y = 0;
        zone->falloffCurve->GetKey(i, &x, &y);
        EXPECT_EQ(x, keys[i - 1][0]);
        EXPECT_EQ(y, keys[i - 1][1]);
    }
}

TEST_F(ZonePropsTest, FalloffAtDistance) {
    SphereZoneProp* zone = NewSphereZone();
    // The first four distances are the curve's own keys. Outside them the end values hold: -0.5
    // reads as the first key's 1 and 1.5 as the last key's 0. Between keys the test sets bounds
    // only, so it does not fix the shape of the curve.
    const struct {
        float distance, weight;
    } cases[] = {{0.0f, 1.0f}, {0.2f, 0.93f}, {0.8f, 0.07f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {-0.5f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(zone->FalloffAt(c.distance), c.weight, 1e-6) << c.distance;
    EXPECT_GT(zone->FalloffAt(0.5f), 0.07f);
    EXPECT_LT(zone->FalloffAt(0.5f), 0.93f);
}

TEST_F(ZonePropsTest, SphereWeightsInZoneCoordinates) {
    SphereZoneProp* zone = NewSphereZone();
    Actor* actor = Target("hip", {});
    // The distances from the centre are 0, 0.2, 0.8, 1 and 1.5, on different axes, so each weight
    // can be read straight from the falloff keys.
    const Vec3 points[] = {{0, 0, 0}, {0.2f, 0, 0}, {0, 0.8f, 0}, {0, 0, 1}, {1.5f, 0, 0}};
    float w[5] = {};
    zone->ComputeZoneWeights(points, 5, w, actor);
    const float identity[] = {1.0f, 0.93f, 0.07f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], identity[i], 1e-5) << "identity transforms, vertex " << i;

    // A zone scaled by 2 and moved to (1, 0, 0); the actor moved by (0, 1, 0).
    Matrix4 scale, move;
    MatScale(2.0f, 2.0f, 2.0f, scale);
    MatTranslate(1.0f, 0.0f, 0.0f, move);
    // Scale comes first and the move second, which puts the centre at (1, 0, 0); the other way
    // round the move would be doubled to (2, 0, 0).
    MatMultiply(scale, move, zone->vertexWorldMatrix);
    MatTranslate(0.0f, 1.0f, 0.0f, actor->vertexWorldMatrix);
    // Traced for the second point: the actor's move takes (1.4, -1, 0) to (1.4, 0, 0) in the
    // world, taking off the zone's centre leaves 0.4, and halving for the zone's scale gives 0.2,
    // hence 0.93. The third ends at distance 1 and gets 0.
    const Vec3 moved[] = {{1, -1, 0}, {1.4f, -1, 0}, {3, -1, 0}};
    zone->ComputeZoneWeights(moved, 3, w, actor);
    EXPECT_NEAR(w[0], 1.0f, 1e-5);
    EXPECT_NEAR(w[1], 0.93f, 1e-5);
    EXPECT_NEAR(w[2], 0.0f, 1e-5);
}

// Polygons (0 1) in "left", (2 3) in "right"; zones limited to groups.
TEST_F(ZonePropsTest, GroupLimitedWeights) {
    // Vertices 0, 2 and 4 sit at the centre (weight 1), 1 and 3 at distance 0.2 (weight 0.93). No
    // polygon uses vertex 4, so it belongs to no group and gets 0 as soon as the zone names one.
    Actor* actor = Target("hip", {{0, 0, 0}, {0.2f, 0, 0}, {0, 0, 0}, {0.2f, 0, 0}, {0, 0, 0}});
    Geometry* g = actor->geometry;
    for (const char* group : {"left", "right"}) {
        int32_t word = 0;
        const uint32_t mask = FindOrAddGeometryGroup(g, group, &word);
        const int32_t corners[2] = {group[0] == 'l' ? 0 : 2, group[0] == 'l' ? 1 : 3};
        // The group mask must travel in the word that FindOrAddGeometryGroup names; both groups
        // are passed through a single-word array, as word 0.
        uint32_t words[1] = {mask};
        ASSERT_EQ(AddGeometryPolygon(g, corners, 2, nullptr, 0, kPolygonLine, words, 0, nullptr, 0), 1);
    }
    const struct {
        const char* label;
        std::vector<const char*> groups;
        float expected[5];
    } cases[] = {
        {"no groups: every vertex", {}, {1.0f, 0.93f, 1.0f, 0.93f, 1.0f}},
        {"right only", {"right"}, {0, 0, 1.0f, 0.93f, 0}},
        {"left and right", {"left", "right"}, {1.0f, 0.93f, 1.0f, 0.93f, 0}},
        {"a group the mesh lacks", {"head"}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A new zone for each case keeps the groups of one case from adding to the next.
        SphereZoneProp* zone = NewSphereZone(c.label);
        for (const char* name : c.groups) ASSERT_TRUE(zone->AddZoneGroup(name));
        // The -1 shows that excluded vertices have 0 written to them rather than being skipped. A
        // group unknown to the mesh excludes every vertex; it does not count as having no groups.
        float w[5] = {-1, -1, -1, -1, -1};
        zone->ComputeZoneWeights(g->vertices, 5, w, actor);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], c.expected[i], 1e-5) << c.label << ", vertex " << i;
    }
}

TEST_F(ZonePropsTest, GroupLimitedZoneOnAnActorWithoutMeshGivesZero) {
    SphereZoneProp* zone = NewSphereZone();
    zone->AddZoneGroup("left");
    // Without a mesh no point can be matched to a group, so the weights must come out as 0 instead
    // of staying at -1.
    Actor* bare = NewActor("bare");
    const Vec3 points[2] = {{0, 0, 0}, {0.1f, 0, 0}};
    float w[2] = {-1, -1};
    zone->ComputeZoneWeights(points, 2, w, bare);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
}

TEST_F(ZonePropsTest, FitToParentBox) {
    Actor* parent = NewActor("chest");
    SphereZoneProp* zone = NewSphereZone();
    zone->CreateDefaultChannels();
    zone->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
    const float box[6] = {-1.0f, 2.0f, 0.0f, 1.0f, 3.0f, 0.5f};  // 2 x 1 x 0.5
    std::copy(box, box + 6, parent->bounds);
    zone->FitToParent();
    // The centre of the box, (0, 2.5, 0.25), goes to the translation channels (kinds 4 to 6). The
    // scale (kind 10) becomes 1.6, which is 0.8 times the longest side, 2.
    const struct {
        int32_t kind;
        float value;
    } cases[] = {{10, 1.6f}, {4, 0.0f}, {5, 2.5f}, {6, 0.25f}};
    for (const auto& c : cases) {
        Channel* channel = zone->FindChannelByKind(c.kind);
        ASSERT_NE(channel, nullptr) << c.kind;
        float v = 0;
        channel->GetValue(&v);
        EXPECT_NEAR(v, c.value, 1e-6) << c.kind;
        // The fit also moves the channel's initial value, so the fitted place counts as its
        // starting state.
        EXPECT_NEAR(channel->initValue, c.value, 1e-6) << c.kind;
    }
}

// The ten transform channels of zones and magnets.
TEST_F(ZonePropsTest, TenDefaultChannels) {
    // Code 0x80023 goes with kind 9 here, whereas the wave deformer makes a channel of the same
    // code with kind 10, so the code alone does not settle the kind. The name column is the item
    // number that LocalizedName looks up under 1028.
    const struct {
        TypeCode code;
        int32_t kind;
        int16_t name;
        float value, minimum, scale;
    } expected[] = {
        {kPropagatingScaleChannelCode, 10, 5, 1.0f, 0.001f, 0.004f},
        {0x80021, 7, 6, 1.0f, 0.001f, 0.004f},
        {0x80022, 8, 7, 1.0f, 0.001f, 0.004f},
        {0x80023, 9, 8, 1.0f, 0.001f, 0.004f},
        {kRotateYChannelCode, 2, 10, 0.0f, kChannelDefaultMin, 1.0f},
        {kRotateXChannelCode, 1, 9, 0.0f, kChannelDefaultMin, 1.0f},
        {kRotateZChannelCode, 3, 11, 0.0f, kChannelDefaultMin, 1.0f},
        {kTranslateXChannelCode, 4, 12, 0.0f, kChannelDefaultMin, 0.002f},
        {kTranslateYChannelCode, 5, 13, 0.0f, kChannelDefaultMin, 0.002f},
        {kTranslateZChannelCode, 6, 14, 0.0f, kChannelDefaultMin, 0.002f},
    };
    SphereZoneProp* zone = NewSphereZone();
    auto* magnet = NewMade<MagnetDeformerProp>(kMagnetDeformerPropCode, "magnet");
    magnet->InitDeformer();
    zone->CreateDefaultChannels();
    magnet->CreateDefaultChannels();
    for (Actor* prop : {static_cast<Actor*>(zone), static_cast<Actor*>(magnet)}) {
        ASSERT_EQ(prop->channels->Count(), 10) << prop->internalName;
        for (int32_t i = 1; i <= 10; ++i) {
            const auto& e = expected[i - 1];
            Channel* c = ChannelInList(prop->channels, i);
            SCOPED_TRACE(std::string(prop->internalName) + " channel " + std::to_string(i));
            EXPECT_EQ(c->GetTypeCode(), e.code);
            EXPECT_EQ(c->kind, e.kind);
            // The names depend on the language, so they are compared with the localised text
            // rather than with fixed words.
            EXPECT_EQ(std::string(c->internalName), LocalizedName(1028, e.name));
            float v = -1;
            c->GetValue(&v);
            EXPECT_EQ(v, e.value);
            EXPECT_EQ(c->initValue, e.value);
            EXPECT_EQ(c->minValue, e.minimum);
            EXPECT_EQ(c->trackingScale, e.scale);
            EXPECT_EQ(c->secondScale, e.scale);
            EXPECT_EQ(c->ownerActor, prop);
        }
    }
}

TEST_F(ZonePropsTest, BuildSphereMakesAUnitBallAboutTheOrigin) {
    SetStockGeometryLoader(LoadBall);
    SphereZoneProp* zone = NewSphereZone();
    zone->BuildSphere();
    EXPECT_EQ(loadedStockPath, kZoneBallGeometryPath);
    ASSERT_NE(zone->geometry, nullptr);
    // The stock ball has radius 0.05 about (0, 0.05, 0). Moving it down by 0.05 and enlarging it
    // 20 times gives these points: (0, 0.1, 0) becomes (0, 1, 0) and (0.05, 0.05, 0) becomes (1,
    // 0, 0).
    const Vec3 expected[] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(zone->geometry->vertices[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(zone->geometry->vertices[i].y, expected[i].y, 1e-5) << i;
        EXPECT_NEAR(zone->geometry->vertices[i].z, expected[i].z, 1e-5) << i;
        EXPECT_NEAR(Vec3Length(zone->geometry->vertices[i]), 1.0f, 1e-5) << i;
    }
    ASSERT_NE(zone->trackingBox, nullptr) << "the tracking box is a copy of the mesh";
    // The box must be a mesh of its own with equal vertices, not a second pointer to the drawn
    // one.
    EXPECT_NE(zone->trackingBox, zone->geometry);
    EXPECT_EQ(zone->trackingBox->vertexCount, 6);
    EXPECT_EQ(zone->trackingBox->vertices[2].x, zone->geometry->vertices[2].x);
    // The end point is 0.6 although the enlarged ball reaches y = 1; the second kind, whose ball
    // keeps its size, has it at the top of the mesh, 0.1.
    EXPECT_EQ(zone->endPoint.y, 0.6f);
    EXPECT_NEAR(zone->bounds[0], -1.0f, 1e-5);
    EXPECT_NEAR(zone->bounds[4], 1.0f, 1e-5);

    auto* second = NewMade<Spheres2ZoneProp>(kSpheres2ZonePropCode, "second");
    second->InitDefaults();
    second->BuildSphere();
    ASSERT_NE(second->geometry, nullptr);
    EXPECT_NEAR(second->geometry->vertices[1].y, 0.1f, 1e-6) << "the second kind keeps the stock ball";
    EXPECT_EQ(second->endPoint.y, 0.1f);
    for (const Actor* built : {static_cast<const Actor*>(zone), static_cast<const Actor*>(second)}) {
        EXPECT_EQ(built->geometrySourceKind, kGeometrySourceObjFile) << built->internalName;
        EXPECT_STREQ(built->geometrySourcePath, kZoneBallGeometryPath) << built->internalName;
    }
}

TEST_F(ZonePropsTest, BuildSphereColoursThePreviewMaterial) {
    SetStockGeometryLoader(LoadBall);
    SphereZoneProp* zone = NewSphereZone();
    MaterialRecord* preview = CreateMaterialRecord();
    ASSERT_NE(preview, nullptr);
    CopyToField(preview->name, "Preview");
    // The material has to be attached before the build, because BuildSphere is the call that
    // colours it.
    zone->materials = preview;
    zone->BuildSphere();
    EXPECT_EQ(preview->KdColor[1], 0.764965f);
    EXPECT_EQ(preview->KsColor[0], 0.1f);
    EXPECT_EQ(preview->KsColor[3], 1.0f);
}

TEST_F(ZonePropsTest, InitZoneLook) {
    auto* prop = static_cast<Prop*>(NewActor("ball", kPropCode));
    // Both fields start non-zero so that their reset to 0 can be seen.
    prop->kindWord = 13;
    prop->smartParent = 1;
    prop->materials = CreateMaterialRecord();
    InitZoneLook(prop);
    EXPECT_TRUE(prop->flags & kActorCustomMaterial);
    EXPECT_EQ(prop->kindWord, 0);
    EXPECT_EQ(prop->smartParent, 0);
    EXPECT_EQ(prop->displayMode, kDisplayModeEdgesOnly);
    for (const float* colour : {prop->materials->KdColor, prop->materials->KsColor, prop->materials->KaColor}) {
        EXPECT_EQ(colour[0], 0.0f);
        EXPECT_EQ(colour[1], 1.0f);
        EXPECT_EQ(colour[3], 1.0f);
    }
}

// Without the ball a zone has no mesh, and no geometry source that a
// written scene would name.
TEST_F(ZonePropsTest, NoBallMeansNoMeshAndNoDrawing) {
    SetStockGeometryLoader(LoadNoStockGeometry);
    SphereZoneProp* zone = NewSphereZone();
    zone->BuildSphere();
    EXPECT_EQ(zone->geometry, nullptr);
    EXPECT_EQ(zone->geometrySourceKind, kGeometrySourceNone);
    auto* second = NewMade<Spheres2ZoneProp>(kSpheres2ZonePropCode, "second");
    second->InitDefaults();
    second->BuildSphere();
    EXPECT_EQ(second->geometry, nullptr);
    EXPECT_EQ(second->geometrySourceKind, kGeometrySourceNone);
    EXPECT_EQ(zone->PrepareDraw(nullptr, false, false, nullptr, nullptr), 0);
    // Box sizes passed in by hand make no tracking box either, since with no ball there is no mesh
    // to copy.
    zone->BuildBoxGeometry(1, 1, 1, 0, 0, 0);
    EXPECT_EQ(zone->trackingBox, nullptr);
}

TEST_F(ZonePropsTest, Spheres2ZoneComputesNoWeights) {
    auto* zone = NewMade<Spheres2ZoneProp>(kSpheres2ZonePropCode, "second");
    zone->InitDefaults();
    const Vec3 points[1] = {{0, 0, 0}};
    float w[1] = {-1.0f};
    zone->ComputeZoneWeights(points, 1, w, NewActor("hip"));
    // The array is left untouched rather than cleared, so a caller has to fill it before asking
    // this kind of zone.
    EXPECT_EQ(w[0], -1.0f);
}

}  // namespace
