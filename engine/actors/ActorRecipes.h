// Channels made from a recipe: the fixed channel sets of new actors, lights
// and cameras. Each channel comes from the object factory by its type code,
// is initialised, given its values and appended to its owner.
#pragma once

#include <cstdint>

#include "engine/scene/TypeCode.h"

class Actor;
class Channel;

struct ChannelRecipe {
    TypeCode code = 0;
    const char* internalName = "";
    int32_t kind = 0;
    uint32_t initialFlags = 0;  // 0x1: hidden
    float value = 0.0f;         // at every key
    float initValue = 0.0f;
    float trackingScale = 1.0f;
    float secondScale = 1.0f;
    const char* displayName = nullptr;  // none: the internal name stays
    bool setMinimum = false;
    float minimum = 0.0f;
};

// Entry of the channel name list (1028) as the name tables hold it; the
// file form while the entry is not loaded.
const char* LocalizedChannelName(int16_t entry, const char* fileForm);

// CreateObjectByType (code, none, none), Channel::Init (internal name, 1,
// kind, owner, flags), the values (SetValueAtAllKeys, SetInitValue, the
// minimum when asked, the two scales, the display name), then
// Actor::AddChannel (channel, 0). None when the factory gives no channel or
// it cannot be added (the channel is then destroyed).
Channel* AddRecipeChannel(Actor* owner, const ChannelRecipe& recipe);

// One transform channel of a prop's default set: named by an entry of the
// channel name list, value and initial value `value`, tracking and second
// scale `step`; a scale channel (`scale`) also gets a minimum.
struct TransformChannelRow {
    TypeCode code;
    int32_t kind;
    int16_t nameEntry;
    float value;
    bool scale;
    float step;
};

// Makes the row's channel and appends it (AddRecipeChannel), a scale with
// scaleMinimum as its minimum; null when the factory cannot make it.
Channel* AddTransformChannel(Actor* owner, const TransformChannelRow& row, float scaleMinimum);
