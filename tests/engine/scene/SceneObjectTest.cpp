/*
 * Checks the two-way links between scene objects: a reference held by one object appears as a
 * dependant on the other, and destroying either end takes the link off the survivor. The tests
 * link a few objects, unlink or destroy some of them, and read the lists on both sides, whose
 * positions count from 1. The remaining tests cover what an object tells its owner, the relay that
 * passes such messages on, and the state of a new object.
 */
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/channels/AnimSet.h"
#include "engine/scene/EngineOwner.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class LinksTest : public ModelTest {};

// The caller owns the result. The tests destroy it partway through, so that they can inspect the
// surviving end of a link.
SceneObject* NewObject() { return new SceneObject(0x80008, nullptr, nullptr); }

TEST_F(LinksTest, AddReferenceLinksBothWaysOnce) {
    SceneObject a(0x80008, nullptr, nullptr), b(0x80009, nullptr, nullptr);
    // True means that the link stands after the call, not that it was newly made, so a repeat also
    // answers true.
    EXPECT_TRUE(a.AddReference(&b));
    EXPECT_TRUE(a.AddReference(&b));  // a duplicate adds nothing
    ASSERT_NE(a.References(), nullptr);
    ASSERT_NE(b.Dependants(), nullptr);
    EXPECT_EQ(a.References()->Count(), 1);
    EXPECT_EQ(b.Dependants()->Count(), 1);
    EXPECT_TRUE(a.RefersTo(&b));
    EXPECT_TRUE(b.HasDependant(&a));
    EXPECT_EQ(a.Dependants(), nullptr);  // lists are made on first use
    // An object cannot refer to itself. This and the null below answer false instead of making a
    // link.
    EXPECT_FALSE(a.AddReference(&a));
    EXPECT_FALSE(a.AddReference(nullptr));
}

// Many objects linked to one, and one linked to many, in numbers a file can
// reach: each link is made once and in order whichever side is long, a link
// taken out and made again goes to the end, and the answers follow.
TEST_F(LinksTest, ManyLinksToOneObject) {
    // A duplicate check that scanned the hub's list would need about 100,000 x 100,000 / 2 = 5
    // billion comparisons per direction, so a slow lookup shows as a test that hardly ends.
    constexpr int32_t kCount = 100000;
    SceneObject hub(0x80008, nullptr, nullptr);
    std::vector<std::unique_ptr<SceneObject>> many;
    for (int32_t i = 0; i < kCount; ++i) many.push_back(std::make_unique<SceneObject>(0x80009, nullptr, nullptr));
    // Failures are summed and checked once, so a fault gives one number instead of up to 400,000
    // separate reports.
    int32_t refused = 0;
    for (int round = 0; round < 2; ++round) {  // the second round adds nothing
        for (const auto& object : many) {
            refused += object->AddReference(&hub) ? 0 : 1;
            refused += hub.AddReference(object.get()) ? 0 : 1;
        }
    }
    EXPECT_EQ(refused, 0);
    ASSERT_EQ(hub.Dependants()->Count(), kCount);
    ASSERT_EQ(hub.References()->Count(), kCount);
    int32_t misplaced = 0;
    for (int32_t i = 0; i < kCount; ++i) {
        SceneObject* object = many[static_cast<size_t>(i)].get();
        // Positions start at 1: many[0] is expected at 1 and many[99999] at 100000.
        misplaced += hub.Dependants()->GetAt(i + 1) == object && hub.References()->GetAt(i + 1) == object ? 0 : 1;
        misplaced += object->References()->Count() == 1 && object->Dependants()->Count() == 1 ? 0 : 1;
    }
    EXPECT_EQ(misplaced, 0);

    SceneObject* middle = many[kCount / 2].get();
    // The two directions are separate links, so each one needs its own call.
    hub.UnlinkReference(middle);
    middle->UnlinkReference(&hub);
    EXPECT_FALSE(hub.RefersTo(middle));
    EXPECT_FALSE(hub.HasDependant(middle));
    EXPECT_FALSE(middle->RefersTo(&hub));
    EXPECT_FALSE(middle->HasDependant(&hub));
    // The neighbours at both ends must still be found after an entry has left the middle of the
    // list.
    EXPECT_TRUE(hub.RefersTo(many[0].get()));
    EXPECT_TRUE(hub.HasDependant(many.back().get()));
    EXPECT_TRUE(hub.AddReference(middle));
    EXPECT_TRUE(middle->AddReference(&hub));
    EXPECT_EQ(hub.References()->Count(), kCount);
    // The object stood at position 50001 before; linked again, it takes position 100000.
    EXPECT_EQ(hub.References()->GetAt(kCount), middle);
    EXPECT_EQ(hub.Dependants()->GetAt(kCount), middle);
    EXPECT_TRUE(middle->HasDependant(&hub));

    while (!many.empty()) many.pop_back();  // the last linked goes first
    // The hub outlives the others, so both of its lists must have been emptied by their
    // destructors.
    EXPECT_EQ(hub.References()->Count(), 0);
    EXPECT_EQ(hub.Dependants()->Count(), 0);
}

TEST_F(LinksTest, UnlinkReferenceRemovesBothSides) {
    SceneObject a(0x80008, nullptr, nullptr), b(0x80009, nullptr, nullptr);
    a.AddReference(&b);
    // Called on the referring side alone, yet it has to clear the entry in b's dependants too.
    a.UnlinkReference(&b);
    EXPECT_FALSE(a.RefersTo(&b));
    EXPECT_FALSE(b.HasDependant(&a));
    // The lists stay, empty.
    ASSERT_NE(a.References(), nullptr);
    EXPECT_EQ(a.References()->Count(), 0);
}

TEST_F(LinksTest, DestroyingTheReferrerLeavesTheTargetClean) {
    SceneObject b(0x80009, nullptr, nullptr);
    SceneObject* a = NewObject();
    a->AddReference(&b);
    // If the destructor left its entry behind, b would keep a pointer to freed memory.
    delete a;
    EXPECT_EQ(b.Dependants()->Count(), 0);
}

TEST_F(LinksTest, DestroyingTheTargetLeavesEveryReferrerClean) {
    SceneObject* b = NewObject();
    SceneObject a1(0x80008, nullptr, nullptr), a2(0x80008, nullptr, nullptr), a3(0x80008, nullptr, nullptr);
    a1.AddReference(b);
    a2.AddReference(b);
    a3.AddReference(b);
    b->AddReference(&a2);  // both directions at once
    // a2 loses two links here: its reference to b and its dependant entry for b.
    delete b;
    for (SceneObject* a : {&a1, &a2, &a3}) EXPECT_EQ(a->References()->Count(), 0);
    EXPECT_EQ(a2.Dependants()->Count(), 0);
}

TEST_F(LinksTest, EngineObjectMarkerTellsSceneObjectsFromOtherLinkHolders) {
    // The object of an animation-set entry refers to the entry.
    SceneObject target(0x20002, nullptr, nullptr);
    SceneObject referred(0x80009, nullptr, nullptr);
    // Linked before the set touches the target, so it holds position 1 and the set's entry comes
    // second.
    target.AddReference(&referred);
    AnimSet set(nullptr);
    ASSERT_EQ(set.AddObjectRange(&target, 0, 0), 0);
    AnimSetEntry* entry = set.GetEntryAt(1);
    ASSERT_NE(entry, nullptr);

    EXPECT_TRUE(target.IsEngineObject());
    EXPECT_FALSE(entry->IsEngineObject());
    ObjList* references = target.References();
    ASSERT_EQ(references->Count(), 2);
    EXPECT_EQ(AsSceneObject(references->GetAt(1)), &referred);
    // The entry shares the list but is no scene object, so the conversion gives null; code that
    // walks references must expect that.
    EXPECT_EQ(AsSceneObject(references->GetAt(2)), nullptr);
    EXPECT_EQ(AsSceneObject(nullptr), nullptr);
}

TEST_F(LinksTest, NotifyOwner) {
    SceneObject lone(0x80008, nullptr, nullptr);
    // With no owner to ask, the answer is 0.
    EXPECT_EQ(lone.NotifyOwner(1072, 3), 0);

    RecordingOwner owner;
    SceneObject owned(0x80008, nullptr, &owner);
    EXPECT_EQ(owned.NotifyOwner(1072, 3), owner.answer);
    ASSERT_EQ(owner.objectMessages.size(), 1u);
    EXPECT_EQ(owner.objectMessages[0].object, &owned);
    EXPECT_EQ(owner.objectMessages[0].message, 1072);
    EXPECT_EQ(owner.objectMessages[0].argument, 3);
}

TEST_F(LinksTest, NewObjectsStartEmpty) {
    SceneObject o(0x4C003C, nullptr, nullptr);
    EXPECT_STREQ(o.displayName, "");
    EXPECT_STREQ(o.internalName, "");
    EXPECT_EQ(o.GetTypeCode(), 0x4C003Cu);
    // Both lists are null until a first link exists, so a caller must test for null before
    // counting.
    EXPECT_EQ(o.References(), nullptr);
    EXPECT_EQ(o.Dependants(), nullptr);
}

TEST_F(LinksTest, DeleteObjectCallback) {
    DeleteObjectCallback(nullptr);
    SceneObject b(0x80009, nullptr, nullptr);
    SceneObject* a = NewObject();
    a->AddReference(&b);
    // The callback destroys the object, so no delete follows; b's emptied list shows that the
    // destructor ran.
    DeleteObjectCallback(a);
    EXPECT_EQ(b.Dependants()->Count(), 0);
}

TEST_F(LinksTest, OwnerRelayForwardsInSlotOrder) {
    RecordingOwner target;
    OwnerRelay relay(&target);
    SceneObject o(0x80008, nullptr, nullptr);
    EXPECT_EQ(relay.ObjectNotify(&o, 5, 9), target.answer);
    EXPECT_EQ(target.objectMessages.at(0).argument, 9);
    EXPECT_EQ(relay.SceneNotify(nullptr, 1177), target.answer);
    EXPECT_EQ(relay.FigureNotify(nullptr, 1288), target.answer);
    // The object and figure messages sent above are not recorded among the scene messages.
    EXPECT_EQ(target.SceneMessageNumbers(), std::vector<int32_t>{1177});

    // A relay without a target answers 0 to the calls tried here.
    OwnerRelay empty;
    EXPECT_EQ(empty.ObjectNotify(&o, 5, 9), 0);
    EXPECT_EQ(empty.Reserved3(nullptr, 1, 2), 0);
}

}  // namespace
