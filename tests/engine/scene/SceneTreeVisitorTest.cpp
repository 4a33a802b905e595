/*
 * Walks built scene trees with a visitor that logs each callback as "operation:name" and compares
 * the log with the expected order. VisitScene supplies the scene, a SceneTreeBuilder makes the
 * tree, and Visit drives the callbacks. A callback's status decides whether the walk goes on, and
 * the tests set one at a chosen call to see where it ends. The last test goes the other way and
 * checks how ticks on nodes are written back to the flags of actors and channels.
 */
#include "engine/scene/SceneTreeVisitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/SceneTreeBuilder.h"
#include "engine/scene/SceneTreeNode.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/scene/SceneTreeScene.h"

namespace {

class SceneTreeVisitorTest : public ModelTest {
protected:
    StandardNames names_;
};

// Records "operation:name" for every call; the node's internal name, or its
// display name when that is empty. Begin and end of a node also run the
// kind-specific pair and the selection; answers one status at one call.
class RecordingVisitor : public SceneTreeVisitor {
public:
    int32_t BeginTree(SceneTreeNode* n) override { return Note(0, n); }
    int32_t EndTree(SceneTreeNode* n) override { return Note(1, n); }
    int32_t BeginFigure(SceneTreeNode* n) override { return Note(2, n); }
    int32_t EndFigure(SceneTreeNode* n) override { return Note(3, n); }
    int32_t BeginNode(SceneTreeNode* n) override {
        // A status set for this call returns at once, so the selection is not applied to that
        // node.
        if (const int32_t status = Note(4, n)) return status;
        return ApplyActorSelection(n);
    }
    int32_t EndNode(SceneTreeNode* n) override {
        if (const int32_t status = Note(5, n)) return status;
        // The kind-specific end is called from here and not by the walk itself, so a status at
        // operation 5 skips it.
        return EndByKind(n);
    }
    int32_t BeginFigureRootPart(SceneTreeNode* n) override { return Note(6, n); }
    int32_t EndFigureRootPart(SceneTreeNode* n) override { return Note(7, n); }
    int32_t BeginBodyPart(SceneTreeNode* n) override { return Note(8, n); }
    int32_t EndBodyPart(SceneTreeNode* n) override { return Note(9, n); }
    int32_t BeginProp(SceneTreeNode* n) override { return Note(10, n); }
    int32_t EndProp(SceneTreeNode* n) override { return Note(11, n); }
    int32_t BeginLight(SceneTreeNode* n) override { return Note(12, n); }
    int32_t EndLight(SceneTreeNode* n) override { return Note(13, n); }
    int32_t BeginCamera(SceneTreeNode* n) override { return Note(14, n); }
    int32_t EndCamera(SceneTreeNode* n) override { return Note(15, n); }
    int32_t BeginChannels(SceneTreeNode* n) override { return Note(16, n); }
    int32_t ChannelNode(SceneTreeNode* n) override {
        // Counted before the call is logged, so a channel node on which the walk stops is still
        // counted.
        CountIncluded(n);
        if (const int32_t status = Note(17, n)) return status;
        return ApplyChannelSelection(n);
    }
    int32_t EndChannels(SceneTreeNode* n) override { return Note(18, n); }
    int32_t BeginChainList(SceneTreeNode* n) override { return Note(19, n); }
    int32_t BeginChain(SceneTreeNode* n) override { return Note(20, n); }
    int32_t ChainLink(SceneTreeNode* n) override { return Note(21, n); }
    int32_t EndChain(SceneTreeNode* n) override { return Note(22, n); }
    int32_t EndChainList(SceneTreeNode* n) override { return Note(23, n); }

    std::vector<std::string> calls;
    std::string answerAt;  // "operation:name"
    int32_t answer = 0;

private:
    int32_t Note(int operation, SceneTreeNode* n) {
        const char* name = n->internalName[0] != '\0' ? n->internalName : n->displayName;
        calls.push_back(std::to_string(operation) + ":" + name);
        // While answerAt is empty nothing matches, since a logged call contains at least the
        // number and the colon.
        return calls.back() == answerAt ? answer : 0;
    }
};

// UNIVERSE: hip (figure F root, channel xrot) -> chest; ball, cam, lite.
// Figure F has the chain "leg" of hip and chest.
struct VisitScene {
    Scene scene{nullptr, nullptr};
    Figure* figure;
    BodyPartActor *hip, *chest;
    Prop* ball;
    Camera* cam;
    Light* lite;
    Channel* xrot;
    VisitScene() {
        scene.rootActor = AddUniverseActor(scene, "UNIVERSE");
        figure = AddFigure(scene, "F");
        hip = AddPart(figure, "hip");
        chest = AddPart(figure, "chest");
        chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
        ball = AddUniverseActor(scene, "ball");
        cam = AddUniverseActor<Camera>(scene, "cam");
        lite = AddUniverseActor<Light>(scene, "lite");
        xrot = AddTreeChannel(hip, kRotateXChannelCode, "xrot", 0);
        InkyChain* chain = figure->GetInkyChain(figure->AddInkyChain());
        std::strcpy(chain->internalName, "leg");
        chain->SetLinkActor(chain->AddEmptyLink(), hip);
        chain->SetLinkActor(chain->AddEmptyLink(), chest);
    }
    SceneTreeNode* Build(SceneTreeBuilder& builder) { return builder.Build(&scene, nullptr); }
};

// Adds to the host options what VisitScene needs for its camera, light and chain to get nodes.
constexpr uint32_t kAllKinds = kHostTreeOptions | kTreeCameras | kTreeLights | kTreeChains;

TEST_F(SceneTreeVisitorTest, OperationsInOrder) {
    // Gives the chain-list node its title. Its internal name is empty, so the log shows the
    // display name "IK Chains".
    PortResourceFileScope resources;
    VisitScene s;
    SceneTreeBuilder builder(kAllKinds, 0);
    SceneTreeNode* top = s.Build(builder);
    RecordingVisitor visitor;
    EXPECT_EQ(visitor.Visit(top), 0);
    // Children run inside their parent: chest begins and ends before "5:hip". The channel calls 16
    // to 18 come only for hip, the one actor here with a channel. The chains follow once the root
    // part has ended and before "3:F", and the actors outside the figure come last. The root's
    // node itself gives only operations 0 and 1.
    const std::vector<std::string> expected = {
        "0:UNIVERSE",
        "2:F",    "4:hip",   "6:hip",       "16:hip",  "17:xrot",  "18:hip",
        "4:chest", "8:chest", "5:chest",    "9:chest", "5:hip",    "7:hip",
        "19:IK Chains", "20:leg", "21:hip", "21:chest", "22:leg",  "23:IK Chains", "3:F",
        "4:ball", "10:ball", "5:ball",      "11:ball",
        "4:cam",  "14:cam",  "5:cam",       "15:cam",
        "4:lite", "12:lite", "5:lite",      "13:lite",
        "1:UNIVERSE",
    };
    EXPECT_EQ(visitor.calls, expected);
    delete top;
}

TEST_F(SceneTreeVisitorTest, NonZeroStatusStopsTheWalk) {
    struct Case {
        const char* at;
        int32_t answer;
        const char* last;  // the last call made
    };
    // In each row the last call is the one that answered: after a status the walk makes no closing
    // calls for what is still open. The value comes back from Visit unchanged, negative ones such
    // as -3 too.
    const Case cases[] = {
        {"0:UNIVERSE", 5, "0:UNIVERSE"}, {"2:F", 5, "2:F"},       {"6:hip", 7, "6:hip"},
        {"17:xrot", -3, "17:xrot"},      {"9:chest", 5, "9:chest"}, {"21:chest", 5, "21:chest"},
        {"3:F", 9, "3:F"},               {"15:cam", 5, "15:cam"},   {"1:UNIVERSE", 4, "1:UNIVERSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        VisitScene s;
        SceneTreeBuilder builder(kAllKinds, 0);
        SceneTreeNode* top = s.Build(builder);
        RecordingVisitor visitor;
        visitor.answerAt = c.at;
        visitor.answer = c.answer;
        EXPECT_EQ(visitor.Visit(top), c.answer);
        EXPECT_EQ(visitor.calls.back(), c.last);
        delete top;
    }
}

TEST_F(SceneTreeVisitorTest, EndOfFigureRootNodeDoesNotStopTheWalk) {
    VisitScene s;
    SceneTreeBuilder builder(kAllKinds, 0);
    SceneTreeNode* top = s.Build(builder);
    RecordingVisitor visitor;
    visitor.answerAt = "5:hip";
    visitor.answer = 5;
    // The status 5 is dropped: unlike other ends, the EndNode of a figure's root part does not
    // reach the result of Visit.
    EXPECT_EQ(visitor.Visit(top), 0);
    EXPECT_EQ(visitor.calls.back(), "1:UNIVERSE");
    // The kind-specific end that the recording visitor chains after it is
    // skipped; the chains and the figure's end still come.
    const auto at = std::find(visitor.calls.begin(), visitor.calls.end(), "5:hip");
    ASSERT_NE(at, visitor.calls.end());
    // "7:hip" is missing between the two. The name is empty because this test opens no port
    // resource file.
    EXPECT_EQ(*(at + 1), "19:");
    delete top;
}

TEST_F(SceneTreeVisitorTest, MissingTopRootOrSource) {
    RecordingVisitor visitor;
    EXPECT_EQ(visitor.Visit(nullptr), -1);
    SceneTreeNode top(kSceneTopNode);
    // A top without a root node fails before the first callback, so the log stays empty.
    EXPECT_EQ(visitor.Visit(&top), -1);
    EXPECT_TRUE(visitor.calls.empty());

    // A node without source stops the walk with -1.
    SceneTreeNode root(kActorNode);
    SceneTreeNode sourceless(kActorNode);
    ObjList children;
    children.Append(&sourceless);
    root.children = &children;
    top.firstLink = &root;
    EXPECT_EQ(visitor.Visit(&top), -1);
    // BeginTree has already run when the walk meets the node without source; both of the root's
    // names are empty, hence "0:".
    EXPECT_EQ(visitor.calls, std::vector<std::string>{"0:"});
    // The list is a local and goes before root does, so the node must not keep pointing to it.
    root.children = nullptr;

    EXPECT_EQ(visitor.VisitFigureList(nullptr), -1);
    // Called directly, a node without source is simply passed over with 0; only the walk turns it
    // into -1.
    EXPECT_EQ(visitor.BeginByKind(&sourceless), 0);
}

TEST_F(SceneTreeVisitorTest, SelectionSetsIncludedAndTaggedFlags) {
    VisitScene s;
    s.ball->flags |= kActorIncluded;
    s.xrot->flags |= kChannelTagged;
    SceneTreeBuilder builder(kAllKinds, 0);
    SceneTreeNode* top = s.Build(builder);
    // Top node, then the node of figure F, then its root part through firstLink.
    SceneTreeNode* hipNode = static_cast<SceneTreeNode*>(top->attached->GetAt(1))->firstLink;
    hipNode->nodeFlags |= kNodeIncluded;
    auto* chestNode = static_cast<SceneTreeNode*>(hipNode->children->GetAt(1));
    chestNode->nodeFlags |= kNodeIncluded;

    RecordingVisitor visitor;
    visitor.ResetCount();
    EXPECT_EQ(visitor.Visit(top), 0);
    EXPECT_NE(s.hip->flags & kActorIncluded, 0u);
    EXPECT_NE(s.chest->flags & kActorIncluded, 0u);
    // The build did not carry the actor's flag over to its node, so the node counts as not ticked
    // and the walk clears the flag. The same happens to the tag on xrot.
    EXPECT_EQ(s.ball->flags & kActorIncluded, 0u);  // not ticked: cleared
    EXPECT_EQ(s.xrot->flags & kChannelTagged, 0u);
    // hip and chest are ticked, but the recording visitor counts channel nodes only.
    EXPECT_EQ(visitor.count, 0);

    auto* xrotNode = static_cast<SceneTreeNode*>(hipNode->attached->GetAt(1));
    xrotNode->nodeFlags |= kNodeIncluded;
    // The count runs on over several walks unless it is reset; with xrot ticked the second walk
    // gives 1.
    visitor.ResetCount();
    visitor.Visit(top);
    EXPECT_NE(s.xrot->flags & kChannelTagged, 0u);
    EXPECT_EQ(visitor.count, 1);
    delete top;
}

}  // namespace
