/*
 * Checks how a base prop and a magnet deform the vertices of a target body part. Tests of the base
 * prop alone cover its defaults, its fit to the parent's bounds and the loading of its mesh,
 * either through a replaced stock loader or from a temporary folder. The magnet tests build a
 * chain of target, base prop and magnet, change magnet channels, refresh the transforms and then
 * run Deform on a small point list. Base prop and magnet point at each other, so several tests
 * destroy or detach one end and check that the other no longer refers to it. Matrices must be
 * updated after a channel change and before Deform, which the fixture's helpers take care of.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/FixedField.h"
#include "engine/figures/DeformerProps.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/ResourceByteOrder.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxResources.h"
#include "tests/engine/figures/CameraTestSupport.h"
#include "tests/engine/figures/DeformerTestSupport.h"

namespace {

// Replaces the stock loader: it opens no file, notes the requested path in loadedStockPath so that
// a test can compare it, and gives the prop a fixed triangle.
bool LoadTriangle(Actor* prop, const char* path) {
    loadedStockPath = path;
    prop->geometry = PointMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    return true;
}

// Puts the new record at the head of the actor's list, so the record added last comes first. It
// must be called before LoadGeometry, which gives colours to records that already exist under a
// matching name.
MaterialRecord* NamedMaterial(Actor* actor, const char* name) {
    MaterialRecord* record = CreateMaterialRecord();
    CopyToField(record->name, name);
    record->next = actor->materials;
    actor->materials = record;
    return record;
}

class BasePropTest : public DeformerTest {
protected:
    // Creates no channels. A test that looks up or counts channels has to call
    // CreateDefaultChannels itself.
    BaseProp* NewBase() {
        auto* base = NewMade<BaseProp>(kBasePropCode, "base");
        base->InitBaseProp();
        return base;
    }
};

TEST_F(BasePropTest, Defaults) {
    BaseProp* base = NewBase();
    EXPECT_EQ(base->includeInDepthCue, 0);
    EXPECT_EQ(base->dynamicsLock, 1);
    EXPECT_EQ(base->deformerProp, nullptr);
    EXPECT_TRUE(base->flags & kActorCustomMaterial);
    EXPECT_FALSE(base->flags & kActorCastsShadow);
    EXPECT_TRUE(base->HasConformingLink());
    // A null stream counts as success here, whereas a plain Prop answers -1 to the same call.
    EXPECT_EQ(base->ReadParameterList(nullptr), 0);
    base->CreateDefaultChannels();
    // The expected order of the list, not just its content: the propagating scale (10) comes
    // first, then kinds 2, 1, 3, then the translations 4, 5, 6. Kinds 7, 8 and 9, the scales of
    // the single axes, must be absent. ChannelInList counts from 1, hence kinds[i - 1].
    const int32_t kinds[] = {10, 2, 1, 3, 4, 5, 6};
    ASSERT_EQ(base->channels->Count(), 7) << "no axis scales";
    for (int32_t i = 1; i <= 7; ++i) EXPECT_EQ(ChannelInList(base->channels, i)->kind, kinds[i - 1]) << i;
}

TEST_F(BasePropTest, FitToParentStandsOnTheBottomOfTheBox) {
    Actor* parent = NewActor("hip");
    BaseProp* base = NewBase();
    base->CreateDefaultChannels();
    base->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
    // The three minima come first, then the three maxima: x from -1 to 1, y from 1 to 5, z from
    // -0.5 to 0.5. The prop therefore has to end at x 0 and z 0, the middle of the box, and at y
    // 1, its bottom, with a scale of 6.4.
    const float box[6] = {-1.0f, 1.0f, -0.5f, 1.0f, 5.0f, 0.5f};
    std::copy(box, box + 6, parent->bounds);
    base->FitToParent();
    const struct {
        int32_t kind;
        float value;
    } cases[] = {{10, 6.4f}, {4, 0.0f}, {5, 1.0f}, {6, 0.0f}};
    for (const auto& c : cases) {
        Channel* channel = base->FindChannelByKind(c.kind);
        float v = 0;
        channel->GetValue(&v);
        EXPECT_NEAR(v, c.value, 1e-6) << c.kind;
        // The fitted values become the initial values too, so the fit counts as the rest pose and
        // not as a change made to it.
        EXPECT_NEAR(channel->initValue, c.value, 1e-6) << c.kind;
    }
}

TEST_F(BasePropTest, LoadGeometryWithAndWithoutItsMaterial) {
    SetStockGeometryLoader(LoadTriangle);
    BaseProp* plain = NewBase();
    // The name differs from the "base" that the loader's colours are meant for, so this record has
    // to keep its 1.0 after the load.
    MaterialRecord* other = NamedMaterial(plain, "other");
    plain->LoadGeometry();
    EXPECT_EQ(loadedStockPath, ":Runtime:geometries:deform:base.obj");
    ASSERT_NE(plain->geometry, nullptr);
    // Set by LoadGeometry and not measured from the mesh: the triangle reaches up to y 1, yet the
    // end point lies at 0.1.
    EXPECT_EQ(plain->endPoint.y, 0.1f);
    EXPECT_EQ(other->KdColor[0], 1.0f) << "a material of another name keeps its colours";

    BaseProp* coloured = NewBase();
    MaterialRecord* record = NamedMaterial(coloured, "base");
    coloured->LoadGeometry();
    EXPECT_EQ(record->KdColor[0], 0.819989f);
    EXPECT_EQ(record->KdColor[2], 0.0f);
    EXPECT_EQ(record->KsColor[1], 0.305959f);

    // The six sizes have no effect. The tracking box is a second mesh with the triangle's 3
    // vertices, and its vertex 1 keeps x 1.0. It must be an object separate from the geometry.
    coloured->BuildBoxGeometry(1, 2, 3, 4, 5, 6);
    ASSERT_NE(coloured->trackingBox, nullptr);
    EXPECT_NE(coloured->trackingBox, coloured->geometry);
    EXPECT_EQ(coloured->trackingBox->vertexCount, 3);
    EXPECT_EQ(coloured->trackingBox->vertices[1].x, 1.0f);
}

TEST_F(BasePropTest, StockMeshLoadsFromTheVorizFolder) {
    {
        // This test sets no replacement loader, so the load goes through real files. The inner
        // scope ends this folder's lifetime before the empty one is created below.
        VorizFolder voriz;
        InstallResourceByteOrderCallback();
        PortAddWritableRoot(voriz.Win().c_str());  // the companion file may be written there
        // The prop asks for ":Runtime:geometries:deform:base.obj"; the colons correspond to the
        // slashes of this path inside the folder.
        voriz.Add("Runtime/geometries/deform/base.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl base\nf 1 2 3\n");
        BaseProp* base = NewBase();
        // Remembered because loading opens a companion resource file for a while. Afterwards the
        // prop must hold its former reference again, or later resource calls would use a closed
        // file.
        const int16_t ownFile = base->resourceFile;
        base->LoadGeometry();
        ASSERT_NE(base->geometry, nullptr);
        EXPECT_EQ(base->geometry->vertexCount, 3);
        EXPECT_EQ(base->resourceFile, ownFile);  // no reference to the closed companion
        EXPECT_EQ(base->geometrySourceKind, 6);
        EXPECT_STREQ(base->geometrySourcePath, ":Runtime:geometries:deform:base.obj");
        EXPECT_EQ(ToolboxCurrentResourceFile(), kToolboxNoResourceFile);  // the companion is closed again
    }
    // A Voriz folder without the file leaves the prop without a mesh.
    VorizFolder empty;
    BaseProp* missing = NewBase();
    missing->LoadGeometry();
    EXPECT_EQ(missing->geometry, nullptr);
}

TEST_F(BasePropTest, DrawingWithoutGeometryAnswersZero) {
    SetStockGeometryLoader(LoadNoStockGeometry);
    BaseProp* base = NewBase();
    // The second call shows that a draw which found no mesh leaves the prop in a state where
    // drawing again still answers 0.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(base->PrepareDraw(nullptr, false, false, nullptr, nullptr), 0);
    EXPECT_EQ(base->geometry, nullptr);
}

// Target (a body part with a mesh), its base prop and the magnet parented
// to the base prop, all at rest with identity transforms.
class MagnetTest : public DeformerTest {
protected:
    // The order matters: each prop gets its channels before it is placed below its parent, and the
    // magnet is linked once the base prop exists. SetBaseProp fills both ends, magnet_->baseProp
    // and base_->deformerProp. The final Update makes the matrices current, so a test may call
    // Deform straight away.
    void SetUp() override {
        DeformerTest::SetUp();
        target_ = Target("hip", {{1, 0, 0}, {0, 0, 2}});
        base_ = NewMade<BaseProp>(kBasePropCode, "base");
        base_->InitBaseProp();
        base_->CreateDefaultChannels();
        base_->SetParent(target_, 0, 0, 0, nullptr, 0, 0);
        magnet_ = NewMade<MagnetDeformerProp>(kMagnetDeformerPropCode, "magnet");
        magnet_->InitMagnet();
        magnet_->CreateDefaultChannels();
        magnet_->SetParent(base_, 0, 0, 0, nullptr, 0, 0);
        ASSERT_TRUE(magnet_->SetBaseProp(base_));
        Update();
    }
    // Starting at the target is enough, because the base prop hangs below it and the magnet below
    // the base prop.
    void Update() { Actor::UpdateSubtree(target_); }
    // Sets one channel and refreshes the matrices. Earlier moves stay in force, so Move(2, ...)
    // followed by Move(4, ...) leaves the magnet both turned and shifted.
    void Move(int32_t kind, float v) {
        magnet_->FindChannelByKind(kind)->SetValue(v);
        Update();
    }
    // The vertices after one Deform with the weights (1 each by default).
    std::vector<Vec3> Deformed(bool perVertex, float value, std::vector<Vec3> points = {{1, 0, 0}, {0, 0, 2}},
                               std::vector<float> weights = {}) {
        // The points are passed by value, so each call starts from the undeformed positions and
        // results do not add up. An explicit weight list needs one entry per point, since Deform
        // gets a bare pointer and only the number of points.
        if (weights.empty()) weights.assign(points.size(), 1.0f);
        // Written on each call, because the mode is a field of the magnet and would otherwise
        // carry over from the previous call.
        magnet_->transformPerVertex = perVertex ? 1 : 0;
        magnet_->Deform(points.data(), static_cast<int32_t>(points.size()), value, nullptr, weights.data(), target_,
                        nullptr);
        return points;
    }
    static void ExpectNear(const Vec3& a, const Vec3& b, const std::string& label) {
        EXPECT_NEAR(a.x, b.x, 1e-5) << label;
        EXPECT_NEAR(a.y, b.y, 1e-5) << label;
        EXPECT_NEAR(a.z, b.z, 1e-5) << label;
    }

    Actor* target_ = nullptr;
    BaseProp* base_ = nullptr;
    MagnetDeformerProp* magnet_ = nullptr;
};

TEST_F(MagnetTest, InitMagnet) {
    EXPECT_EQ(magnet_->transformPerVertex, 1);
    EXPECT_EQ(magnet_->includeInDepthCue, 0);
    EXPECT_EQ(magnet_->dynamicsLock, 1);
    EXPECT_EQ(base_->deformerProp, magnet_);
    EXPECT_EQ(magnet_->baseProp, base_);
}

TEST_F(MagnetTest, MovedMagnetPullsTheVertices) {
    Move(5, 1.0f);  // translateY
    // The two modes read the value differently. With the magnet moved up by 1, whole mode treats
    // any tested value other than 0 as "on", so 0.5 still gives the full shift of 1. Per-vertex
    // mode multiplies by it, so 0.5 gives 0.5.
    const struct {
        const char* label;
        bool perVertex;
        float value;
        float dy;
    } cases[] = {
        {"whole mode", false, 1.0f, 1.0f},
        {"per-vertex mode", true, 1.0f, 1.0f},
        {"whole mode, value 0.5 only switches it on", false, 0.5f, 1.0f},
        {"per-vertex mode, value 0.5 halves it", true, 0.5f, 0.5f},
        {"whole mode, value 0", false, 0.0f, 0.0f},
        {"per-vertex mode, value 0", true, 0.0f, 0.0f},
        {"per-vertex mode, value 1e-5 deforms", true, 0.00001f, 0.00001f},
    };
    for (const auto& c : cases) {
        const std::vector<Vec3> out = Deformed(c.perVertex, c.value);
        ExpectNear(out[0], {1, c.dy, 0}, c.label);
        ExpectNear(out[1], {0, c.dy, 2}, c.label);
    }
}

TEST_F(MagnetTest, TurnedMagnetWithHalfWeight) {
    Move(2, 90.0f);  // rotateY
    const std::vector<Vec3> full = Deformed(true, 1.0f, {{1, 0, 0}});
    ASSERT_NEAR(std::fabs(full[0].z), 1.0f, 1e-5) << "a quarter turn about y";
    // The sign is taken from the fully weighted result, so the checks below hold whichever way a
    // positive angle turns.
    const float side = full[0].z > 0 ? 1.0f : -1.0f;
    // Both the sine and the cosine of 45 degrees, about 0.7071.
    const float h = std::sqrt(0.5f);

    const std::vector<Vec3> perVertex = Deformed(true, 1.0f, {{1, 0, 0}}, {0.5f});
    ExpectNear(perVertex[0], {h, 0, side * h}, "per-vertex: turned by 45 degrees");
    // Whole mode blends positions instead of angles. Halfway between (1, 0, 0) and (0, 0, side)
    // lies (0.5, 0, side x 0.5), whose distance from the axis is about 0.7071. The per-vertex
    // result above stays on the circle at distance 1.
    const std::vector<Vec3> whole = Deformed(false, 1.0f, {{1, 0, 0}}, {0.5f});
    ExpectNear(whole[0], {0.5f, 0, side * 0.5f}, "whole: the chord's midpoint");
    EXPECT_NEAR(std::hypot(whole[0].x, whole[0].z), h, 1e-5);

    for (const bool mode : {true, false}) {
        const std::vector<Vec3> still = Deformed(mode, 1.0f, {{1, 0, 0}}, {0.0f});
        ExpectNear(still[0], {1, 0, 0}, mode ? "per-vertex, weight 0" : "whole, weight 0");
    }
}

TEST_F(MagnetTest, ScaledTargetAtRest) {
    AddChannelTo(target_, kScaleChannelCode, "scale", 10, 2.0f);
    Update();
    ASSERT_NEAR(target_->geometryMatrix[0], 2.0f, 1e-6);
    // Index 1 is the default point (0, 0, 2). With the target scaled by 2 it comes out at (0, 0,
    // 1) in whole mode, even with weight 1 and an unmoved magnet; per-vertex mode leaves it at z
    // 2.
    ExpectNear(Deformed(false, 1.0f)[1], {0, 0, 1}, "whole mode halves every vertex although the magnet rests");
    ExpectNear(Deformed(true, 1.0f)[1], {0, 0, 2}, "per-vertex mode moves nothing");
}

TEST_F(MagnetTest, PerVertexPassRestoresTheMagnetsTransforms) {
    Move(2, 30.0f);
    Move(4, 0.5f);
    // Copies, not references, so they keep the state from before the pass and can be compared with
    // the magnet's matrices afterwards.
    const Matrix4 local = magnet_->localMatrix;
    const Matrix4 geometry = magnet_->geometryMatrix;
    // Neither weight is 0 or 1, and they differ, so a partly weighted transform left over from
    // either vertex would show up in the comparison.
    Deformed(true, 1.0f, {{1, 0, 0}, {0, 1, 0}}, {0.25f, 0.75f});
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(magnet_->localMatrix[i], local[i], 1e-6) << i;
        EXPECT_NEAR(magnet_->geometryMatrix[i], geometry[i], 1e-6) << i;
    }
}

TEST_F(MagnetTest, WithoutBasePropNothingMoves) {
    // The magnet is really displaced, so an active deformer would lift the vertex to (1, 1, 0).
    // Without this move, an unchanged vertex would prove nothing.
    Move(5, 1.0f);
    magnet_->SetBaseProp(nullptr);
    EXPECT_EQ(base_->deformerProp, nullptr);
    for (const bool mode : {true, false}) ExpectNear(Deformed(mode, 1.0f)[0], {1, 0, 0}, "no base prop");
}

TEST_F(MagnetTest, DestroyingTheMagnetClearsItsBaseProp) {
    Destroy(magnet_);
    EXPECT_EQ(base_->deformerProp, nullptr);

    // A base prop that names a magnet on its own (as a read file may).
    auto* other = NewMade<MagnetDeformerProp>(kMagnetDeformerPropCode, "other");
    other->InitMagnet();
    // This links one direction only: the base prop names the magnet while other->baseProp stays
    // null. Destroying that magnet must still clear the base prop's pointer, so the clean-up
    // cannot rely on the magnet's own link.
    EXPECT_TRUE(base_->SetDeformerProp(other));
    EXPECT_EQ(other->baseProp, nullptr);
    Destroy(other);
    EXPECT_EQ(base_->deformerProp, nullptr);

    // A refused object returns false and leaves deformerProp null. Neither a body part nor a zone
    // is accepted.
    EXPECT_FALSE(base_->SetDeformerProp(target_)) << "only a deformer prop";
    EXPECT_FALSE(base_->SetDeformerProp(NewFixedZone("zone", {1})));
    EXPECT_EQ(base_->deformerProp, nullptr);
}

TEST_F(MagnetTest, DestroyingTheBasePropStopsTheMagnet) {
    Move(5, 1.0f);
    // The magnet was parented to the base prop but must outlive it, with a null baseProp and a
    // Deform that leaves the points alone.
    Destroy(base_);
    EXPECT_EQ(magnet_->baseProp, nullptr);
    ExpectNear(Deformed(true, 1.0f)[0], {1, 0, 0}, "no base prop");
}

TEST_F(MagnetTest, BlendMatrixWithIdentity) {
    Matrix4 source;
    // Sixteen different values, 1 to 16, so that a mixed-up element shows in the results.
    for (int i = 0; i < 16; ++i) source[i] = static_cast<float>(i + 1);
    Matrix4 out;
    BlendMatrixWithIdentity(source, out, 0.5f);
    EXPECT_EQ(out[0], 1.0f);   // (1 - 1) x 0.5 + 1
    EXPECT_EQ(out[5], 3.5f);   // (6 - 1) x 0.5 + 1
    EXPECT_EQ(out[1], 1.0f);   // 2 x 0.5
    EXPECT_EQ(out[12], 6.5f);  // 13 x 0.5
    BlendMatrixWithIdentity(source, out, 0.0f);
    // Indices 0, 5, 10 and 15 form the diagonal. A weight of 0 must give the exact identity,
    // whatever the source holds.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(MagnetTest, LoadGeometryColours) {
    SetStockGeometryLoader(LoadTriangle);
    // Both records exist before the load and are matched by name; the triangle itself brings no
    // materials. Each name has its own set of colours.
    MaterialRecord* first = NamedMaterial(magnet_, "magnet1");
    MaterialRecord* second = NamedMaterial(magnet_, "magnet2");
    magnet_->LoadGeometry();
    EXPECT_EQ(loadedStockPath, ":Runtime:geometries:deform:magnet.obj");
    ASSERT_NE(magnet_->geometry, nullptr);
    EXPECT_EQ(magnet_->endPoint.y, 0.9f);
    EXPECT_EQ(first->KdColor[0], 0.764965f);
    EXPECT_EQ(second->KsColor[2], 0.0727855f);
}

}  // namespace
