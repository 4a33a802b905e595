#include "engine/actors/ActorGeometrySource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/MorphChannel.h"
#include "engine/figures/Props.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/ResourceByteOrder.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxHandles.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/fileio/GeometrySamples.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

const char kSquareObj[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
const char kTriangleObj[] = "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n";
// The square with its third vertex lifted: a morph target of it.
const char kLiftedSquareObj[] = "v 0 0 0\nv 1 0 0\nv 1 1 0.5\nv 0 1 0\nf 1 2 3 4\n";

// Files in T:\Voriz (a writable folder), a scene with a recording owner and
// a message sink that records texts.
class ActorFilesTest : public FileIoTest {
protected:
    void SetUp() override {
        FileIoTest::SetUp();
        InstallResourceByteOrderCallback();
        folder_.MakeFolder("Voriz");
        PortAddWritableRoot("T:\\Voriz");
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        SetMessageSink(&sink_);
    }
    void TearDown() override {
        RemoveMessageSink();
        scene_.reset();
        FileIoTest::TearDown();
    }
    Actor* NewProp(const char* name) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        scene_->actors->Append(a);
        return a;
    }
    // Makes Voriz/name and returns its Windows path.
    std::string VorizFile(const std::string& name, const std::string& text) {
        folder_.MakeFile("Voriz/" + name, text);
        return "T:\\Voriz\\" + name;
    }
    // A resource file holding 'ACTR' blocks by id; it is left open and its
    // reference returned.
    int16_t ResourceFile(const std::string& name, const std::vector<std::pair<int16_t, std::vector<uint8_t>>>& blocks) {
        unsigned char text[256];
        ToolboxCToLengthPrefixed(("T:\\Voriz\\" + name).c_str(), text);
        ToolboxCreateResourceFile(text);
        const int16_t file = ToolboxOpenResourceFile(text);
        EXPECT_GE(file, 0);
        for (const auto& [id, bytes] : blocks) {
            ToolboxHandle h = ToolboxNewHandle(static_cast<int32_t>(bytes.size()));
            std::memcpy(*h, bytes.data(), bytes.size());
            ToolboxAddResource(h, kActrResourceType, id, nullptr);
            ToolboxWriteResource(h);
            ToolboxReleaseResource(h);
        }
        ToolboxUpdateResourceFile(file);
        return file;
    }

    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    MathStateScope mathState_;
    ChannelStateScope channelState_;
    RecordingOwner owner_;
    RecordingTextSink sink_;
    std::unique_ptr<Scene> scene_;
};

std::vector<uint8_t> Block(const Geometry* mesh, int32_t format) {
    const Geometry* meshes[] = {mesh, mesh};
    const char* names[] = {"first", "second"};
    std::vector<uint8_t> bytes(EncodeGeometryBlock(meshes, names, 2, format, nullptr, 0));
    EncodeGeometryBlock(meshes, names, 2, format, bytes.data(), bytes.size());
    return bytes;
}

TEST_F(ActorFilesTest, GeometrySourceFields) {
    Actor* prop = NewProp("ball");
    prop->flags |= kActorCustomMaterial;
    const std::string longName(40, 'n');
    const std::string longPath(200, 'p');
    prop->SetGeometrySource(kGeometrySourceFileGroup, 7, longName.c_str(), 3, 9, longPath.c_str());
    EXPECT_EQ(prop->geometrySourceKind, kGeometrySourceFileGroup);
    EXPECT_EQ(prop->geometrySourceId, 7);
    EXPECT_EQ(std::strlen(prop->geometrySourceName), 31u);
    EXPECT_EQ(std::strlen(prop->geometrySourcePath), 127u);
    EXPECT_EQ(prop->geometrySourceVolume, 3);
    EXPECT_EQ(prop->geometrySourceFolder, 9);
    EXPECT_EQ(prop->flags & kActorCustomMaterial, kActorCustomMaterial);  // a prop keeps it

    auto* part = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    scene_->actors->Append(part);
    const struct {
        const char* label;
        int32_t kind;
        bool keeps;
    } cases[] = {{"custom", kGeometrySourceCustom, true}, {"resource", kGeometrySourceResource, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        part->flags |= kActorCustomMaterial;
        part->SetGeometrySource(c.kind);
        EXPECT_EQ((part->flags & kActorCustomMaterial) != 0, c.keeps);
        EXPECT_STREQ(part->geometrySourceName, "");
        EXPECT_STREQ(part->geometrySourcePath, "");
    }
}

TEST_F(ActorFilesTest, ResourceMeshesOfEveryFormat) {
    Geometry* sample = MakeSampleMesh(32, 2);
    std::vector<std::pair<int16_t, std::vector<uint8_t>>> blocks;
    for (int16_t format = 2; format <= 7; ++format) blocks.push_back({static_cast<int16_t>(100 + format), Block(sample, format)});
    const int16_t file = ResourceFile("parts.rsr", blocks);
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

TEST_F(ActorFilesTest, StockGeometryThroughItsCompanionFile) {
    EXPECT_EQ(LoadActorGeometry(nullptr, 0, 0), kNoActorGeometryFile);
    EXPECT_EQ(LoadActorGeometry("", 0, 0), kNoActorGeometryFile);
    EXPECT_TRUE(sink_.texts.empty());

    const std::string path = VorizFile("ball.obj", kSquareObj);
    const int16_t before = ResourceFile("other.rsr", {});  // current before and after
    ASSERT_EQ(ToolboxCurrentResourceFile(), before);
    const int16_t file = LoadActorGeometry(path.c_str(), 0, 0);
    ASSERT_NE(file, kNoActorGeometryFile);
    EXPECT_EQ(ToolboxCurrentResourceFile(), before);
    EXPECT_TRUE(folder_.Exists("Voriz/ball.rsr"));
    Actor* a = NewProp("ball");
    a->resourceFile = file;
    ASSERT_TRUE(a->LoadGeometryResource(kGeometryResourceId));
    EXPECT_EQ(a->geometry->vertexCount, 4);
    ToolboxCloseResourceFile(file);
    // The second time the companion already holds the resource.
    const int16_t again = LoadActorGeometry(path.c_str(), 0, 0);
    EXPECT_NE(again, kNoActorGeometryFile);
    ToolboxCloseResourceFile(again);

    // A missing file is reported and gives no reference.
    EXPECT_EQ(LoadActorGeometry("T:\\Voriz\\none.obj", 0, 0), kNoActorGeometryFile);
    EXPECT_EQ(sink_.texts.size(), 1u);
    EXPECT_FALSE(folder_.Exists("Voriz/none.rsr"));
    ToolboxCloseResourceFile(before);
}

TEST_F(ActorFilesTest, AlternatesSwitchThroughTheCacheAndBack) {
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    const std::string tri = VorizFile("tri.obj", kTriangleObj);
    Actor* a = NewProp("hat");
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, true), 0);
    a->SetGeometrySource(kGeometrySourceObjFile, 0, nullptr, 2, 5, ":hats:square.obj");
    a->storageOffset = Vec3{0, 0.25f, 0};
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
    EXPECT_EQ(a->trackingBox->vertexCount, 8);

    scene_.reset();  // the actor goes before the cache
    GetFileIoState().geometryCache = nullptr;
}

TEST_F(ActorFilesTest, MorphTargetsFromFiles) {
    Actor* a = NewProp("card");
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    const std::string lifted = VorizFile("lifted.obj", kLiftedSquareObj);
    owner_.sceneMessages.clear();
    Channel* morph = a->LoadMorphTarget(lifted.c_str(), "lift", 0, 0);
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->kind, Actor::kMorphTargetKind);
    auto* target = static_cast<TargetGeomChannel*>(morph);
    ASSERT_EQ(target->deltaCount, 1);
    EXPECT_EQ(target->deltaIndices[0], 2);
    EXPECT_EQ(target->deltas[0].z, 0.5f);
    EXPECT_EQ(owner_.SceneMessageNumbers(), (std::vector<int32_t>{1117, 1119}));

    owner_.sceneMessages.clear();
    EXPECT_EQ(a->LoadMorphTarget("T:\\Voriz\\none.obj", "none", 0, 0), nullptr);
    EXPECT_EQ(owner_.SceneMessageNumbers(), (std::vector<int32_t>{1117}));
    EXPECT_EQ(sink_.texts.size(), 1u);
    // A target of another vertex count makes no morph.
    const std::string tri = VorizFile("tri.obj", kTriangleObj);
    owner_.sceneMessages.clear();
    EXPECT_EQ(a->LoadMorphTarget(tri.c_str(), "tri", 0, 0), nullptr);
    EXPECT_EQ(owner_.SceneMessageNumbers(), (std::vector<int32_t>{1117}));
}

TEST_F(ActorFilesTest, MorphFromDeformersTakesDeformersAndMorphsOnly) {
    Actor* a = NewProp("card");
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    auto* lift = static_cast<TargetGeomChannel*>(
        static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, scene_.get(), nullptr)));
    lift->Init("lift", 1, Actor::kMorphTargetKind, a, 0);
    lift->vertexCount = 4;
    lift->AddDelta(1, Vec3{0, 0, 3});
    a->AddChannel(lift, 0);
    lift->SetValue(0.5f);
    // A taper would move every vertex; it is left out.
    Channel* taper = static_cast<Channel*>(CreateObjectByType(0x8001A, scene_.get(), nullptr));
    ASSERT_NE(taper, nullptr);
    taper->Init("taper", 1, 26, a, 0);
    a->AddChannel(taper, 1);
    taper->SetValue(0.9f);
    scene_->flags = 0;
    a->CreateMorphFromDeformers("baked");
    auto* baked = static_cast<TargetGeomChannel*>(a->FindChannelByName("baked"));
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(baked->deltaCount, 1);
    EXPECT_EQ(baked->deltaIndices[0], 1);
    EXPECT_EQ(baked->deltas[0].z, 1.5f);
    EXPECT_EQ(scene_->flags & kSceneDirtyBit8, kSceneDirtyBit8);
    EXPECT_EQ(a->geometry->vertices[1].z, 0.0f);  // the mesh is untouched
}

}  // namespace
