/*
 * Lets one channel's value feed another: an operation holds its source channel and combines that
 * channel's current value with the running value it is given. The stored names outlive the link,
 * so Apply can look for a missing source again through ResolveSource, which hands whatever it
 * finds to SetSource. RemoveDependant deletes the operation when its source goes, and the
 * destructor takes it out of its target's list. Write puts the names in the stream, preferring
 * those of the live source.
 */
#include "engine/channels/ValueOperation.h"

#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/fileio/FileStream.h"
#include "engine/figures/Figure.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

namespace {

bool HasText(const char* text) { return text && text[0] != '\0'; }

// The figure's first actor whose internal name matches ignoring a ":n"
// suffix, else the first whose display name equals name.
Actor* FindFigureActor(const Figure* figure, const char* name) {
    const ObjList* actors = figure ? figure->actors : nullptr;
    if (!actors) return nullptr;
    // Positions in the list start at 1. A whole pass over internal names comes first, so a display
    // name match earlier in the list cannot win over an internal one.
    for (int32_t i = 1; i <= actors->Count(); ++i) {
        SceneObject* object = AsSceneObject(actors->GetAt(i));
        if (object && ActorNameMatches(object, name)) return static_cast<Actor*>(object);
    }
    for (int32_t i = 1; i <= actors->Count(); ++i) {
        SceneObject* object = AsSceneObject(actors->GetAt(i));
        if (object && std::strcmp(object->displayName, name) == 0) return static_cast<Actor*>(object);
    }
    return nullptr;
}

}  // namespace

ValueOperation::ValueOperation(TypeCode code, Scene* owningScene, EngineOwner* engineOwner)
    : SceneObject(code, owningScene, engineOwner) {}

ValueOperation::~ValueOperation() {
    if (targetChannel) targetChannel->DetachValueOperation(this);
    targetChannel = nullptr;
}

void ValueOperation::SetSource(Channel* channel) {
    if (sourceChannel) sourceChannel->UnlinkReference(this);
    sourceChannel = channel;
    // The names are kept on null, which is what lets Apply search for the source again later.
    if (!channel) return;
    channel->AddReference(this);
    CopyFixedText(sourceParmName, channel->internalName);
    const Actor* actor = channel->ownerActor;
    CopyFixedText(sourceActorName, actor ? actor->internalName : nullptr);
    const Figure* figure = actor ? actor->figure : nullptr;
    CopyFixedText(sourceFigureName, figure ? figure->internalName : nullptr);
}

void ValueOperation::ResolveSource(const char* figureName, const char* actorName, const char* parmName) {
    if (!scene || !HasText(actorName) || !HasText(parmName)) return;
    // The names may be this operation's own fields: copy them first.
    char figureText[kObjectNameBytes];
    char actorText[kObjectNameBytes];
    char parmText[kObjectNameBytes];
    CopyFixedText(figureText, figureName);
    CopyFixedText(actorText, actorName);
    CopyFixedText(parmText, parmName);
    // This leaves the old names in place, so the new ones are written next; they stay even if the
    // search below fails, for the next Apply to retry.
    SetSource(nullptr);
    std::memcpy(sourceParmName, parmText, sizeof parmText);
    std::memcpy(sourceActorName, actorText, sizeof actorText);
    std::memcpy(sourceFigureName, figureText, sizeof figureText);

    Figure* figure = nullptr;
    if (figureText[0] != '\0') {
        figure = scene->FindFigureByIdentifier(figureText);
        if (!figure) figure = scene->FindFigureByDisplayName(figureText);
    }
    // A declared actor wins over the names. Without one the figure is searched, then the whole
    // scene, so an unknown figure name does not end the search.
    Actor* actor = sourceActor;
    if (!actor) actor = FindFigureActor(figure, actorText);
    if (!actor) actor = scene->FindActorByName(actorText);
    if (!actor) actor = scene->FindActorByDisplayName(actorText);
    Channel* channel = nullptr;
    if (actor) {
        channel = actor->FindChannelByName(parmText);
        if (!channel) channel = actor->FindChannelByDisplayName(parmText);
    }
    SetSource(channel);
}

void ValueOperation::SetDeclaredActor(Actor* actor) {
    sourceActor = actor;
    if (actor) actor->AddReference(this);
}

void ValueOperation::RemoveDependant(ListOwnerBase* object) {
    ListOwnerBase::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(sourceActor)) sourceActor = nullptr;
    if (object && object == sourceChannel) {
        // The delete must come last, as no member may be used after it, and a caller must not
        // touch the operation once its source has been passed here.
        sourceChannel = nullptr;
        delete this;
    }
}

float ValueOperation::Apply(float value) {
    if (!sourceChannel && sourceParmName[0] != '\0')
        ResolveSource(sourceFigureName, sourceActorName, sourceParmName);
    if (!sourceChannel) return value;
    // The source is under evaluation further up: the ring closes here.
    if (sourceChannel->IsApplyingValueOperations()) return value;
    float source = 0.0f;
    // If A is driven by B and B by A, reading A reads B here; B's operation then finds A busy and
    // returns B's running value, so the recursion ends after one round.
    sourceChannel->GetValue(&source);
    return Combine(value, source);
}

bool ValueOperation::Write(FileStream* stream) const {
    const char* figureName = sourceFigureName;
    const char* actorName = sourceActorName;
    const char* parmName = sourceParmName;
    const Actor* actor = sourceChannel ? sourceChannel->ownerActor : nullptr;
    if (actor) {
        figureName = actor->figure ? actor->figure->internalName : "";
        actorName = actor->internalName;
        parmName = sourceChannel->internalName;
    }
    // A keyword line is never written without its three name lines.
    if (!HasText(actorName) || !HasText(parmName)) return true;
    // The chain stops at the first failed write. Having nothing to write counted as success above,
    // so true does not tell a caller that lines were produced.
    return stream->Printf("\t\t\t%s\n", Keyword()) && WriteSourceNames(stream, figureName, actorName, parmName) &&
           WriteTail(stream);
}

bool ValueOperation::WriteSourceNames(FileStream* stream, const char* figureName, const char* actorName,
                                      const char* parmName) {
    if (!HasText(figureName)) figureName = kNoFigureName;
    return stream->Printf("\t\t\t\t%s\n", figureName) && stream->Printf("\t\t\t\t%s\n", actorName) &&
           stream->Printf("\t\t\t\t%s\n", parmName);
}

bool ValueOpDeltaAdd::WriteTail(FileStream* stream) const {
    // The format keeps six decimals, so a delta of 0.0000004 is written as 0.000000.
    return stream->Printf("\t\t\tdeltaAddDelta %f\n", static_cast<double>(delta));
}

TypeCode ValueOperationCodeForKeyword(const char* keyword) {
    static constexpr struct {
        const char* keyword;
        TypeCode code;
    } kKeywords[] = {
        {"valueOpPlus", kValueOpPlusCode},         {"valueOpMinus", kValueOpMinusCode},
        {"valueOpTimes", kValueOpTimesCode},       {"valueOpDivideBy", kValueOpDivideByCode},
        {"valueOpDivideInto", kValueOpDivideIntoCode}, {"valueOpDeltaAdd", kValueOpDeltaAddCode},
    };
    if (!keyword) return 0;
    for (const auto& entry : kKeywords)
        if (std::strcmp(entry.keyword, keyword) == 0) return entry.code;
    return 0;
}
