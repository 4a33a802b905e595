/*
 * Checks what an actor derives from a mesh it is given: tracking box, bounds, working copies,
 * material records, indicators, bone meshes and display mode, and how it switches to alternate
 * meshes. The usual path is to make an actor, build a small mesh in code, hand it to SetGeometry
 * and read the actor's fields. The later tests take their meshes from resource blocks and OBJ
 * files. Those that load alternates publish a GeometryCache through GetFileIoState(); that pointer
 * is shared state, so they destroy the scene while the cache is still alive and then clear the
 * pointer.
 */
#include <cstring>
#include <string>
#include <vector>

#include "base/ScopedRestore.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/MeshHolders.h"
#include "engine/channels/MorphChannel.h"
#include "engine/figures/Props.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/WorkingCopy.h"
#include "engine/fileio/GeometryCache.h"
#include "tests/engine/actors/ActorFilesTestSupport.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/fileio/GeometrySamples.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

namespace {

using ActorMeshTest = ActorModelTest;

// Extents of a mesh's vertices per axis.
Vec3 Extent(const Geometry* g) {
    // The limits start inverted so that the first vertex replaces both. A mesh without vertices
    // would answer -2e9 on each axis, so callers pass a mesh that has some.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int32_t i = 0; i < g->vertexCount; ++i)
        for (int k = 0; k < 3; ++k) {
            Vec3Component(lo, k) = std::min(Vec3Component(lo, k), Vec3Component(g->vertices[i], k));
            Vec3Component(hi, k) = std::max(Vec3Component(hi, k), Vec3Component(g->vertices[i], k));
        }
    return Vec3Sub(hi, lo);
}

// A box 2 x 4 x 8 centred at (1, 2, 3).
Geometry* MakeBlock() {
    // Four vertices and two triangles are enough to span the box: x runs 0 to 2, y 0 to 4 and z -1
    // to 7. Having two faces matters, because a generated box has six and the tests tell a copy of
    // the mesh from a box by that count.
    return MakeMesh({{0, 0, -1}, {2, 0, -1}, {2, 4, -1}, {0, 4, 7}}, {{0, 1, 2}, {0, 2, 3}}, "skin");
}

TEST_F(ActorMeshTest, TheTrackingBoxFollowsTheKindOfActor) {
    // The face count shows which shape was built: 6 for a box, 2 for the ground or for a copy of
    // the two-triangle block. The scale is the box's size against the mesh: a body part's box is
    // shrunk to 0.75, so the block's 2 x 4 x 8 becomes 1.5 x 3 x 6, while a prop's box keeps the
    // full size.
    const struct {
        const char* label;
        const char* name;
        TypeCode code;
        bool makeBox;
        float scale;
        int32_t faces;
    } cases[] = {
        {"body part", "hip", kBodyPartCode, true, 0.75f, 6},
        {"prop", "ball", kPropCode, true, 1.0f, 6},
        {"ground", "GROUND", kPropCode, true, 1.0f, 2},
        {"ground with a suffix", "GROUND:2", kPropCode, true, 1.0f, 2},
        {"no box: a full copy", "plain", kPropCode, false, 1.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = NewActor(c.name, c.code);
        // The name is written straight into the field, without the step in SetInternalName that
        // makes names unique, so the actor carries exactly the text of the case when SetGeometry
        // looks at it.
        std::strcpy(a->internalName, c.name);
        ASSERT_EQ(a->SetGeometry(MakeBlock(), nullptr, c.makeBox), 0);
        ASSERT_NE(a->trackingBox, nullptr);
        EXPECT_EQ(a->trackingBox->polygonCount, c.faces);
        const Vec3 e = Extent(a->trackingBox);
        EXPECT_FLOAT_EQ(e.x, 2.0f * c.scale);
        EXPECT_FLOAT_EQ(e.z, 8.0f * c.scale);
        // The centre is that of the mesh and does not depend on the scale: (0 + 4) / 2 = 2 on y
        // and (-1 + 7) / 2 = 3 on z, also for the body part with its smaller box.
        EXPECT_EQ(a->centre.y, 2.0f);
        EXPECT_EQ(a->centre.z, 3.0f);
        // The bounds come from the box.
        EXPECT_FLOAT_EQ(a->bounds[4] - a->bounds[1], 4.0f * c.scale);
        EXPECT_NE(a->meshCopy, nullptr);
        EXPECT_NE(a->boxCopy, nullptr);
        // A new mesh arrives with its normals marked as out of date, so whoever needs them has to
        // have them computed first.
        EXPECT_TRUE(AreGeometryNormalsDirty(a->geometry));
        EXPECT_EQ(a->volume, 1.0);
        if (c.makeBox) {
            // A built shape, box or ground, carries the "Preview" material in its first slot. The
            // full copy keeps the mesh's own materials, so it is left out of this check.
            EXPECT_EQ(a->trackingBox->materials[0].record->name, std::string("Preview"));
        }
    }
}

TEST_F(ActorMeshTest, FlatMeshesEmptyActorsAndNullMeshes) {
    Actor* empty = NewActor("empty", kPropCode);
    // The first three bounds are the low corner and the last three the high corner. An actor
    // without a mesh still has a box with some volume, 0 to 0.2 on each axis.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(empty->bounds[k], 0.0f);
        EXPECT_EQ(empty->bounds[3 + k], 0.2f);
    }
    Actor* flat = NewActor("flat", kPropCode);
    // All vertices lie at z = 3, so the z extent is zero. The high bound is then pushed out by
    // 0.2, from 3 to 3.2, while x keeps its real 0 to 1.
    ASSERT_EQ(flat->SetGeometry(MakeSquare(0, 0, 3), nullptr, false), 0);
    EXPECT_EQ(flat->bounds[2], 3.0f);
    EXPECT_FLOAT_EQ(flat->bounds[5], 3.2f);  // no z extent
    EXPECT_EQ(flat->bounds[3], 1.0f);

    // The answer 1 does not mean that nothing happened: the call refuses the null mesh but has
    // already let go of the old one, so the actor ends up without a mesh.
    EXPECT_EQ(flat->SetGeometry(nullptr, nullptr, true), 1);
    EXPECT_EQ(flat->geometry, nullptr);  // the old mesh was dropped
}

TEST_F(ActorMeshTest, StorageOffsetAndChannelsToldOfANewMesh) {
    Actor* a = NewActor("ball", kPropCode);
    // With no offset argument, SetGeometry takes the storage offset from this global file state.
    // The second call below passes its own offset, and that one is used instead.
    GetFileIoState().decodeOffset = Vec3{0, 0.5f, 0};
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    EXPECT_EQ(a->storageOffset.y, 0.5f);
    const Vec3 given{1, 2, 3};
    auto* morph = static_cast<TargetGeomChannel*>(
        static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, scene_.get(), nullptr)));
    morph->Init("m", 1, Actor::kMorphTargetKind, a, 0);
    // The count is set by hand to match the square's four vertices. SetGeometry compares it with
    // each new mesh: the triangle has three, so the channel is hidden, and the next square brings
    // it back. The channel stays on the actor throughout.
    morph->vertexCount = 4;
    a->AddChannel(morph, 0);
    ASSERT_EQ(a->SetGeometry(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), &given, false), 0);
    EXPECT_EQ(a->storageOffset.z, 3.0f);
    EXPECT_TRUE(morph->IsHidden());  // made for four vertices
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    EXPECT_FALSE(morph->IsHidden());
}

TEST_F(ActorMeshTest, MaterialsBindToTheFigureOrTheActorsOwnRecords) {
    StandardNames names;
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* part = AddPart(figure, "hip");
    ASSERT_EQ(part->SetGeometry(MakeBlock(), nullptr, false), 0);
    // The record the figure answers for "skin" must be the very one the part's mesh points at. The
    // part keeps no list of its own, so GetMaterialList falls through to the figure's list.
    MaterialRecord* skin = nullptr;
    ASSERT_TRUE(figure->FindMaterial("skin", &skin));
    EXPECT_EQ(part->geometry->materials[0].record, skin);
    EXPECT_EQ(part->materials, nullptr);
    EXPECT_EQ(part->GetMaterialList(), figure->materials);

    Actor* custom = AddPart(figure, "chest");
    // The flag has to be set before the mesh goes in, because the records are bound during
    // SetGeometry. With it, a part of a figure gets its own records, just as a prop does.
    custom->flags |= kActorCustomMaterial;
    ASSERT_EQ(custom->SetGeometry(MakeBlock(), nullptr, false), 0);
    ASSERT_NE(custom->materials, nullptr);
    EXPECT_EQ(custom->geometry->materials[0].record, custom->materials);
    EXPECT_EQ(custom->GetMaterialList(), custom->materials);
    // One own record per name, shared by the mesh and its box copy.
    EXPECT_EQ(custom->trackingBox->materials[0].record, custom->materials);
    EXPECT_EQ(custom->materials->next, nullptr);

    Actor* prop = NewActor("ball", kPropCode);
    ASSERT_EQ(prop->SetGeometry(MakeBlock(), nullptr, false), 0);
    ASSERT_NE(prop->materials, nullptr);
    EXPECT_STREQ(prop->materials->name, "skin");
    EXPECT_EQ(prop->GetMaterialList(), prop->materials);  // a prop answers its own records

    // The answer is 1 for a material added, 0 for one that is already there and -1 for a null
    // name. Adding one changes the mesh, so its source becomes custom. The new material takes slot
    // 1, behind "skin" in slot 0.
    EXPECT_EQ(prop->AddMaterialByName("cloth"), 1);
    EXPECT_EQ(prop->geometrySourceKind, kGeometrySourceCustom);
    MaterialRecord* cloth = nullptr;
    EXPECT_TRUE(prop->FindMaterial("cloth", &cloth));
    EXPECT_EQ(prop->geometry->materials[1].record, cloth);
    EXPECT_EQ(part->AddMaterialByName("skin"), 0);  // already there
    EXPECT_EQ(part->AddMaterialByName(nullptr), -1);
}

TEST_F(ActorMeshTest, OriginIndicatorArmsAndChannels) {
    // The arm is 0.4 of the mesh's height, but not less than 0.05: 10 x 0.4 = 4, whereas 0.01 x
    // 0.4 = 0.004 is too short and is raised to 0.05.
    const struct {
        const char* label;
        float height;
        float arm;
    } cases[] = {{"ten units tall", 10.0f, 4.0f}, {"tiny", 0.01f, 0.05f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = NewActor("post", kPropCode);
        ASSERT_EQ(a->SetGeometry(MakeMesh({{0, 0, 0}, {0.001f, c.height, 0.001f}}, {{0, 1}}), nullptr, false), 0);
        Channel* channels[3];
        // These are the channel kinds that SetDisplayOrigin shows and hides along with the
        // indicator. They start hidden, so finding them visible after the call proves that the
        // call did it.
        const int32_t kinds[3] = {17, 19, 21};
        for (int k = 0; k < 3; ++k) {
            channels[k] = AddChannelTo(a, kTranslateXChannelCode, "offset", kinds[k], 0.0f);
            channels[k]->SetHidden(true);
        }
        a->SetDisplayOrigin(1, false);
        ASSERT_NE(a->originIndicator, nullptr);
        ASSERT_NE(a->originIndicatorCopy, nullptr);
        EXPECT_FLOAT_EQ(a->originIndicator->vertices[1].y, c.arm);
        EXPECT_EQ(a->originIndicator->polygonCount, 3);
        for (Channel* ch : channels) EXPECT_FALSE(ch->IsHidden());
        // The second argument decides what switching off does to the channels: with false they
        // stay visible although the indicator is off, with true they are hidden again.
        a->SetDisplayOrigin(0, false);
        for (Channel* ch : channels) EXPECT_FALSE(ch->IsHidden());
        a->SetDisplayOrigin(0, true);
        for (Channel* ch : channels) EXPECT_TRUE(ch->IsHidden());
        // A later build keeps the indicator.
        Geometry* kept = a->originIndicator;
        a->ShowEndPointIndicator(true);
        EXPECT_EQ(a->originIndicator, kept);
        EXPECT_NE(a->endPointIndicatorCopy, nullptr);
    }
}

TEST_F(ActorMeshTest, IndicatorsAreCarriedByTheirPoints) {
    Actor* a = NewActor("post", kPropCode);
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    // The two points are set before the indicators are built, and they differ on x and y, so a
    // mix-up between origin and end point would show in the copies.
    a->SetOrigin(Vec3{1, 0, 0});
    a->SetEndPoint(Vec3{0, 3, 0});
    a->SetDisplayOrigin(1, false);
    a->ShowEndPointIndicator(true);
    // The matrix is changed after the indicators were built, so z = 10 can reach the copies only
    // through the two transform calls that follow.
    MatTranslate(0, 0, 10, a->worldMatrix);
    a->TransformOriginIndicator(nullptr);
    a->TransformEndPointIndicator(nullptr);
    // Vertex 0 is (0, -s, 0); s = 0.4 for a unit square.
    EXPECT_FLOAT_EQ(a->originIndicatorCopy->positions[0].x, 1.0f);
    EXPECT_FLOAT_EQ(a->originIndicatorCopy->positions[0].y, -0.4f);
    EXPECT_FLOAT_EQ(a->originIndicatorCopy->positions[0].z, 10.0f);
    // The end point's y plus vertex 0 of the indicator: 3 - 0.4 = 2.6. The origin indicator is
    // placed the same way, (1, 0, 0) + (0, -0.4, 0), then moved by 10 on z.
    EXPECT_FLOAT_EQ(a->endPointIndicatorCopy->positions[0].y, 2.6f);
}

TEST_F(ActorMeshTest, BoneMeshesInBonesMode) {
    StandardNames names;
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* body = AddPart(figure, "BODY:1");
    Actor* hip = AddPart(figure, "hip");
    // The fields and their copies are set together, because the checks read endPoint as well as
    // endPointCopy and no update runs here to bring them into step.
    hip->originCopy = hip->origin = Vec3{0, 1, 0};
    hip->endPointCopy = hip->endPoint = Vec3{0, 1, 0};  // coincide: lowered by 0.05

    hip->BuildBoneGeometry();
    EXPECT_EQ(hip->geometry, nullptr);  // not in bones mode
    scene_->flags |= kSceneBonesMode;
    // The BODY actor gets no bone mesh even in bones mode. The hip, built under the same flag,
    // does, so the name makes the difference.
    body->BuildBoneGeometry();
    EXPECT_EQ(body->geometry, nullptr);
    hip->BuildBoneGeometry();
    ASSERT_NE(hip->geometry, nullptr);
    // One bone is five vertices and four polygons. Vertices 0, 1, 3 and 4 are the blades at the
    // joint, y = 1, and vertex 2 is left out of that check below.
    EXPECT_EQ(hip->geometry->vertexCount, 5);
    EXPECT_EQ(hip->geometry->polygonCount, 4);
    // A bone without length would have no direction, so the end point is moved down from 1 to
    // 0.95, in the field and in its copy alike.
    EXPECT_FLOAT_EQ(hip->endPointCopy.y, 0.95f);
    EXPECT_FLOAT_EQ(hip->endPoint.y, 0.95f);
    EXPECT_EQ(hip->flags & kActorBoneMesh, kActorBoneMesh);
    EXPECT_EQ(hip->storageOffset.y, 0.0f);
    EXPECT_EQ(hip->GetDisplayMode(0), 1);
    // The blades lie across the bone, at the joint.
    for (int v : {0, 1, 3, 4}) EXPECT_NEAR(std::fabs(hip->geometry->vertices[v].y - 1.0f), 0.0f, 1e-6f);

    // With two body-part children, a line to each.
    Actor* left = AddPart(figure, "lThigh");
    Actor* right = AddPart(figure, "rThigh");
    left->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    right->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    // The mesh has to be built again to take in the new children. Both counts double, from 5 and 4
    // to 10 and 8, as one set of vertices and polygons is made for each child.
    hip->BuildBoneGeometry();
    EXPECT_EQ(hip->geometry->vertexCount, 10);
    EXPECT_EQ(hip->geometry->polygonCount, 8);
    scene_->flags &= ~kSceneBonesMode;
    EXPECT_EQ(hip->GetDisplayMode(0), 1);  // the scene's mode through two USEPARENTs
    // The actor still carries kActorBoneMesh, but with the scene out of bones mode that flag no
    // longer forces wireframe, and the actor's own mode counts.
    hip->displayMode = 5;
    EXPECT_EQ(hip->GetDisplayMode(0), 5);
}

// USEPARENT climbs one step at a time: a body part to its figure, a figure
// (or an actor without one) to the document. A bone mesh in bones mode is
// wireframe whatever the modes.
TEST_F(ActorMeshTest, DisplayModeTakesTheFiguresThenTheDocuments) {
    constexpr int32_t kUseParent = kDisplayModeUseParent;
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* part = AddPart(figure, "hip");
    part->SetFigure(figure);
    Actor* prop = NewActor("ball", kPropCode);
    ASSERT_EQ(prop->figure, nullptr);
    // The expected number stands at just one of the three levels in each row, or at none in the
    // row with bones mode on, so the answer tells which level was asked.
    const struct {
        const char* label;
        Actor* actor;
        int32_t figureMode, ownMode, documentMode;
        bool bones;
        int32_t expected;
    } cases[] = {
        {"part on USEPARENT: its figure's", part, 5, kUseParent, 10, false, 5},
        {"part on USEPARENT: a textured figure in a shaded document", part, 10, kUseParent, 5, false, 10},
        {"part and figure on USEPARENT: the document's", part, kUseParent, kUseParent, 10, false, 10},
        {"part with a mode of its own", part, 5, 15, 10, false, 15},
        {"prop without a figure on USEPARENT: the document's", prop, 5, kUseParent, 4, false, 4},
        {"prop with a mode of its own", prop, 5, 2, 4, false, 2},
        {"bone mesh in bones mode", part, 5, 10, 10, true, 1},
        {"bone mesh, bones mode off", part, 5, kUseParent, 10, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        figure->displayMode = c.figureMode;
        c.actor->displayMode = c.ownMode;
        scene_->displayMode = c.documentMode;
        // The part is marked as a bone mesh in all rows, so the scene's flag alone decides whether
        // the mark counts. The last row shows that without bones mode it has no effect.
        part->flags |= kActorBoneMesh;
        if (c.bones)
            scene_->flags |= kSceneBonesMode;
        else
            scene_->flags &= ~kSceneBonesMode;
        EXPECT_EQ(c.actor->GetDisplayMode(0), c.expected);
        EXPECT_EQ(c.actor->GetDisplayMode(1), c.expected);  // the picking flag changes nothing
    }
    scene_->flags &= ~kSceneBonesMode;
    part->flags &= ~kActorBoneMesh;

    // Without a scene: 1, through the figure or without one.
    part->displayMode = prop->displayMode = kUseParent;
    figure->displayMode = kUseParent;
    // The scene still holds mode 10 from the last row, so the answer 1 shows that it was not
    // asked. ScopedRestore puts the pointer back at the end of the test, before the fixture tears
    // the scene down.
    const ScopedRestore<Scene*> figureLoose(figure->scene, nullptr);
    EXPECT_EQ(part->GetDisplayMode(0), 1);
    const ScopedRestore<Scene*> propLoose(prop->scene, nullptr);
    EXPECT_EQ(prop->GetDisplayMode(0), 1);
}

TEST_F(ActorMeshTest, AlternateRecordsAndSwitchingWithoutACache) {
    RecordingTextSink sink;
    SetMessageSink(&sink);
    Actor* a = NewActor("hat", kPropCode);
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    // The channel is there before the alternates are added, so each added record can raise its
    // limit. Value 0 stands for the actor's own mesh and 1 and 2 for the records in the order they
    // were added, which gives the maximum of 2.
    Channel* geom = AddChannelTo(a, kValueParmChannelCode, "geomChan", Actor::kGeomSwitchKind, 0.0f);
    for (const char* block : {"small", "big"}) {
        auto* record = new AlternateGeom;
        std::strcpy(record->blockName, block);
        std::strcpy(record->path, ":hats:big.obj");
        a->AddAlternateGeom(record);
    }
    EXPECT_EQ(geom->maxValue, 2.0f);
    ASSERT_NE(a->FindAlternateGeom("big"), nullptr);
    EXPECT_EQ(a->FindAlternateGeom("Big"), nullptr);  // exact names
    EXPECT_EQ(a->FindAlternateGeom(nullptr), nullptr);

    Geometry* own = a->geometry;
    a->SwitchGeometry(0);  // never switched: nothing
    a->SwitchGeometry(2);  // no geometry cache: the mesh stays, the file is reported
    EXPECT_EQ(a->geometry, own);
    EXPECT_EQ(a->currentAlternate, 0);
    // A failed switch must not leave the own mesh set aside, or a later return to index 0 would
    // start from a state that was never reached.
    EXPECT_EQ(a->savedMesh, nullptr);
    ASSERT_FALSE(sink.texts.empty());
}


using ActorMeshFilesTest = ActorFilesTest;

// Encodes the same mesh twice into one block, under two names. The first call has no buffer and
// answers the size needed, which sizes the vector; the second fills it. Both calls must get the
// same meshes, names and format, or the size would not fit the data.
std::vector<uint8_t> Block(const Geometry* mesh, int32_t format) {
    const Geometry* meshes[] = {mesh, mesh};
    const char* names[] = {"first", "second"};
    std::vector<uint8_t> bytes(EncodeGeometryBlock(meshes, names, 2, format, nullptr, 0));
    EncodeGeometryBlock(meshes, names, 2, format, bytes.data(), bytes.size());
    return bytes;
}


TEST_F(ActorMeshFilesTest, ResourceMeshesOfEveryFormat) {
    Geometry* sample = MakeSampleMesh(32, 2);
    std::vector<std::pair<int16_t, std::vector<uint8_t>>> blocks;
    // Resource ids are 100 plus the format, so formats 2 to 7 become ids 102 to 107 and an id
    // passed to the loader names its format.
    for (int16_t format = 2; format <= 7; ++format) blocks.push_back({static_cast<int16_t>(100 + format), Block(sample, format)});
    const int16_t file = ResourceFile("parts.rsr", blocks);
    // The current resource file is set to none, so a load can succeed only by way of the actor's
    // own file. The loader has to put this setting back, which is compared after each load.
    ToolboxUseResourceFile(kToolboxNoResourceFile);
    const int16_t before = ToolboxCurrentResourceFile();
    for (int16_t format = 2; format <= 7; ++format) {
        SCOPED_TRACE(format);
        Actor* a = NewProp("part");
        a->resourceFile = file;
        ASSERT_TRUE(a->LoadGeometryResource(100 + format));
        ASSERT_NE(a->geometry, nullptr);
        EXPECT_EQ(a->geometry->vertexCount, 6);
        EXPECT_EQ(a->geometry->polygonCount, 3);
        EXPECT_EQ(a->geometrySourceKind, kGeometrySourceResource);
        EXPECT_EQ(a->geometrySourceId, 100 + format);
        EXPECT_NE(a->trackingBox, nullptr);
        EXPECT_NE(a->meshCopy, nullptr);
        EXPECT_GE(a->geometry->materialCount, 1);  // "Preview" at least
        EXPECT_EQ(ToolboxCurrentResourceFile(), before);
    }
    // A missing resource installs nothing and changes nothing.
    Actor* a = NewProp("missing");
    a->resourceFile = file;
    // Id 999 is not among 102 to 107. The failed load must leave the mesh and the source fields
    // untouched and still restore the current file.
    EXPECT_FALSE(a->LoadGeometryResource(999));
    EXPECT_EQ(a->geometry, nullptr);
    EXPECT_EQ(a->geometrySourceKind, kGeometrySourceNone);
    EXPECT_EQ(ToolboxCurrentResourceFile(), before);
    // Without any resource file the actor finds none.
    a->resourceFile = kNoResourceFile;
    EXPECT_EQ(a->UseResourceFile(), -1);
    ToolboxCloseResourceFile(file);
    FreeGeometry(sample);
}

// A switch to an alternate whose file is not there is said once per frame:
// the updates of one frame (a preview draws through several) do not try it
// again, whatever they ask for between; an update at another frame forgets
// the failure, so the frame's return tries the file again and takes it once
// it is there.
TEST_F(ActorMeshFilesTest, AFailedSwitchIsTriedAndSaidOncePerFrame) {
    // The cache is a local and dies before the fixture's members do. The scene is therefore reset
    // by hand at the end, since its actors may still hold meshes of this cache.
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    // The steps below move the frame on the scene's movie info, so this must be the one that
    // CurrentMovieInfo answers.
    ASSERT_EQ(CurrentMovieInfo(), scene_->movieInfo);
    const std::string lifted = VorizFile("lifted.obj", kLiftedSquareObj);
    // Alternate 1's file (a triangle) is put in place at the first step that
    // has it there and stays; alternate 2's file is always there.
    struct Step {
        float frame;
        int32_t index;
        bool there;
        int32_t held;  // the alternate held after the step, 0 for the own mesh
        size_t said;   // messages said so far in the case
    };
    // In the first case the file appears during frame 5, yet that step still holds 0 and says
    // nothing new, because the failure of that frame is remembered; frame 7 then takes it. In the
    // last case alternate 2 is held when alternate 1 fails again: the actor keeps 2 and does not
    // fall back to its own mesh.
    const struct {
        const char* label;
        std::vector<Step> steps;
    } cases[] = {
        {"said once per frame, taken the frame after it appears",
         {{5, 1, false, 0, 1}, {5, 1, false, 0, 1}, {5, 1, false, 0, 1}, {6, 1, false, 0, 2}, {6, 1, false, 0, 2},
          {5, 1, false, 0, 3}, {5, 1, true, 0, 3}, {7, 1, true, 1, 3}, {7, 0, true, 0, 3}}},
        {"back after a frame on the own mesh, the file there by then",
         {{5, 1, false, 0, 1}, {6, 0, false, 0, 1}, {5, 1, true, 1, 1}}},
        {"back after a frame on the own mesh, the file still missing",
         {{5, 1, false, 0, 1}, {6, 0, false, 0, 1}, {5, 1, false, 0, 2}}},
        {"the own mesh asked within the failed frame",
         {{5, 1, false, 0, 1}, {5, 0, false, 0, 1}, {5, 1, false, 0, 1}}},
        {"failed at 5, taken at 6, back at 5",
         {{5, 1, false, 0, 1}, {6, 1, true, 1, 1}, {5, 1, true, 1, 1}}},
        {"another alternate taken at 6, back at 5",
         {{5, 1, false, 0, 1}, {6, 2, false, 2, 1}, {5, 1, false, 2, 2}}},
    };
    // Indexed by the alternate held: own square, triangle, lifted square. Entries 0 and 2 both
    // have four vertices, so the steps also look at z of vertex 2, which is 0 for the own mesh and
    // 0.5 for the lifted one.
    const int32_t vertexCounts[] = {4, 3, 4};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = NewProp("hat");
        ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, true), 0);
        // A file put in place stays there for the rest of the test, so each case uses a name of
        // its own. With a shared name, later cases would find the file at their first step.
        const std::string name = "later" + std::to_string(++number) + ".obj";
        for (const std::string& path : {"T:\\Voriz\\" + name, lifted}) {
            auto* record = new AlternateGeom;
            std::strcpy(record->blockName, path == lifted ? "lifted" : "later");
            std::strcpy(record->path, path.c_str());
            a->AddAlternateGeom(record);
        }
        Geometry* own = a->geometry;
        const size_t before = sink_.texts.size();
        // The pointer is compared with the own mesh only until the first successful switch. From
        // then on the steps go by vertex count and height, not by address.
        bool put = false, switched = false;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "frame " << step.frame << ", alternate " << step.index
                                            << (step.there ? ", the file there" : ""));
            if (step.there && !put) {
                VorizFile(name, kTriangleObj);
                put = true;
            }
            scene_->movieInfo->SetCurrentFrame(step.frame, 0, false);
            a->SwitchGeometry(step.index);
            EXPECT_EQ(a->currentAlternate, step.held);
            switched = switched || step.held != 0;
            if (!switched) {
                EXPECT_EQ(a->geometry, own);
            }
            ASSERT_NE(a->geometry, nullptr);
            EXPECT_EQ(a->geometry->vertexCount, vertexCounts[step.held]);
            if (step.held == 2) {
                EXPECT_EQ(a->geometry->vertices[2].z, 0.5f);
            } else if (step.held == 0) {
                EXPECT_EQ(a->geometry->vertices[2].z, 0.0f);
            }
            EXPECT_EQ(sink_.texts.size() - before, step.said);
        }
    }

    scene_.reset();  // the actors go before the cache
    GetFileIoState().geometryCache = nullptr;
}

TEST_F(ActorMeshFilesTest, AlternatesSwitchThroughTheCacheAndBack) {
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    const std::string tri = VorizFile("tri.obj", kTriangleObj);
    Actor* a = NewProp("hat");
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, true), 0);
    // These values belong to no real file. They are set so the test can see that a switch leaves
    // them alone and that the return still finds them.
    a->SetGeometrySource(kGeometrySourceObjFile, 0, nullptr, 2, 5, ":hats:square.obj");
    a->storageOffset = Vec3{0, 0.25f, 0};
    // The missing file is added first and becomes index 1, the triangle becomes index 2. The
    // comparison with tri goes by text, since one side is a std::string.
    for (const char* path : {"T:\\Voriz\\missing.obj", tri.c_str()}) {
        auto* record = new AlternateGeom;
        std::strcpy(record->blockName, path == tri ? "tri" : "missing");
        std::strcpy(record->path, path);
        a->AddAlternateGeom(record);
    }
    Geometry* own = a->geometry;
    a->SwitchGeometry(1);  // cannot load: the mesh and index stay, the file is reported
    EXPECT_EQ(a->geometry, own);
    EXPECT_EQ(a->currentAlternate, 0);
    EXPECT_EQ(sink_.texts.size(), 1u);

    a->SwitchGeometry(2);
    EXPECT_EQ(a->currentAlternate, 2);
    ASSERT_NE(a->geometry, nullptr);
    EXPECT_EQ(a->geometry->vertexCount, 3);
    EXPECT_TRUE(cache.HoldsGeometry(a->geometry));
    ASSERT_NE(a->savedMesh, nullptr);
    // The source fields are those of the first mesh.
    EXPECT_EQ(a->geometrySourceKind, kGeometrySourceObjFile);
    EXPECT_STREQ(a->geometrySourcePath, ":hats:square.obj");
    EXPECT_EQ(a->storageOffset.y, 0.25f);

    a->SwitchGeometry(0);
    EXPECT_EQ(a->currentAlternate, 0);
    EXPECT_EQ(a->savedMesh, nullptr);
    ASSERT_NE(a->geometry, nullptr);
    EXPECT_EQ(a->geometry->vertexCount, 4);
    EXPECT_EQ(a->geometrySourceVolume, 2);
    EXPECT_EQ(a->geometrySourceFolder, 5);
    EXPECT_EQ(a->storageOffset.y, 0.25f);
    // The box belongs to the square again and has eight corners. A plain copy of the mesh would
    // have four, so this also shows that the choice of a box made at first is kept.
    EXPECT_EQ(a->trackingBox->vertexCount, 8);

    scene_.reset();  // the actor goes before the cache
    GetFileIoState().geometryCache = nullptr;
}

// Two alternates of one file: switching from one to the other hands the
// actor the mesh it holds, and it keeps one reference; back to the first
// mesh, the file's mesh is given back and goes.
TEST_F(ActorMeshFilesTest, AlternatesOfOneFileHoldOneReference) {
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    const std::string tri = VorizFile("tri.obj", kTriangleObj);
    Actor* a = NewProp("hat");
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, true), 0);
    for (const char* name : {"first", "second"}) {
        auto* record = new AlternateGeom;
        std::strcpy(record->blockName, name);
        std::strcpy(record->path, tri.c_str());
        a->AddAlternateGeom(record);
    }
    // Entries count from 1, and an empty cache has no entry to ask, so its reference count is
    // answered as 0.
    const auto counted = [&] { return cache.Count() == 0 ? 0 : cache.EntryAt(1)->referenceCount; };
    // The steps 1, 2, 1 go back and forth between two records with one path. A switch that took a
    // new reference without giving back the old one would show 2 at the second step.
    for (const int32_t index : {1, 2, 1}) {
        SCOPED_TRACE(index);
        a->SwitchGeometry(index);
        ASSERT_EQ(a->currentAlternate, index);
        ASSERT_EQ(cache.Count(), 1);
        EXPECT_EQ(counted(), 1);
        EXPECT_TRUE(GeometryCacheReferencesMatch("after a switch"));
    }
    a->SwitchGeometry(0);
    EXPECT_EQ(a->geometry->vertexCount, 4);
    EXPECT_EQ(cache.Count(), 0) << "nobody holds the file's mesh";
    // The file's mesh is loaded again so that the actor holds it when the scene is destroyed. The
    // empty cache afterwards shows that the actor's end gives the reference back too.
    a->SwitchGeometry(2);
    scene_.reset();
    EXPECT_EQ(cache.Count(), 0);
    GetFileIoState().geometryCache = nullptr;
}

}  // namespace
