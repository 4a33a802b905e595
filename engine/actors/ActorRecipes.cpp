/*
 * Turns recipe data into channels attached to an owner. AddTransformChannel only translates a
 * table row into a recipe; AddRecipeChannel creates the channel, sets it up and adds it.
 */
#include "engine/actors/ActorRecipes.h"

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

const char* LocalizedChannelName(int16_t entry, const char* fileForm) {
    const char* text = LocalizedName(kChannelNameList, entry);
    // An empty entry falls back just as a missing one does.
    return text && text[0] ? text : fileForm;
}

Channel* AddTransformChannel(Actor* owner, const TransformChannelRow& row, float scaleMinimum) {
    ChannelRecipe recipe;
    recipe.code = row.code;
    recipe.internalName = LocalizedName(kChannelNameList, row.nameEntry);
    recipe.kind = row.kind;
    recipe.value = row.value;
    recipe.initValue = row.value;
    recipe.trackingScale = row.step;
    recipe.secondScale = row.step;
    recipe.setMinimum = row.scale;
    // Filled in for every row, but applied only where row.scale has set setMinimum.
    recipe.minimum = scaleMinimum;
    return AddRecipeChannel(owner, recipe);
}

Channel* AddRecipeChannel(Actor* owner, const ChannelRecipe& recipe) {
    if (!owner) return nullptr;
    SceneObject* made = CreateObjectByType(recipe.code, nullptr, nullptr);
    if (!made) return nullptr;
    // The factory returns a general SceneObject and static_cast checks nothing at run time, so the
    // type code must be tested first.
    if (!IsChannelCode(made->GetTypeCode())) {
        delete made;
        return nullptr;
    }
    auto* channel = static_cast<Channel*>(made);
    channel->Init(recipe.internalName, 1, recipe.kind, owner, recipe.initialFlags);
    channel->SetValueAtAllKeys(recipe.value);
    channel->SetInitValue(recipe.initValue);
    if (recipe.setMinimum) channel->SetMin(recipe.minimum);
    channel->SetTrackingScale(recipe.trackingScale);
    channel->SetSecondScale(recipe.secondScale);
    if (recipe.displayName) channel->SetName(recipe.displayName);
    // The channel is fully set up before the owner gets it; if adding fails, it still belongs to
    // this function and is deleted here.
    if (!owner->AddChannel(channel, 0)) {
        delete channel;
        return nullptr;
    }
    return channel;
}
