/*
 * Exercises a named set of frame ranges, each bound to an actor or a channel, together with the
 * set's text attributes. Adding a range widens the entry an object already has or makes a new one,
 * and an actor is entered through its channels where it has usable ones. Entries are linked to
 * their objects, so a deleted object clears the entry's pointer, while the stored names let a
 * later channel take the entry over. Positions are counted from 1 in GetEntryAt and
 * GetAttributeAt, but from 0 in FindEntry and RemoveAttribute.
 */
#include "engine/channels/AnimSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class AnimSetTest : public ModelTest {
public:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(60, 0, false);
        actor_ = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        actor_->SetInternalName("hip", 0);
        scene_->actors->Append(actor_);
    }
    Channel* NewChannel(const char* name, uint32_t flags = 0) {
        auto* c = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
        // EXPECT, because the ASSERT macros return without a value and can't be used in a function
        // that returns one.
        EXPECT_TRUE(c->Init(name, 1, 4, actor_, flags));
        actor_->AddChannel(c, 0);
        return c;
    }
    // Declared ahead of scene_ so that it is destroyed after it: members go in reverse order, and
    // the channel state is still there while the scene is torn down.
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
    Actor* actor_ = nullptr;
};

TEST_F(AnimSetTest, EntriesFollowTheirTargets) {
    // On the heap because the test deletes it while the set still holds its entry; kept outlives
    // the set, so its links can be counted afterwards.
    auto* target = new SceneObject(0x20002, nullptr, nullptr);
    SceneObject kept(0x20002, nullptr, nullptr);
    {
        AnimSet set(nullptr);
        ASSERT_EQ(set.AddObjectRange(target, 0, 1), 0);
        ASSERT_EQ(set.AddObjectRange(&kept, 0, 1), 0);
        AnimSetEntry* gone = set.GetEntryAt(1);
        AnimSetEntry* stays = set.GetEntryAt(2);
        ASSERT_EQ(set.EntryCount(), 2);
        EXPECT_TRUE(target->RefersTo(gone));  // the object tells the entry when it goes
        delete target;
        // The entry itself survives its object, with only the pointer cleared, and the other entry
        // is untouched.
        EXPECT_EQ(gone->object, nullptr);
        EXPECT_EQ(stays->object, &kept);
    }
    // The set's entries are gone, and so are their links.
    EXPECT_EQ(kept.References()->Count(), 0);
}

TEST_F(AnimSetTest, Attributes) {
    AnimSet set(scene_.get());
    char value[8] = {};
    // A new set already has one attribute, Clamp with the value 0.
    ASSERT_EQ(set.AttributeCount(), 1);
    EXPECT_EQ(set.GetAttribute("Clamp", value, sizeof value), 1);
    EXPECT_STREQ(value, "0");
    EXPECT_EQ(set.SetAttribute("Clamp", "1"), 1);  // replaced
    EXPECT_EQ(set.GetAttribute("Clamp", value, sizeof value), 1);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(set.GetAttribute("clamp", value, sizeof value), 0);  // exact names
    EXPECT_EQ(set.GetAttribute("Clamp", nullptr, 8), 0);

    // The buffer's size bounds the copy.
    set.SetAttribute("Note", "a long value");
    char small[5];
    EXPECT_EQ(set.GetAttribute("Note", small, sizeof small), 1);
    // Five bytes hold four characters and the terminator.
    EXPECT_STREQ(small, "a lo");

    // SetAttribute returns the position counted from 1: Clamp has 1 and Note 2, so a3 lands at 3.
    for (int i = 3; i <= 9; ++i) EXPECT_EQ(set.SetAttribute(("a" + std::to_string(i)).c_str(), "v"), i);
    EXPECT_EQ(set.attributeCapacity, 13);  // 8, then 8 + 4 + 1
    ASSERT_NE(set.GetAttributeAt(9), nullptr);
    EXPECT_STREQ(set.GetAttributeAt(9)->name.CString(), "a9");
    EXPECT_EQ(set.GetAttributeAt(10), nullptr);
    EXPECT_EQ(set.GetAttributeAt(0), nullptr);

    // Nine attributes have indexes 0 to 8 here, so 9 is out of range and nothing is removed.
    EXPECT_EQ(set.RemoveAttribute(9), 0);
    EXPECT_EQ(set.RemoveAttribute(1), 1);  // "Note"
    EXPECT_STREQ(set.GetAttributeAt(2)->name.CString(), "a3");
    while (set.AttributeCount() > 2) set.RemoveAttribute(0);
    EXPECT_EQ(set.attributeCapacity, 2);  // shrunk to the count below half the slots
    EXPECT_EQ(set.RemoveAttribute(0), 1);
    EXPECT_EQ(set.RemoveAttribute(0), 1);
    // Removing the last attribute gives up the array as well.
    EXPECT_EQ(set.attributes, nullptr);
    EXPECT_EQ(set.SetAttribute("Clamp", "0"), 1);  // grows again from nothing
}

// A growth that cannot be had keeps what the set holds.
TEST_F(AnimSetTest, FailedGrowthKeepsTheLists) {
    AnimSet set(scene_.get());
    // Together with Clamp these seven fill the eight slots, so the next attribute has to grow the
    // array.
    for (int i = 2; i <= 8; ++i) set.SetAttribute(("a" + std::to_string(i)).c_str(), "v");
    Channel* channels[5];
    // All five channels are made before arrays are refused, so that only the set's own growth can
    // fail in the block.
    for (int i = 0; i < 5; ++i) channels[i] = NewChannel(("c" + std::to_string(i)).c_str());
    for (int i = 0; i < 4; ++i) ASSERT_EQ(set.AddObjectRange(channels[i], i, i), 0);
    {
        RefusingArrays refuse;
        EXPECT_EQ(set.SetAttribute("a9", "v"), -1);
        EXPECT_EQ(set.AddObjectRange(channels[4], 0, 0), -1);
    }
    EXPECT_EQ(set.AttributeCount(), 8);
    EXPECT_STREQ(set.GetAttributeAt(8)->name.CString(), "a8");
    EXPECT_EQ(set.EntryCount(), 4);
    EXPECT_EQ(set.GetEntryAt(4)->object, channels[3]);
    // The same call succeeds once the refusal has ended, which shows that the failed one left the
    // set usable.
    EXPECT_EQ(set.AddObjectRange(channels[4], 0, 0), 0);
    EXPECT_EQ(set.entryCapacity, 9);
}

TEST_F(AnimSetTest, EntriesByChannelAndByActor) {
    AnimSet set(scene_.get());
    Channel* x = NewChannel("xtran");
    Channel* hidden = NewChannel("hidden", kChannelHidden);
    Channel* driver = NewChannel("grasp", kChannelDriver);
    Channel* y = NewChannel("ytran");

    EXPECT_EQ(set.AddObject(x, 10, 20), 0);
    EXPECT_EQ(set.AddObject(x, 30, 40), 0);
    // One entry holds one span, so 10..20 and 30..40 merge into 10..40 and the gap between them is
    // covered too.
    ASSERT_EQ(set.EntryCount(), 1);
    EXPECT_EQ(set.GetEntryAt(1)->first, 10);
    EXPECT_EQ(set.GetEntryAt(1)->last, 40);

    EXPECT_EQ(set.AddObject(actor_, 5, 8), 0);
    ASSERT_EQ(set.EntryCount(), 2);  // x widened, y added; hidden and driver skipped
    // x becomes 5..40, while y starts out with just 5..8.
    EXPECT_EQ(set.GetEntryAt(1)->first, 5);
    EXPECT_EQ(set.GetEntryAt(2)->object, y);
    EXPECT_STREQ(set.GetEntryAt(2)->actorName, "hip");
    EXPECT_STREQ(set.GetEntryAt(2)->objectName, "ytran");
    EXPECT_EQ(set.FindEntry(hidden), -1);
    EXPECT_EQ(set.FindEntry(driver), -1);
    EXPECT_EQ(set.FindEntry(actor_), 0);  // present through its channels

    EXPECT_TRUE(set.ContainsAt(y, 6));
    EXPECT_FALSE(set.ContainsAt(y, 9));
    // Frame 35 lies outside y's range but inside x's: an actor is present wherever any of its
    // channels is.
    EXPECT_TRUE(set.ContainsAt(actor_, 35));
    EXPECT_FALSE(set.ContainsAt(actor_, 41));

    int32_t first = -1, last = -1;
    // The range runs from the lowest first frame to the highest last frame over all entries.
    EXPECT_EQ(set.GetFrameRange(&first, &last), 0);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 40);
    set.SetAllFirstFrames(7);
    EXPECT_EQ(set.GetEntryAt(2)->first, 7);
    EXPECT_EQ(set.GetEntryAt(0), nullptr);
    EXPECT_EQ(set.GetEntryAt(3), nullptr);

    // Cutting through the actor removes y's entry (7..8 inside 0..10).
    EXPECT_EQ(set.RemoveObjectRange(actor_, 0, 10), 0);
    ASSERT_EQ(set.EntryCount(), 1);
    // x stood at 7..40 after SetAllFirstFrames, so the cut leaves 11..40.
    EXPECT_EQ(set.GetEntryAt(1)->first, 11);

    AnimSet empty(scene_.get());
    // Starting both at 9 shows that an empty set writes zeros even though it reports -1.
    first = last = 9;
    EXPECT_EQ(empty.GetFrameRange(&first, &last), -1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(AnimSetTest, RangeCuts) {
    struct Case {
        int32_t first, last, cutFrom, cutTo;
        int32_t result, newFirst, newLast;
    };
    // Both ends are inclusive, so cutting 10..20 leaves 21..40. A cut in the middle, 15..25,
    // changes nothing, as an entry can't hold two spans; a cut that covers the whole range sets
    // both ends to -1 and returns -1, on which the set drops the entry.
    const Case cases[] = {
        {10, 40, 10, 20, 0, 21, 40},  {10, 40, 30, 40, 0, 10, 29},  {10, 40, 15, 25, 0, 10, 40},
        {10, 40, 0, 100, -1, -1, -1}, {10, 40, 41, 50, 0, 10, 40}, {10, 40, 0, 9, 0, 10, 40},
        {10, 40, 5, 40, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " cut " << c.cutFrom << ".." << c.cutTo);
        AnimSetEntry entry;
        entry.first = c.first;
        entry.last = c.last;
        EXPECT_EQ(entry.RemoveRange(c.cutFrom, c.cutTo), c.result);
        EXPECT_EQ(entry.first, c.newFirst);
        EXPECT_EQ(entry.last, c.newLast);
    }
}

// An entry whose channel goes stays unbound and unwritten; a channel of the
// same names binds to it again.
TEST_F(AnimSetTest, UnbindingAndRebindingByName) {
    AnimSet set(scene_.get());
    Channel* x = NewChannel("xtran:2");
    ASSERT_EQ(set.AddObject(x, 10, 20), 0);
    actor_->RemoveChannel(x);
    ASSERT_EQ(set.EntryCount(), 1);
    EXPECT_EQ(set.GetEntryAt(1)->object, nullptr);
    std::strcpy(set.name, "walk");
    TextCaptureStream out;
    EXPECT_EQ(set.Write(&out), 0);
    // The unbound entry still counts in the set but writes no line; only the attribute appears.
    EXPECT_EQ(out.text, "\t\tanimSet walk\n\t\t\t{\n\t\t\tattrib Clamp\n\t\t\t\t0\n\t\t\t}\n");

    Channel* again = NewChannel("xtran");  // the suffix is ignored
    EXPECT_EQ(set.AddObject(again, 30, 35), 0);
    ASSERT_EQ(set.EntryCount(), 1);
    EXPECT_EQ(set.GetEntryAt(1)->object, again);
    // The entry kept its old range, so 10..20 joined with 30..35 gives 10..35.
    EXPECT_EQ(set.GetEntryAt(1)->first, 10);
    EXPECT_EQ(set.GetEntryAt(1)->last, 35);
}

TEST_F(AnimSetTest, WrittenText) {
    AnimSet set(scene_.get());
    std::strcpy(set.name, "jump");
    set.SetAttribute("Loop", "yes");
    Channel* x = NewChannel("xtran");
    set.AddObject(x, 1, 9);
    SceneObject plain(0x20002, nullptr, nullptr);
    set.AddObjectRange(&plain, 0, 0);  // neither actor nor channel: no line
    // 2..4 already lies within 1..9, so the channel's line below still reads 1 9.
    set.AddObjectRange(actor_, 2, 4);  // widens x's entry: the actor counts through it
    Actor* other = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    other->SetInternalName("chest", 0);
    scene_->actors->Append(other);
    // This actor has no channels, so it gets an entry of its own and is written as an actor line.
    set.AddObjectRange(other, 3, 5);
    TextCaptureStream out;
    EXPECT_EQ(set.Write(&out), 0);
    EXPECT_EQ(out.text,
              "\t\tanimSet jump\n\t\t\t{\n"
              "\t\t\tattrib Clamp\n\t\t\t\t0\n"
              "\t\t\tattrib Loop\n\t\t\t\tyes\n"
              "\t\t\tparm 1 9 hip\n\t\t\t\t\txtran\n"
              "\t\t\tactor 3 5 chest\n"
              "\t\t\t}\n");
    TextCaptureStream failing;
    // The stream begins to fail partway through, and Write must report that instead of returning
    // 0.
    failing.failAfter = 2;
    EXPECT_EQ(set.Write(&failing), -1);
}

}  // namespace
