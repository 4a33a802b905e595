/*
 * Builds scene trees from small scenes and compares their shape as text. A test sets up a scene,
 * gives a SceneTreeBuilder an option mask and initial node flags, and calls Build, whose top node
 * leads to the root's node through firstLink, to the figure nodes through attached and to the
 * universe-level nodes through children. Outline and NodeNames turn these into strings that the
 * expectations spell out. The builder keeps hold of a top node it made itself, yet the tests
 * delete it, so the order of builds and deletions matters. Later tests cover chains, cut names and
 * a very deep hierarchy.
 */
#include "engine/scene/SceneTreeBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/SceneTreeNode.h"
#include "engine/scene/SceneTreeVisitor.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/scene/SceneTreeScene.h"

namespace {

class SceneTreeBuilderTest : public ModelTest {
protected:
    // A member, so it is constructed after the state scopes of ModelTest and before the test body,
    // and destroyed before those scopes.
    StandardNames names_;
};

TEST_F(SceneTreeBuilderTest, HostOptionsTree) {
    TreeScene s;
    SceneTreeBuilder builder(kHostTreeOptions, 0);
    SceneTreeNode* top = builder.Build(&s.scene, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Kind(), kSceneTopNode);
    EXPECT_STREQ(top->internalName, "UNIVERSE");
    EXPECT_EQ(top->source, &s.scene);

    // Figures with every body part (hidden ones too), the visible props
    // under the root and deeper, one channel node per visible channel; no
    // camera, light, hidden prop under the root, magnet or base prop.
    EXPECT_EQ(Outline(top->firstLink),
              "UNIVERSE[ball{xrot,scale},"
              "hip{morph,xrot,scale}[chest~{xrot,scale}[head{xrot,scale}[hat{xrot,scale}]]],"
              "hip2{xrot,scale}[chest2{xrot,scale}[hand2{xrot,scale}]]]");
    // The top node sorts by figure: attached takes the figure nodes, children the nodes of actors
    // that hang directly under the root and belong to no figure. hat has no figure either, but it
    // hangs below head, so it shows up in the flat list of Figure A instead.
    EXPECT_EQ(NodeNames(top->attached), "Figure A,Figure B");
    EXPECT_EQ(NodeNames(top->children), "ball");

    auto* figureNode = static_cast<SceneTreeNode*>(top->attached->GetAt(1));
    EXPECT_EQ(figureNode->Kind(), kFigureNode);
    EXPECT_EQ(figureNode->source, s.figureA);
    // The figure node holds every actor node of its figure, flat.
    EXPECT_EQ(NodeNames(figureNode->children), "hip,chest,head,hat");
    // For a figure node firstLink leads down to its root part; for an actor node it leads up to
    // the parent's node, and secondLink leads to the figure node.
    SceneTreeNode* hipNode = figureNode->firstLink;
    EXPECT_EQ(hipNode->source, s.hip);
    EXPECT_EQ(hipNode->firstLink, top->firstLink);
    EXPECT_EQ(hipNode->secondLink, figureNode);
    // TreeScene sets kActorOff on both hip and chest, but only chest may show the mark ("chest~"
    // in the outline above).
    EXPECT_EQ(hipNode->nodeFlags & kNodeActorOff, 0u);
    // Lists count from 1. TreeScene adds morph to hip last, yet its node is expected first, so
    // this is the morph node and not xrot.
    auto* channelNode = static_cast<SceneTreeNode*>(hipNode->attached->GetAt(1));
    EXPECT_EQ(channelNode->Kind(), kChannelNode);
    EXPECT_EQ(channelNode->firstLink, hipNode);
    EXPECT_EQ(figureNode->secondLink, nullptr);  // no chains without 0x1000000
    delete top;
}

TEST_F(SceneTreeBuilderTest, OptionSets) {
    // The outlines of both figures under the host options, shared by the rows that leave the
    // figures untouched.
    const std::string figureA = "hip{morph,xrot,scale}[chest~{xrot,scale}[head{xrot,scale}[hat{xrot,scale}]]]";
    const std::string figureB = "hip2{xrot,scale}[chest2{xrot,scale}[hand2{xrot,scale}]]";
    struct Case {
        const char* label;
        uint32_t options;
        std::string root;
        std::string universe;
    };
    // Each row changes the host options by a bit or two, or lists its own set. In "cameras and
    // lights" ballCam shows in the outline under ball but not in the universe list, which has only
    // actors directly under the root. In "no body parts" hat disappears although props are
    // accepted, because it hangs below rejected parts that are not descended into. "transform
    // channels only" drops scale but keeps morph. The last row accepts no kind of actor, and the
    // root still gets its node.
    const Case cases[] = {
        {"cameras and lights", kHostTreeOptions | kTreeCameras | kTreeLights,
         "UNIVERSE[ball{xrot,scale}[ballCam{xrot,scale}]," + figureA + "," + figureB +
             ",cam{xrot,scale},lite{xrot,scale}]",
         "ball,cam,lite"},
        {"hidden under the root", kHostTreeOptions | kTreeHiddenUnderRoot,
         "UNIVERSE[ball{xrot,scale}," + figureA + "," + figureB + ",shy{xrot,scale}]", "ball,shy"},
        {"deformers", kHostTreeOptions | kTreeDeformers,
         "UNIVERSE[ball{xrot,scale}," + figureA + "," + figureB + ",mag{xrot,scale},base{xrot,scale}]",
         "ball,mag,base"},
        {"body parts without the hidden ones", kHostTreeOptions & ~kTreeBodyPartsAndHidden,
         "UNIVERSE[ball{xrot,scale}," + figureA + ",hip2{xrot,scale}[chest2{xrot,scale}]]", "ball"},
        {"no body parts", kTreeProps | kTreeUnderRoot | kTreeAllChildren | kTreeAllChannels | kTreeFigures,
         "UNIVERSE[ball{xrot,scale}]", "ball"},
        {"only the first level", kHostTreeOptions & ~kTreeAllChildren,
         "UNIVERSE[ball{xrot,scale},hip{morph,xrot,scale},hip2{xrot,scale}]", "ball"},
        {"no figure roots", kHostTreeOptions & ~kTreeFigures, "UNIVERSE[ball{xrot,scale}]", "ball"},
        {"transform channels only", (kHostTreeOptions & ~kTreeAllChannels) | kTreeTransformChannels,
         "UNIVERSE[ball{xrot},hip{morph,xrot}[chest~{xrot}[head{xrot}[hat{xrot}]]],hip2{xrot}[chest2{xrot}[hand2{xrot}]]]",
         "ball"},
        {"no channels", kHostTreeOptions & ~kTreeAllChannels,
         "UNIVERSE[ball,hip[chest~[head[hat]]],hip2[chest2[hand2]]]", "ball"},
        {"low byte empty", kTreeUnderRoot | kTreeAllChildren | kTreeFigures, "UNIVERSE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Scene and builder are made anew for each row, so no row sees nodes or flags left by the
        // one before.
        TreeScene s;
        SceneTreeBuilder builder(c.options, 0);
        SceneTreeNode* top = builder.Build(&s.scene, nullptr);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(Outline(top->firstLink), c.root);
        EXPECT_EQ(NodeNames(top->children), c.universe);
        delete top;
    }
}

TEST_F(SceneTreeBuilderTest, RejectedActorsDescendedIntoOnlyWith0x1000) {
    // Props rejected, cameras accepted: the camera below the rejected ball
    // gets a node under the ball's universe-level node only when rejected
    // actors are descended into.
    const uint32_t base = (kHostTreeOptions & ~kTreeProps) | kTreeCameras;
    // Both passes use the same scene and differ in the one option bit.
    for (const bool descend : {false, true}) {
        SCOPED_TRACE(descend ? "descended" : "not descended");
        TreeScene s;
        SceneTreeBuilder builder(base | (descend ? kTreeDescendRejected : 0u), 0);
        SceneTreeNode* top = builder.Build(&s.scene, nullptr);
        // The same outline is expected in both passes: even when ball gets a node, the root's node
        // does not list it among its children. hat is a prop too, so head stays without a child.
        EXPECT_EQ(Outline(top->firstLink), "UNIVERSE[hip{morph,xrot,scale}[chest~{xrot,scale}[head{xrot,scale}]],"
                                           "hip2{xrot,scale}[chest2{xrot,scale}[hand2{xrot,scale}]],cam{xrot,scale}]");
        // The list may be null or empty, so it is checked before the first entry is taken. Without
        // descending, that first entry is cam.
        const auto* ball = top->children && top->children->Count() > 0
                               ? static_cast<const SceneTreeNode*>(top->children->GetAt(1))
                               : nullptr;
        if (descend) {
            ASSERT_NE(ball, nullptr);
            // No braces follow the name: ball's node only stands in as the parent of ballCam and
            // gets no channel nodes.
            EXPECT_EQ(Outline(ball), "ball[ballCam{xrot,scale}]");
        } else {
            EXPECT_EQ(NodeNames(top->children), "cam");
        }
        delete top;
    }
}

TEST_F(SceneTreeBuilderTest, InitialFlagsOnEveryPlacedNode) {
    TreeScene s;
    SceneTreeBuilder builder(kHostTreeOptions, 0x100);
    SceneTreeNode* top = builder.Build(&s.scene, nullptr);
    auto* figureNode = static_cast<SceneTreeNode*>(top->attached->GetAt(1));
    // The second constructor argument is the starting value of nodeFlags, so a figure node must
    // hold exactly this value.
    EXPECT_EQ(figureNode->nodeFlags, 0x100u);
    for (int32_t i = 1; i <= figureNode->children->Count(); ++i) {
        auto* node = static_cast<SceneTreeNode*>(figureNode->children->GetAt(i));
        // Tested by mask, since the node of chest carries kNodeActorOff as well. The channel nodes
        // below gain no further flag and are compared whole.
        EXPECT_EQ(node->nodeFlags & 0x100u, 0x100u) << node->internalName;
        // Nodes without channel nodes may have a null attached list, hence the check in the loop
        // condition.
        for (int32_t k = 1; node->attached && k <= node->attached->Count(); ++k)
            EXPECT_EQ(static_cast<SceneTreeNode*>(node->attached->GetAt(k))->nodeFlags, 0x100u);
    }
    delete top;
}

TEST_F(SceneTreeBuilderTest, SceneWithoutRootActor) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "ball");
    SceneTreeBuilder builder(kHostTreeOptions, 0);
    SceneTreeNode* top = builder.Build(&scene, nullptr);
    ASSERT_NE(top, nullptr);
    // Without scene.rootActor the build still returns a top node, but an empty one: ball is in the
    // scene and gets no node. The visitor reports such a top with -1.
    EXPECT_EQ(top->firstLink, nullptr);
    EXPECT_EQ(NodeNames(top->children), "");
    SceneTreeVisitor visitor;
    EXPECT_EQ(visitor.Visit(top), -1);
    delete top;
}

TEST_F(SceneTreeBuilderTest, RebuildIntoExistingTopKeepsOldChildren) {
    TreeScene s;
    const uint32_t options = kHostTreeOptions | kTreeDescendRejected;
    SceneTreeBuilder builder(options, 0);
    SceneTreeNode* top = builder.Build(&s.scene, nullptr);
    SceneTreeNode* const ballNode = static_cast<SceneTreeNode*>(top->children->GetAt(1));

    // A new prop, and a prop that goes out of the tree (hidden now).
    Prop* box = AddUniverseActor(s.scene, "box");
    // Without channels the new prop would appear as plain "box" in the outline below.
    AddStandardTreeChannels(box);
    s.ball->flags |= kActorHidden;

    // A second builder takes over the top node made by the first, so all it knows of the old tree
    // must come from the nodes themselves.
    SceneTreeBuilder again(options, 0);
    EXPECT_EQ(again.Build(&s.scene, top), top);
    // Old nodes are reused without doubles; the new prop is added; the root
    // keeps its old children.
    EXPECT_EQ(Outline(top->firstLink),
              "UNIVERSE[ball{xrot,scale},"
              "hip{morph,xrot,scale}[chest~{xrot,scale}[head{xrot,scale}[hat{xrot,scale}]]],"
              "hip2{xrot,scale}[chest2{xrot,scale}[hand2{xrot,scale}]],box{xrot,scale}]");
    // The same address as before the rebuild shows that the node was kept and not replaced by an
    // equal one.
    EXPECT_EQ(static_cast<SceneTreeNode*>(top->children->GetAt(1)), ballNode);
    EXPECT_EQ(NodeNames(top->attached), "Figure A,Figure B");
    EXPECT_EQ(again.HeldTop(), nullptr);  // the caller's top
    delete top;
}

TEST_F(SceneTreeBuilderTest, HeldTopNodeAndCallerDeletions) {
    TreeScene s;
    SceneTreeBuilder builder(kHostTreeOptions, 0);
    // A second build deletes the tree of the first, which the caller left.
    builder.Build(&s.scene, nullptr);
    // The result of the first build was dropped on purpose; the builder still holds that tree and
    // frees it here.
    SceneTreeNode* second = builder.Build(&s.scene, nullptr);
    EXPECT_EQ(builder.HeldTop(), second);
    // The caller deletes its tree; the builder lets go of it.
    delete second;
    // If the builder kept the pointer, its next build would delete the same tree a second time.
    EXPECT_EQ(builder.HeldTop(), nullptr);
    SceneTreeNode* third = builder.Build(&s.scene, nullptr);
    ASSERT_NE(third, nullptr);
    // Passed back as the existing top, the builder's own top is not deleted.
    EXPECT_EQ(builder.Build(&s.scene, third), third);
    // Deleting the held top before filling the existing one would destroy the very tree passed in;
    // a filled firstLink shows that it was built again.
    EXPECT_NE(third->firstLink, nullptr);
    delete third;
}

TEST_F(SceneTreeBuilderTest, ChainNodes) {
    TreeScene s;
    const int32_t index = s.figureA->AddInkyChain();
    InkyChain* chain = s.figureA->GetInkyChain(index);
    ASSERT_NE(chain, nullptr);
    std::strcpy(chain->name, "left leg");
    std::strcpy(chain->internalName, "leftLeg");
    chain->SetLinkActor(chain->AddEmptyLink(), s.chest);
    chain->SetLinkActor(chain->AddEmptyLink(), s.head);
    chain->goal = s.hat;

    // The title "IK Chains" is read through the port resource file. Without this scope the node's
    // name stays empty, as the visitor tests show with "19:".
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    SceneTreeBuilder builder(kHostTreeOptions | kTreeChains, 0);
    SceneTreeNode* top = builder.Build(&s.scene, nullptr);
    auto* figureA = static_cast<SceneTreeNode*>(top->attached->GetAt(1));
    auto* figureB = static_cast<SceneTreeNode*>(top->attached->GetAt(2));

    // On a figure node secondLink leads to the chain-list node, whose firstLink leads back to the
    // figure.
    SceneTreeNode* chainList = figureA->secondLink;
    ASSERT_NE(chainList, nullptr);
    EXPECT_EQ(chainList->Kind(), kChainListNode);
    EXPECT_STREQ(chainList->displayName, "IK Chains");
    EXPECT_EQ(chainList->nodeFlags, kNodeChain);
    EXPECT_EQ(chainList->firstLink, figureA);
    ASSERT_NE(chainList->chainNodes, nullptr);
    ASSERT_EQ(chainList->chainNodes->Count(), 1);
    auto* chainNode = static_cast<SceneTreeNode*>(chainList->chainNodes->GetAt(1));
    EXPECT_STREQ(chainNode->displayName, "left leg");
    EXPECT_STREQ(chainNode->internalName, "leftLeg");
    EXPECT_EQ(chainNode->chain, chain);
    EXPECT_EQ(chainNode->secondLink, chainList);
    // Two links plus the goal: the goal is appended as a link node of its own after the real
    // links.
    ASSERT_EQ(chainNode->linkNodes->Count(), 3);
    const char* const names[] = {"chest", "head", "hat (goal)"};
    for (int32_t k = 0; k < 3; ++k) {
        auto* link = static_cast<SceneTreeNode*>(chainNode->linkNodes->GetAt(k + 1));
        EXPECT_EQ(link->Kind(), kChainLinkNode);
        EXPECT_STREQ(link->displayName, names[k]);
        // Only the last of the three, at k == 2, is the goal; GetAt takes k + 1 because lists
        // count from 1.
        EXPECT_EQ(link->isGoal, k == 2 ? 1 : 0);
        EXPECT_EQ(link->firstLink, chainNode);
    }
    // A figure without chains gets the chain-list node alone.
    ASSERT_NE(figureB->secondLink, nullptr);
    EXPECT_EQ(figureB->secondLink->chainNodes, nullptr);
    delete top;
}

TEST_F(SceneTreeBuilderTest, LongChainAndGoalNamesStayInTheirFields) {
    TreeScene s;
    InkyChain* chain = s.figureA->GetInkyChain(s.figureA->AddInkyChain());
    // Fills all but the last byte, which has to be zero already to end the string.
    std::memset(chain->name, 'c', sizeof chain->name - 1);
    std::memset(chain->internalName, 'i', sizeof chain->internalName - 1);
    std::memset(s.head->displayName, 'h', sizeof s.head->displayName - 1);
    chain->goal = s.head;

    PortResourceFileScope resources;
    SceneTreeBuilder builder(kHostTreeOptions | kTreeChains, 0);
    SceneTreeNode* top = builder.Build(&s.scene, nullptr);
    auto* figureA = static_cast<SceneTreeNode*>(top->attached->GetAt(1));
    auto* chainNode = static_cast<SceneTreeNode*>(figureA->secondLink->chainNodes->GetAt(1));
    // The node's name fields hold 31 characters and the terminator, so longer text is cut there.
    EXPECT_EQ(std::strlen(chainNode->displayName), 31u);
    EXPECT_EQ(std::strlen(chainNode->internalName), 31u);
    // The chain has no links, so the goal is the first and only entry.
    auto* goal = static_cast<SceneTreeNode*>(chainNode->linkNodes->GetAt(1));
    EXPECT_EQ(goal->isGoal, 1);
    // The name alone uses up the 31 characters, which leaves no room for " (goal)".
    EXPECT_EQ(std::string(goal->displayName), std::string(31, 'h'));

    // A short name takes as much of the suffix as fits.
    std::strcpy(s.head->displayName, "a rather long head name 12345");
    // A builder of its own, because a second build on the first one would delete top, which is
    // still deleted below.
    SceneTreeBuilder second(kHostTreeOptions | kTreeChains, 0);
    SceneTreeNode* other = second.Build(&s.scene, nullptr);
    figureA = static_cast<SceneTreeNode*>(other->attached->GetAt(1));
    goal = static_cast<SceneTreeNode*>(
        static_cast<SceneTreeNode*>(figureA->secondLink->chainNodes->GetAt(1))->linkNodes->GetAt(1));
    // The name has 29 characters, so 31 - 29 = 2 characters of " (goal)" still fit: the blank and
    // the bracket.
    EXPECT_STREQ(goal->displayName, "a rather long head name 12345 (");
    delete other;
    delete top;
}

TEST_F(SceneTreeBuilderTest, BuildFigureNodes) {
    TreeScene s;
    SceneTreeBuilder without(kHostTreeOptions & ~kTreeFigures, 0);
    // Without kTreeFigures no list is made at all, so there is nothing to free.
    EXPECT_EQ(without.BuildFigureNodes(s.scene.figures, nullptr), nullptr);

    SceneTreeBuilder builder(kTreeBodyParts | kTreeFigureChildren | kTreeFigures, 0x4);
    ObjList* nodes = builder.BuildFigureNodes(s.scene.figures, nullptr);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(NodeNames(nodes), "Figure A,Figure B");
    auto* first = static_cast<SceneTreeNode*>(nodes->GetAt(1));
    EXPECT_EQ(first->nodeFlags, 0x4u);
    EXPECT_EQ(first->source, s.figureA);
    EXPECT_EQ(first->firstLink->source, s.hip);
    // The options leave out kTreeAllChildren, so only the root part of the figure gets a node.
    EXPECT_EQ(NodeNames(first->children), "hip");
    // Each figure node owns what was built below it.
    while (nodes->Count() > 0) delete static_cast<SceneTreeNode*>(nodes->PopBack());
    // Here no top node owns the figure nodes, so the caller deletes them one by one and then the
    // emptied list.
    delete nodes;
}

// A figure hung from the bottom of a chain of 100,000 props: its node
// reaches the scene's root through nodes of every prop above it, each made
// before the one below. Built and walked on an 8 MB stack.
TEST_F(SceneTreeBuilderTest, FigureBelowADeepChainOfProps) {
    constexpr int kProps = 100000;
    Scene scene(nullptr, nullptr);
    Prop* universe = AddUniverseActor(scene, "UNIVERSE");
    scene.rootActor = universe;
    std::vector<Actor*> props;
    for (int i = 0; i < kProps; ++i) {
        Prop* prop = AddUniverseActor(scene, ("p" + std::to_string(i)).c_str());
        prop->SetParent(i == 0 ? static_cast<Actor*>(universe) : props.back(), 0, 0, 0, nullptr, 0, 0);
        props.push_back(prop);
    }
    Figure* figure = AddFigure(scene, "Hung");
    Actor* hip = AddPart(figure, "hip");
    hip->SetParent(props.back(), 0, 0, 0, nullptr, 0, 0);
    // 8 MB over 100,000 levels is about 84 bytes a level, too little for a walk that calls itself
    // once per prop. The lambda may capture locals by reference because RunWithStack joins the
    // thread before it returns.
    RunWithStack(kEightMegabyteStack, [&] {
        SceneTreeBuilder builder(kHostTreeOptions, 0);
        SceneTreeNode* top = builder.Build(&scene, nullptr);
        ASSERT_NE(top, nullptr);
        ASSERT_NE(top->attached, nullptr);
        ASSERT_EQ(top->attached->Count(), 1);
        auto* figureNode = static_cast<SceneTreeNode*>(top->attached->GetAt(1));
        // p1 .. p99999 (p0 hangs under the root: its node is the universe
        // node), top down, then the hip.
        ASSERT_NE(figureNode->children, nullptr);
        // 99,999 props, p1 to p99999, and the hip make exactly kProps entries.
        ASSERT_EQ(figureNode->children->Count(), kProps);
        EXPECT_EQ(static_cast<SceneTreeNode*>(figureNode->children->GetAt(1))->source, props[1]);
        EXPECT_EQ(static_cast<SceneTreeNode*>(figureNode->children->GetAt(kProps))->source, hip);
        int depth = 0;
        // Climbs from the hip's node by the parent links until the root's node, which has none.
        for (const SceneTreeNode* n = figureNode->firstLink; n; n = n->firstLink) ++depth;
        EXPECT_EQ(depth, kProps + 2);  // the hip, 100,000 props, UNIVERSE

        struct Counter : SceneTreeVisitor {
            // Counts the node, then answers 0 so that the walk goes on.
            int32_t BeginNode(SceneTreeNode*) override { return ++nodes, 0; }
            int nodes = 0;
        } counter;
        EXPECT_EQ(counter.Visit(top), 0);
        // The 100,000 props and the hip. UNIVERSE is not counted, as the root's node gets no
        // BeginNode call.
        EXPECT_EQ(counter.nodes, kProps + 1);
        // Deleted inside the thread, so freeing the tree has to manage with the same stack as
        // building and walking it.
        delete top;
    });
}

}  // namespace
