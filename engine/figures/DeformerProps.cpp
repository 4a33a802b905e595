#include "engine/figures/DeformerProps.h"

#include <new>

#include "engine/port/DynArray.h"

void BaseProp::RemoveDependant(ListOwnerBase* object) {
    Prop::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(magnet)) magnet = nullptr;
}

DeformerProp::~DeformerProp() {
    delete zones;
    zones = nullptr;
}

void DeformerProp::RemoveDependant(ListOwnerBase* object) {
    Prop::RemoveDependant(object);
    if (!object) return;
    if (object == static_cast<ListOwnerBase*>(partner)) partner = nullptr;
    if (zones) {
        if (const int32_t at = zones->IndexOf(object)) zones->RemoveAt(at);
    }
}

bool DeformerProp::AddZone(Actor* zone) {
    if (!zone) return false;
    if (!zones) {
        zones = new (std::nothrow) ObjList;
        if (!zones) {
            OutOfMemoryFlag() = 1;
            return false;
        }
    }
    if (!zones->Contains(zone)) {
        const int32_t before = zones->Count();
        if (zones->Append(zone) == before) return false;
    }
    // The zone refers to the deformer, so the deformer hears when it goes.
    zone->AddReference(this);
    return true;
}
