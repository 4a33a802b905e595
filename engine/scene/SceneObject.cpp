#include "engine/scene/SceneObject.h"

#include <new>

#include "engine/port/DynArray.h"
#include "engine/scene/EngineOwner.h"

namespace {

ObjList* MakeList(ObjList*& list) {
    if (!list) {
        list = new (std::nothrow) ObjList;
        if (!list) OutOfMemoryFlag() = 1;
    }
    return list;
}

// ObjList::Append leaves the count unchanged when the storage cannot grow.
bool AppendTo(ObjList& list, void* element) {
    const int32_t before = list.Count();
    return list.Append(element) > before;
}

// The position of element, looked for from the end: the lists hold each
// element once, and objects usually go in the reverse order of their
// coming, so a teardown does not walk the list once per element.
int32_t LastPositionOf(const ObjList* list, const void* element) {
    for (int32_t i = list->Count(); i >= 1; --i)
        if (list->GetAt(i) == element) return i;
    return 0;
}

}  // namespace

ListOwnerBase::~ListOwnerBase() {
    if (references_) {
        // Each callee may unlink itself (and so shrink this list) while we
        // walk, hence the backward walk with a fresh bound at every step.
        for (int32_t i = references_->Count(); i >= 1; --i) {
            if (i > references_->Count()) continue;
            if (auto* other = static_cast<ListOwnerBase*>(references_->GetAt(i))) other->RemoveDependant(this);
        }
        delete references_;
        references_ = nullptr;
    }
    if (dependants_) {
        for (int32_t i = dependants_->Count(); i >= 1; --i) {
            if (i > dependants_->Count()) continue;
            if (auto* other = static_cast<ListOwnerBase*>(dependants_->GetAt(i))) other->UnlinkReference(this);
        }
        delete dependants_;
        dependants_ = nullptr;
    }
}

void ListOwnerBase::RemoveDependant(ListOwnerBase* object) {
    if (!dependants_) return;
    if (const int32_t position = LastPositionOf(dependants_, object)) dependants_->RemoveAt(position);
}

void ListOwnerBase::UnlinkReference(ListOwnerBase* object) {
    if (references_) {
        if (const int32_t position = LastPositionOf(references_, object)) references_->RemoveAt(position);
    }
    if (object && object->dependants_) {
        if (const int32_t position = LastPositionOf(object->dependants_, this))
            object->dependants_->RemoveAt(position);
    }
}

bool ListOwnerBase::AddReference(ListOwnerBase* other) {
    if (!other || other == this) return false;
    if (!MakeList(references_) || !MakeList(other->dependants_)) return false;
    const bool added = !references_->Contains(other);
    if (added && !AppendTo(*references_, other)) return false;
    if (!other->dependants_->Contains(this) && !AppendTo(*other->dependants_, this)) {
        // Keep the two sides in step.
        if (added) references_->RemoveAt(references_->IndexOf(other));
        return false;
    }
    return true;
}

SceneObject::SceneObject(TypeCode code, Scene* owningScene, EngineOwner* engineOwner)
    : typeCode(code), scene(owningScene), owner(engineOwner) {
    engineObjectMarker_ = 1;
}

int32_t SceneObject::NotifyOwner(int32_t message, int32_t argument) {
    return owner ? owner->ObjectNotify(this, message, argument) : 0;
}

void DeleteObjectCallback(void* object) {
    if (object) delete static_cast<ListOwnerBase*>(object);
}
