#include "engine/channels/Channel.h"

#include <new>

#include "engine/actors/Actor.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

#include <cstring>

float CurrentMovieFrame() {
    const MovieInfo* movie = CurrentMovieInfo();
    return movie ? movie->GetCurrentFrame() : 0.0f;
}

Channel::Channel(TypeCode code, EngineOwner* engineOwner) : SceneObject(code, nullptr, engineOwner) {}

Channel::~Channel() {
    if (valueOperations) {
        // Each operation detaches itself from the list as it goes.
        while (valueOperations->Count() > 0) {
            auto* op = static_cast<ValueOperation*>(valueOperations->Last());
            if (!op) {
                valueOperations->PopBack();
                continue;
            }
            op->targetChannel = nullptr;
            valueOperations->PopBack();
            delete op;
        }
        delete valueOperations;
        valueOperations = nullptr;
    }
    if (keyTrack) keyTrack->Release();
    keyTrack = nullptr;
}

bool Channel::Init(const char* name, int32_t one, int32_t kindNumber, Actor* actor, uint32_t initialFlags) {
    ownerActor = actor;
    scene = actor ? actor->scene : nullptr;
    CopyFixedText(internalName, name);
    CopyFixedText(displayName, name);
    initArgument = one;
    kind = kindNumber;
    flags = initialFlags;
    minValue = kChannelDefaultMin;
    maxValue = kChannelDefaultMax;
    trackingScale = 1.0f;
    secondScale = 1.0f;
    if (keyTrack) keyTrack->Release();
    keyTrack = KeyTrack::Create();
    if (!keyTrack) return false;
    return keyTrack->SetKey(0, 0.0f);
}

float Channel::Clamp(float v) const {
    if (!forceLimits) return v;
    if (v < minValue) return minValue;
    if (v > maxValue) return maxValue;
    return v;
}

void Channel::GetValue(float* out) const {
    float v = value;
    const bool reading = scene && scene->readingValues;
    // A channel met again while its own operations are applied (operations
    // sourced from each other) gives its plain value.
    if (valueOperations && !reading && !applyingOperations) {
        applyingOperations = 1;
        for (int32_t i = 1; i <= valueOperations->Count(); ++i) {
            if (auto* op = static_cast<ValueOperation*>(valueOperations->GetAt(i))) v = op->Apply(v);
        }
        applyingOperations = 0;
    }
    *out = v;
}

void Channel::SetValue(float v) { value = Clamp(v); }

void Channel::SetName(const char* name) { CopyFixedText(displayName, name); }

void Channel::SetHidden(bool hidden) {
    if (hidden)
        flags |= kChannelHidden;
    else
        flags &= ~kChannelHidden;
}

void Channel::ClampKeysToLimits() {
    if (!forceLimits || !keyTrack) return;
    for (int32_t i = 0; i < keyTrack->KeyCount(); ++i) {
        const KeyFrame* key = keyTrack->KeyAt(i);
        const float clamped = Clamp(key->value);
        if (clamped != key->value) keyTrack->SetValueAtFrame(key->frame, clamped);
    }
    if (ownerActor) ownerActor->MarkChanged();
}

void Channel::ApplyStaticValue() {
    if (flags & kChannelHasStaticValue) value = staticValue;
}

void Channel::UpdateValueFromKeys() {
    if (!keyTrack) return;
    value = keyTrack->GetFlag0() ? staticValue : keyTrack->ValueAt(CurrentMovieFrame());
}

void Channel::SetValueAtAllKeys(float v) {
    if (!keyTrack) return;
    const float clamped = Clamp(v);
    for (int32_t i = 0; i < keyTrack->KeyCount(); ++i) keyTrack->SetValueAtFrame(keyTrack->KeyAt(i)->frame, clamped);
    value = clamped;
}

void Channel::StoreKeyAtCurrentFrame() {
    if (!keyTrack) return;
    const float frame = CurrentMovieFrame();
    keyTrack->SetKey(static_cast<int32_t>(frame), keyTrack->ValueAt(frame));
    if (ownerActor) ownerActor->MarkChanged();
}

bool Channel::AddValueOperation(ValueOperation* op) {
    if (!op) return false;
    if (!valueOperations) {
        valueOperations = new (std::nothrow) ObjList;
        if (!valueOperations) {
            OutOfMemoryFlag() = 1;
            return false;
        }
    }
    for (int32_t i = 1; i <= valueOperations->Count(); ++i) {
        auto* other = static_cast<ValueOperation*>(valueOperations->GetAt(i));
        if (!other) continue;
        if (op->sourceChannel && other->sourceChannel == op->sourceChannel) return false;
        if (std::strcmp(other->sourceFigureName, op->sourceFigureName) == 0 &&
            std::strcmp(other->sourceActorName, op->sourceActorName) == 0 &&
            std::strcmp(other->sourceParmName, op->sourceParmName) == 0)
            return false;
    }
    const int32_t before = valueOperations->Count();
    if (valueOperations->Append(op) == before) return false;
    op->targetChannel = this;
    AddReference(op);
    return true;
}

void Channel::DetachValueOperation(ValueOperation* op) {
    if (valueOperations) {
        if (const int32_t at = valueOperations->IndexOf(op)) valueOperations->RemoveAt(at);
    }
}

void Channel::DeformVertices(Vec3*, int32_t, const Vec3*) {}

bool Channel::UsesActor(const Actor*) const { return false; }
