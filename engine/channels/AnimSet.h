// AnimSet: a named animation set of a scene, and its entries.
//
// An entry links the set to one object of the scene (a channel or an
// actor); it is a link holder but not an engine object, so walks over the
// object's dependants skip it as a SceneObject.
//
// First form: the name, the entries and their links. What a set writes and
// reads comes with the animation-set work; until then Write writes nothing.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class FileStream;

inline constexpr int32_t kAnimSetNameLength = 128;  // name field bytes

class AnimSetEntry : public ListOwnerBase {
public:
    // Links the entry to target (the target's dependant list holds it).
    explicit AnimSetEntry(SceneObject* target);
    // Clears the target when it goes.
    void UnlinkReference(ListOwnerBase* object) override;
    SceneObject* target = nullptr;
};

class AnimSet {
public:
    explicit AnimSet(Scene* scene);
    ~AnimSet();
    AnimSet(const AnimSet&) = delete;
    AnimSet& operator=(const AnimSet&) = delete;

    // A new entry for target at the end; null when it cannot be made.
    AnimSetEntry* AddEntry(SceneObject* target);
    int32_t EntryCount() const { return entries.Count(); }
    AnimSetEntry* EntryAt(int32_t position) const { return static_cast<AnimSetEntry*>(entries.GetAt(position)); }

    // The set's lines of the "animSets" block; 0 or a failure status.
    int32_t Write(FileStream* stream) const;

    char name[kAnimSetNameLength] = {};
    Scene* scene = nullptr;
    ObjList entries;  // owned entries
};
