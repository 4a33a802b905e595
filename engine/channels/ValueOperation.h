// ValueOperation: a term that a channel adds to its value from another
// channel (the source): plus, minus, times, divide by, divide into and
// delta-add. The source is named by figure, actor and parameter (32
// characters each) until it is found.
//
// Links: the source channel refers to the operation, so an operation whose
// source goes hears RemoveDependant and deletes itself; the channel that the
// operation serves (its target) owns it.
#pragma once

#include <cstdint>

#include "engine/scene/SceneObject.h"

class Actor;
class Channel;

class ValueOperation : public SceneObject {
public:
    // The SceneObject start and nothing else.
    ValueOperation(TypeCode code, Scene* scene, EngineOwner* owner);
    // Leaves the target channel's list.
    ~ValueOperation() override;

    // Unlinks the old source, links the new one and copies its parameter,
    // actor and figure names (empty where there is none).
    void SetSource(Channel* channel);
    // Also clears the source and deletes this operation when the object
    // that goes is its source channel.
    void RemoveDependant(ListOwnerBase* object) override;

    // The value combined with the source's current value.
    float Apply(float value) const;
    virtual float Combine(float value, float source) const = 0;

    Channel* sourceChannel = nullptr;
    Actor* sourceActor = nullptr;
    char sourceFigureName[kObjectNameBytes] = {};
    char sourceActorName[kObjectNameBytes] = {};
    char sourceParmName[kObjectNameBytes] = {};
    Channel* targetChannel = nullptr;
};

class ValueOpPlus : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value + source; }
};

class ValueOpMinus : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value - source; }
};

class ValueOpTimes : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value * source; }
};

// value / source; the value unchanged for a zero source.
class ValueOpDivideBy : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return source != 0.0f ? value / source : value; }
};

// source / value; the value unchanged for a zero value.
class ValueOpDivideInto : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value != 0.0f ? source / value : value; }
};

// value + source x delta.
class ValueOpDeltaAdd : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value + source * delta; }
    float delta = 0.0f;
};
