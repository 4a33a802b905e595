// Hostile sizes end to end: a scene file whose props form one chain of
// 100,000 levels (each prop the parent of the next) is read, posed and
// built into a scene tree, and the tree is walked, all on a thread with an
// 8 MB stack: no walk may spend stack per level of a hierarchy that a file
// sets.
#include <gtest/gtest.h>

#include <string>

#include "engine/actors/Actor.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneTreeBuilder.h"
#include "engine/scene/SceneTreeNode.h"
#include "engine/scene/SceneTreeVisitor.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

constexpr int kChain = 100000;
constexpr int kTranslateEvery = 1000;  // every 1,000th prop moves up by 1

// Counts the actor nodes and the deepest nesting of BeginNode / EndNode.
class DepthVisitor : public SceneTreeVisitor {
public:
    int32_t BeginNode(SceneTreeNode*) override {
        ++nodes;
        if (++depth > deepest) deepest = depth;
        return 0;
    }
    int32_t EndNode(SceneTreeNode*) override {
        --depth;
        return 0;
    }
    int nodes = 0;
    int depth = 0;
    int deepest = 0;
};

class SceneFileDepthTest : public SceneFileTest {};

TEST_F(SceneFileDepthTest, ChainOfOneHundredThousandPropsReadsPosesAndBuildsItsTree) {
    const std::string text = ChainScene(kChain, kTranslateEvery);
    RunWithStack(kEightMegabyteStack, [&] {
        ASSERT_EQ(ReadText(text), 0);
        Actor* last = scene_->FindActorByName("p99999");
        ASSERT_NE(last, nullptr);
        ASSERT_NE(last->parent, nullptr);
        EXPECT_STREQ(last->parent->internalName, "p99998");

        scene_->movieInfo->SetCurrentFrame(0.0f, 0, true);
        scene_->UpdateAll();
        // p0, p1000, ..., p99000 each move 1 up along the chain: the last
        // prop sits at y = 100 (whole numbers, exact in single precision).
        EXPECT_EQ(last->worldMatrix[13], 100.0f);
        EXPECT_EQ(scene_->FindActorByName("p999")->worldMatrix[13], 1.0f);
        EXPECT_EQ(scene_->FindActorByName("p1000")->worldMatrix[13], 2.0f);

        SceneTreeBuilder builder(kHostTreeOptions, 0);
        SceneTreeNode* top = builder.Build(scene_.get(), nullptr);
        ASSERT_NE(top, nullptr);
        DepthVisitor visitor;
        EXPECT_EQ(visitor.Visit(top), 0);
        // One node per prop, each inside its parent's.
        EXPECT_EQ(visitor.nodes, kChain);
        EXPECT_EQ(visitor.deepest, kChain);
        EXPECT_EQ(visitor.depth, 0);
        delete top;

        // Cutting the chain in the middle re-parents a subtree of 50,000.
        Actor* middle = scene_->FindActorByName("p50000");
        ASSERT_NE(middle, nullptr);
        EXPECT_EQ(middle->SetParent(scene_->FindActorByName("UNIVERSE"), 0, 0, 0, nullptr, 0, 0), 0);
        middle->UpdateHierarchy();
        // p50000 keeps only its own 1 (p50000 is keyed); 50 moves from
        // p50000 to p99000 remain below it.
        EXPECT_EQ(last->worldMatrix[13], 50.0f);
        scene_.reset();  // deletes the chain
    });
}

}  // namespace
