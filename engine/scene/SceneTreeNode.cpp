/*
 * Creates the nodes of a scene tree and frees a whole tree through the node that owns it. Own and
 * OwnList enter nodes and lists in that owner's registry, and the destructor deletes by these two
 * lists alone. The links between nodes are not followed for deletion, so a node that several links
 * reach is still freed once.
 */
#include "engine/scene/SceneTreeNode.h"

#include <new>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/SceneTreeBuilder.h"

namespace {

// Makes the list on first use and judges success by the count that Append returns: if it has not
// grown, the element was not taken and stays with the caller.
bool AppendTo(ObjList*& list, void* element) {
    if (!list) {
        list = new (std::nothrow) ObjList;
        if (!list) {
            OutOfMemoryFlag() = 1;
            return false;
        }
    }
    const int32_t before = list->Count();
    return list->Append(element) > before;
}

}  // namespace

SceneTreeNode::SceneTreeNode(TypeCode kind) : SceneObject(kind, nullptr, nullptr) {}

SceneTreeNode::SceneTreeNode(TypeCode kind, SceneObject* object)
    : SceneObject(kind, object ? object->scene : nullptr, object ? object->owner : nullptr), source(object) {
    if (object) {
        CopyFixedText(displayName, object->displayName);
        CopyFixedText(internalName, object->internalName);
    }
}

SceneTreeNode* SceneTreeNode::MakeNamed(const char* name) {
    auto* node = new (std::nothrow) SceneTreeNode(0);
    if (!node) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    node->nodeFlags = kNodeNamed;
    CopyFixedText(node->displayName, name);
    return node;
}

SceneTreeNode::~SceneTreeNode() {
    if (keeper_) keeper_->ForgetTop(this);
    if (registry_ && registry_->ownedNodes_) {
        if (const int32_t at = registry_->ownedNodes_->IndexOf(this)) registry_->ownedNodes_->RemoveAt(at);
    }
    if (ownedNodes_) {
        while (ownedNodes_->Count() > 0) {
            auto* node = static_cast<SceneTreeNode*>(ownedNodes_->PopBack());
            if (!node) continue;
            // Cut the back link before the delete, or the node's destructor would search this list
            // for itself, although PopBack has already taken it out.
            node->registry_ = nullptr;
            delete node;
        }
        delete ownedNodes_;
    }
    if (ownedLists_) {
        while (ownedLists_->Count() > 0) delete static_cast<ObjList*>(ownedLists_->PopBack());
        delete ownedLists_;
    }
}

bool SceneTreeNode::Own(SceneTreeNode* node) {
    if (!node || node == this || !AppendTo(ownedNodes_, node)) return false;
    node->registry_ = this;
    return true;
}

bool IsFigureRootActor(const Actor* actor) { return actor && actor->figure && actor->figure->rootActor == actor; }

bool SceneTreeNode::OwnList(ObjList* list) { return list && AppendTo(ownedLists_, list); }
