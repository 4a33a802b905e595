// SceneTreeNode: a light-weight node of the scene tree that the host walks
// to let the user pick the objects to import. One node per chosen actor,
// figure, channel and inverse-kinematics chain; the node kind is its type
// code.
//
// Links per kind (the fields below):
//   top         firstLink: the root actor's node; attached: figure nodes;
//               children: universe-level actor nodes
//   figure      firstLink: the figure root's node; secondLink: the
//               chain-list node; children: every actor node of the figure
//   actor       firstLink: the parent node; secondLink: the figure node or
//               none; attached: channel nodes; children: child nodes
//   channel     firstLink: the actor node
//   chain list  firstLink: the figure node; chainNodes: the chain nodes
//   chain       chain: the chain; secondLink: the chain-list node;
//               linkNodes: the link nodes
//   chain link  firstLink: the chain node; isGoal; linkedActor
//
// Ownership: a node that owns a tree (the top node, or a figure node built
// on its own) holds every node and every list made for that tree, and
// deleting it frees all of them once; other nodes free nothing. A node
// deleted on its own leaves its owner's registry.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class Actor;
class InkyChain;
class SceneTreeBuilder;

inline constexpr TypeCode kSceneTopNode = 0x8000057;
inline constexpr TypeCode kFigureNode = 0x8000058;
inline constexpr TypeCode kActorNode = 0x8000059;
inline constexpr TypeCode kChannelNode = 0x800005A;
inline constexpr TypeCode kChainListNode = 0x800005D;
inline constexpr TypeCode kChainNode = 0x800005E;
inline constexpr TypeCode kChainLinkNode = 0x800005F;

// Node flag bits.
inline constexpr uint32_t kNodeIncluded = 0x2;
inline constexpr uint32_t kNodeActorOff = 0x8;
inline constexpr uint32_t kNodeChain = 0x20;
inline constexpr uint32_t kNodeNamed = 0x40;

// True when the actor is its figure's root.
bool IsFigureRootActor(const Actor* actor);

class SceneTreeNode : public SceneObject {
public:
    // A node without object: empty names, no source, no lists, flags 0.
    explicit SceneTreeNode(TypeCode kind);
    // A node standing for object: its names, scene and owner, the object
    // as source.
    SceneTreeNode(TypeCode kind, SceneObject* object);
    // A named node: kind 0, flag 0x40 and the display name.
    static SceneTreeNode* MakeNamed(const char* name);
    ~SceneTreeNode() override;

    TypeCode Kind() const { return typeCode; }
    // Takes node (and list) into this node's registry; false when the
    // registry cannot grow (the object is then not taken).
    bool Own(SceneTreeNode* node);
    bool OwnList(ObjList* list);

    SceneObject* source = nullptr;
    uint32_t nodeFlags = 0;
    ObjList* attached = nullptr;
    ObjList* children = nullptr;
    SceneTreeNode* firstLink = nullptr;
    SceneTreeNode* secondLink = nullptr;
    ObjList* chainNodes = nullptr;
    ObjList* linkNodes = nullptr;
    InkyChain* chain = nullptr;
    int32_t isGoal = 0;
    Actor* linkedActor = nullptr;

private:
    friend class SceneTreeBuilder;
    ObjList* ownedNodes_ = nullptr;
    ObjList* ownedLists_ = nullptr;
    SceneTreeNode* registry_ = nullptr;   // the node that owns this one
    SceneTreeBuilder* keeper_ = nullptr;  // the builder that holds this top node
};
