#include "engine/channels/AnimSet.h"

#include <new>

#include "engine/port/DynArray.h"

AnimSetEntry::AnimSetEntry(SceneObject* object) : target(object) {
    if (target) AddReference(target);
}

void AnimSetEntry::UnlinkReference(ListOwnerBase* object) {
    ListOwnerBase::UnlinkReference(object);
    if (object && object == static_cast<ListOwnerBase*>(target)) target = nullptr;
}

AnimSet::AnimSet(Scene* owningScene) : scene(owningScene) {}

AnimSet::~AnimSet() {
    while (entries.Count() > 0) delete static_cast<AnimSetEntry*>(entries.PopBack());
}

AnimSetEntry* AnimSet::AddEntry(SceneObject* target) {
    auto* entry = new (std::nothrow) AnimSetEntry(target);
    if (!entry) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    const int32_t before = entries.Count();
    if (entries.Append(entry) == before) {
        delete entry;
        return nullptr;
    }
    return entry;
}

int32_t AnimSet::Write(FileStream*) const {
    // FIXME: the set's lines are written by the animation-set work.
    return 0;
}
