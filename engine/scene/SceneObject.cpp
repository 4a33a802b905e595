#include "engine/scene/SceneObject.h"

#include <memory>
#include <new>

#include "engine/port/DynArray.h"
#include "engine/port/ListMembership.h"
#include "engine/scene/EngineOwner.h"

namespace {

ObjList* MakeList(ObjList*& list) {
    if (!list) {
        list = new (std::nothrow) ObjList;
        if (!list) OutOfMemoryFlag() = 1;
    }
    return list;
}

// Lists shorter than this are walked and have no index.
constexpr int32_t kIndexedFrom = 16;

}  // namespace

struct ListOwnerBase::LinkIndex {
    ListMembership references;
    ListMembership dependants;
};

ListOwnerBase::ListOwnerBase() = default;

ListMembership* ListOwnerBase::MembershipOf(Side side) const {
    if (!linkIndex_) return nullptr;
    return side == Side::kReferences ? &linkIndex_->references : &linkIndex_->dependants;
}

bool ListOwnerBase::Holds(Side side, const void* element) const {
    const ObjList* list = ListOf(side);
    if (!list) return false;
    if (!linkIndex_ && list->Count() < kIndexedFrom) return list->Contains(element);
    if (!linkIndex_) linkIndex_ = std::make_unique<LinkIndex>();
    return MembershipOf(side)->Holds(*list, element);
}

void ListOwnerBase::RemoveLast(Side side, const void* element) {
    ObjList* list = ListOf(side);
    // The lists hold each element once; objects go in the order of their
    // coming or its reverse, so a teardown walks little of the list.
    const int32_t position = list ? list->PositionFromEnds(element) : 0;
    if (!position) return;
    list->RemoveAt(position);
    if (ListMembership* index = MembershipOf(side)) index->NoteRemoved(*list, element);
}

// ObjList::Append leaves the count unchanged when the storage cannot grow.
bool ListOwnerBase::Append(Side side, ListOwnerBase* element) {
    ObjList* list = ListOf(side);
    const int32_t before = list->Count();
    if (list->Append(element) <= before) return false;
    if (ListMembership* index = MembershipOf(side)) index->NoteAppended(*list, element);
    return true;
}

bool ListOwnerBase::RefersTo(const ListOwnerBase* other) const { return Holds(Side::kReferences, other); }

bool ListOwnerBase::HasDependant(const ListOwnerBase* other) const { return Holds(Side::kDependants, other); }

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

void ListOwnerBase::RemoveDependant(ListOwnerBase* object) { RemoveLast(Side::kDependants, object); }

void ListOwnerBase::UnlinkReference(ListOwnerBase* object) {
    RemoveLast(Side::kReferences, object);
    if (object) object->RemoveLast(Side::kDependants, this);
}

bool ListOwnerBase::AddReference(ListOwnerBase* other) {
    if (!other || other == this) return false;
    if (!MakeList(references_) || !MakeList(other->dependants_)) return false;
    const bool added = !Holds(Side::kReferences, other);
    if (added && !Append(Side::kReferences, other)) return false;
    if (!other->Holds(Side::kDependants, this) && !other->Append(Side::kDependants, this)) {
        // Keep the two sides in step (the reference just appended is the last).
        if (added) RemoveLast(Side::kReferences, other);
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
