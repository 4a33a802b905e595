#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/WeldMaps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Prop.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/DynArray.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "tests/engine/actors/ActorFilesTestSupport.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

// A strip of columns x 2 vertices from x0 along x (rows at y 0 and 1) and
// its columns - 1 quads, in order.
Geometry* Strip(int32_t columns, float x0) {
    std::vector<Vec3> vertices;
    std::vector<std::vector<int32_t>> quads;
    for (int32_t i = 0; i < columns; ++i) {
        vertices.push_back({x0 + static_cast<float>(i), 0.0f, 0.0f});
        vertices.push_back({x0 + static_cast<float>(i), 1.0f, 0.0f});
    }
    for (int32_t i = 0; i + 1 < columns; ++i) quads.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return MakeMesh(vertices, quads);
}

// The named groups polygon belongs to.
std::set<std::string> GroupsOf(const Geometry* g, int32_t polygon) {
    std::set<std::string> names;
    for (int32_t slot = 0; slot < g->groupCapacity; ++slot)
        if (g->groupNames[slot].name[0] && IsPolygonInGroupSlot(g, GeometryPolygonAt(g, polygon), slot))
            names.insert(g->groupNames[slot].name);
    return names;
}

std::set<std::string> GroupNames(const Geometry* g) {
    std::set<std::string> names;
    for (int32_t slot = 0; slot < g->groupCapacity; ++slot)
        if (g->groupNames[slot].name[0]) names.insert(g->groupNames[slot].name);
    return names;
}

std::vector<Vec3> VerticesOf(const Geometry* g) { return {g->vertices, g->vertices + g->vertexCount}; }

bool SameVertices(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

// Answers each question with its button and records what was asked.
class AskingSink : public MessageSink {
public:
    explicit AskingSink(int32_t button) : button_(button) {}
    int32_t Alert(int16_t, int16_t, int16_t, int16_t) override { return 0; }
    int32_t AlertText(int16_t, int16_t, const char*) override { return 0; }
    int32_t Ask(int16_t listId, int16_t index) override {
        asked.emplace_back(listId, index);
        return button_;
    }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t, int16_t) override {}
    std::vector<std::pair<int16_t, int16_t>> asked;

private:
    int32_t button_;
};

// A figure "Figure 1": "BODY" (no mesh), hip (8 vertices, 3 quads, x 0..3),
// chest below hip (6 vertices, 2 quads, x 3..5: its first column lies on
// hip's last), head below chest (4 vertices, 1 quad, x 5..6).
class SetupTest : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        figure_ = NewFigure("Figure 1");
        root_ = NewRoot(figure_);
        hip_ = MeshPart("hip", root_, Strip(4, 0.0f));
        chest_ = MeshPart("chest", hip_, Strip(3, 3.0f));
        head_ = MeshPart("head", chest_, Strip(2, 5.0f));
    }
    void TearDown() override {
        GetActorState().CurrentActor = nullptr;
        FigureModelTest::TearDown();
    }
    Actor* MeshPart(const char* name, Actor* parent, Geometry* mesh) {
        Actor* a = NewPart(figure_, name, parent);
        const Vec3 zero{};
        if (mesh) a->SetGeometry(mesh, &zero, false);
        return a;
    }
    // A plain prop of the given names, in the figure or the scene.
    Actor* NewSetupProp(const char* name, bool inFigure, Geometry* mesh) {
        auto* p = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
        p->SetDisplayName(name, 0);
        p->SetInternalName(name, 0);
        if (inFigure)
            figure_->AddActor(p);
        else
            scene_->actors->Append(p);
        if (mesh) p->SetGeometry(mesh, nullptr, false);
        return p;
    }
    // Welds part to partner through a map given entry by entry.
    static void Weld(Actor* part, Actor* partner, const std::vector<int32_t>& map) {
        const int32_t k = part->AddWeldActor(partner);
        ASSERT_GE(k, 0);
        DynArray::Free(part->weldMaps[k]);
        part->weldMaps[k] = DynArray::CreateOf<int32_t>(static_cast<int32_t>(map.size()), 0);
        for (size_t i = 0; i < map.size(); ++i) part->weldMaps[k][i] = map[i];
    }

    Figure* figure_ = nullptr;
    Actor* root_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* chest_ = nullptr;
    Actor* head_ = nullptr;
};

// --- Merging ----------------------------------------------------------------

TEST_F(SetupTest, MergeGivesVertexBasesAndOneBodyPartGroupPerPolygon) {
    // hip's polygons carry a group of their own, which they keep (renamed by
    // the merge as the group of input 0).
    AddAllPolygonsToGroup(hip_->geometry, "left");
    ObjList merged;
    int32_t count = -1;
    Geometry* g = figure_->BuildSetupMesh(false, false, false, false, &count, &merged);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(merged.Count(), 3);
    EXPECT_EQ(merged.GetAt(1), hip_);
    EXPECT_EQ(merged.GetAt(3), head_);
    // 8, 6 and 4 vertices: first indices 0, 8 and 14.
    EXPECT_EQ(hip_->setupVertexBase, 0);
    EXPECT_EQ(chest_->setupVertexBase, 8);
    EXPECT_EQ(head_->setupVertexBase, 14);
    EXPECT_EQ(g->vertexCount, 18);
    ASSERT_EQ(g->polygonCount, 6);
    const std::vector<std::set<std::string>> expected = {
        {"hip", "left:0"}, {"hip", "left:0"}, {"hip", "left:0"}, {"chest"}, {"chest"}, {"head"}};
    for (int32_t i = 0; i < g->polygonCount; ++i) EXPECT_EQ(GroupsOf(g, i), expected[static_cast<size_t>(i)]) << "polygon " << i;
    EXPECT_EQ(g->vertices[14].x, 5.0f);  // head's first vertex
    FreeGeometryWithMaterials(g);

    // Without the out list nothing is counted.
    count = -1;
    g = figure_->BuildSetupMesh(false, false, false, false, &count, nullptr);
    EXPECT_EQ(count, 0);
    FreeGeometryWithMaterials(g);
}

TEST_F(SetupTest, GroupNamesIgnoreInstanceSuffixesUnlessKeptWhole) {
    hip_->SetInternalName("hip:1", 0);
    chest_->SetInternalName("hip:2", 0);
    struct Case {
        const char* label;
        bool keepFullNames;
        bool clearGroups;
        std::vector<std::set<std::string>> polygons;
    } cases[] = {
        {"suffixes cut: one group",
         false,
         false,
         {{"hip", "left:0"}, {"hip", "left:0"}, {"hip", "left:0"}, {"hip"}, {"hip"}, {"head"}}},
        {"kept whole: a group each",
         true,
         false,
         {{"hip:1", "left:0"}, {"hip:1", "left:0"}, {"hip:1", "left:0"}, {"hip:2"}, {"hip:2"}, {"head"}}},
        {"groups cleared: the body-part group only",
         false,
         true,
         {{"hip"}, {"hip"}, {"hip"}, {"hip"}, {"hip"}, {"head"}}},
    };
    AddAllPolygonsToGroup(hip_->geometry, "left");
    for (const Case& c : cases) {
        Geometry* g = figure_->BuildSetupMesh(c.clearGroups, c.keepFullNames, false, false, nullptr, nullptr);
        ASSERT_NE(g, nullptr) << c.label;
        ASSERT_EQ(g->polygonCount, 6) << c.label;
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(GroupsOf(g, i), c.polygons[static_cast<size_t>(i)]) << c.label << ", polygon " << i;
        if (c.clearGroups) {
            EXPECT_EQ(GroupNames(g), (std::set<std::string>{"hip", "head"})) << c.label;
        }
        FreeGeometryWithMaterials(g);
    }
}

TEST_F(SetupTest, AFigureOfThousandsOfPartsGetsAGroupEach) {
    // 3,000 more parts in a chain below head, a quad each: polygon 6 + k is
    // part k's and belongs to its group alone, one slot per name.
    constexpr int32_t kParts = 3000;
    Actor* parent = head_;
    for (int32_t k = 0; k < kParts; ++k) {
        const std::string name = "p" + std::to_string(k);
        parent = MeshPart(name.c_str(), parent, Strip(2, 6.0f + static_cast<float>(k)));
    }
    Geometry* g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->polygonCount, 6 + kParts);
    for (int32_t k = 0; k < kParts; k += 499)
        EXPECT_EQ(GroupsOf(g, 6 + k), std::set<std::string>{"p" + std::to_string(k)}) << k;
    EXPECT_EQ(GroupNames(g).size(), static_cast<size_t>(3 + kParts));
    FreeGeometryWithMaterials(g);
}

TEST_F(SetupTest, SkipOffLeavesOutPartsThatAreOff) {
    chest_->SetOn(false);
    ObjList merged;
    int32_t count = 0;
    Geometry* g = figure_->BuildSetupMesh(false, false, true, false, &count, &merged);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(g->vertexCount, 12);
    EXPECT_EQ(head_->setupVertexBase, 8);
    EXPECT_EQ(GroupsOf(g, 3), std::set<std::string>{"head"});
    FreeGeometryWithMaterials(g);
    g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    EXPECT_EQ(g->vertexCount, 18);
    FreeGeometryWithMaterials(g);
}

TEST_F(SetupTest, BakedMorphsReachOnlyTheMergedMesh) {
    auto* lift = new LiftMorph;
    lift->Init("lift", 1, Actor::kMorphTargetKind, head_, 0);
    head_->AddChannel(lift, 1);
    lift->SetValue(0.5f);
    auto* idle = new LiftMorph;  // all keys 0: not applied
    idle->Init("idle", 1, Actor::kMorphTargetKind, chest_, 0);
    chest_->AddChannel(idle, 1);
    const Vec3* headArray = head_->geometry->vertices;
    const Vec3* chestArray = chest_->geometry->vertices;

    Geometry* g = figure_->BuildSetupMesh(false, false, false, true, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertices[14].y, 0.5f);   // head (5, 0) lifted
    EXPECT_EQ(g->vertices[15].y, 1.5f);   // head (5, 1) lifted
    EXPECT_EQ(g->vertices[8].y, 0.0f);    // chest not
    EXPECT_EQ(head_->geometry->vertices, headArray);  // the own arrays are back
    EXPECT_EQ(chest_->geometry->vertices, chestArray);
    EXPECT_EQ(head_->geometry->vertices[0].y, 0.0f);
    FreeGeometryWithMaterials(g);

    g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    EXPECT_EQ(g->vertices[14].y, 0.0f);  // without the option nothing is baked
    FreeGeometryWithMaterials(g);
}

TEST_F(SetupTest, WeldedSeamsCloseExactlyAndStaleMapsReadNothingOutside) {
    // chest's first column lies a hair off hip's last one.
    chest_->geometry->vertices[0].x = 3.000001f;
    chest_->geometry->vertices[1].x = 3.000001f;
    chest_->geometry->vertices[2].x = 4.000001f;
    // Entries 0 and 1 weld to hip's vertices 6 and 7; entry 2 names a vertex
    // hip has not got; the map is longer than chest's 6 vertices.
    Weld(chest_, hip_, {6, 7, 100, -1, -1, -1, 0, 0, 0, 0});
    Geometry* g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertices[8].x, 3.0f);
    EXPECT_EQ(g->vertices[9].x, 3.0f);
    EXPECT_EQ(g->vertices[10].x, 4.000001f);  // the stale entry is skipped
    FreeGeometryWithMaterials(g);

    // A partner that is off closes nothing.
    chest_->geometry->vertices[0].x = 3.000001f;
    hip_->SetOn(false);
    g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    EXPECT_EQ(g->vertices[8].x, 3.000001f);
    FreeGeometryWithMaterials(g);
}

TEST_F(SetupTest, AnExistingSetupMeshIsMergedAfterTheParts) {
    Geometry* extra = Strip(2, 10.0f);
    AddAllPolygonsToGroup(extra, "extra");
    NewSetupProp("Figure 1_SETUP", true, extra);
    Geometry* g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->polygonCount, 7);
    EXPECT_EQ(g->vertexCount, 22);
    EXPECT_EQ(g->vertices[18].x, 10.0f);
    EXPECT_EQ(GroupsOf(g, 6), std::set<std::string>{"extra:3"});  // input 3, no body part's
    FreeGeometryWithMaterials(g);
}

TEST_F(SetupTest, NothingToMergeGivesNoMesh) {
    for (Actor* a : {hip_, chest_, head_}) a->SetGeometry(nullptr, nullptr, false);
    int32_t count = 5;
    ObjList merged;
    EXPECT_EQ(figure_->BuildSetupMesh(false, false, false, false, &count, &merged), nullptr);
    EXPECT_EQ(count, 0);
}

// Many parts: the merge and the groups stay linear in what they hold.
TEST_F(SetupTest, ManyPartsMergeIntoTheirOwnGroups) {
    constexpr int32_t kParts = 600;
    std::vector<Actor*> parts;
    for (int32_t i = 0; i < kParts; ++i) {
        const std::string name = "p" + std::to_string(i);
        parts.push_back(MeshPart(name.c_str(), root_, Strip(3, static_cast<float>(10 * i))));
    }
    Geometry* g = figure_->BuildSetupMesh(false, false, false, false, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->polygonCount, 6 + 2 * kParts);
    EXPECT_EQ(parts.back()->setupVertexBase, 18 + 6 * (kParts - 1));
    EXPECT_EQ(GroupsOf(g, 6 + 2 * (kParts - 1)), std::set<std::string>{"p" + std::to_string(kParts - 1)});
    FreeGeometryWithMaterials(g);
}

// Many parts through a whole set-up and back: each part gets its own two
// quads and six vertices again, and a group table of its own group only (32
// slots), not the merged mesh's table of every part's group.
TEST_F(SetupTest, ManyPartsComeBackWithOnlyTheirOwnGroup) {
    for (const int32_t parts : {600, 2400}) {
        SCOPED_TRACE(parts);
        std::vector<Actor*> added;
        std::vector<std::vector<Vec3>> original;
        for (int32_t i = 0; i < parts; ++i) {
            const std::string name = "p" + std::to_string(i);
            added.push_back(MeshPart(name.c_str(), root_, Strip(3, static_cast<float>(10 * i))));
            original.push_back(VerticesOf(added.back()->geometry));
        }
        figure_->BuildSetupActor();
        ASSERT_NE(scene_->setupActor, nullptr);
        EXPECT_GE(scene_->setupActor->geometry->groupCapacity, parts + 3);
        AskingSink sink(1);
        SetMessageSink(&sink);
        EXPECT_EQ(figure_->FinishSetupActor(false), 0);
        SetMessageSink(nullptr);
        EXPECT_TRUE(sink.asked.empty());
        for (int32_t i = 0; i < parts; ++i) {
            const Geometry* g = added[static_cast<size_t>(i)]->geometry;
            ASSERT_NE(g, nullptr) << i;
            ASSERT_EQ(g->polygonCount, 2) << i;
            EXPECT_EQ(g->groupCapacity, 32) << i;
            EXPECT_TRUE(SameVertices(VerticesOf(g), original[static_cast<size_t>(i)])) << i;
            const std::set<std::string> own{"p" + std::to_string(i)};
            EXPECT_EQ(GroupNames(g), own) << i;
            EXPECT_EQ(GroupsOf(g, 1), own) << i;
        }
        for (Actor* a : added) a->SetGeometry(nullptr, nullptr, true);
        for (Actor* a : added) a->flags |= kActorOff | kActorHidden;  // out of the next round
    }
}

// --- Starting and ending -------------------------------------------------------

// neckDummy (hidden, off, with a mesh) below chest; bones shown.
class SetupRoundTripTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        neck_ = MeshPart("neckDummy", chest_, Strip(2, 20.0f));
        neck_->flags |= kActorOff | kActorHidden;
        scene_->flags |= kSceneBonesShown;
        for (Actor* a : {hip_, chest_, head_}) original_.push_back(VerticesOf(a->geometry));
    }
    void ExpectPartsBack() {
        const Actor* parts[3] = {hip_, chest_, head_};
        const int32_t polygons[3] = {3, 2, 1};
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(parts[k]->geometry, nullptr) << parts[k]->internalName;
            EXPECT_EQ(parts[k]->geometry->polygonCount, polygons[k]) << parts[k]->internalName;
            EXPECT_TRUE(SameVertices(VerticesOf(parts[k]->geometry), original_[static_cast<size_t>(k)]))
                << parts[k]->internalName;
            EXPECT_EQ(parts[k]->flags & kActorBoneMesh, 0u) << parts[k]->internalName;
            EXPECT_EQ(parts[k]->geometrySourceKind, kGeometrySourceCustom) << parts[k]->internalName;
        }
        EXPECT_EQ(neck_->flags & (kActorOff | kActorHidden), kActorOff | kActorHidden);
        EXPECT_EQ(neck_->geometry, nullptr);
        EXPECT_EQ(scene_->setupActor, nullptr);
        EXPECT_EQ(scene_->setupFigure, nullptr);
    }

    Actor* neck_ = nullptr;
    std::vector<std::vector<Vec3>> original_;
};

TEST_F(SetupRoundTripTest, StartShowsTheMergedMeshOnANewPropAndFinishCutsItBack) {
    EXPECT_FALSE(figure_->BuildSetupActor());  // no morph targets
    Actor* prop = scene_->setupActor;
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(scene_->setupFigure, figure_);
    EXPECT_TRUE(IsExactType(prop, kPropCode));
    EXPECT_STREQ(prop->displayName, "Figure 1_SETUP");
    EXPECT_TRUE(ActorNameMatches(prop, "Figure 1_SETUP"));
    EXPECT_EQ(prop->parent, root_);
    EXPECT_EQ(prop->figure, figure_);
    EXPECT_EQ(figure_->actors->GetAt(1), prop);  // moved to the front
    EXPECT_TRUE(prop->IsOn());
    EXPECT_EQ(prop->flags & kActorCustomMaterial, 0u);
    EXPECT_NE(prop->FindChannelByName("xrot"), nullptr);
    ASSERT_NE(prop->geometry, nullptr);
    EXPECT_EQ(prop->geometry->polygonCount, 3 + 2 + 1 + 1);  // neckDummy's quad too
    EXPECT_NE(scene_->flags & kSceneActorAdded, 0u);
    // During the set-up: neckDummy shows, the visible parts show bones.
    EXPECT_EQ(neck_->flags & (kActorOff | kActorHidden), 0u);
    for (Actor* a : {hip_, chest_, head_, neck_}) EXPECT_NE(a->flags & kActorBoneMesh, 0u) << a->internalName;
    EXPECT_EQ(root_->flags & kActorBoneMesh, 0u);

    AskingSink sink(1);
    SetMessageSink(&sink);
    GetActorState().CurrentActor = prop;
    EXPECT_EQ(figure_->FinishSetupActor(false), 0);
    EXPECT_TRUE(sink.asked.empty());  // every polygon has a part: no question
    ExpectPartsBack();
    // The prop is deleted; the root becomes current in its place.
    EXPECT_EQ(figure_->FindActorByInternalName("Figure 1_SETUP"), nullptr);
    EXPECT_EQ(scene_->FindActorByName("Figure 1_SETUP"), nullptr);
    EXPECT_EQ(CurrentActor(), root_);
    // Welds: a part whose parent is not the root welds to it.
    EXPECT_EQ(hip_->weldCount, 0);
    ASSERT_EQ(chest_->weldCount, 1);
    EXPECT_EQ(chest_->weldPartners[0], hip_);
    ASSERT_NE(chest_->weldMaps[0], nullptr);
    EXPECT_EQ(chest_->weldMaps[0][0], 6);
    EXPECT_EQ(chest_->weldMaps[0][1], 7);
    EXPECT_EQ(chest_->weldMaps[0][2], -1);
    EXPECT_EQ(head_->weldPartners[0], chest_);
}

TEST_F(SetupRoundTripTest, LeftOverPolygonsStayOnTheSetupProp) {
    struct Case {
        const char* label;
        bool quiet;
        int32_t answer;
        size_t questions;
    } cases[] = {
        {"quiet: kept without asking", true, 2, 0},
        {"asked, answer 1: kept", false, 1, 1},
    };
    for (const Case& c : cases) {
        figure_->BuildSetupActor();
        Actor* prop = scene_->setupActor;
        ASSERT_NE(prop, nullptr) << c.label;
        // A triangle that belongs to no body part.
        const int32_t corners[3] = {0, 1, 2};
        ASSERT_NE(AddGeometryPolygon(prop->geometry, corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0), 0);
        AskingSink sink(c.answer);
        SetMessageSink(&sink);
        GetActorState().CurrentActor = hip_;
        EXPECT_EQ(figure_->FinishSetupActor(c.quiet), 0) << c.label;
        RemoveMessageSink();
        ASSERT_EQ(sink.asked.size(), c.questions) << c.label;
        if (c.questions) {
            EXPECT_EQ(sink.asked[0], std::make_pair(int16_t{3035}, int16_t{12})) << c.label;
        }
        ExpectPartsBack();
        EXPECT_EQ(CurrentActor(), hip_) << c.label;
        // The prop stays in the figure, in front, with the triangle alone.
        EXPECT_EQ(figure_->actors->GetAt(1), prop) << c.label;
        EXPECT_EQ(prop->parent, root_) << c.label;
        EXPECT_STREQ(prop->displayName, "Figure 1_SETUP") << c.label;
        ASSERT_NE(prop->geometry, nullptr) << c.label;
        EXPECT_EQ(prop->geometry->polygonCount, 1) << c.label;
        EXPECT_EQ(prop->geometry->vertexCount, 3) << c.label;
        // The next start finds it again and merges its triangle after the
        // parts (neckDummy has no mesh any more); it goes at the end.
        figure_->BuildSetupActor();
        EXPECT_EQ(scene_->setupActor, prop) << c.label;
        EXPECT_EQ(prop->geometry->polygonCount, 3 + 2 + 1 + 1) << c.label;
        EXPECT_EQ(figure_->FinishSetupActor(true), 0) << c.label;
        EXPECT_EQ(prop->geometry->polygonCount, 1) << c.label;
        GetActorState().CurrentActor = prop;
        scene_->DeleteCurrentActor();
    }
}

TEST_F(SetupRoundTripTest, RefusingChangesNothing) {
    figure_->BuildSetupActor();
    Actor* prop = scene_->setupActor;
    ASSERT_NE(prop, nullptr);
    const int32_t corners[3] = {0, 1, 2};
    AddGeometryPolygon(prop->geometry, corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
    Geometry* merged = prop->geometry;
    const std::vector<Vec3> vertices = VerticesOf(merged);
    std::vector<std::set<std::string>> groups;
    for (int32_t i = 0; i < merged->polygonCount; ++i) groups.push_back(GroupsOf(merged, i));
    const std::set<std::string> names = GroupNames(merged);
    Geometry* hipBones = hip_->geometry;

    AskingSink sink(2);
    SetMessageSink(&sink);
    EXPECT_EQ(figure_->FinishSetupActor(false), 2);
    EXPECT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(scene_->setupActor, prop);
    EXPECT_EQ(scene_->setupFigure, figure_);
    EXPECT_EQ(prop->geometry, merged);
    EXPECT_TRUE(SameVertices(VerticesOf(merged), vertices));
    for (int32_t i = 0; i < merged->polygonCount; ++i) EXPECT_EQ(GroupsOf(merged, i), groups[static_cast<size_t>(i)]) << "polygon " << i;
    EXPECT_EQ(GroupNames(merged), names);
    EXPECT_EQ(hip_->geometry, hipBones);
    EXPECT_NE(hip_->flags & kActorBoneMesh, 0u);
    EXPECT_EQ(neck_->flags & kActorHidden, 0u);
}

TEST_F(SetupRoundTripTest, ThePropIsFoundInTheFigureOrTheScene) {
    struct Case {
        const char* label;
        bool inFigure;
        int32_t mergedPolygons;
        bool kept;
    } cases[] = {
        // The figure's set-up prop brings its quad after the parts' (and
        // neckDummy's); the quad then belongs to no part and stays.
        {"in the figure", true, 3 + 2 + 1 + 1 + 1, true},
        // Only a figure's set-up prop is merged: the scene's gets the parts
        // alone (neckDummy has lost its mesh by now) and then goes.
        {"in the scene", false, 3 + 2 + 1, false},
    };
    for (const Case& c : cases) {
        Actor* own = NewSetupProp("Figure 1_SETUP", c.inFigure, Strip(2, 30.0f));
        figure_->BuildSetupActor();
        EXPECT_EQ(scene_->setupActor, own) << c.label;
        EXPECT_EQ(own->figure, figure_) << c.label;
        EXPECT_TRUE(figure_->actors->Contains(own)) << c.label;
        EXPECT_FALSE(scene_->actors->Contains(own)) << c.label;
        ASSERT_NE(own->geometry, nullptr) << c.label;
        EXPECT_EQ(own->geometry->polygonCount, c.mergedPolygons) << c.label;
        EXPECT_EQ(figure_->FinishSetupActor(true), 0) << c.label;
        if (!c.kept) {
            EXPECT_EQ(scene_->FindActorByName("Figure 1_SETUP"), nullptr) << c.label;
            continue;
        }
        ASSERT_NE(own->geometry, nullptr) << c.label;
        EXPECT_EQ(own->geometry->polygonCount, 1) << c.label;
        EXPECT_EQ(own->geometry->vertices[0].x, 30.0f) << c.label;
        GetActorState().CurrentActor = own;
        scene_->DeleteCurrentActor();
    }
}

TEST_F(SetupRoundTripTest, StartAnswersWhetherAPartHasMorphTargets) {
    auto* lift = new LiftMorph;
    lift->Init("lift", 1, Actor::kMorphTargetKind, chest_, 0);
    chest_->AddChannel(lift, 1);
    EXPECT_TRUE(figure_->BuildSetupActor());
}

TEST_F(SetupRoundTripTest, APartWhoseGroupIsEmptyEndsWithoutMesh) {
    figure_->BuildSetupActor();
    Geometry* merged = scene_->setupActor->geometry;
    // The head's quad is moved to another group.
    RemoveGroupFromGroup(merged, "head", "head");
    AddPolygonToGroup(merged, "chest", 5);
    EXPECT_EQ(figure_->FinishSetupActor(true), 0);
    EXPECT_EQ(head_->geometry, nullptr);
    ASSERT_NE(chest_->geometry, nullptr);
    EXPECT_EQ(chest_->geometry->polygonCount, 3);
}

TEST_F(SetupRoundTripTest, FinishWithoutSetupPropEmptiesTheVisibleParts) {
    EXPECT_EQ(figure_->FinishSetupActor(false), 0);
    for (Actor* a : {hip_, chest_, head_}) EXPECT_EQ(a->geometry, nullptr) << a->internalName;
}

// --- Set-up parts and the full-body prop ------------------------------------------

// Counts its destruction.
class CountedActor : public Actor {
public:
    CountedActor(Scene* inScene, int* gone) : Actor(kPropCode, inScene, nullptr), gone_(gone) {}
    ~CountedActor() override { ++*gone_; }

private:
    int* gone_;
};

TEST_F(SetupTest, SetupPartsDestroyOnlyTheParentlessOnes) {
    EXPECT_EQ(figure_->AddSetupPart(nullptr), 0);
    EXPECT_EQ(figure_->setupParts, nullptr);
    int gone = 0;
    auto* loose = new CountedActor(scene_.get(), &gone);
    loose->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    loose->flags |= kActorCustomMaterial;
    auto* hung = new CountedActor(scene_.get(), &gone);  // below "UNIVERSE"
    scene_->actors->Append(hung);
    ASSERT_EQ(figure_->AddSetupPart(loose), 0);
    ASSERT_EQ(figure_->AddSetupPart(hung), 0);
    EXPECT_EQ(figure_->setupParts->Count(), 2);
    EXPECT_EQ(loose->figure, figure_);
    EXPECT_EQ(loose->displayMode, 9);
    EXPECT_EQ(loose->flags & kActorCustomMaterial, 0u);
    figure_->FreeSetupParts();
    EXPECT_EQ(figure_->setupParts, nullptr);
    EXPECT_EQ(gone, 1);
    figure_->FreeSetupParts();  // nothing left
    hung->figure = nullptr;

    Figure sceneless(nullptr, nullptr);
    EXPECT_EQ(sceneless.AddSetupPart(hip_), -1);
}

TEST_F(SetupTest, BendablePropWithoutGeometryFile) {
    EXPECT_EQ(figure_->BuildBendableProp(), 0);
    ASSERT_NE(figure_->setupParts, nullptr);
    ASSERT_EQ(figure_->setupParts->Count(), 1);
    auto* prop = static_cast<Actor*>(figure_->setupParts->GetAt(1));
    EXPECT_STREQ(prop->displayName, "Figure 1_BENDABLE");
    EXPECT_EQ(prop->parent, nullptr);
    EXPECT_TRUE(prop->IsOn());
    EXPECT_EQ(prop->geometry, nullptr);
    EXPECT_EQ(prop->displayMode, 9);
    // Only while there are no set-up parts.
    figure_->BuildBendableProp();
    EXPECT_EQ(figure_->setupParts->Count(), 1);
}

// A figure file in the Voriz folder whose "_FULL_BODY_" group holds two
// squares stacked along y, each with its own four vertices: the two
// vertices they share in place merge, leaving 8 - 2 = 6 in use.
using BendablePropTest = ActorFilesTest;

TEST_F(BendablePropTest, TheFullBodyGroupOfTheFigureFile) {
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    const std::string path = VorizFile("figure.obj",
                                       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                       "v 0 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
                                       "g _FULL_BODY_\nf 1 2 3 4\nf 5 6 7 8\n"
                                       "g hip\nf 1 2 3 4\n");
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    scene_->figures->Append(figure);
    figure->Init("Figure 1");
    CopyFixedText(figure->figureResFile, path.c_str());
    EXPECT_EQ(figure->BuildBendableProp(), 0);
    ASSERT_NE(figure->setupParts, nullptr);
    auto* prop = static_cast<Actor*>(figure->setupParts->GetAt(1));
    EXPECT_STREQ(prop->displayName, "Figure 1_BENDABLE");
    ASSERT_NE(prop->geometry, nullptr);
    // The prop cleans a mesh of its own (the cache's, which no one else
    // held, handed over), never the one the cache shares.
    EXPECT_FALSE(cache.HoldsGeometry(prop->geometry));
    EXPECT_EQ(prop->geometry->polygonCount, 2);
    // The upper square's lower corners now name the lower square's upper
    // vertices (the array keeps its length): 6 distinct corners.
    const Geometry* g = prop->geometry;
    ASSERT_EQ(g->cornerCount, 8);
    EXPECT_EQ(std::vector<int32_t>(g->cornerVertexIndices + 4, g->cornerVertexIndices + 8),
              (std::vector<int32_t>{3, 2, 6, 7}));
    EXPECT_EQ(std::set<int32_t>(g->cornerVertexIndices, g->cornerVertexIndices + 8).size(), 6u);

    // A figure whose file is missing gets a prop without mesh.
    auto* other = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    scene_->figures->Append(other);
    other->Init("Figure 2");
    CopyFixedText(other->figureResFile, "T:\\Voriz\\missing.obj");
    other->BuildBendableProp();
    ASSERT_NE(other->setupParts, nullptr);
    EXPECT_EQ(static_cast<Actor*>(other->setupParts->GetAt(1))->geometry, nullptr);

    scene_.reset();  // the props go before the cache
    GetFileIoState().geometryCache = nullptr;
}

// --- Nearest bones -------------------------------------------------------------

TEST_F(SetupTest, PolygonsJoinTheGroupOfTheNearestBone) {
    // Bones along y: "lower" at x = 3 (key 3) listed before "upper" at x = 0
    // (key 0), so key order differs from list order.
    Actor* lower = NewPart(figure_, "lower:1", root_);
    lower->originCopy = {3, 0, 0};
    lower->endPointCopy = {3, 2, 0};
    Actor* upper = NewPart(figure_, "upper", root_);
    upper->originCopy = {0, 0, 0};
    upper->endPointCopy = {0, 2, 0};
    Actor* hidden = NewPart(figure_, "hidden", root_);
    hidden->originCopy = hidden->endPointCopy = {1.5f, 1, 0};  // would win every polygon
    hidden->flags |= kActorHidden;
    root_->originCopy = root_->endPointCopy = {1.5f, 1, 0};     // "BODY": never a bone
    for (Actor* a : {hip_, chest_, head_}) a->flags |= kActorHidden;

    // World triangles with centroids (0.5, 1, 0) (upper: line distance
    // 0.25 against 6.25), (2.5, 1, 0) (lower), (1.5, 1, 0) (a tie at 2.25:
    // the first bone in key order, upper), (0, 5, 0) (past both ends:
    // upper's end 9 against lower's 18). The actor's vertices are stored 10
    // to the left of the world.
    Actor* shell = NewSetupProp("shell", false, nullptr);
    shell->vertexWorldMatrix = Translation(10, 0, 0);
    auto tri = [](float cx, float cy) {
        return std::vector<Vec3>{{cx - 10.5f, cy - 0.5f, 0}, {cx - 9.5f, cy - 0.5f, 0}, {cx - 10.0f, cy + 1.0f, 0}};
    };
    std::vector<Vec3> vertices;
    for (auto [x, y] : {std::pair{0.5f, 1.0f}, {2.5f, 1.0f}, {1.5f, 1.0f}, {0.0f, 5.0f}})
        for (const Vec3& v : tri(x, y)) vertices.push_back(v);
    Geometry* g = MakeMesh(vertices, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}});
    AddPolygonToGroup(g, "lower", 3);  // a stale bone group goes
    AddPolygonToGroup(g, "keep", 3);   // another group stays
    AddPolygonToGroup(g, "stale", 1);
    RemoveGroupFromGroup(g, "stale", "stale");  // a group no polygon uses is dropped
    shell->geometry = g;
    const std::vector<Vec3> before = VerticesOf(g);

    EXPECT_EQ(figure_->AssignPolygonsToNearestBones(shell), 0);
    const std::vector<std::set<std::string>> expected = {{"upper"}, {"lower"}, {"upper"}, {"keep", "upper"}};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(GroupsOf(g, i), expected[static_cast<size_t>(i)]) << "polygon " << i;
    EXPECT_EQ(GroupNames(g), (std::set<std::string>{"upper", "lower", "keep"}));
    EXPECT_TRUE(SameVertices(VerticesOf(g), before));

    EXPECT_EQ(figure_->AssignPolygonsToNearestBones(nullptr), -1);
    shell->geometry = nullptr;
    EXPECT_EQ(figure_->AssignPolygonsToNearestBones(shell), -1);
    shell->geometry = g;
}

// --- Group clean-up ------------------------------------------------------------

TEST_F(SetupTest, GroupsWithoutPartOrSourceAreDropped) {
    hip_->SetInternalName("left Hand", 0);                 // compacted: "leftHand"
    chest_->SetInternalName("averyveryverylongname", 0);  // compacted: its first 15 bytes
    CopyFixedText(head_->geometrySourceName, "headGroup");
    struct Case {
        const char* group;
        bool keptByPart;
        bool keptBySource;
    } cases[] = {
        {"leftHand", true, false},
        {"averyveryverylo", true, false},
        {"head", true, false},
        {"headGroup", false, true},
        {"BODY", true, false},
        {"chest", false, false},
    };
    for (bool bySource : {false, true}) {
        Geometry* g = Strip(2, 0.0f);
        for (const Case& c : cases) AddPolygonToGroup(g, c.group, 0);
        if (bySource)
            RemoveGroupsWithoutSource(g, figure_);
        else
            RemoveGroupsWithoutPart(g, figure_);
        std::set<std::string> kept;
        for (const Case& c : cases)
            if (bySource ? c.keptBySource : c.keptByPart) kept.insert(c.group);
        EXPECT_EQ(GroupNames(g), kept) << (bySource ? "by source" : "by part");
        EXPECT_EQ(GroupsOf(g, 0), kept) << (bySource ? "by source" : "by part");
        FreeGeometry(g);
    }
    RemoveGroupsWithoutPart(nullptr, figure_);
    RemoveGroupsWithoutSource(nullptr, nullptr);
}

// --- The chain switches the set-up uses ------------------------------------------

TEST_F(SetupTest, AllChainSwitchesMoveTheGoalsOnly) {
    const int32_t index = figure_->AddInkyChain();
    InkyChain* chain = figure_->GetInkyChain(index);
    ASSERT_NE(chain, nullptr);
    Actor* goal = NewPart(figure_, "goal", chest_);
    figure_->AddActorToInkyChain(chain, hip_, false);
    figure_->AddActorToInkyChain(chain, chest_, false);
    figure_->AddActorToInkyChain(chain, goal, true);
    chain->SetOn(1);
    goal->inkyParent = chest_;
    goal->nonInkyParent = root_;
    figure_->EngageAllInkyChains(0, 0, true, 0, true);
    EXPECT_TRUE(chain->IsOn());
    EXPECT_EQ(goal->parent, root_);
    figure_->ReleaseAllInkyChains(0, 0, true, true);
    EXPECT_TRUE(chain->IsOn());
    EXPECT_EQ(goal->parent, chest_);

    // Without a root nothing happens.
    figure_->rootActor = nullptr;
    chain->SetOn(0);
    figure_->ReleaseAllInkyChains(0, 0, true, false);
    EXPECT_FALSE(chain->IsOn());
    figure_->rootActor = root_;
}

}  // namespace
