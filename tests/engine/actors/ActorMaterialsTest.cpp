/*
 * Checks the material records an actor owns, together with its inclusion flag, parent queries,
 * owner messages and small accessors. The records form a chain from the actor's materials pointer
 * through next. AddMaterial puts a new record at the end and writes its address into the caller's
 * entry, and FindMaterial walks from the head and gives the first exact match. The tests therefore
 * pass in entries that carry just a name and compare the record pointers they get back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorMaterials.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/FixedText.h"
#include "platform/crt/CrtRandTesting.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

class ActorMaterialsTest : public ActorModelTest {
protected:
    // As a fixture member it is created anew for each test and destroyed with it.
    CrtRandScope random_;
};

// Fills in the name only. AddMaterial supplies the record later, in the caller's own copy of the
// entry.
GeometryMaterialEntry Entry(const char* name) {
    GeometryMaterialEntry entry;
    CopyFixedText(entry.name, name);
    return entry;
}

TEST_F(ActorMaterialsTest, OwnRecordsAreAppendedAndFoundByExactName) {
    Actor* prop = NewActor("ball", kPropCode);
    GeometryMaterialEntry red = Entry("red"), blue = Entry("blue"), again = Entry("red");
    prop->AddMaterial(&red);
    prop->AddMaterial(&blue);
    prop->AddMaterial(&again);  // no check for the name: a second record
    ASSERT_NE(red.record, nullptr);
    ASSERT_NE(again.record, nullptr);
    EXPECT_NE(again.record, red.record);
    EXPECT_EQ(prop->materials, red.record);
    EXPECT_EQ(red.record->next, blue.record);
    EXPECT_EQ(blue.record->next, again.record);
    EXPECT_STREQ(blue.record->name, "blue");
    // The diffuse and specular colours are checked against upper bounds, 1 and 0.2, not fixed
    // values, while the ambient colour has to be exactly 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(red.record->KdColor[k], 1.0f);
        EXPECT_LE(red.record->KsColor[k], 0.2f);
        EXPECT_EQ(red.record->KaColor[k], 0.0f);
    }

    MaterialRecord* found = nullptr;
    EXPECT_TRUE(prop->FindMaterial("red", &found));
    EXPECT_EQ(found, red.record);
    // Case counts. The failed lookup also has to overwrite the pointer left by the successful one
    // above with null.
    EXPECT_FALSE(prop->FindMaterial("Red", &found));
    EXPECT_EQ(found, nullptr);
    // A prefix of a stored name is not a match.
    EXPECT_FALSE(prop->FindMaterial("re", &found));
    // A null entry is accepted, and the test only requires that the call returns.
    prop->AddMaterial(nullptr);
}

// The lookup by name answers as a walk of the chain from its head, after
// every way the chain changes: records appended by AddMaterial or linked on
// by hand, a chain replaced by another, a lookup between appends.
TEST_F(ActorMaterialsTest, FindMaterialFollowsTheChainAsItChanges) {
    Actor* prop = NewActor("ball", kPropCode);
    MaterialRecord* found = nullptr;
    EXPECT_FALSE(prop->FindMaterial("red", &found));  // empty chain
    GeometryMaterialEntry red = Entry("red");
    prop->AddMaterial(&red);
    EXPECT_TRUE(prop->FindMaterial("red", &found));
    EXPECT_EQ(found, red.record);
    // Linked on without AddMaterial.
    MaterialRecord* green = CreateMaterialRecord();
    ASSERT_NE(green, nullptr);
    CopyFixedText(green->name, "green");
    // The lookup has to notice this record although AddMaterial never saw it, so it cannot rely on
    // appended records alone.
    red.record->next = green;
    EXPECT_TRUE(prop->FindMaterial("green", &found));
    EXPECT_EQ(found, green);
    // AddMaterial appends after the record linked by hand.
    GeometryMaterialEntry blue = Entry("blue"), red2 = Entry("red");
    // The append has to find the real end of the chain. Hanging blue on red, the last record
    // AddMaterial knew of, would cut green out.
    prop->AddMaterial(&blue);
    prop->AddMaterial(&red2);
    EXPECT_EQ(green->next, blue.record);
    EXPECT_TRUE(prop->FindMaterial("red", &found));
    EXPECT_EQ(found, red.record);  // the first of two
    // A new head: the old chain is no longer searched.
    MaterialRecord* const old = prop->materials;
    MaterialRecord* other = CreateMaterialRecord();
    ASSERT_NE(other, nullptr);
    CopyFixedText(other->name, "other");
    prop->materials = other;
    EXPECT_FALSE(prop->FindMaterial("red", &found));
    EXPECT_TRUE(prop->FindMaterial("other", &found));
    EXPECT_EQ(found, other);
    // The old head goes back before other is freed below, or the actor would be left pointing at a
    // freed record.
    prop->materials = old;
    EXPECT_TRUE(prop->FindMaterial("blue", &found));
    EXPECT_EQ(found, blue.record);
    FreeMaterialRecord(other);
}

// The reader's pattern over many records: look the name up, add it when
// missing. Every name ends with one record, found first in chain order.
TEST_F(ActorMaterialsTest, ManyRecordsKeepChainOrderAndFirstMatch) {
    Actor* prop = NewActor("ball", kPropCode);
    constexpr int kRecords = 20000;
    std::vector<GeometryMaterialEntry> entries(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // The names repeat after 10000 entries: entry 10000 is called m0 again, so it has to find
        // the record of entry 0 and add nothing.
        CopyFixedText(entries[static_cast<size_t>(i)].name, ("m" + std::to_string(i % (kRecords / 2))).c_str());
        MaterialRecord* found = nullptr;
        if (!prop->FindMaterial(entries[static_cast<size_t>(i)].name, &found))
            prop->AddMaterial(&entries[static_cast<size_t>(i)]);
        else
            entries[static_cast<size_t>(i)].record = found;
    }
    int chain = 0;
    for (const MaterialRecord* m = prop->materials; m; m = m->next) ++chain;
    // 20000 entries but 10000 records: the second half created none.
    EXPECT_EQ(chain, kRecords / 2);
    for (int i = 0; i < kRecords; ++i)
        EXPECT_EQ(entries[static_cast<size_t>(i)].record, entries[static_cast<size_t>(i % (kRecords / 2))].record);
}

TEST_F(ActorMaterialsTest, SetIncludedTagsTheActorAndItsMesh) {
    Actor* bare = NewActor("bare");
    bare->SetIncluded(true);
    EXPECT_NE(bare->flags & kActorIncluded, 0u);
    bare->SetIncluded(false);
    EXPECT_EQ(bare->flags & kActorIncluded, 0u);

    Actor* shaped = NewActor("shaped");
    shaped->geometry = NewGeometry(32);
    // A bit other than the one under test, to show that including the actor turns 0x40 into 0x41
    // and excluding it restores 0x40, leaving the rest of the flags alone.
    shaped->geometry->flags = 0x40;
    shaped->SetIncluded(true);
    EXPECT_NE(shaped->flags & kActorIncluded, 0u);
    EXPECT_EQ(shaped->geometry->flags, 0x41u);
    shaped->SetIncluded(false);
    EXPECT_EQ(shaped->flags & kActorIncluded, 0u);
    EXPECT_EQ(shaped->geometry->flags, 0x40u);
}

TEST_F(ActorMaterialsTest, AncestryQueries) {
    Actor* arm = NewActor("rForeArm");
    // The :2 suffix must not keep the actor from being recognised as a hand.
    Actor* hand = NewActor("rHand:2");
    Actor* finger = NewActor("rIndex1");
    Actor* tip = NewActor("rIndex2");
    hand->SetParent(arm, 0, 0, 0, nullptr, 0, 0);
    finger->SetParent(hand, 0, 0, 0, nullptr, 0, 0);
    tip->SetParent(finger, 0, 0, 0, nullptr, 0, 0);

    const struct {
        const char* label;
        const Actor* actor;
        const Actor* ancestor;
        bool expected;
    } cases[] = {
        {"itself", tip, tip, true},       {"grandparent", tip, hand, true},
        {"parent", finger, hand, true},   {"child is no ancestor", hand, finger, false},
        {"null ancestor", tip, nullptr, false}, {"null actor", nullptr, tip, false},
    };
    // An actor counts as its own descendant, and a null on either side gives false.
    for (const auto& c : cases) EXPECT_EQ(Actor::IsDescendantOf(c.actor, c.ancestor), c.expected) << c.label;

    EXPECT_EQ(tip->FindHandAncestor(), hand);
    EXPECT_EQ(finger->FindHandAncestor(), hand);
    // The hand itself looks only above it.
    EXPECT_EQ(hand->FindHandAncestor(), nullptr);
    Actor* other = NewActor("lHand");
    // Puts a hand above the forearm, so the search from the lower hand now passes the arm and ends
    // at the new one.
    arm->SetParent(other, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(hand->FindHandAncestor(), other);
}

TEST_F(ActorMaterialsTest, OwnerNotificationsDropTheArgument) {
    RecordingOwner owner;
    Actor* prop = NewActor("ball", kPropCode);
    // Without an owner there is nobody to tell, and the answer is 0.
    EXPECT_EQ(prop->NotifyOwner(1072, 9), 0);
    prop->owner = &owner;
    EXPECT_EQ(prop->NotifyOwner(1072, 9), owner.answer);
    ASSERT_EQ(owner.objectMessages.size(), 1u);
    EXPECT_EQ(owner.objectMessages[0].object, prop);
    EXPECT_EQ(owner.objectMessages[0].message, 1072);
    // The call passed 9 but the owner receives 0, while the message number and the owner's answer
    // go through unchanged.
    EXPECT_EQ(owner.objectMessages[0].argument, 0);
}

TEST_F(ActorMaterialsTest, OnOffAndTheSmallAccessors) {
    Actor* prop = NewActor("ball", kPropCode);
    prop->updatePending = 0;
    prop->SetOn(false);
    EXPECT_FALSE(prop->IsOn());
    EXPECT_NE(prop->updatePending, 0);
    // Reset between the two calls, so that switching on has to request the update itself and not
    // inherit the request from switching off.
    prop->updatePending = 0;
    prop->SetOn(true);
    EXPECT_TRUE(prop->IsOn());
    EXPECT_NE(prop->updatePending, 0);
    prop->SetIncludeInDepthCue(0);
    EXPECT_EQ(prop->includeInDepthCue, 0);
    prop->optionByte = 5;
    EXPECT_EQ(prop->GetOptionByte(), 5);
    EXPECT_EQ(prop->GetChannels(), prop->channels);
}

}  // namespace
