// Object enumeration and selection: the scene's objects as a flat list of
// tree items (one per figure, body part or prop, with parent links), a
// 32-bit identifier for every object, unique within one enumeration, and
// the user's choice as a sorted list of identifiers.
//
// Three pieces work together: VorizObjectEnumerator walks the engine's scene
// tree and turns its nodes into object descriptors for a host visitor;
// ObjectTreeVisitor, a host visitor, turns descriptors into ObjectTreeItem
// records; ObjectIdTable, ObjectIdList, ApplySelection and SetSelectedFlags
// carry the choice.
//
// An item that stands for an actor gets the id of the actor's posed mesh,
// found again by the actor's internal name, its engine parent's internal
// name and its figure's display name, the three names the mesh collector
// sees. The root item and figure items take the names of the items above
// them in the list. An id is the checksum of the three names unless an
// earlier object of the enumeration has that value (see ObjectIdTable).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Matrix4.h"
#include "engine/scene/SceneTreeVisitor.h"
#include "platform/host/TGVector.h"

class Actor;
class Channel;
class Figure;
struct Geometry;
class VorizSceneInterface;

// Descriptor kinds; option bits of a walk choose among them.
inline constexpr uint32_t kObjectKindFigure = 1;
inline constexpr uint32_t kObjectKindBodyPart = 16;
inline constexpr uint32_t kObjectKindProp = 32;
inline constexpr uint32_t kObjectKindCamera = 64;
inline constexpr uint32_t kObjectKindLight = 128;
inline constexpr uint32_t kObjectKindChannel = 256;
// An actor descriptor made with this kind takes its actor's kind.
inline constexpr uint32_t kObjectKindOfActor = 0x10000000;
// What the host lists: figures, body parts and props.
inline constexpr uint32_t kHostObjectOptions = kObjectKindFigure | kObjectKindBodyPart | kObjectKindProp;

inline constexpr int32_t kObjectTextBytes = 256;
inline constexpr int32_t kDescriptorMatrices = 5;
inline constexpr int32_t kMaxLinkedObjects = 8;
inline constexpr char kRootItemName[] = "UNIVERSE";

// RFC 1950 (Adler-32) checksum over the bytes of t1, then t2, then t3; a
// null text counts as empty.
uint32_t ComputeObjectId(const char* t1, const char* t2, const char* t3);

// The ids of one enumeration, unique: an object's id is ComputeObjectId of
// its three names, or, when an object before it in the enumeration holds
// that value, the first value above it (wrapping past 0xFFFFFFFF) that none
// holds, so that the same scene always gives the same ids. The id of an
// actor is kept by its three names compared exactly (a null name counts as
// empty), so that its posed mesh finds it again.
//
// Checksums of similar short names cluster into long runs of held values;
// the first free value above one is found through skip links over the
// runs, in amortised logarithmic steps, not by trying each value in turn.
class ObjectIdTable {
public:
    // The actor's id: the one its names have, else a new one.
    uint32_t ActorId(const char* internalName, const char* parentInternalName, const char* figureName);
    // A new id for an item that no posed mesh stands for.
    uint32_t ItemId(const char* t1, const char* t2, const char* t3);
    void Clear();
    // The held values looked at since the last Clear, to find free ones:
    // the cost of the table, for tests and benchmarks.
    uint64_t Probes() const { return probes_; }

private:
    // A held value with its skip link: a value after it (wrapping) such that
    // every value from the held one up to, not including, the linked one is
    // held. No held value links to itself (the table never holds every
    // value): such a slot is free.
    struct SkipSlot {
        uint32_t value = 0;
        uint32_t link = 0;
        bool Held() const { return link != value; }
    };

    uint32_t Unused(uint32_t id);
    // The link of a held value; null for a value not held.
    uint32_t* FindSkip(uint32_t value);
    // Holds a value that was not held.
    void AddSkip(uint32_t value, uint32_t link);

    std::unordered_map<std::string, uint32_t> actors_;
    // Open addressing over a power-of-two table at most three quarters
    // full: the clustered values stay in one small flat array.
    std::vector<SkipSlot> skips_;
    size_t held_ = 0;
    std::vector<uint32_t*> path_;  // the links passed by one search
    std::string key_;
    uint64_t probes_ = 0;
};

// The common part of every descriptor: at most 32 characters of each name
// are copied.
struct VorizObjectDescriptor {
    uint32_t kind = 0;
    char name[kObjectTextBytes] = {};
    char displayName[kObjectTextBytes] = {};
};

struct FigureDescriptor : VorizObjectDescriptor {
    explicit FigureDescriptor(Figure* source);
    Figure* figure;
};

struct ChannelDescriptor : VorizObjectDescriptor {
    explicit ChannelDescriptor(Channel* source);
    Channel* channel;
};

// A body part, prop, camera or light. The linked objects are the actor's
// weld partners (up to 8), each with its weld map as value.
struct ActorDescriptor : VorizObjectDescriptor {
    // kind kObjectKindOfActor takes the actor's kind (16, 32, 64, 128);
    // any other actor keeps it.
    ActorDescriptor(Actor* source, uint32_t descriptorKind);

    int32_t LinkedCount() const;
    // Null (0) beyond the count or from 8 on.
    const char* LinkedName(int32_t index) const;
    const void* LinkedValue(int32_t index) const;

    int32_t childCount = 0;
    const Geometry* mesh = nullptr;  // the actor's, maybe shared: read only
    // The actor's flag word, display mode and integer setting.
    uint32_t values[3] = {};
    // Local, geometry, world, vertex-world and inverse vertex-world matrices.
    Matrix4 matrices[kDescriptorMatrices];
    Actor* actor = nullptr;
    Actor* parent = nullptr;
};

// The kind of an actor: 16, 32, 64 or 128; 0 for any other actor.
uint32_t ObjectKindOfActor(const Actor* actor);

// The host side of a walk: one operation per event, each returning a status
// (non-zero stops the walk). The kind-specific operations of actors receive
// an ActorDescriptor.
class HostObjectVisitor {
public:
    virtual ~HostObjectVisitor() = default;
    virtual int32_t BeginTree(VorizSceneInterface*) { return 0; }
    virtual int32_t EndTree(VorizSceneInterface*) { return 0; }
    virtual int32_t BeginFigure(FigureDescriptor*) { return 0; }
    virtual int32_t EndFigure(FigureDescriptor*) { return 0; }
    virtual int32_t BeginBodyPart(ActorDescriptor*) { return 0; }
    virtual int32_t EndBodyPart(ActorDescriptor*) { return 0; }
    virtual int32_t BeginProp(ActorDescriptor*) { return 0; }
    virtual int32_t EndProp(ActorDescriptor*) { return 0; }
    virtual int32_t BeginLight(ActorDescriptor*) { return 0; }
    virtual int32_t EndLight(ActorDescriptor*) { return 0; }
    virtual int32_t BeginCamera(ActorDescriptor*) { return 0; }
    virtual int32_t EndCamera(ActorDescriptor*) { return 0; }
    virtual int32_t BeginChannelList(ActorDescriptor*) { return 0; }
    virtual int32_t ChannelItem(ChannelDescriptor*) { return 0; }
    virtual int32_t EndChannelList(ActorDescriptor*) { return 0; }
};

// The engine-side walker: scene-tree nodes to descriptors for the host
// visitor. A node whose object is of no known actor kind stops the walk
// with -1.
class VorizObjectEnumerator : public SceneTreeVisitor {
public:
    VorizObjectEnumerator(VorizSceneInterface* sceneInterface, HostObjectVisitor* visitor)
        : sceneInterface_(sceneInterface), visitor_(visitor) {}

    int32_t BeginTree(SceneTreeNode* tree) override;
    int32_t EndTree(SceneTreeNode* tree) override;
    int32_t BeginFigure(SceneTreeNode* figureNode) override;
    int32_t EndFigure(SceneTreeNode* figureNode) override;
    int32_t BeginNode(SceneTreeNode* node) override;
    int32_t EndNode(SceneTreeNode* node) override;
    int32_t BeginChannels(SceneTreeNode* node) override;
    int32_t ChannelNode(SceneTreeNode* node) override;
    int32_t EndChannels(SceneTreeNode* node) override;

    int32_t LastStatus() const { return lastStatus_; }

private:
    int32_t Forward(int32_t status) { return lastStatus_ = status; }
    int32_t ForwardActor(SceneTreeNode* node, bool begin);

    VorizSceneInterface* sceneInterface_;
    HostObjectVisitor* visitor_;
    int32_t lastStatus_ = 0;
};

// One item of the selection tree.
struct ObjectTreeItem {
    uint32_t id = 0;
    uint32_t kind = 0;  // 0 for the root item
    char name[kObjectTextBytes] = {};
    char displayName[kObjectTextBytes] = {};
    int32_t parent = -1;  // index of the parent item, -1 for none
    int32_t figure = -1;  // index of the enclosing figure item, -1 for none
    uint8_t selected = 0;
};

using ObjectTreeItemList = TGVector<ObjectTreeItem>;
inline constexpr long kTreeItemGrowStep = 4;

// The chosen objects' identifiers, ascending, without duplicates.
class ObjectIdList {
public:
    // False when the id was there already.
    bool Insert(uint32_t id);
    // Whether id is there; position receives its index or where it would go.
    bool Find(uint32_t id, int32_t* position = nullptr) const;
    void Clear() { ids_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(ids_.size()); }
    uint32_t At(int32_t index) const { return ids_.at(static_cast<size_t>(index)); }
    // The ids in ascending order.
    const std::vector<uint32_t>& Ids() const { return ids_; }
    // Takes ids in any order; duplicates are dropped.
    void Assign(std::vector<uint32_t> ids);

private:
    std::vector<uint32_t> ids_;
};

// The host visitor that fills an item list. Options choose the kinds that
// get items; an object under a left-out kind gets the nearest kept
// ancestor as its parent item.
class ObjectTreeVisitor : public HostObjectVisitor {
public:
    // Empties the list. The items' ids come from ids (emptied by a walk),
    // or from a table of the visitor's own when it is null.
    ObjectTreeVisitor(VorizSceneInterface* sceneInterface, ObjectTreeItemList* items, uint32_t options,
                      ObjectIdTable* ids = nullptr);

    // The walk: -1024 without a scene interface or for an exception during
    // the walk; otherwise the walk's status. Items appended before a failure
    // stay.
    int32_t Walk();

    int32_t BeginTree(VorizSceneInterface*) override;
    int32_t BeginFigure(FigureDescriptor* d) override { return BeginObject(kObjectKindFigure, d); }
    int32_t EndFigure(FigureDescriptor*) override { return EndObject(kObjectKindFigure); }
    int32_t BeginBodyPart(ActorDescriptor* d) override { return BeginObject(kObjectKindBodyPart, d); }
    int32_t EndBodyPart(ActorDescriptor*) override { return EndObject(kObjectKindBodyPart); }
    int32_t BeginProp(ActorDescriptor* d) override { return BeginObject(kObjectKindProp, d); }
    int32_t EndProp(ActorDescriptor*) override { return EndObject(kObjectKindProp); }
    int32_t BeginLight(ActorDescriptor* d) override { return BeginObject(kObjectKindLight, d); }
    int32_t EndLight(ActorDescriptor*) override { return EndObject(kObjectKindLight); }
    int32_t BeginCamera(ActorDescriptor* d) override { return BeginObject(kObjectKindCamera, d); }
    int32_t EndCamera(ActorDescriptor*) override { return EndObject(kObjectKindCamera); }
    int32_t BeginChannelList(ActorDescriptor* d) override { return BeginObject(kObjectKindChannel, d); }
    int32_t ChannelItem(ChannelDescriptor* d) override;
    int32_t EndChannelList(ActorDescriptor*) override { return EndObject(kObjectKindChannel); }

    int32_t BeginObject(uint32_t kind, const VorizObjectDescriptor* record);
    int32_t EndObject(uint32_t kind);

private:
    VorizSceneInterface* sceneInterface_;
    ObjectTreeItemList* items_;
    uint32_t options_;
    ObjectIdTable ownIds_;
    ObjectIdTable* ids_;
    std::vector<int32_t> openItems_;    // indices of the open items of any kind
    std::vector<int32_t> openFigures_;  // indices of the open figure items
};

// Empties ids, then inserts the id of every selected item.
void ApplySelection(const ObjectTreeItemList& items, ObjectIdList& ids);
// Every item's selected flag becomes whether its id is listed.
void SetSelectedFlags(ObjectTreeItemList& items, const ObjectIdList& ids);
