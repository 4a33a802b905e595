#include "engine/channels/ValueOperation.h"

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/FixedText.h"

ValueOperation::ValueOperation(TypeCode code, Scene* owningScene, EngineOwner* engineOwner)
    : SceneObject(code, owningScene, engineOwner) {}

ValueOperation::~ValueOperation() {
    if (targetChannel) targetChannel->DetachValueOperation(this);
    targetChannel = nullptr;
}

void ValueOperation::SetSource(Channel* channel) {
    if (sourceChannel) sourceChannel->UnlinkReference(this);
    sourceChannel = channel;
    sourceActor = channel ? channel->ownerActor : nullptr;
    CopyFixedText(sourceParmName, channel ? channel->internalName : nullptr);
    CopyFixedText(sourceActorName, sourceActor ? sourceActor->internalName : nullptr);
    const Figure* figure = sourceActor ? sourceActor->figure : nullptr;
    CopyFixedText(sourceFigureName, figure ? figure->internalName : nullptr);
    if (channel) channel->AddReference(this);
}

void ValueOperation::RemoveDependant(ListOwnerBase* object) {
    ListOwnerBase::RemoveDependant(object);
    if (object && object == sourceChannel) {
        sourceChannel = nullptr;
        delete this;
    }
}

float ValueOperation::Apply(float value) const {
    if (!sourceChannel) return value;
    float source = 0.0f;
    sourceChannel->GetValue(&source);
    return Combine(value, source);
}
