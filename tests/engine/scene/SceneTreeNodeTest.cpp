/*
 * Checks what a SceneTreeNode takes over from its source object and who frees it. Own and OwnList
 * enter nodes and lists in a registry of the owning node, while children and firstLink are plain
 * links that free nothing. Destructors that log their names show that each node goes exactly once.
 */
#include "engine/scene/SceneTreeNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/FixedText.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/scene/SceneTreeScene.h"

namespace {

class SceneTreeNodeTest : public ModelTest {
protected:
    StandardNames names_;
};

// Global, so a test has to clear it before it deletes any node.
std::vector<std::string> g_gone;

// The name is logged in the derived destructor, which runs before the base destructor, so an owner
// is logged before the nodes it owns.
class CountingNode : public SceneTreeNode {
public:
    explicit CountingNode(const char* name) : SceneTreeNode(kActorNode) { CopyFixedText(internalName, name); }
    ~CountingNode() override { g_gone.push_back(internalName); }
};

TEST_F(SceneTreeNodeTest, MadeFromAnObjectOrWithout) {
    Scene scene(nullptr, nullptr);
    Prop* ball = AddUniverseActor(scene, "ball:2", "Ball");
    SceneTreeNode from(kActorNode, ball);
    EXPECT_STREQ(from.internalName, "ball:2");
    EXPECT_STREQ(from.displayName, "Ball");
    EXPECT_EQ(from.scene, &scene);
    EXPECT_EQ(from.source, ball);
    EXPECT_EQ(from.Kind(), kActorNode);
    EXPECT_TRUE(from.IsEngineObject());
    EXPECT_EQ(from.children, nullptr);
    EXPECT_EQ(from.nodeFlags, 0u);

    SceneTreeNode bare(kChainNode);
    EXPECT_STREQ(bare.internalName, "");
    EXPECT_EQ(bare.source, nullptr);

    SceneTreeNode* named = SceneTreeNode::MakeNamed("Lights");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Kind(), 0u);
    EXPECT_EQ(named->nodeFlags, kNodeNamed);
    EXPECT_STREQ(named->displayName, "Lights");
    delete named;
}

TEST_F(SceneTreeNodeTest, DeletingTheOwnerFreesEveryNodeOnce) {
    g_gone.clear();
    auto* top = new CountingNode("top");
    auto* a = new CountingNode("a");
    auto* b = new CountingNode("b");
    auto* c = new CountingNode("c");
    ASSERT_TRUE(top->Own(a));
    ASSERT_TRUE(top->Own(b));
    ASSERT_TRUE(top->Own(c));
    // Nodes stand in several lists of the tree; the lists are the tree's too.
    auto* shared = new ObjList;
    ASSERT_TRUE(top->OwnList(shared));
    shared->Append(a);
    shared->Append(b);
    a->children = shared;
    b->children = shared;
    top->children = shared;
    top->firstLink = a;

    // A node deleted on its own leaves the registry.
    delete b;
    EXPECT_EQ(g_gone, (std::vector<std::string>{"b"}));
    delete top;
    // b is not freed again. top logs itself first, then its remaining nodes go in reverse order of
    // Own: c, then a. The list shared by three nodes is registered once and freed once.
    EXPECT_EQ(g_gone, (std::vector<std::string>{"b", "top", "c", "a"}));
}

TEST_F(SceneTreeNodeTest, OwnRefusesItselfAndNull) {
    SceneTreeNode node(kActorNode);
    // A node in its own registry would be deleted again from within its own destructor.
    EXPECT_FALSE(node.Own(&node));
    EXPECT_FALSE(node.Own(nullptr));
    EXPECT_FALSE(node.OwnList(nullptr));
}

}  // namespace
