// SceneTreeVisitor: walks a scene tree and calls one of 24 operations per
// node. Each operation returns a status; a non-zero status ends the walk and
// is returned (except that of EndNode on a figure root, after which the
// figure's chains and EndFigure still follow). The operations return 0
// unless a visitor overrides them.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"

class SceneTreeNode;

class SceneTreeVisitor {
public:
    virtual ~SceneTreeVisitor() = default;

    // The operations, in slot order (0 to 23).
    virtual int32_t BeginTree(SceneTreeNode*) { return 0; }
    virtual int32_t EndTree(SceneTreeNode*) { return 0; }
    virtual int32_t BeginFigure(SceneTreeNode*) { return 0; }
    virtual int32_t EndFigure(SceneTreeNode*) { return 0; }
    virtual int32_t BeginNode(SceneTreeNode*) { return 0; }
    virtual int32_t EndNode(SceneTreeNode*) { return 0; }
    virtual int32_t BeginFigureRootPart(SceneTreeNode*) { return 0; }
    virtual int32_t EndFigureRootPart(SceneTreeNode*) { return 0; }
    virtual int32_t BeginBodyPart(SceneTreeNode*) { return 0; }
    virtual int32_t EndBodyPart(SceneTreeNode*) { return 0; }
    virtual int32_t BeginProp(SceneTreeNode*) { return 0; }
    virtual int32_t EndProp(SceneTreeNode*) { return 0; }
    virtual int32_t BeginLight(SceneTreeNode*) { return 0; }
    virtual int32_t EndLight(SceneTreeNode*) { return 0; }
    virtual int32_t BeginCamera(SceneTreeNode*) { return 0; }
    virtual int32_t EndCamera(SceneTreeNode*) { return 0; }
    virtual int32_t BeginChannels(SceneTreeNode*) { return 0; }
    virtual int32_t ChannelNode(SceneTreeNode*) { return 0; }
    virtual int32_t EndChannels(SceneTreeNode*) { return 0; }
    virtual int32_t BeginChainList(SceneTreeNode*) { return 0; }
    virtual int32_t BeginChain(SceneTreeNode*) { return 0; }
    virtual int32_t ChainLink(SceneTreeNode*) { return 0; }
    virtual int32_t EndChain(SceneTreeNode*) { return 0; }
    virtual int32_t EndChainList(SceneTreeNode*) { return 0; }

    // Walks the tree from top: -1 without top or root node, or for a node
    // without source.
    int32_t Visit(SceneTreeNode* top);
    // BeginFigure, the visit of the node's child list and EndFigure for each
    // figure node; -1 for a missing list.
    int32_t VisitFigureList(const ObjList* figureNodes);

    // Support operations a visitor may call from its operations.
    // The kind-specific begin / end pair (6 to 15) from the node's source:
    // figure-root body part, other body part, prop, light, camera; 0 for
    // anything else.
    int32_t BeginByKind(SceneTreeNode* node);
    int32_t EndByKind(SceneTreeNode* node);
    // The source actor's included state from the node's flag 0x2, then
    // BeginByKind.
    int32_t ApplyActorSelection(SceneTreeNode* node);
    // The source channel's tagged flag 0x40 from the node's flag 0x2; 0.
    int32_t ApplyChannelSelection(SceneTreeNode* node);
    void ResetCount() { count = 0; }
    // Adds 1 for a node with flag 0x2; 0.
    int32_t CountIncluded(SceneTreeNode* node);

    int32_t count = 0;

private:
    int32_t VisitList(const ObjList* nodes);
    // A node's operations before and after its children.
    int32_t BeginNodeVisit(SceneTreeNode* node, SceneTreeNode** figureNodeOut);
    int32_t EndNodeVisit(SceneTreeNode* node, SceneTreeNode* figureNode);
    int32_t VisitChains(SceneTreeNode* figureNode);
};
