/*
 * Checks how scene objects get their ids and how a walk over the scene turns them into a flat list
 * of tree items. Ids start from a checksum of three names, and an id table moves colliding ones to
 * free values. ObjectTreeVisitor fills the item list, where parent and figure are indexes into
 * that same list; ApplySelection and SetSelectedFlags carry the ticks to a sorted id list and
 * back. The fixture tests use a small built scene, with the posed meshes as the reference for the
 * ids, and a last test repeats the checks on sample data when that is compiled in.
 */
#include "host/ObjectEnumeration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/scene/SceneState.h"
#include "host/EngineBoundary.h"
#include "host/MeshBuilder.h"
#include "host/VorizSceneInterface.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/host/HostSceneTestSupport.h"

namespace {

// The low half of the result is 1 plus the byte sum, the high half the sum of all running low
// sums, both modulo 65521. For "UNIVERSE" the bytes add up to 625, so the low half is 626, or
// 0x0272.
TEST(ComputeObjectIdTest, IsTheAdlerChecksumOfTheThreeTextsInARow) {
    // 6000 bytes of 255 bring the low sum to 1530001, which leaves 23018 (0x59EA) modulo 65521.
    // The high sum would reach 4590771000, more than 32 bits hold, so it has to be reduced on the
    // way and not just at the end.
    const std::string longText(6000, '\xff');
    struct Case {
        const char* label;
        const char* t1;
        const char* t2;
        const char* t3;
        uint32_t expected;
    };
    // Null and empty texts add nothing, and no separator goes between the texts, so every split of
    // the same bytes gives the same value. The byte 0xFF must count as 255: 1 + 255 = 0x100 in
    // both halves.
    const Case cases[] = {
        {"all empty", "", "", "", 1u},
        {"all null", nullptr, nullptr, nullptr, 1u},
        {"the root item", "UNIVERSE", "", "", 0x0B2B0272u},
        {"one text", "Wikipedia", nullptr, nullptr, 0x11E60398u},
        {"split over three", "Wiki", "pe", "dia", 0x11E60398u},
        {"split with a null in the middle", "Wikiped", nullptr, "ia", 0x11E60398u},
        {"bytes are unsigned", "\xff", nullptr, nullptr, 0x01000100u},
        {"sums wrap at 65521", longText.c_str(), nullptr, nullptr, 0xA49759EAu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ComputeObjectId(c.t1, c.t2, c.t3), c.expected);
    }
}

// Names whose checksums collide, found by a search over "prop0" to
// "prop999" under UNIVERSE: prop120 and prop201 give 0x28A004C6; prop180,
// prop261 and prop342 give 0x28DC04CC; "prop-76" gives the value after it,
// 0x28DC04CD (prop180 with its last three characters moved by -4, -1 and
// +6: the byte sum grows by 1, the sum weighted by the distance to the end,
// 11, 10 and 9, stays). "ball" with "UNIVERSE" gives 0x1BF6040D however the
// texts split.
TEST(ObjectIdTableTest, CollidingNamesGetTheNextFreeValueInEnumerationOrder) {
    // The expected ids below mean something only if these checksums really collide or adjoin,
    // hence assertions that end the test.
    ASSERT_EQ(ComputeObjectId("prop120", "UNIVERSE", nullptr), ComputeObjectId("prop201", "UNIVERSE", nullptr));
    ASSERT_EQ(ComputeObjectId("prop261", "UNIVERSE", nullptr), 0x28DC04CCu);
    ASSERT_EQ(ComputeObjectId("prop-76", "UNIVERSE", nullptr), 0x28DC04CDu);
    struct Case {
        const char* label;
        bool actor;
        const char* t1;
        const char* t2;
        const char* t3;
        uint32_t id;
    };
    // The order of the rows matters, since each id depends on those already held. The table starts
    // at the checksum and steps over held values: prop342 starts at 0x28DC04CC, finds CC, CD and
    // CE taken and gets CF. Actors are recognised by their three names, null and empty being
    // equal, and keep their id; an item call takes a new id each time, and its names do not answer
    // for an actor.
    const Case cases[] = {
        {"first of its checksum", true, "prop180", "UNIVERSE", nullptr, 0x28DC04CCu},
        {"second: the next value", true, "prop261", "UNIVERSE", nullptr, 0x28DC04CDu},
        {"own checksum taken by the second", true, "prop-76", "UNIVERSE", nullptr, 0x28DC04CEu},
        {"third of the checksum", true, "prop342", "UNIVERSE", nullptr, 0x28DC04CFu},
        {"an actor's names again: its id", true, "prop180", "UNIVERSE", "", 0x28DC04CCu},
        {"an item first", false, "prop120", "UNIVERSE", "", 0x28A004C6u},
        {"an actor of the item's names", true, "prop120", "UNIVERSE", nullptr, 0x28A004C7u},
        {"the colliding actor", true, "prop201", "UNIVERSE", nullptr, 0x28A004C8u},
        {"an item is never found again", false, "prop120", "UNIVERSE", "", 0x28A004C9u},
        {"ball under UNIVERSE", true, "ball", "UNIVERSE", nullptr, 0x1BF6040Du},
        {"the same bytes in one name", true, "ballUNIVERSE", nullptr, nullptr, 0x1BF6040Eu},
        {"the same bytes as a figure name", true, "ball", nullptr, "UNIVERSE", 0x1BF6040Fu},
        {"the prop again", true, "prop201", "UNIVERSE", nullptr, 0x28A004C8u},
    };
    ObjectIdTable table;
    // The second round shows that Clear forgets both the held ids and the actors' names; a
    // leftover of either would shift the ids.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first enumeration" : "after Clear: the same ids");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(c.actor ? table.ActorId(c.t1, c.t2, c.t3) : table.ItemId(c.t1, c.t2, c.t3), c.id);
        }
        table.Clear();
    }
    // In the rounds above prop201 got 0x28A004C8, because prop120 had taken two values before it.
    // An id therefore belongs to an order of enumeration, not to a name alone.
    EXPECT_EQ(table.ActorId("prop201", "UNIVERSE", nullptr), 0x28A004C6u) << "first of its checksum after Clear";
}

// Clustered checksums: the ids stay those of the first-free-value rule
// (worked out here with a plain set, one value at a time), and the table
// finds each in a few steps however long the runs of held values grow: many
// objects of one name, and similar short names whose checksums lie close.
TEST(ObjectIdTableTest, ClusteredChecksumsKeepTheirIdsAtAFewProbesEach) {
    struct Case {
        const char* label;
        int32_t count;
        bool sameName;
    };
    const Case cases[] = {
        {"one name 100,000 times", 100000, true},
        {"prop0 to prop24999 under UNIVERSE", 25000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjectIdTable table;
        std::unordered_set<uint32_t> held;
        int32_t differ = 0;
        for (int32_t i = 0; i < c.count; ++i) {
            const std::string name = c.sameName ? std::string("prop") : "prop" + std::to_string(i);
            uint32_t expected = ComputeObjectId(name.c_str(), "UNIVERSE", nullptr);
            // With one name, call i finds i values held from the checksum on and gets the checksum
            // plus i. Computing this directly avoids about five billion steps through the plain
            // set for 100,000 names.
            if (c.sameName) {
                expected += static_cast<uint32_t>(i);
            } else {
                while (!held.insert(expected).second) ++expected;
            }
            // Differences are counted and checked once after the loop, so a broken rule gives one
            // failure instead of up to 100,000.
            if (table.ItemId(name.c_str(), "UNIVERSE", nullptr) != expected) ++differ;
        }
        EXPECT_EQ(differ, 0);
        // The bound is an average over the whole case: 400,000 probes for the first row and
        // 100,000 for the second. Stepping through the runs one value at a time would far exceed
        // it for the single name.
        EXPECT_LE(table.Probes(), 4u * static_cast<uint64_t>(c.count));
    }
}

TEST(ObjectIdListTest, KeepsAscendingIdsOnce) {
    ObjectIdList ids;
    EXPECT_TRUE(ids.Insert(50));
    EXPECT_TRUE(ids.Insert(10));
    EXPECT_TRUE(ids.Insert(30));
    EXPECT_FALSE(ids.Insert(50)) << "an id inserted twice is stored once";
    // The largest id must sort last; compared as a signed number it would be -1 and come first.
    EXPECT_TRUE(ids.Insert(0xFFFFFFFFu));
    ASSERT_EQ(ids.Count(), 4);
    EXPECT_EQ(ids.At(0), 10u);
    EXPECT_EQ(ids.At(1), 30u);
    EXPECT_EQ(ids.At(2), 50u);
    EXPECT_EQ(ids.At(3), 0xFFFFFFFFu);
    // For a missing id the position is where it would be inserted: 31 belongs before 50, at index
    // 2, and 60 before 0xFFFFFFFF, at index 3.
    struct Case {
        uint32_t id;
        bool found;
        int32_t position;
    };
    for (const Case& c : {Case{10, true, 0}, Case{30, true, 1}, Case{31, false, 2}, Case{5, false, 0},
                          Case{0xFFFFFFFFu, true, 3}, Case{60, false, 3}}) {
        SCOPED_TRACE(c.id);
        // Find has to overwrite this value even when the id is missing; -7 can be no position, so
        // an untouched output shows.
        int32_t position = -7;
        EXPECT_EQ(ids.Find(c.id, &position), c.found);
        EXPECT_EQ(position, c.position);
    }
}

class ObjectEnumerationTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        s_ = std::make_unique<EnumerationScene>();
        scene_.reset(VorizSceneInterface::ForScene(s_->scene));
    }
    // The interface refers to the scene and goes first. The scene is deleted through s_, so s_ has
    // to outlive that line, and the base class is torn down last, mirroring SetUp.
    void TearDown() override {
        scene_.reset();
        delete s_->scene;
        s_.reset();
        ModelTest::TearDown();
    }
    // "name kind parent figure" per item.
    std::vector<std::string> Outline() const {
        // Parent and figure are printed as indexes into items_, with -1 for none, so an expected
        // outline can be read by counting its entries from 0.
        std::vector<std::string> out;
        for (long i = 0; i < items_.count(); ++i) {
            const ObjectTreeItem& item = items_[i];
            out.push_back(std::string(item.name) + " " + std::to_string(item.kind) + " " +
                          std::to_string(item.parent) + " " + std::to_string(item.figure));
        }
        return out;
    }
    // Returns the first item of that name, or null. The pointer leads into items_, so look the
    // item up again after another walk.
    const ObjectTreeItem* Item(const std::string& name) const {
        for (long i = 0; i < items_.count(); ++i)
            if (name == items_[i].name) return &items_[i];
        return nullptr;
    }
    // The visitor lives only for this call while its items stay in items_. A new walk replaces the
    // earlier items, which lets a test walk several times. The status is 0 on success.
    int32_t Walk(uint32_t options) {
        ObjectTreeVisitor visitor(scene_.get(), &items_, options);
        return visitor.Walk();
    }

    MathStateScope math_;
    ChannelStateScope channels_;
    StandardNames names_;
    std::unique_ptr<EnumerationScene> s_;
    std::unique_ptr<VorizSceneInterface> scene_;
    ObjectTreeItemList items_{kTreeItemGrowStep};
};

TEST_F(ObjectEnumerationTest, FiguresBodyPartsAndPropsWithTheirParentAndFigureItems) {
    // The walk goes depth first, and a parent stands before its children. "hat 32 6 2" is a prop
    // whose parent is item 6, head, and whose figure is item 2, Boxer.
    ASSERT_EQ(Walk(kHostObjectOptions), 0);
    // A figure's root part has the figure item as parent; a prop at universe
    // level under a body part has that part and the enclosing figure.
    EXPECT_EQ(Outline(), (std::vector<std::string>{"UNIVERSE 0 -1 -1", "ball 32 0 -1", "Boxer 1 0 -1", "BODY 16 2 2",
                                                   "hip 16 3 2", "chest 16 4 2", "head 16 5 2", "hat 32 6 2",
                                                   "badge 32 5 2"}));
    const ObjectTreeItem& root = items_[0];
    EXPECT_STREQ(root.displayName, "UNIVERSE");
    EXPECT_EQ(root.id, 0x0B2B0272u) << "the checksum of \"UNIVERSE\"";
    EXPECT_EQ(root.selected, 0);
    EXPECT_STREQ(Item("hip")->displayName, "Hip");
    EXPECT_STREQ(Item("ball")->displayName, "Ball");
    // The figure item keeps the names of the items above it.
    EXPECT_EQ(Item("Boxer")->id, ComputeObjectId("Boxer", "UNIVERSE", ""));
}

TEST_F(ObjectEnumerationTest, AnActorItemCarriesTheIdOfItsPosedMesh) {
    ASSERT_EQ(Walk(kHostObjectOptions), 0);
    RecordingMeshSink sink;
    ASSERT_EQ(scene_->CollectGeometries(&sink, 0, 3), 0);
    // Meshes and items are matched by internal name, which works here because the names in this
    // scene are unique.
    std::map<std::string, uint32_t> meshIds;
    for (const PosedMeshRecord& r : sink.meshes) meshIds[r.internalName] = r.id;
    int32_t matched = 0;
    for (long i = 0; i < items_.count(); ++i) {
        const ObjectTreeItem& item = items_[i];
        if (item.kind != kObjectKindBodyPart && item.kind != kObjectKindProp) continue;
        SCOPED_TRACE(item.name);
        const auto mesh = meshIds.find(item.name);
        if (mesh == meshIds.end()) continue;  // BODY has no mesh
        EXPECT_EQ(item.id, mesh->second);
        ++matched;
    }
    // Items without a mesh are skipped above, so without this count the loop could pass having
    // compared nothing.
    EXPECT_EQ(matched, 6) << "ball, hip, chest, head, hat, badge";

    // The ids the item list would have by the names of the items above.
    struct Case {
        const char* label;
        const char* name;
        uint32_t id;
        uint32_t byItemNames;
    };
    // An id follows the actor's own place in the scene, not the item tree. BODY hangs under the
    // Boxer item but is hashed with UNIVERSE as its parent, and hat has Boxer as its figure item
    // but is hashed without a figure.
    const Case cases[] = {
        {"figure root", "BODY", ComputeObjectId("BODY", "UNIVERSE", "Boxer"), ComputeObjectId("BODY", "Boxer", "Boxer")},
        {"universe prop under a part", "hat", ComputeObjectId("hat", "head", nullptr),
         ComputeObjectId("hat", "head", "Boxer")},
        {"figure prop", "badge", ComputeObjectId("badge", "chest", "Boxer"), ComputeObjectId("badge", "chest", "Boxer")},
        {"body part", "head", ComputeObjectId("head", "chest", "Boxer"), ComputeObjectId("head", "chest", "Boxer")},
        {"universe prop", "ball", ComputeObjectId("ball", "UNIVERSE", nullptr),
         ComputeObjectId("ball", "UNIVERSE", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(Item(c.name), nullptr);
        EXPECT_EQ(Item(c.name)->id, c.id);
        // For badge, head and ball both ways give the same checksum, so there is nothing to tell
        // apart; the inequality matters for BODY and hat.
        if (c.id != c.byItemNames) {
            EXPECT_NE(Item(c.name)->id, c.byItemNames);
        }
    }
}

// Props whose names collide (see the table above) each get their own id,
// and the collector, given the enumeration's ids, takes exactly the items
// chosen.
TEST_F(ObjectEnumerationTest, CollidingPropsAreToldApartByTheCollector) {
    const char* const names[] = {"prop120", "prop201", "prop180", "prop261", "prop-76"};
    for (const char* name : names) {
        Prop* prop = AddUniverseActor(*s_->scene, name);
        prop->SetParent(s_->universe, 0, 0, 0, nullptr, 0, 0);
        GiveMesh(prop, 3);
    }
    VorizGeometryCollector collector;
    // The visitor enters its ids in the collector's own table, so the collector later finds the
    // same id for each actor instead of numbering the colliding props afresh.
    ObjectTreeVisitor visitor(scene_.get(), &items_, kHostObjectOptions, &collector.objectIds);
    ASSERT_EQ(visitor.Walk(), 0);
    std::map<uint32_t, std::string> byId;
    for (long i = 0; i < items_.count(); ++i)
        EXPECT_TRUE(byId.emplace(items_[i].id, items_[i].name).second) << items_[i].name << " shares an id";
    for (const char* name : names) ASSERT_NE(Item(name), nullptr) << name;

    // Every item chosen but prop120 and prop180.
    for (long i = 0; i < items_.count(); ++i) {
        const std::string name = items_[i].name;
        // Each prop left out shares its checksum with one that is kept: prop120 with prop201,
        // prop180 with prop261. Selecting by bare checksum would drop or keep both of a pair.
        items_[i].selected = name == "prop120" || name == "prop180" ? 0 : 1;
    }
    ApplySelection(items_, collector.selection);
    // With the flag at 0 the selection names the objects to take, not those to leave out.
    collector.excludeFlag = 0;
    collector.sceneInterface = scene_.get();
    ASSERT_EQ(collector.CollectAtFrame(0.0f, kCollectVertices), 0);
    // The interface belongs to the fixture's scene_; the collector has only borrowed it and lets
    // go before it is destroyed.
    collector.sceneInterface = nullptr;
    std::vector<std::string> collected;
    // An id unknown to the map yields an empty name, which then fails the comparison below.
    // Sorting makes the check independent of the order of collection.
    for (const CollectedObject& object : collector.objects) collected.push_back(byId[object.id]);
    std::sort(collected.begin(), collected.end());
    // Every posed mesh but the two left out (the camera's and the light's
    // props give none).
    EXPECT_EQ(collected, (std::vector<std::string>{"badge", "ball", "chest", "hat", "head", "hip", "prop-76", "prop201",
                                                   "prop261"}));
}

TEST_F(ObjectEnumerationTest, LeftOutKindsHandTheirChildrenToTheNearestKeptAncestor) {
    struct Case {
        const char* label;
        uint32_t options;
        std::vector<std::string> outline;
    };
    // The root item is made whatever the options. Without body parts, hat and badge climb past
    // head and chest to Boxer, item 2; without figures, BODY falls to the root, and the figure
    // index of each part is -1.
    const Case cases[] = {
        {"figures and props", kObjectKindFigure | kObjectKindProp,
         {"UNIVERSE 0 -1 -1", "ball 32 0 -1", "Boxer 1 0 -1", "hat 32 2 2", "badge 32 2 2"}},
        {"body parts only", kObjectKindBodyPart,
         {"UNIVERSE 0 -1 -1", "BODY 16 0 -1", "hip 16 1 -1", "chest 16 2 -1", "head 16 3 -1"}},
        {"nothing but the root", 0, {"UNIVERSE 0 -1 -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Walk(c.options), 0);
        EXPECT_EQ(Outline(), c.outline);
    }
    // The ids do not depend on the options.
    ASSERT_EQ(Walk(kObjectKindProp), 0);
    // No item exists for head in this walk, yet the id of hat still uses that name, so a stored
    // selection stays valid when the options change.
    EXPECT_EQ(Item("hat")->id, ComputeObjectId("hat", "head", nullptr));
}

TEST_F(ObjectEnumerationTest, ASelectionSurvivesANewWalk) {
    ASSERT_EQ(Walk(kHostObjectOptions), 0);
    // The ticks are set in a different order from the walk; the result below still comes in walk
    // order. The cast is allowed because items_ itself is not const.
    for (const char* name : {"hat", "head", "Boxer"}) const_cast<ObjectTreeItem*>(Item(name))->selected = 1;
    ObjectIdList ids;
    ids.Insert(12345);  // emptied first
    ApplySelection(items_, ids);
    EXPECT_EQ(ids.Count(), 3);
    EXPECT_FALSE(ids.Find(12345));

    ASSERT_EQ(Walk(kHostObjectOptions), 0);
    EXPECT_EQ(Item("hat")->selected, 0) << "a walk makes fresh items";
    // The flags are restored by id alone, which works because a second walk over an unchanged
    // scene gives the same ids.
    SetSelectedFlags(items_, ids);
    std::vector<std::string> ticked;
    for (long i = 0; i < items_.count(); ++i)
        if (items_[i].selected) ticked.push_back(items_[i].name);
    EXPECT_EQ(ticked, (std::vector<std::string>{"Boxer", "head", "hat"}));
}

TEST_F(ObjectEnumerationTest, FailedWalks) {
    // Without a scene interface.
    ASSERT_EQ(Walk(kHostObjectOptions), 0);
    {
        ObjectTreeVisitor visitor(nullptr, &items_, kHostObjectOptions);
        EXPECT_EQ(visitor.Walk(), kEngineExceptionStatus);
        // The list was filled by the walk before, so a count of 0 proves that even a failing walk
        // empties it first.
        EXPECT_EQ(items_.count(), 0);
    }
    // An actor of no known kind stops the walk; the items before it stay.
    auto* mirror = Named(new MirrorActor(s_->scene), "mirror");
    // Appending puts the mirror after the scene's other actors, so the walk meets it last and the
    // nine earlier items are complete.
    s_->scene->actors->Append(mirror);
    mirror->SetParent(s_->universe, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(Walk(kHostObjectOptions), -1);
    EXPECT_EQ(Outline().size(), 9u) << "everything before the mirror";
}

// Throws when it meets a prop.
class ThrowingVisitor : public HostObjectVisitor {
public:
    // The count shows how far the walk came before the exception.
    int32_t BeginBodyPart(ActorDescriptor*) override {
        ++parts;
        return 0;
    }
    int32_t BeginProp(ActorDescriptor*) override { throw std::runtime_error("visitor"); }
    int32_t parts = 0;
};

// EnumerateObjects must catch what a visitor throws and return a status instead. The ball is a
// prop and precedes the figure, so the throw comes before the first body part.
TEST_F(ObjectEnumerationTest, AnExceptionDuringTheWalkIsAStatus) {
    ThrowingVisitor visitor;
    EXPECT_EQ(scene_->EnumerateObjects(&visitor), kEngineExceptionStatus);
    EXPECT_EQ(visitor.parts, 0) << "ball comes first";
}

// kObjectKindOfActor asks the descriptor to work out the kind from the actor; another value passed
// in is kept, even one that does not fit, as with hip given as a prop. For an actor it cannot
// place, the request value itself remains as the kind.
TEST_F(ObjectEnumerationTest, ActorDescriptors) {
    s_->hip->weldPartners[0] = s_->chest;
    s_->hip->weldCount = 1;
    struct Case {
        const char* label;
        Actor* actor;
        uint32_t made;
        uint32_t kind;
    };
    const Case cases[] = {
        {"body part", s_->hip, kObjectKindOfActor, kObjectKindBodyPart},
        {"prop", s_->ball, kObjectKindOfActor, kObjectKindProp},
        {"camera", s_->cam, kObjectKindOfActor, kObjectKindCamera},
        {"light", s_->lite, kObjectKindOfActor, kObjectKindLight},
        {"a given kind stays", s_->hip, kObjectKindProp, kObjectKindProp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ActorDescriptor d(c.actor, c.made);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_STREQ(d.name, c.actor->internalName);
        EXPECT_EQ(d.parent, c.actor->parent);
    }
    auto* mirror = Named(new MirrorActor(s_->scene), "mirror");
    EXPECT_EQ(ActorDescriptor(mirror, kObjectKindOfActor).kind, kObjectKindOfActor) << "no known kind";
    // This mirror was never added to the scene's actor list, so the test deletes it itself.
    delete mirror;

    const ActorDescriptor hip(s_->hip, kObjectKindOfActor);
    EXPECT_EQ(hip.childCount, 1);
    EXPECT_EQ(hip.mesh, s_->hip->geometry);
    EXPECT_EQ(hip.LinkedCount(), 1);
    EXPECT_STREQ(hip.LinkedName(0), "chest");
    // One link is set, so index 0 is the only one in range; an index below or past it gives null
    // rather than a read outside the array.
    EXPECT_EQ(hip.LinkedName(1), nullptr);
    EXPECT_EQ(hip.LinkedName(-1), nullptr);
    EXPECT_EQ(hip.LinkedValue(8), nullptr);
    // The weld is undone so that the scene is torn down in the state in which it was built.
    s_->hip->weldPartners[0] = nullptr;
    s_->hip->weldCount = 0;
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA
namespace {

// A name without its instance suffix (":1").
std::string Bare(const char* name) {
    // "hip:1" becomes "hip". Without a colon find returns npos, and substr then keeps the whole
    // name. The name must not be null.
    const std::string text(name);
    return text.substr(0, text.find(':'));
}

TEST_F(SampleSceneTest, TheSampleAsASelectionTree) {
    ObjectTreeItemList items(kTreeItemGrowStep);
    ObjectTreeVisitor visitor(scene_, &items, kHostObjectOptions);
    ASSERT_EQ(visitor.Walk(), 0);
    ASSERT_GT(items.count(), 0);
    EXPECT_STREQ(items[0].name, "UNIVERSE");
    EXPECT_EQ(items[0].id, ComputeObjectId("UNIVERSE", "", ""));

    std::map<std::string, long> byName;
    int32_t figures = 0;
    int32_t parts = 0;
    for (long i = 1; i < items.count(); ++i) {
        SCOPED_TRACE(items[i].name);
        // A figure is filed under its display name, everything else under its internal name
        // without the suffix. Of two items with the same key the later one would win.
        byName[items[i].kind == kObjectKindFigure ? std::string(items[i].displayName) : Bare(items[i].name)] = i;
        EXPECT_NE(items[i].kind, kObjectKindCamera);
        EXPECT_NE(items[i].kind, kObjectKindLight);
        EXPECT_NE(items[i].kind, kObjectKindChannel);
        figures += items[i].kind == kObjectKindFigure ? 1 : 0;
        parts += items[i].kind == kObjectKindBodyPart ? 1 : 0;
    }
    EXPECT_EQ(figures, 1);
    EXPECT_EQ(parts, 11);
    ASSERT_EQ(byName.count("Boxer"), 1u);
    const long figure = byName["Boxer"];
    struct Case {
        const char* name;
        uint32_t kind;
        const char* parent;  // none: the root item
        bool inFigure;
    };
    // Each parent stands in a row before its children, so its presence has been asserted by the
    // time byName is indexed with it; operator[] would otherwise quietly insert index 0, the root.
    const Case cases[] = {
        {"ball", kObjectKindProp, nullptr, false},       {"Boxer", kObjectKindFigure, nullptr, false},
        {"BODY", kObjectKindBodyPart, "Boxer", true},    {"hip", kObjectKindBodyPart, "BODY", true},
        {"chest", kObjectKindBodyPart, "hip", true},     {"neck", kObjectKindBodyPart, "chest", true},
        {"head", kObjectKindBodyPart, "neck", true},     {"lShldr", kObjectKindBodyPart, "chest", true},
        {"lForeArm", kObjectKindBodyPart, "lShldr", true}, {"rShldr", kObjectKindBodyPart, "chest", true},
        {"rForeArm", kObjectKindBodyPart, "rShldr", true}, {"lThigh", kObjectKindBodyPart, "hip", true},
        {"rThigh", kObjectKindBodyPart, "hip", true},    {"hat", kObjectKindProp, "head", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(byName.count(c.name), 1u);
        const ObjectTreeItem& item = items[byName[c.name]];
        EXPECT_EQ(item.kind, c.kind);
        // A row without a parent name expects index 0, the root item.
        EXPECT_EQ(item.parent, c.parent ? byName[c.parent] : 0);
        EXPECT_EQ(item.figure, c.inFigure ? figure : -1);
    }
    EXPECT_EQ(items.count(), 15) << "the root, the figure, 11 parts and 2 props";

    // Every posed mesh with an item carries that item's id.
    RecordingMeshSink sink;
    ASSERT_EQ(scene_->CollectGeometries(&sink, 0, 3), 0);
    // An empty sink would let the loop below pass without comparing an id.
    ASSERT_FALSE(sink.meshes.empty());
    for (const PosedMeshRecord& mesh : sink.meshes) {
        SCOPED_TRACE(mesh.internalName);
        const std::string bare = Bare(mesh.internalName.c_str());
        // This also requires an item for every mesh: a mesh whose bare name is missing from the
        // tree ends the test.
        ASSERT_EQ(byName.count(bare), 1u);
        EXPECT_EQ(items[byName[bare]].id, mesh.id);
    }
}

}  // namespace
#endif
