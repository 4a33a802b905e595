/*
 * Checks what an actor records about the source of its mesh, and how an OBJ path becomes an open
 * resource file that a mesh can be loaded from. The second test writes the OBJ into the fixture's
 * writable folder, loads through the returned reference and closes each reference itself, while
 * the recording sink shows whether a failure was reported.
 */
#include "engine/actors/ActorGeometrySource.h"

#include <cstring>
#include <string>

#include "engine/figures/Props.h"
#include "tests/engine/actors/ActorFilesTestSupport.h"

namespace {

using ActorGeometrySourceTest = ActorFilesTest;

TEST_F(ActorGeometrySourceTest, GeometrySourceFields) {
    Actor* prop = NewProp("ball");
    prop->flags |= kActorCustomMaterial;
    // Both strings exceed their fields, so 40 and 200 characters come back cut to 31 and 127.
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

    // Unlike the prop above, a body part drops the custom material when its source becomes a
    // resource.
    auto* part = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    scene_->actors->Append(part);
    const struct {
        const char* label;
        int32_t kind;
        bool keeps;
    } cases[] = {{"custom", kGeometrySourceCustom, true}, {"resource", kGeometrySourceResource, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set again in each round, so a case cannot pass on the flag left by the one before.
        part->flags |= kActorCustomMaterial;
        part->SetGeometrySource(c.kind);
        EXPECT_EQ((part->flags & kActorCustomMaterial) != 0, c.keeps);
        EXPECT_STREQ(part->geometrySourceName, "");
        EXPECT_STREQ(part->geometrySourcePath, "");
    }
}

TEST_F(ActorGeometrySourceTest, StockGeometryThroughItsCompanionFile) {
    // Having no path is an ordinary case and stays silent, while the missing file further down
    // sends one message.
    EXPECT_EQ(LoadActorGeometry(nullptr, 0, 0), kNoActorGeometryFile);
    EXPECT_EQ(LoadActorGeometry("", 0, 0), kNoActorGeometryFile);
    EXPECT_TRUE(sink_.texts.empty());

    const std::string path = VorizFile("ball.obj", kSquareObj);
    // Opened so that some other file is current: the load opens the companion but has to put this
    // one back.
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

}  // namespace
