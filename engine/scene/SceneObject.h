// ListOwnerBase: the link base of every engine object. Two lists kept in
// step both ways: B stands in A's reference list exactly when A stands in
// B's dependant list, each object at most once per list. Destroying an object
// unlinks it from both sides.
//
// SceneObject: the root of every engine object (scene, figure, actor,
// channel, value operation, scene-tree node): two 32-byte names, the type
// code, the owning scene and the owner that receives its notifications.
//
// The engine-object marker tells link walks which elements are SceneObjects:
// 1 in every SceneObject, 0 in the other link holders (animation-set entries,
// view regions, the collision scene). Walks over link lists use
// AsSceneObject rather than a cast.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"
#include "engine/scene/TypeCode.h"

class EngineOwner;
class Scene;

inline constexpr int32_t kObjectNameBytes = 32;  // at most 31 characters and a terminator

class ListOwnerBase {
public:
    ListOwnerBase() = default;
    ListOwnerBase(const ListOwnerBase&) = delete;
    ListOwnerBase& operator=(const ListOwnerBase&) = delete;
    // Tells every referenced object RemoveDependant(this) and every dependant
    // UnlinkReference(this), both walks from the last element to the first.
    virtual ~ListOwnerBase();

    // Removes the first occurrence of object from the dependant list.
    // Subclasses extend it to drop their own pointers to object.
    virtual void RemoveDependant(ListOwnerBase* object);
    // Removes object from the reference list and this from object's
    // dependant list.
    virtual void UnlinkReference(ListOwnerBase* object);

    // Links this -> other: other joins the reference list, this joins
    // other's dependant list (each once). False when other is null or this,
    // or a list cannot be made.
    bool AddReference(ListOwnerBase* other);

    // 1 for SceneObjects, 0 for every other link holder.
    bool IsEngineObject() const { return engineObjectMarker_ == 1; }

    ObjList* References() const { return references_; }
    ObjList* Dependants() const { return dependants_; }
    bool RefersTo(const ListOwnerBase* other) const { return references_ && references_->Contains(other); }
    bool HasDependant(const ListOwnerBase* other) const { return dependants_ && dependants_->Contains(other); }

protected:
    uint32_t engineObjectMarker_ = 0;

private:
    ObjList* references_ = nullptr;  // made on first use
    ObjList* dependants_ = nullptr;  // made on first use
};

class SceneObject : public ListOwnerBase {
public:
    // The family start: both lists none, marker 1, names empty.
    SceneObject(TypeCode code, Scene* scene, EngineOwner* owner);
    ~SceneObject() override = default;

    // When an owner is set, its object notification with (this, message,
    // argument) and its result; otherwise 0.
    virtual int32_t NotifyOwner(int32_t message, int32_t argument);

    TypeCode GetTypeCode() const { return typeCode; }
    bool IsKind(TypeCode family) const { return IsKindOf(typeCode, family); }

    char displayName[kObjectNameBytes] = {};
    char internalName[kObjectNameBytes] = {};
    TypeCode typeCode = 0;
    Scene* scene = nullptr;
    EngineOwner* owner = nullptr;
};

// The element as a SceneObject, or null when it is none or not an engine
// object.
inline SceneObject* AsSceneObject(void* element) {
    auto* link = static_cast<ListOwnerBase*>(element);
    return link && link->IsEngineObject() ? static_cast<SceneObject*>(link) : nullptr;
}

// List-walk callback: deletes the object through its virtual destructor;
// nothing for null.
void DeleteObjectCallback(void* object);
