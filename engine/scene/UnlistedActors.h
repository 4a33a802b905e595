// The objects a scene file made that none of the scene's lists took: a
// section creates its object, and only the document's "addActor" lines and
// the figure blocks list it. The scene owns what no list took, keeps it out
// of every walk (it is neither evaluated, emitted nor in the object tree)
// and frees it with itself.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"

class Actor;
class Scene;

class UnlistedActors {
public:
    UnlistedActors() = default;
    UnlistedActors(const UnlistedActors&) = delete;
    UnlistedActors& operator=(const UnlistedActors&) = delete;
    // Frees nothing: the scene calls FreeAll once its lists are gone.
    ~UnlistedActors() = default;

    // Holds a new object; false (nothing held) when the list cannot grow.
    bool Keep(Actor* actor);
    // Lets go of every held object that one of the scene's lists now holds.
    // With detach, an object still unlisted also leaves its parent, so no
    // hierarchy walk from the scene's root reaches it.
    void Settle(const Scene& scene, bool detach);
    // Deletes every object still held.
    void FreeAll();

    int32_t Count() const { return held_.Count(); }
    // 1-based, in the order they were kept; null outside.
    Actor* At(int32_t position) const;
    bool Holds(const Actor* actor) const;

private:
    ObjList held_;
};
