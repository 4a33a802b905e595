// An actor's own material records and the small operations other
// subsystems call: owner notifications, ancestry queries and the channel
// block callback of the writer.
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorMaterials.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/FigureMaterials.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

namespace {

constexpr char kRightHandName[] = "rHand";
constexpr char kLeftHandName[] = "lHand";

}  // namespace

void Actor::AddMaterial(GeometryMaterialEntry* entry) {
    if (!entry) return;
    MaterialRecord* record = CreateMaterialRecord();
    if (!record) return;  // the entry keeps what it had; OutOfMemoryFlag is set
    RandomizeMaterialColours(record, scene);
    CopyFixedText(record->name, entry->name);
    if (MaterialRecord* last = materialIndex_.Last(materials))
        last->next = record;
    else
        materials = record;
    entry->record = record;
}

bool Actor::IsDescendantOf(const Actor* actor, const Actor* ancestor) {
    if (!actor || !ancestor) return false;
    // The hierarchy is kept a tree (SetParent refuses cycles); the step
    // bound holds a hand-made cycle all the same.
    int32_t steps = 0;
    for (const Actor* a = actor; a; a = a->parent) {
        if (a == ancestor) return true;
        if (++steps > kMaxAncestorSteps) break;
    }
    return false;
}

Actor* Actor::FindHandAncestor() const {
    int32_t steps = 0;
    for (Actor* a = parent; a; a = a->parent) {
        if (ActorNameMatches(a, kRightHandName) || ActorNameMatches(a, kLeftHandName)) return a;
        if (++steps > kMaxAncestorSteps) break;
    }
    return nullptr;
}

int32_t Actor::NotifyOwner(int32_t message, int32_t) { return owner ? owner->ObjectNotify(this, message, 0) : 0; }

int32_t BodyPartActor::NotifyOwner(int32_t message, int32_t) { return owner ? owner->Reserved1(this, message) : 0; }

void WriteChannelBlock(void* channel, void* stream) {
    if (channel) static_cast<Channel*>(channel)->WriteBlock(static_cast<FileStream*>(stream));
}
