/*
 * Checks two helpers for assembling actors: AddRecipeChannel, which builds a channel from a
 * filled-in recipe and attaches it to an actor, and SetParentByName, which links an actor under
 * another one found by name. Both are exercised on actors made by the object factory and appended
 * to a bare scene. In both, a request that cannot be met leaves the actor as it was.
 */
#include "engine/actors/ActorRecipes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/names/NamesState.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ActorRecipesTest : public ModelTest {
protected:
    Actor* NewActor(const char* name, TypeCode code) {
        auto* a = static_cast<Actor*>(CreateObjectByType(code, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        scene_->actors->Append(a);
        return a;
    }
    // Declared before the scene so that it is destroyed after it, since members go in reverse
    // order.
    NamesStateScope names_;
    std::unique_ptr<Scene> scene_ = std::make_unique<Scene>(nullptr, nullptr);
};

TEST_F(ActorRecipesTest, RecipeChannel) {
    Actor* prop = NewActor("ball", kPropCode);
    ChannelRecipe recipe;
    recipe.code = kScaleChannelCode;
    recipe.internalName = "scale";
    recipe.kind = 10;
    recipe.initialFlags = 0x1;
    recipe.value = 2.0f;
    recipe.initValue = 1.5f;
    recipe.trackingScale = 0.004f;
    recipe.secondScale = 0.003f;
    recipe.displayName = "Size";
    recipe.setMinimum = true;
    recipe.minimum = 0.001f;
    Channel* channel = AddRecipeChannel(prop, recipe);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetTypeCode(), kScaleChannelCode);
    EXPECT_EQ(channel->ownerActor, prop);
    // Hidden is the visible effect of the recipe's initial flag 0x1.
    EXPECT_TRUE(channel->IsHidden());
    EXPECT_FLOAT_EQ(channel->value, 2.0f);
    EXPECT_FLOAT_EQ(channel->initValue, 1.5f);
    EXPECT_FLOAT_EQ(channel->minValue, 0.001f);
    EXPECT_FLOAT_EQ(channel->trackingScale, 0.004f);
    EXPECT_FLOAT_EQ(channel->secondScale, 0.003f);
    EXPECT_STREQ(channel->displayName, "Size");
    EXPECT_EQ(prop->channels->Last(), channel);

    // A code the factory does not make, or one that makes no channel, adds
    // nothing.
    recipe.code = 0x12345;
    EXPECT_EQ(AddRecipeChannel(prop, recipe), nullptr);
    recipe.code = kPropCode;
    EXPECT_EQ(AddRecipeChannel(prop, recipe), nullptr);
    // The one channel is from the first recipe; neither refused call left anything in the list.
    EXPECT_EQ(prop->channels->Count(), 1);
}

TEST_F(ActorRecipesTest, SetParentByName) {
    Actor* root = NewActor("UNIVERSE", kPropCode);
    scene_->rootActor = root;
    Actor* hip = NewActor("hip:1", kBodyPartCode);
    Actor* hat = NewActor("hat", kPropCode);
    hat->SetParentByName("hip");  // the instance suffix is ignored
    EXPECT_EQ(hat->parent, hip);
    // An unknown name keeps the current parent rather than clearing it.
    hat->SetParentByName("nowhere");
    EXPECT_EQ(hat->parent, hip);
    hat->SetParentByName(kUniverseActorName);
    EXPECT_EQ(hat->parent, root);
}

}  // namespace
