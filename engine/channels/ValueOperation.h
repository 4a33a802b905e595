// ValueOperation: a term that a channel adds to its value from another
// channel (the source): plus, minus, times, divide by, divide into and
// delta-add. The source is named by figure, actor and parameter (31
// characters each) and resolved lazily: while it is missing, every Apply
// looks for it again by those names.
//
// Links: the source channel refers to the operation (source.AddReference),
// so an operation whose source goes hears RemoveDependant and deletes itself;
// the operation refers to the channel that owns it (its target), which drops
// it from its list when it goes.
//
// A ring of operations (a channel driven, through its sources, by itself)
// is cut where it closes: an operation whose source is being evaluated
// further up passes the running value unchanged.
#pragma once

#include <cstdint>

#include "engine/scene/SceneObject.h"

class Actor;
class Channel;
class FileStream;

// Figure line written for a source actor outside any figure.
inline constexpr const char* kNoFigureName = "_NO_FIG_";

class ValueOperation : public SceneObject {
public:
    // The SceneObject start and nothing else: names empty, pointers null.
    ValueOperation(TypeCode code, Scene* scene, EngineOwner* owner);
    // Leaves the target channel's list.
    ~ValueOperation() override;

    // Unlinks the old source and stores channel; a channel that is not null
    // is linked and gives its parameter, actor and figure names (the figure
    // name empty when its actor has none). With null the names stay.
    void SetSource(Channel* channel);
    // Looks the source up in the scene by figure (identifier, then display
    // name), actor and parameter names, after storing the names (each cut to
    // 31 characters). Nothing without a scene or without actor and
    // parameter names.
    void ResolveSource(const char* figureName, const char* actorName, const char* parmName);
    // The actor the file being read declared under the source's actor name:
    // later resolutions look for the source channel there. The actor refers
    // to this operation, so the pointer is dropped when the actor goes.
    void SetDeclaredActor(Actor* actor);
    // Also clears the source and deletes this operation when the object
    // that goes is its source channel; forgets a declared actor that goes.
    void RemoveDependant(ListOwnerBase* object) override;

    // The value combined with the source's current value; resolves the
    // source first when it is missing and a parameter name is stored.
    float Apply(float value);
    virtual float Combine(float value, float source) const = 0;
    // The keyword of the class ("valueOpPlus", ...).
    virtual const char* Keyword() const = 0;
    // The keyword line and three name lines (and the delta line of
    // delta-add). The names come from the live source when it has an actor,
    // otherwise from the stored names; nothing when there are no actor and
    // parameter names to write. False when a write failed.
    bool Write(FileStream* stream) const;
    // The three name lines (figure, actor, parameter), "_NO_FIG_" for a
    // source without figure.
    static bool WriteSourceNames(FileStream* stream, const char* figureName, const char* actorName,
                                 const char* parmName);
    // Lines after the names; none here.
    virtual bool WriteTail(FileStream*) const { return true; }

    Channel* sourceChannel = nullptr;
    Actor* sourceActor = nullptr;  // where the source is sought when set (SetDeclaredActor)
    char sourceFigureName[kObjectNameBytes] = {};
    char sourceActorName[kObjectNameBytes] = {};
    char sourceParmName[kObjectNameBytes] = {};
    Channel* targetChannel = nullptr;
};

// The value operation class of a keyword ("valueOpPlus" ... "valueOpDeltaAdd");
// 0 for any other text.
TypeCode ValueOperationCodeForKeyword(const char* keyword);

class ValueOpPlus : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value + source; }
    const char* Keyword() const override { return "valueOpPlus"; }
};

class ValueOpMinus : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value - source; }
    const char* Keyword() const override { return "valueOpMinus"; }
};

class ValueOpTimes : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value * source; }
    const char* Keyword() const override { return "valueOpTimes"; }
};

// value / source; the value unchanged for a zero source.
class ValueOpDivideBy : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return source != 0.0f ? value / source : value; }
    const char* Keyword() const override { return "valueOpDivideBy"; }
};

// source / value; the value unchanged for a zero value.
class ValueOpDivideInto : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value != 0.0f ? source / value : value; }
    const char* Keyword() const override { return "valueOpDivideInto"; }
};

// value + source x delta.
class ValueOpDeltaAdd : public ValueOperation {
public:
    using ValueOperation::ValueOperation;
    float Combine(float value, float source) const override { return value + source * delta; }
    const char* Keyword() const override { return "valueOpDeltaAdd"; }
    // "deltaAddDelta" with the factor.
    bool WriteTail(FileStream* stream) const override;
    float delta = 0.0f;
};
