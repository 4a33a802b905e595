#include "engine/actors/ActorRecipes.h"

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

constexpr float kScaleMinimum = 0.001f;
constexpr float kScaleStep = 0.004f;

struct RotationAxis {
    char letter;
    TypeCode code;
    const char* internalName;
    int32_t kind;
};

constexpr RotationAxis kRotationAxes[] = {
    {'x', kRotateXChannelCode, "xrot", 1},
    {'y', kRotateYChannelCode, "yrot", 2},
    {'z', kRotateZChannelCode, "zrot", 3},
};

const RotationAxis* AxisFor(char letter) {
    for (const RotationAxis& axis : kRotationAxes)
        if (axis.letter == letter) return &axis;
    return nullptr;
}

}  // namespace

Channel* AddRecipeChannel(Actor* owner, const ChannelRecipe& recipe) {
    if (!owner) return nullptr;
    SceneObject* made = CreateObjectByType(recipe.code, nullptr, nullptr);
    if (!made) return nullptr;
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
    if (!owner->AddChannel(channel, 0)) {
        delete channel;
        return nullptr;
    }
    return channel;
}

void Actor::CreateDefaultChannels(const char* axisOrder, const char* scaleName, const char* rotName0,
                                  const char* rotName1, const char* rotName2) {
    const char* const rotationNames[3] = {rotName0, rotName1, rotName2};
    for (int i = 0; i < 3 && axisOrder && axisOrder[i] != '\0'; ++i) {
        const RotationAxis* axis = AxisFor(axisOrder[i]);
        if (!axis) continue;
        ChannelRecipe rotation;
        rotation.code = axis->code;
        rotation.internalName = axis->internalName;
        rotation.kind = axis->kind;
        rotation.displayName = rotationNames[i];
        AddRecipeChannel(this, rotation);
    }
    if (GetTypeCode() == kLightCode) return;

    struct ScaleRow {
        TypeCode code;
        const char* internalName;
        int32_t kind;
        const char* displayName;
    };
    const ScaleRow scales[] = {
        {kScaleChannelCode, "scale", 10, scaleName},
        {kScaleXChannelCode, "xScale", 7, LocalizedName(kChannelNameList, 6)},
        {kScaleYChannelCode, "yScale", 8, LocalizedName(kChannelNameList, 7)},
        {kScaleZChannelCode, "zScale", 9, LocalizedName(kChannelNameList, 8)},
    };
    for (const ScaleRow& row : scales) {
        ChannelRecipe scale;
        scale.code = row.code;
        scale.internalName = row.internalName;
        scale.kind = row.kind;
        scale.value = 1.0f;
        scale.initValue = 1.0f;
        scale.trackingScale = kScaleStep;
        scale.secondScale = kScaleStep;
        scale.displayName = row.displayName;
        scale.setMinimum = true;
        scale.minimum = kScaleMinimum;
        AddRecipeChannel(this, scale);
    }
}
