// The two type tests of the actor code: a code that is exactly a class, and
// a code of a family (IsKindOf). Both answer false for null.
#pragma once

#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class Actor;
class Channel;

inline bool IsExactType(const SceneObject* object, TypeCode code) {
    return object && object->GetTypeCode() == code;
}

inline bool IsOfFamily(const SceneObject* object, TypeCode family) {
    return object && IsKindOf(object->GetTypeCode(), family);
}

// Elements of the actor's lists at a 1-based position (null outside).
inline Channel* ChannelInList(const ObjList* list, int32_t position) {
    return static_cast<Channel*>(list->GetAt(position));
}
inline Actor* ActorInList(const ObjList* list, int32_t position) { return static_cast<Actor*>(list->GetAt(position)); }

// fn(channel) for every channel of the list (none: nothing), in list order.
template <class Fn>
void ForEachChannelIn(const ObjList* list, Fn&& fn) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (Channel* c = ChannelInList(list, i)) fn(c);
}
