// SceneTreeBuilder: makes the scene tree (SceneTreeNode) of a scene
// according to option bits. The host builds with 0x10100E34 and node flags
// 0, walks the tree with a SceneTreeVisitor and deletes the top node, which
// frees the whole tree.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "engine/port/ObjList.h"

class Actor;
class Channel;
class Figure;
class Scene;
class SceneObject;
class SceneTreeNode;

// Option bits.
inline constexpr uint32_t kTreeCameras = 0x1;
inline constexpr uint32_t kTreeLights = 0x2;
inline constexpr uint32_t kTreeProps = 0x4;
inline constexpr uint32_t kTreeDeformers = 0x8;  // base, deformer and zone props
inline constexpr uint32_t kTreeBodyParts = 0x10;
inline constexpr uint32_t kTreeBodyPartsAndHidden = 0x20;
inline constexpr uint32_t kTreeHiddenUnderRoot = 0x40;
inline constexpr uint32_t kTreeUnderRoot = 0x200;
inline constexpr uint32_t kTreeFigureChildren = 0x400;
inline constexpr uint32_t kTreeAllChildren = 0x800;
inline constexpr uint32_t kTreeDescendRejected = 0x1000;  // also: keep the root's old children on a rebuild
inline constexpr uint32_t kTreeAllChannels = 0x100000;
inline constexpr uint32_t kTreeTransformChannels = 0x200000;
inline constexpr uint32_t kTreeChains = 0x1000000;
inline constexpr uint32_t kTreeFigures = 0x10000000;
inline constexpr uint32_t kHostTreeOptions = 0x10100E34;

class SceneTreeBuilder {
public:
    SceneTreeBuilder(uint32_t options, uint32_t initialNodeFlags);
    SceneTreeBuilder(const SceneTreeBuilder&) = delete;
    SceneTreeBuilder& operator=(const SceneTreeBuilder&) = delete;
    // The caller owns the top nodes; the builder only lets go of its own.
    virtual ~SceneTreeBuilder();

    // Filters. The figure filter accepts every figure.
    virtual bool FigureFilter(Figure* figure);
    virtual bool ActorFilter(Actor* actor);
    virtual bool ChannelFilter(Channel* channel);

    // Builds the tree of scene into top (none: a new top node that the
    // builder holds until its next build). Returns the top node; the
    // caller owns it. A top node of an earlier build that the caller did
    // not pass back is deleted.
    SceneTreeNode* Build(Scene* scene, SceneTreeNode* top);
    // Figure nodes of every accepted figure (only with 0x10000000), appended
    // to nodes (none: a new list, the caller's). Each figure node owns what
    // is built below it.
    ObjList* BuildFigureNodes(const ObjList* figures, ObjList* nodes);

    uint32_t Options() const { return options_; }
    SceneTreeNode* HeldTop() const { return heldTop_; }

    // Called by a top node that goes.
    void ForgetTop(SceneTreeNode* top);

private:
    ObjList* BuildChildren(const ObjList* actors, ObjList* target);
    SceneTreeNode* NewNode(uint32_t kind, void* object);
    ObjList* NewList();
    SceneTreeNode* MakeActorNode(Actor* actor, SceneTreeNode* parentNode, SceneTreeNode* figureNode);
    SceneTreeNode* FigureNode(Figure* figure, Actor* rootActor);
    SceneTreeNode* NodeBelowFigure(SceneTreeNode* figureNode, Actor* actor);
    SceneTreeNode* UniverseNode(Actor* actor);
    SceneTreeNode* FreeNode(Actor* actor);
    void MakeChainNodes(SceneTreeNode* figureNode);
    void AddChannelNodes(SceneTreeNode* node, Actor* actor);
    bool IsUnderRoot(const Actor* actor) const;
    SceneTreeNode* RootNode() const;
    // The first node of list whose source is source; appends element
    // unless the list holds it. Both look through an index of the list.
    SceneTreeNode* FindNode(const ObjList* list, const SceneObject* source);
    void AppendNode(ObjList* list, void* element);
    // The steps of NodeBelowFigure and FreeNode for one actor whose parent
    // node is known.
    SceneTreeNode* MakeNodeBelowFigure(SceneTreeNode* figureNode, Actor* actor, SceneTreeNode* parentNode);
    SceneTreeNode* MakeFreeNode(Actor* actor, SceneTreeNode* parentNode);

    struct ListIndex {
        int32_t indexed = 0;
        std::unordered_map<const void*, SceneTreeNode*> bySource;
        std::unordered_set<const void*> members;
    };
    ListIndex& IndexOf(const ObjList* list);

    uint32_t options_;
    uint32_t initialFlags_;
    uint32_t currentFlags_ = 0;
    SceneTreeNode* heldTop_ = nullptr;
    // During a build: the scene, its top node and the node that owns what
    // is made.
    Scene* scene_ = nullptr;
    SceneTreeNode* top_ = nullptr;
    SceneTreeNode* registry_ = nullptr;
    // Caches.
    SceneTreeNode* lastFigureNode_ = nullptr;
    SceneTreeNode* lastUniverseNode_ = nullptr;
    SceneTreeNode* lastFigureActorNode_ = nullptr;
    SceneTreeNode* lastFreeNode_ = nullptr;
    SceneTreeNode* lastParentNode_ = nullptr;
    // Indexes of the lists searched during one build.
    std::unordered_map<const ObjList*, ListIndex> lists_;
};
