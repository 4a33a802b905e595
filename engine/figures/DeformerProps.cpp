#include "engine/figures/DeformerProps.h"

#include <cstring>
#include <new>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int32_t kDeformerChannelKind = 49;

ObjList* NewDeformerList() {
    auto* list = new (std::nothrow) ObjList;
    if (!list) OutOfMemoryFlag() = 1;
    return list;
}

// Both directions of the link between a and b go.
void UnlinkBothWays(ListOwnerBase* a, ListOwnerBase* b) {
    a->UnlinkReference(b);
    b->UnlinkReference(a);
}

// The target's deformer-prop channels that matter to one deformer, found in
// one walk of the target's own list (it holds one channel per deformer):
// the first bound to the deformer, how many are, and the first that follows
// no deformer and has the deformer's internal name.
struct TargetChannels {
    DeformerPropChannel* bound = nullptr;
    int32_t boundCount = 0;
    DeformerPropChannel* unbound = nullptr;
};

}  // namespace

// DeformerProp: indexes of its lists.

bool DeformerProp::HoldsChannel(const void* channel) const {
    return deformerChannels && channelIndex_.Holds(*deformerChannels, channel);
}

bool DeformerProp::HoldsZone(const void* zone) const { return zones && zoneIndex_.Holds(*zones, zone); }

void DeformerProp::RemoveFrom(ObjList* list, ListMembership& index, int32_t position) {
    void* element = list->GetAt(position);
    list->RemoveAt(position);
    index.NoteRemoved(*list, element);
}

namespace {

TargetChannels ChannelsOnTarget(const Actor* target, const DeformerProp* deformer) {
    TargetChannels found;
    for (int32_t i = 1; target->channels && i <= target->channels->Count(); ++i) {
        auto* c = static_cast<SceneObject*>(target->channels->GetAt(i));
        if (!IsExactType(c, kDeformerPropChannelCode)) continue;
        auto* channel = static_cast<DeformerPropChannel*>(c);
        if (channel->deformerProp == deformer && channel->ownerActor == target) {
            if (!found.bound) found.bound = channel;
            ++found.boundCount;
        } else if (!channel->deformerProp && !found.unbound &&
                   std::strncmp(channel->internalName, deformer->internalName, sizeof channel->internalName) == 0) {
            found.unbound = channel;
        }
    }
    return found;
}

}  // namespace

// DeformerProp: set-up.

void DeformerProp::InitDeformer() {
    Prop::InitDefaults();
    SetIncludeInDepthCue(0);
    flags |= kActorCustomMaterial;
    dynamicsLock = 1;
    baseProp = nullptr;
    if (!zones) zones = NewDeformerList();
    if (!deformerChannels) deformerChannels = NewDeformerList();
    lastTarget = nullptr;
    flags &= ~kActorCastsShadow;
}

void DeformerProp::Deform(Vec3*, int32_t, float, const Vec3*, const float*, Actor*, const Vec3*) {}

void DeformerProp::CreateDefaultChannels() { AddPropTransformChannels(this, true); }

// Targets and channels.

DeformerPropChannel* DeformerProp::DeformActor(SceneObject* object) {
    // Only actors can be deformed, and a deformer never deforms itself.
    if (!IsOfFamily(object, kActorFamily) || object == this || !deformerChannels) return nullptr;
    auto* target = static_cast<Actor*>(object);
    // Our channel of the target sits in the target's own list: looked for
    // there, attaching N targets stays linear.
    const TargetChannels held = ChannelsOnTarget(target, this);
    if (held.boundCount == 1 && HoldsChannel(held.bound)) return held.bound;
    if (held.boundCount > 0) {
        // Several of ours on one target: the first in our list answers.
        for (int32_t i = 1; i <= deformerChannels->Count(); ++i) {
            DeformerPropChannel* channel = ChannelAt(i);
            if (channel && channel->ownerActor == target) return channel;
        }
    }
    // A channel block read before the target line leaves an unbound channel
    // of our name: its keys are the ones the file gives this deformer.
    DeformerPropChannel* channel = held.unbound;
    if (channel) {
        channel->SetDeformerProp(this);
    } else {
        SceneObject* made = CreateObjectByType(kDeformerPropChannelCode, scene, nullptr);
        if (!made) return nullptr;
        if (!IsExactType(made, kDeformerPropChannelCode)) {
            delete made;
            return nullptr;
        }
        channel = static_cast<DeformerPropChannel*>(made);
        channel->Init(displayName, 1, kDeformerChannelKind, target, 0);
        channel->SetInternalName(internalName);
        channel->SetDeformerProp(this);
        channel->SetValueAtAllKeys(1.0f);
        channel->SetInitValue(1.0f);
        if (!target->AddChannel(channel, 0)) {
            delete channel;  // its destructor takes it out of our list again
            return nullptr;
        }
    }
    AddZonesToChannel(channel);
    AddReference(target);
    lastTarget = target;
    return channel;
}

void DeformerProp::AddDeformerChannel(DeformerPropChannel* channel) {
    if (!channel || !deformerChannels || HoldsChannel(channel)) return;
    const int32_t before = deformerChannels->Count();
    if (deformerChannels->Append(channel) == before) return;
    channelIndex_.NoteAppended(*deformerChannels, channel);
    channel->AddReference(this);
}

void DeformerProp::RemoveDeformerChannel(DeformerPropChannel* channel) {
    if (!channel) return;
    if (HoldsChannel(channel)) RemoveFrom(deformerChannels, channelIndex_, deformerChannels->PositionFromEnds(channel));
    UnlinkBothWays(this, channel);
    channel->SetDeformerProp(nullptr);
}

// Zones.

bool DeformerProp::AddZone(SceneObject* object) {
    // Only zone props limit a deformer.
    if (!IsOfFamily(object, kZonePropFamily) || !zones) return false;
    auto* zone = static_cast<ZoneProp*>(object);
    if (HoldsZone(zone)) return true;
    const int32_t before = zones->Count();
    if (zones->Append(zone) == before) return false;
    zoneIndex_.NoteAppended(*zones, zone);
    zone->AddReference(this);
    ++zone->useCount;
    AddZoneToChannels(zone);
    return true;
}

void DeformerProp::RemoveZone(ZoneProp* zone) {
    if (!zones || !zone) return;
    const int32_t at = HoldsZone(zone) ? zones->PositionFromEnds(zone) : 0;
    if (at) RemoveFrom(zones, zoneIndex_, at);
    for (int32_t i = 1; i <= ChannelCount(); ++i)
        if (DeformerPropChannel* channel = ChannelAt(i)) channel->RemoveZone(zone);
    UnlinkBothWays(this, zone);
    // Counted out only when it was counted in.
    if (at) --zone->useCount;
}

void DeformerProp::AddZoneToChannels(ZoneProp* zone) {
    if (!zone) return;
    for (int32_t i = 1; i <= ChannelCount(); ++i) {
        DeformerPropChannel* channel = ChannelAt(i);
        if (!channel) continue;
        channel->AddZone(zone, 1);
        zone->AddReference(channel);
    }
}

void DeformerProp::AddZonesToChannel(DeformerPropChannel* channel) {
    if (!channel) return;
    for (int32_t i = 1; i <= ZoneCount(); ++i) {
        ZoneProp* zone = ZoneAt(i);
        if (!zone) continue;
        channel->AddZone(zone, 1);
        zone->AddReference(channel);
    }
}

void DeformerProp::AddZonesToAllChannels() {
    for (int32_t i = 1; i <= ChannelCount(); ++i) AddZonesToChannel(ChannelAt(i));
}

// Partners.

bool DeformerProp::SetBaseProp(SceneObject* object) {
    if (object && !IsExactType(object, kBasePropCode)) return false;
    auto* base = static_cast<BaseProp*>(object);
    if (baseProp == base) return true;
    if (baseProp) {
        if (baseProp->deformerProp == this) baseProp->SetDeformerProp(nullptr);
        UnlinkBothWays(this, baseProp);
    }
    baseProp = base;
    if (base) {
        base->AddReference(this);
        base->SetDeformerProp(this);
    }
    return true;
}

bool DeformerProp::DependsOnCurrentActor() const {
    const Actor* current = CurrentActor();
    if (!current) return false;
    if (current == this || current == baseProp) return true;
    if (HoldsZone(current)) return true;
    for (int32_t i = 1; i <= ChannelCount(); ++i) {
        const DeformerPropChannel* channel = ChannelAt(i);
        if (channel && channel->ownerActor == current) return true;
    }
    return false;
}

// Removal and destruction.

void DeformerProp::RemoveDependant(ListOwnerBase* object) {
    // The object may be part-way through its destruction: it is only
    // compared and unlinked, never asked anything. Channels and zones leave
    // by themselves while they still can; this is the fallback.
    // The lists are walked only when they hold the object (the pointers
    // compare equal as stored: single inheritance from ListOwnerBase).
    if (object) {
        for (int32_t i = HoldsChannel(object) ? ChannelCount() : 0; i >= 1; --i) {
            if (static_cast<ListOwnerBase*>(ChannelAt(i)) != object) continue;
            RemoveFrom(deformerChannels, channelIndex_, i);
            UnlinkBothWays(this, object);
        }
        for (int32_t i = HoldsZone(object) ? ZoneCount() : 0; i >= 1; --i) {
            if (static_cast<ListOwnerBase*>(ZoneAt(i)) != object) continue;
            RemoveFrom(zones, zoneIndex_, i);
            for (int32_t c = 1; c <= ChannelCount(); ++c)
                if (DeformerPropChannel* channel = ChannelAt(c)) channel->ForgetZone(object);
            UnlinkBothWays(this, object);
        }
        if (object == static_cast<ListOwnerBase*>(baseProp)) baseProp = nullptr;
    }
    Prop::RemoveDependant(object);
}

DeformerProp::~DeformerProp() {
    if (zones) {
        for (int32_t i = zones->Count(); i >= 1; --i)
            if (ZoneProp* zone = ZoneAt(i)) RemoveZone(zone);
    }
    if (deformerChannels) {
        for (int32_t i = deformerChannels->Count(); i >= 1; --i) {
            DeformerPropChannel* channel = ChannelAt(i);
            if (!channel) continue;
            RemoveDeformerChannel(channel);
            Actor* target = channel->ownerActor;
            if (target && target->channels && target->channels->Contains(channel)) {
                target->RemoveChannel(channel);
                if (scene) scene->flags |= kSceneChannelRemovedBit;
            }
        }
    }
    if (baseProp && baseProp->deformerProp == this) baseProp->deformerProp = nullptr;
    delete zones;
    zones = nullptr;
    delete deformerChannels;
    deformerChannels = nullptr;
}
