// Actor channel list: adding and removing channels in their order, finding
// them, the by-name value operations, the current channel and the standard
// groups of channels (origin offsets, transforms, materials, morphs).
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorRecipes.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/ObjReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/port/PortStrings.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kOriginTracking = 0.004f;
constexpr float kRotationTracking = 1.0f;
constexpr float kScaleTracking = 0.004f;
constexpr float kTranslationTracking = 0.002f;
constexpr float kScaleMinimum = 0.001f;
constexpr float kMorphTracking = 0.01f;
constexpr float kMaterialTracking = 0.01f;
// Message of a morph target that could not be built from its geometry.
constexpr int16_t kMorphMessageList = 1031;
constexpr int16_t kMorphFailedMessage = 61;
constexpr int16_t kMorphFileMessage = 60;  // the target's OBJ file cannot be read
constexpr int32_t kMessageMorphLoading = 1117;
constexpr int32_t kMessageMorphLoaded = 1119;
constexpr size_t kMorphPathBytes = 512;
constexpr int32_t kMaterialPrefixLength = 5;
constexpr int32_t kSmoothScaleKind = 36;


// A null channel is not selectable, so list entries can be tested without a check of their own.
bool IsSelectable(const Channel* c) { return c && !c->IsHidden() && !c->IsDriver(); }

struct ChannelSpec {
    TypeCode code;
    int32_t kind;
    int16_t nameEntry;  // entry of list 1028, 0 for a literal
    const char* name;   // the literal, or the file form of the entry
};

}  // namespace

// Has to run before the channel enters the list. The kind lookup then finds only earlier channels;
// run afterwards, it would find the new channel itself and no channel would become the primary
// one.
void Actor::NoteSmoothScale(Channel* channel) {
    if (!IsOfFamily(channel, kSmoothScaleFamily)) return;
    hasSmoothScale = 1;
    // The first smooth-scale channel of the actor is the primary one.
    if (auto* smooth = dynamic_cast<SmoothScaleChannel*>(channel))
        smooth->isPrimary = FindChannelByKind(kSmoothScaleKind) ? 0 : 1;
}

// Puts the channel where its type belongs, or at the end if plain is non-zero. On success the
// actor's list holds it and RemoveChannel deletes it; on false the caller still has it and must
// dispose of it, as CreateMorphFromGeometry does.
bool Actor::AddChannel(Channel* channel, int32_t plain) {
    if (!channel || !EnsureList(channels)) return false;
    NoteSmoothScale(channel);
    if (!plain) {
        // A morph target goes directly behind the last deformer prop. With the list P, T1, R, a
        // new target T2 takes position 2 and the list becomes P, T2, T1, R, so newer targets stand
        // before older ones. Positions count from 1, so an anchor of 0 means there is no prop and
        // the target goes first.
        if (IsExactType(channel, kTargetGeomChannelCode)) {
            int32_t anchor = channels->Count();
            while (anchor >= 1 && !IsExactType(ChannelInList(channels, anchor), kDeformerPropChannelCode)) --anchor;
            if (anchor < 1) return AddChannelFirst(channel);
            // After the anchor's first place, as ObjList::InsertAfter puts it.
            const int32_t at = channels->IndexOf(ChannelInList(channels, anchor)) + 1;
            if (!channels->InsertAt(channel, at)) return false;
            // Both lookup indexes have to hear of each insertion, after the list has changed and
            // with the position counted from 1; otherwise finding by name or kind would work on an
            // outdated list.
            channelNames_.NoteInserted(channels, at);
            channelKinds_.NoteInserted(channels, at);
            return true;
        }
        // Props go to the front, ahead of the targets that are placed behind them.
        if (IsExactType(channel, kDeformerPropChannelCode)) return AddChannelFirst(channel);
    }
    const int32_t before = channels->Count();
    // An Append that returns the old count has added nothing, and the indexes must not be told of
    // a new entry.
    if (channels->Append(channel) == before) return false;
    channelNames_.NoteInserted(channels, before + 1);
    channelKinds_.NoteInserted(channels, before + 1);
    if (scene) scene->flags |= kSceneChannelAddedBit;
    return true;
}

// Inserts at position 1. Several calls in a row therefore leave the channels in reverse order of
// the calls, which CreateOriginChannels counts on.
bool Actor::AddChannelFirst(Channel* channel) {
    if (!channel || !EnsureList(channels)) return false;
    NoteSmoothScale(channel);
    if (!channels->InsertAt(channel, 1)) return false;
    channelNames_.NoteInserted(channels, 1);
    channelKinds_.NoteInserted(channels, 1);
    if (scene) scene->flags |= kSceneChannelAddedBit;
    return true;
}

// Takes the channel out of the actor and deletes it, so the caller's pointer is dead afterwards.
// The actor's own references are cleared or replaced first. An actor without a list returns early
// and deletes nothing.
void Actor::RemoveChannel(Channel* channel) {
    if (!channel || !channels) return;
    if (currentChannel == channel) {
        currentChannel = nullptr;
        // The successor is the first other channel that is neither hidden nor a driver. The
        // channel being removed is still in the list here, hence the comparison. If none
        // qualifies, the actor has no current channel.
        for (int32_t i = 1; i <= channels->Count() && !currentChannel; ++i) {
            Channel* c = ChannelInList(channels, i);
            if (c != channel && IsSelectable(c)) currentChannel = c;
        }
    }
    if (pointAtChannel == channel) pointAtChannel = nullptr;
    // IndexOf gives 0 for a channel that is not in the list; it is then not unlinked, but still
    // deleted below.
    if (const int32_t at = channels->IndexOf(channel)) {
        channels->RemoveAt(at);
        // The indexes receive the pointer itself, so they must be told before the delete.
        channelNames_.NoteRemoved(channels, channel);
        channelKinds_.NoteRemoved(channels, channel);
    }
    if (scene) scene->flags |= kSceneDirtyBit8 | kSceneChannelRemovedBit;
    delete channel;
}

// Looks for the name as given, then for its file form, so callers can pass either a localised or a
// file name. Null means neither was found.
Channel* Actor::FindChannelByName(const char* name) const {
    if (!channels || !name) return nullptr;
    if (Channel* c = channelNames_.Find(channels, name)) return c;
    // Again with the file form, translated in a copy of our own: the
    // caller's text stays as it is.
    char fileForm[kObjectNameBytes * 3];
    LocalToCanonicalPartName(name, fileForm, sizeof fileForm);
    // If translation changed nothing, a second search would only repeat the first.
    if (std::strcmp(fileForm, name) == 0) return nullptr;
    return channelNames_.Find(channels, fileForm);
}

// To be called after a channel's name has changed, so that lookups by name do not go on using the
// old one. Only the index that holds the channel is corrected directly; otherwise a shared count
// of renames goes up.
void Actor::NoteChannelRenamed(Channel* channel) {
    if (!channel) return;
    if (channel->nameIndexHolder == &channelNames_)
        channelNames_.NoteRenamed(channel);
    else
        ++GetActorState().ChannelRenameCount;  // held by another actor's index
}

// Walks the list instead of using an index, ignores case and returns the first match, so with
// equal display names the earlier channel wins.
Channel* Actor::FindChannelByDisplayName(const char* name) const {
    if (!channels || !name) return nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelInList(channels, i);
        if (c && StringsEqualNoCase(c->displayName, name)) return c;
    }
    return nullptr;
}

Channel* Actor::FindChannelByKind(int32_t kindNumber) const { return channelKinds_.Find(channels, kindNumber); }

// A name without a channel is ignored without a sign to the caller, here and in the three setters
// that follow. GetChannelValueByName is the one that reports it.
void Actor::SetChannelValueByName(const char* name, float v) {
    if (Channel* c = FindChannelByName(name)) c->SetValue(v);
}

void Actor::SetChannelInitValueByName(const char* name, float v) {
    if (Channel* c = FindChannelByName(name)) c->SetInitValue(v);
}

// Sets the limit before switching the clamp, so the clamp never takes effect with the previous
// limit.
void Actor::SetChannelMinByName(const char* name, float minimum, uint8_t clamp) {
    if (Channel* c = FindChannelByName(name)) {
        c->SetMin(minimum);
        c->SetClampMin(clamp);
    }
}

void Actor::SetChannelMaxByName(const char* name, float maximum, uint8_t clamp) {
    if (Channel* c = FindChannelByName(name)) {
        c->SetMax(maximum);
        c->SetClampMax(clamp);
    }
}

// Returns -1 and leaves v untouched if there is no such channel, so the caller must test the
// result or preset v.
int32_t Actor::GetChannelValueByName(const char* name, float* v) const {
    Channel* c = FindChannelByName(name);
    if (!c) return -1;
    c->GetValue(v);
    return 0;
}

// Resets each channel, then tells the movie, which happens even for an actor without channels.
void Actor::ResetChannelValues() {
    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) c->ResetValue();
    }
    NotifyMovieInfo();
    // While bones are shown, a bone mesh also gets back the origin and end point kept in the file
    // fields, together with their working copies.
    if (scene && (scene->flags & kSceneBonesShown) && (flags & kActorBoneMesh)) {
        originCopy = origin = fileOrigin;
        endPointCopy = endPoint = fileEndPoint;
    }
}

// Keeps a current channel that is already chosen; only an actor without one gets the first
// selectable channel.
void Actor::Select() {
    SetSelected(1);
    if (!currentChannel) ChooseCurrentChannel();
}

// Null is allowed and clears the choice. A channel of another actor is refused without a sign,
// which keeps currentChannel within this actor. Choosing the same channel again returns early and
// marks no change.
void Actor::SetCurrentChannel(Channel* channel) {
    if (channel == currentChannel) return;
    if (channel && channel->ownerActor != this) return;
    currentChannel = channel;
    flags |= kActorCurrentChannelMark;
    if (scene) scene->SetChangeFlag02();
}

// Takes the first channel in list order that is neither hidden nor a driver. If there is none, the
// present choice stays.
void Actor::ChooseCurrentChannel() {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelInList(channels, i);
        if (IsSelectable(c)) {
            SetCurrentChannel(c);
            return;
        }
    }
}

// Creates two sets of offsets around the rest of the channels: the A set holds the point and the B
// set its negative. For the point 1, 2, 3 the A offsets are 1, 2, 3 and the B offsets -1, -2, -3,
// so the two cancel when nothing between them changes the actor.
void Actor::CreateOriginChannels(const Vec3& p) {
    auto make = [&](TypeCode code, int32_t kindNumber, const char* name, float v) -> Channel* {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, scene, nullptr));
        if (!c) return nullptr;
        c->Init(name, 1, kindNumber, this, 0);
        c->SetValueAtAllKeys(v);
        c->SetInitValue(v);
        c->SetTrackingScale(kOriginTracking);
        c->SetSecondScale(kOriginTracking);
        return c;
    };
    // Listed as z, y, x because each one is put in front of the previous: after the loop they
    // stand in the list as x, y, z.
    const ChannelSpec first[3] = {{0x80020, 21, 46, "zOffsetA"}, {0x8001F, 19, 45, "yOffsetA"},
                                  {0x8001E, 17, 44, "xOffsetA"}};
    const float firstValues[3] = {p.z, p.y, p.x};
    for (int k = 0; k < 3; ++k) {
        if (Channel* c = make(first[k].code, first[k].kind, LocalizedChannelName(first[k].nameEntry, first[k].name),
                              firstValues[k]))
            AddChannelFirst(c);
    }
    const ChannelSpec second[3] = {{0x8001E, 18, 0, "xOffB"}, {0x8001F, 20, 0, "yOffB"}, {0x80020, 22, 0, "zOffB"}};
    const float secondValues[3] = {-p.x, -p.y, -p.z};
    // These go through AddChannel in the order x, y, z, unlike the A set. A channel that could not
    // be created is left out and the others are still added.
    for (int k = 0; k < 3; ++k)
        if (Channel* c = make(second[k].code, second[k].kind, second[k].name, secondValues[k])) AddChannel(c, 0);
    // The point is stored in the file field too, so a later ResetChannelValues returns to this
    // origin.
    origin = originCopy = fileOrigin = p;
}

void Actor::CreateOriginFromBounds() {
    if (!geometry) return;
    float lo[3], hi[3], c[3];
    GetGeometryBounds(geometry, &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &c[0], &c[1], &c[2]);
    CreateOriginChannels(Vec3{c[0], c[1], c[2]});
    // The end point normally lies at the top of the bounds, straight above the origin.
    Vec3 e{c[0], hi[1], c[2]};
    // With no height the top would give no distance from the origin, so the end point moves to the
    // edge of the longer side. With x from 0 to 4, z from 0 to 2 and y constant, 4 exceeds 2 and
    // e.x becomes 4. Equal sides use z.
    if (hi[1] == lo[1]) {
        if (hi[0] - lo[0] > hi[2] - lo[2])
            e.x = hi[0];
        else
            e.z = hi[2];
    }
    SetEndPoint(e);
}

// Adds the rotations, then the scales, then the translations. The order text affects only the
// rotations; null gives x, y, z, while an empty text gives no rotation at all.
void Actor::CreateTransformChannels(const char* order) {
    auto make = [&](const ChannelSpec& spec, float v, float tracking) -> Channel* {
        auto* c = static_cast<Channel*>(CreateObjectByType(spec.code, scene, nullptr));
        if (!c) return nullptr;
        c->Init(LocalizedChannelName(spec.nameEntry, spec.name), 1, spec.kind, this, 0);
        c->SetValue(v);
        c->SetInitValue(v);
        c->SetTrackingScale(tracking);
        c->SetSecondScale(tracking);
        // The channel is added after its values are set, so it enters the list with its neutral
        // value and tracking already in place.
        AddChannel(c, 0);
        return c;
    };
    const ChannelSpec rotations[3] = {{kRotateXChannelCode, 1, 9, "xrot"},
                                      {kRotateYChannelCode, 2, 10, "yrot"},
                                      {kRotateZChannelCode, 3, 11, "zrot"}};
    if (order) {
        for (int k = 0; k < 3 && order[k]; ++k) {
            const char a = order[k];
            // The letter's distance from 'x' is the row of the table: 'y' gives 1. Other letters
            // are skipped but still count among the three positions read.
            if (a >= 'x' && a <= 'z') make(rotations[a - 'x'], 0.0f, kRotationTracking);
        }
    } else {
        for (const ChannelSpec& spec : rotations) make(spec, 0.0f, kRotationTracking);
    }
    const ChannelSpec scales[4] = {{kScaleChannelCode, 10, 5, "scale"},
                                   {kScaleXChannelCode, 7, 6, "xScale"},
                                   {kScaleYChannelCode, 8, 7, "yScale"},
                                   {kScaleZChannelCode, 9, 8, "zScale"}};
    for (const ChannelSpec& spec : scales) {
        // Only the scales get a lower limit, which keeps them away from zero.
        if (Channel* c = make(spec, 1.0f, kScaleTracking)) c->SetMin(kScaleMinimum);
    }
    const ChannelSpec translations[3] = {{kTranslateXChannelCode, 4, 12, "xtran"},
                                         {kTranslateYChannelCode, 5, 13, "ytran"},
                                         {kTranslateZChannelCode, 6, 14, "ztran"}};
    for (const ChannelSpec& spec : translations) make(spec, 0.0f, kTranslationTracking);
}

// Shows or hides the channels of a material, creating them the first time they are shown. Hiding
// keeps the channels and their keys, so showing them again brings the same ones back. The result
// is 0 in every case and says nothing about success.
int32_t Actor::CreateMaterialChannels(MaterialRecord* material, bool show) {
    if (!material) return 0;
    bool existed = false;
    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i) {
            auto* c = dynamic_cast<MaterialChannel*>(ChannelInList(channels, i));
            // Channels belong to a material by the full name stored in them, not by their own
            // name, which has only a short prefix of it.
            if (!c || !IsOfFamily(c, kMaterialChannelFamily) || std::strcmp(c->materialName, material->name) != 0)
                continue;
            existed = true;
            // Visibility and effect are switched together: a hidden material channel is also kept
            // from being applied.
            if (show)
                c->flags &= ~kChannelSuppressApply;
            else
                c->flags |= kChannelSuppressApply;
            c->SetHidden(!show);
        }
    }
    // One matching channel is enough to count the set as existing; single channels missing from it
    // are not added again.
    if (!show || existed) return 0;
    static constexpr const char* kSuffixes[21] = {"KdR",  "KdG",  "KdB",  "KsR",  "KsG",    "KsB",    "KaR",
                                                  "KaG",  "KaB",  "TexR", "TexG", "TexB",   "RflR",   "RflG",
                                                  "RflB", "Ns",   "BmpStr", "RflStr", "TMin", "TMax", "TExpo"};
    char prefix[kMaterialPrefixLength + 1];
    CopyFixedText(prefix, material->name);
    // One index ties together the class, the suffix and the kind, so the suffixes must keep the
    // order of the type codes. For k = 15 the code is the first one plus 15, the suffix is Ns and
    // the kind is 84.
    for (int32_t k = 0; k < 21; ++k) {
        const TypeCode code = kFirstMaterialChannelCode + static_cast<TypeCode>(k);
        auto* c = dynamic_cast<MaterialChannel*>(static_cast<Channel*>(CreateObjectByType(code, scene, nullptr)));
        if (!c) continue;
        char name[kObjectNameBytes];
        FormatText(name, sizeof name, "%s_%s", prefix, kSuffixes[k]);
        c->Init(name, 1, 69 + k, this, 0);
        SetupMaterialChannel(c, *material);
    }
    return 0;
}

// Expects a channel that has been through Init. The material's name is stored first, since the
// channel is linked to its material and loaded from it further down.
void Actor::SetupMaterialChannel(MaterialChannel* c, const MaterialRecord& material) {
    CopyFixedText(c->materialName, material.name);
    AddChannel(c, 0);
    // The material's current value at every key and as initial value,
    // linear from frame 0 to the current frame.
    c->FindMaterial();
    c->LoadFromMaterial();
    // The loaded value is copied before the keys are written, so that every key and the initial
    // value receive the same number.
    const float v = c->value;
    c->SetValueAtAllKeys(v);
    c->SetInitValue(v);
    if (c->keyTrack) c->keyTrack->SetRangeLinear(0, static_cast<int32_t>(CurrentMovieFrame()));
    c->SetTrackingScale(kMaterialTracking);
}

// Brings the channels of one material up to date after the material itself was changed. The actor
// is marked as changed even if no channel matched.
void Actor::RefreshMaterialChannels(MaterialRecord* material) {
    if (!material) return;
    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i) {
            auto* c = dynamic_cast<MaterialChannel*>(ChannelInList(channels, i));
            if (!c || !IsOfFamily(c, kMaterialChannelFamily) || std::strcmp(c->materialName, material->name) != 0)
                continue;
            c->LoadFromMaterial();  // SetValue keys it at the current frame
        }
    }
    MarkChanged();
}

// Builds a morph channel from the difference to the target shape. The target stays with the
// caller, and LoadMorphTarget frees it straight after this call. Null means that nothing was
// added; otherwise the channel belongs to the actor's list.
Channel* Actor::CreateMorphFromGeometry(Geometry* target, const char* name) {
    auto* morph = dynamic_cast<TargetGeomChannel*>(
        static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, scene, nullptr)));
    if (!morph) return nullptr;
    morph->Init(name ? name : "", 1, kMorphTargetKind, this, 0);
    // Any result but 0 means the deltas could not be made. The channel is not in the list yet, so
    // it is deleted directly and not through RemoveChannel.
    if (morph->SetDeltasFromGeometry(target) != 0) {
        ShowListMessage(kMorphMessageList, kMorphFailedMessage, nullptr);
        delete morph;
        return nullptr;
    }
    morph->SetInternalName(name ? name : "");
    morph->SetTrackingScale(kMorphTracking);
    morph->SetSecondScale(kMorphTracking);
    if (!AddChannel(morph, 0)) {
        delete morph;
        return nullptr;
    }
    return morph;
}

// Reads an OBJ file, turns it into a morph channel and frees the geometry again. The owner is told
// of the start in any case, but of the end only if a channel was made, so it cannot wait for the
// second message after a failure.
Channel* Actor::LoadMorphTarget(const char* path, const char* name, int16_t fileVolume, int32_t directory) {
    FileSpec spec;
    if (fileVolume != 0 || directory != 0) spec.SetFolder(fileVolume, directory);
    if (scene) scene->NotifyOwner(kMessageMorphLoading, 0);
    char windowsPath[kMorphPathBytes];
    // A conversion result of 0 means success. A null path, a path that cannot be converted and a
    // file that cannot be read all end in the same message and a null result.
    Geometry* target = path && MacPathToWinPath(path, windowsPath, sizeof windowsPath) == 0
                           ? LoadObjGeometry(windowsPath)
                           : nullptr;
    if (!target) {
        ShowListMessage(kMorphMessageList, kMorphFileMessage, path);
        return nullptr;
    }
    Channel* morph = CreateMorphFromGeometry(target, name);
    if (morph && scene) scene->NotifyOwner(kMessageMorphLoaded, 0);
    // Reached with and without a morph, so the geometry is released even if the channel could not
    // be made.
    FreeGeometry(target);
    return morph;
}

// Works morphs that never change into the vertices themselves. The result tells whether any vertex
// data was touched. The channels keep their values, so a second call would apply the same morphs
// again.
bool Actor::BakeConstantMorphs() {
    if (!channels || !geometry || !geometry->vertices) return false;
    bool applied = false;
    Vec3 pivot;
    // Taken once before the loop, so that all morphs use the same pivot although the vertices
    // change in between.
    GetPivot(&pivot);
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelInList(channels, i);
        if (!c || c->kind != kMorphTargetKind) continue;
        float v = 0.0f;
        c->GetValue(&v);
        // Keys that are all 0 have nothing to add, and keys that differ from the current value
        // belong to an animation. Keys of 0.5 and 0.5 are baked; 0 and 0, or 0 and 1, are left
        // alone.
        if (c->AllKeysEqual(0.0f) || !c->AllKeysEqual(v)) continue;
        c->Deform(geometry->vertices, geometry->vertexCount, &pivot);
        applied = true;
    }
    return applied;
}
