// ListOwnerBase: the link base of every engine object. Two lists kept in
// step both ways: B stands in A's reference list exactly when A stands in
// B's dependant list, each object at most once per list. Destroying an object
// unlinks it from both sides. Once a list grows long, whether it holds an
// object is answered from an index kept beside it, so that linking many
// objects to one costs the same per link.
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
#include <memory>

#include "engine/port/ObjList.h"
#include "engine/scene/TypeCode.h"

class EngineOwner;
class ListMembership;
class Scene;

inline constexpr int32_t kObjectNameBytes = 32;  // at most 31 characters and a terminator

class ListOwnerBase {
public:
    ListOwnerBase();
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

    // For walks: the lists change only through the operations above.
    ObjList* References() const { return references_; }
    ObjList* Dependants() const { return dependants_; }
    bool RefersTo(const ListOwnerBase* other) const;
    bool HasDependant(const ListOwnerBase* other) const;

protected:
    uint32_t engineObjectMarker_ = 0;

private:
    struct LinkIndex;
    enum class Side : uint8_t { kReferences, kDependants };
    ObjList* ListOf(Side side) const { return side == Side::kReferences ? references_ : dependants_; }
    // The list's index, or null while no list has grown long.
    ListMembership* MembershipOf(Side side) const;
    bool Holds(Side side, const void* element) const;
    // Takes the last occurrence of element out of a list.
    void RemoveLast(Side side, const void* element);
    bool Append(Side side, ListOwnerBase* element);

    ObjList* references_ = nullptr;  // made on first use
    ObjList* dependants_ = nullptr;  // made on first use
    mutable std::unique_ptr<LinkIndex> linkIndex_;  // made when a list grows long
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
