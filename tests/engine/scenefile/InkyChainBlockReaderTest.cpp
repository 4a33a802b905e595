/*
 * Reads scene text holding inkyChain blocks and checks the chain that comes out: its names, links,
 * goal, weights and on state, and the marks left on the actors it names. The fixture puts a small
 * leg figure ahead of the lines under test, so the actors exist by the time a block refers to
 * them. Tests call ReadLeg first and then look the chain up by index on the scene's current
 * figure. The scene lives through a whole test, which lets a second read meet the chains of the
 * first. The last test calls ReadInkyChain directly, with no figure.
 */
#include "engine/scenefile/InkyChainBlockReader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/actors/BodyPartActor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

// The text stops inside the figure block, so lines added after it belong to the figure; ReadLeg
// supplies the closing braces. An addChild takes two lines, the child and then its parent, which
// gives hip, thigh, shin, foot from the root down.
constexpr char kLeg[] =
    "actor hip\n{\n}\nactor thigh\n{\n}\nactor shin\n{\n}\nactor foot\n{\n}\n"
    "figure\n{\nroot hip\naddChild thigh\n hip\naddChild shin\n thigh\naddChild foot\n shin\n";

class InkyChainBlockTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        // Has to follow the creation of the scene, whose constructor writes the same field and
        // would overwrite this value.
        GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;  // the scene's constructor set 0x21
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
    }
    // Reads the leg figure with lines added to its figure block.
    int32_t ReadLeg(const std::string& lines) { return ReadText("{\n" + std::string(kLeg) + lines + "\n}\n}\n"); }
    Figure* Leg() const { return scene_->currentFigure; }
    InkyChain* Chain(int32_t index = 0) const { return Leg() ? Leg()->GetInkyChain(index) : nullptr; }
    Actor* Find(const char* name) const { return scene_->FindActorByName(name); }

    StandardNames names_;
    BodyPartActor* universe_ = nullptr;
};

TEST_F(InkyChainBlockTest, BlockBuildsTheChainItsLinksAndGoal) {
    // With a localised form set for hip, the name line gives "Huefte" as the chain's name, while
    // internalName keeps the rLeg of the header line without the spaces around it.
    SetLocalizedNameForTesting(1024, 6, "Huefte");  // the localised "hip"
    ASSERT_EQ(ReadLeg("inkyChain     rLeg  \n{\non\nname hip\naddLink thigh\naddLink shin\ngoal foot\n"
                      "linkWeight 0 0.25\nlinkWeight 1 -0.5\n}"),
              0);
    ASSERT_EQ(Leg()->InkyChainCount(), 1);
    InkyChain* chain = Chain();
    Actor* thigh = Find("thigh");
    Actor* shin = Find("shin");
    Actor* foot = Find("foot");
    EXPECT_STREQ(chain->internalName, "rLeg");
    EXPECT_STREQ(chain->name, "Huefte");
    EXPECT_TRUE(chain->IsOn());
    ASSERT_EQ(chain->LinkCount(), 2);
    EXPECT_EQ(chain->LinkActor(0), thigh);
    EXPECT_EQ(chain->LinkActor(1), shin);
    EXPECT_EQ(chain->Link(0)->parentIndex, -1);
    EXPECT_EQ(chain->Link(1)->parentIndex, 0);
    EXPECT_EQ(chain->Link(1)->noParentOffset, 1);
    // Links point back to the chain through ikChain, the goal through ikChain2 and bit 0 of
    // chainFlags.
    EXPECT_EQ(thigh->ikChain, chain);
    EXPECT_EQ(shin->ikChain, chain);
    EXPECT_EQ(chain->Goal(), foot);
    EXPECT_EQ(foot->ikChain2, chain);
    EXPECT_TRUE(foot->chainFlags & 1u);
    // Each link refers to the links before it, the goal to every link.
    EXPECT_TRUE(shin->RefersTo(thigh));
    EXPECT_FALSE(thigh->RefersTo(shin));
    EXPECT_TRUE(foot->RefersTo(thigh));
    EXPECT_TRUE(foot->RefersTo(shin));
    EXPECT_EQ(chain->Link(0)->weight, 0.25f);
    EXPECT_EQ(chain->Link(1)->weight, 0.5f);  // the absolute value
}

TEST_F(InkyChainBlockTest, UnnamedBlocksMakeOneChainAndContinueIt) {
    ASSERT_EQ(ReadLeg("inkyChain\n{\naddLink thigh\n}\ninkyChain\n{\naddLink shin\noff\n}"), 0);
    ASSERT_EQ(Leg()->InkyChainCount(), 1);
    EXPECT_STREQ(Chain()->internalName, kInkyWithNoName);
    EXPECT_STREQ(Chain()->name, kInkyWithNoName);
    EXPECT_EQ(Chain()->LinkCount(), 2);
    EXPECT_FALSE(Chain()->IsOn());
}

TEST_F(InkyChainBlockTest, LinesThatAddNothing) {
    // The unknown ghost takes no index, so thigh is link 0 and shin link 1, and linkWeight 2 is
    // the first index past the end.
    ASSERT_EQ(ReadLeg("inkyChain arm\n{\non\ngoal foot\naddLink thigh\naddLink ghost\naddLink shin\naddLink thigh\n"
                      "linkWeight 2 9\nlinkWeight -1 9\nlinkWeight 1 word\ngoal ghost\n}\n"
                      "inkyChain empty\n{\non\n}"),
              0);
    InkyChain* chain = Chain();
    // A repeated link is found, not added; unknown objects are ignored.
    ASSERT_EQ(chain->LinkCount(), 2);
    EXPECT_EQ(chain->Link(0)->parentIndex, -1);
    // "goal" before the links sets the goal but records no references.
    EXPECT_EQ(chain->Goal(), Find("foot"));
    EXPECT_FALSE(Find("foot")->RefersTo(Find("thigh")));
    // Weights of indices outside the links, or unread, change nothing.
    EXPECT_EQ(chain->Link(0)->weight, 1.0f);
    EXPECT_EQ(chain->Link(1)->weight, 1.0f);
    // A chain without links is never on.
    EXPECT_FALSE(Chain(1)->IsOn());
}

TEST_F(InkyChainBlockTest, LongNamesAreCutAndAFullNameLaterFindsNothing) {
    const std::string name(40, 'c');
    ASSERT_EQ(ReadLeg("inkyChain " + name + "\n{\naddLink thigh\n}\ninkyChain " + name + "\n{\naddLink shin\n}"), 0);
    ASSERT_EQ(Leg()->InkyChainCount(), 1);  // the figure block remembers the chain by its line
    EXPECT_EQ(std::string(Chain()->internalName), name.substr(0, 31));
    EXPECT_EQ(std::string(Chain()->name), name.substr(0, 31));
    EXPECT_EQ(Chain()->LinkCount(), 2);

    // A later file read onto the figure finds its chains by internal name.
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead | kOptionLibraryRead;
    // The stored name has 31 characters, so the 40-character one matches nothing and makes a
    // second chain, with foot as its goal. The 31-character name finds the first chain and turns
    // it on.
    ASSERT_EQ(ReadText("{\nactor foot\n{\n}\nfigure\n{\ninkyChain " + name + "\n{\ngoal foot\n}\ninkyChain " +
                       name.substr(0, 31) + "\n{\non\n}\n}\n}\n"),
              0);
    ASSERT_EQ(Leg()->InkyChainCount(), 2);
    EXPECT_EQ(Chain(1)->Goal(), Find("foot"));
    EXPECT_EQ(Chain(1)->LinkCount(), 0);
    EXPECT_TRUE(Chain()->flags & kInkyOn);
}

TEST_F(InkyChainBlockTest, WithoutAFigureTheBlockIsReadAndNothingMade) {
    StreamPtr stream = Over("{\non\naddLink thigh\nlinkWeight 0 2\n}\nafter");
    KeywordReader outer;
    outer.scene = scene_.get();
    // Without a figure the block must still be consumed up to its closing brace, or the caller
    // would take its remaining lines for its own.
    EXPECT_EQ(ReadInkyChain(stream.get(), &outer, "inkyChain", "arm", nullptr), nullptr);
    char token[16] = {};
    ASSERT_TRUE(stream->ReadToken(token, sizeof token));
    EXPECT_STREQ(token, "after");
}

}  // namespace
