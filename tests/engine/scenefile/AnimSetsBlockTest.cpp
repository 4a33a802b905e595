/*
 * Feeds small animSets blocks through the scene-file reader and checks the animation sets they
 * leave in the scene. Each test wraps its body in a minimal document, reads it into the fixture's
 * scene, then looks the set up by name and inspects its entries and attributes. The fixture's
 * actor and its channels must exist before the read, because the text refers to them by name.
 */
#include "engine/scenefile/AnimSetsBlock.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/actors/BodyPartActor.h"
#include "engine/channels/AnimSet.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Prop.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

class AnimSetsBlockTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        scene_->movieInfo->SetFrameCount(60, 0, false);
        hip_ = AddUniverseActor<BodyPartActor>(*scene_, "hip");
        // hip_ must be set by now: NewChannel initialises each channel with it and adds the
        // channel to it.
        bend_ = NewChannel("bend");
        twist_ = NewChannel("twist");
    }
    Channel* NewChannel(const char* name) {
        auto* c = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(c->Init(name, 1, 4, hip_, 0));
        hip_->AddChannel(c, 0);
        return c;
    }
    // The line after the doc block sets an offset of 5, so a test can tell that reading went on
    // properly past the animation sets.
    int32_t ReadSets(const std::string& body) {
        return ReadText("{\ndoc\n{\nanimSets\n{\n" + body + "\n}\n}\nsetGeomHandlerOffset 0 0 5\n}\n");
    }
    AnimSet* Set(const char* name) const { return scene_->AnimSetAt(scene_->FindAnimSet(name)); }
    static std::string Attribute(const AnimSet* set, const char* name) {
        char value[300] = {};
        return set && set->GetAttribute(name, value, sizeof value) ? value : "<none>";
    }

    BodyPartActor* hip_ = nullptr;
    Channel* bend_ = nullptr;
    Channel* twist_ = nullptr;
};

TEST_F(AnimSetsBlockTest, EntriesAndAttributes) {
    ASSERT_EQ(ReadSets("animSet walk\n{\nattrib speed\nfast\nactor 0 10 hip\nparm 5 20 hip\n\t\t\t\t\ttwist\n}"), 0);
    AnimSet* walk = Set("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(Attribute(walk, "speed"), "fast");
    // The text never mentions Clamp; a set has it from the start.
    EXPECT_EQ(Attribute(walk, "Clamp"), "0");
    ASSERT_EQ(walk->EntryCount(), 2);  // the actor's two channels
    const int32_t bendAt = walk->FindEntry(bend_);
    const int32_t twistAt = walk->FindEntry(twist_);
    ASSERT_GE(bendAt, 0);
    ASSERT_GE(twistAt, 0);
    // FindEntry counts from 0 and GetEntryAt from 1, hence the + 1.
    EXPECT_EQ(walk->GetEntryAt(bendAt + 1)->first, 0);
    EXPECT_EQ(walk->GetEntryAt(bendAt + 1)->last, 10);
    EXPECT_EQ(walk->GetEntryAt(twistAt + 1)->first, 0);  // widened by the parm line
    EXPECT_EQ(walk->GetEntryAt(twistAt + 1)->last, 20);
}

TEST_F(AnimSetsBlockTest, PropEntriesAreItsChannels) {
    // A prop's type code holds the channel family's bits: it must still be
    // taken as an actor, its channels added.
    Prop* ball = AddUniverseActor<Prop>(*scene_, "ball");
    auto* roll = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
    ASSERT_TRUE(roll->Init("roll", 1, 4, ball, 0));
    ball->AddChannel(roll, 0);
    ASSERT_EQ(ReadSets("animSet s\n{\nactor 2 8 ball\n}"), 0);
    AnimSet* set = Set("s");
    ASSERT_NE(set, nullptr);
    // The prop itself gets no entry, only its one channel does.
    ASSERT_EQ(set->EntryCount(), 1);
    EXPECT_EQ(set->GetEntryAt(1)->object, roll);
    EXPECT_STREQ(set->GetEntryAt(1)->actorName, "ball");
}

TEST_F(AnimSetsBlockTest, NamesSetsAndTheCurrentSet) {
    scene_->AddAnimSet("earlier");
    scene_->SelectAnimSet(scene_->AddAnimSet("chosen"));
    ASSERT_EQ(ReadSets("animSet\n{\nattrib a\n1\n}\nanimSet run\n{\nattrib b\n1\n}\nanimSet run\n{\nattrib b\n2\n"
                       "attrib c\n3\n}"),
              0);
    // The two made beforehand, the unnamed one and a single "run": 2 + 1 + 1 = 4.
    EXPECT_EQ(scene_->AnimSetCount(), 4);
    EXPECT_EQ(Attribute(Set(kAnimSetWithNoName), "a"), "1");
    EXPECT_EQ(Attribute(Set("run"), "b"), "2") << "the second value of a name wins";
    EXPECT_EQ(Attribute(Set("run"), "c"), "3") << "two blocks of a name fill one set";
    // The read moves the selection to the set at index 0, although "chosen" was selected before
    // it.
    EXPECT_EQ(scene_->CurrentAnimSet(), scene_->AnimSetAt(0));
}

TEST_F(AnimSetsBlockTest, UnknownNamesAndUnreadableRangesAddNothing) {
    // A parm takes its channel from the following line, even when the actor is unknown. After the
    // unreadable range of "parm 1 y" the next line must stay a line of its own, or the attribute
    // "after" would be lost.
    ASSERT_EQ(ReadSets("animSet s\n{\nactor 0 5 nobody\nparm 0 5 hip\nnoSuchChannel\nparm 0 5 nobody\nbend\n"
                       "actor x 5 hip\nparm 1 y\nattrib after\nok\n}"),
              0);
    AnimSet* set = Set("s");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->EntryCount(), 0);
    EXPECT_EQ(Attribute(set, "after"), "ok") << "the rest of the block is read";
    EXPECT_EQ(GetFileIoState().decodeOffset.z, 5.0f);
}

TEST_F(AnimSetsBlockTest, LongAttributeTextsAreCutToTheirStrings) {
    const std::string name(600, 'n');
    const std::string value(900, 'v');
    ASSERT_EQ(ReadSets("animSet s\n{\nattrib " + name + "\n" + value + "\nattrib next\nx\n}"), 0);
    AnimSet* set = Set("s");
    ASSERT_NE(set, nullptr);
    // Positions count from 1 and Clamp holds the first, so the file's first attribute is at 2.
    const AnimSetAttribute* stored = set->GetAttributeAt(2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored->name.CString()), name.substr(0, kAttributeTextChars));
    EXPECT_EQ(std::string(stored->value.CString()), value.substr(0, kAttributeTextChars));
    EXPECT_EQ(Attribute(set, "next"), "x");
}

}  // namespace
