/*
 * Builds a tree of SceneTreeNode objects that mirrors a scene's actors, figures, channels and inky
 * chains, with option bits choosing what gets a node. Build makes or reuses the top node and lets
 * BuildChildren walk the actor lists; each accepted actor is routed to a helper that finds its
 * node or makes it, parents first. BuildFigureNodes does the same for separate figures, without a
 * top node. Both set scene_, top_ and registry_ for the helpers, so the helpers only work inside
 * such a run. Nodes and lists made during it belong to registry_, and node lists count from 1.
 */
#include "engine/scene/SceneTreeBuilder.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/port/IndexedString.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SceneTreeNode.h"

namespace {

constexpr int16_t kTreeTextList = 3018;
constexpr int16_t kChainListNameEntry = 13;
constexpr int16_t kGoalSuffixEntry = 14;
// BuildChildren makes nothing unless one of these eight bits is set: options of 0x200000 alone
// mask to 0 and give no list, though a channel bit is on.
constexpr uint32_t kLowOptionByte = 0xFF;

// The channel classes that 0x200000 lists.
constexpr TypeCode kTransformChannelCodes[] = {
    kTargetGeomChannelCode,    kRotateXChannelCode,    kRotateYChannelCode,    kRotateZChannelCode,
    kTranslateXChannelCode,    kTranslateYChannelCode, kTranslateZChannelCode,
};

// Copies text and then suffix into the fixed field, both cut to fit.
void CopyJoined(char (&field)[kObjectNameBytes], const char* text, const char* suffix) {
    // The strlen below relies on this copy ending the field with a zero byte. With a text of 4
    // characters, used is 4, so the suffix starts on that zero byte and has the field size minus 4
    // left for itself.
    CopyFixedText(field, text);
    const size_t used = std::strlen(field);
    CopyFixedText(field + used, sizeof field - used, suffix);
}

}  // namespace

SceneTreeBuilder::SceneTreeBuilder(uint32_t options, uint32_t initialNodeFlags)
    : options_(options), initialFlags_(initialNodeFlags), currentFlags_(initialNodeFlags) {}

// The held tree is not deleted here, only cut loose, so from now on it is the caller's to delete.
// Deleting a top that is still held clears heldTop_ in its keeper, and a keeper_ left in place
// would lead to a destroyed builder.
SceneTreeBuilder::~SceneTreeBuilder() {
    if (heldTop_) heldTop_->keeper_ = nullptr;
}

void SceneTreeBuilder::ForgetTop(SceneTreeNode* top) {
    if (heldTop_ == top) heldTop_ = nullptr;
}

// Accepts whatever it is given. A figure turned down here would lose its root actor's node, and
// BuildChildren would skip everything below that actor too, since it moves on without descending.
bool SceneTreeBuilder::FigureFilter(Figure*) { return true; }

// Works by exclusion: each clear option bit rejects one sort of actor, and an actor must pass
// every test. A hidden actor directly under the root, for instance, has to get past the
// hidden-under-root, hidden and under-root tests in turn. Needs scene_ to be set, or no actor
// counts as being under the root.
bool SceneTreeBuilder::ActorFilter(Actor* actor) {
    if (!actor) return false;
    const bool hidden = (actor->flags & kActorHidden) != 0;
    const bool looseUnderRoot = !actor->figure && IsUnderRoot(actor);
    const bool figureRoot = IsFigureRootActor(actor);
    const uint32_t o = options_;
    if (!(o & kTreeHiddenUnderRoot) && hidden && looseUnderRoot) return false;
    if (!(o & kTreeBodyPartsAndHidden) && hidden) return false;
    if (!(o & kTreeUnderRoot) && looseUnderRoot) return false;
    if (!(o & kTreeFigures) && figureRoot) return false;
    // Without kTreeAllChildren just the upper level passes: actors with no parent, the root
    // itself, loose actors directly under it and figure roots. An actor parented to a loose prop
    // is dropped here.
    if (!(o & kTreeAllChildren)) {
        const Actor* root = scene_ ? scene_->rootActor : nullptr;
        if (!(!actor->parent || actor == root || looseUnderRoot || figureRoot)) return false;
    }
    const TypeCode code = actor->GetTypeCode();
    if (!(o & kTreeCameras) && code == kCameraCode) return false;
    if (!(o & kTreeLights) && code == kLightCode) return false;
    if (!(o & kTreeDeformers) &&
        (code == kBasePropCode || IsKindOf(code, kDeformerPropFamily) || IsKindOf(code, kZonePropFamily)))
        return false;
    if (!(o & kTreeProps) && IsKindOf(code, kPropFamily)) return false;
    // Either bit lets body parts through; kTreeBodyPartsAndHidden also opened the hidden test
    // above. With both clear, only an exact kBodyPartCode is turned away.
    if (o & (kTreeBodyParts | kTreeBodyPartsAndHidden)) return true;
    return code != kBodyPartCode;
}

// Hidden channels are refused before any option is looked at, so not even kTreeAllChannels brings
// them in.
bool SceneTreeBuilder::ChannelFilter(Channel* channel) {
    if (!channel || channel->IsHidden()) return false;
    if (options_ & kTreeAllChannels) return true;
    if (!(options_ & kTreeTransformChannels)) return false;
    for (const TypeCode code : kTransformChannelCodes)
        if (channel->GetTypeCode() == code) return true;
    return false;
}

// True for direct children of the scene's root only, not for grandchildren, and false when there
// is no scene or no root.
bool SceneTreeBuilder::IsUnderRoot(const Actor* actor) const {
    const Actor* root = scene_ ? scene_->rootActor : nullptr;
    return root && actor && actor->parent == root;
}

SceneTreeNode* SceneTreeBuilder::RootNode() const { return top_ ? top_->firstLink : nullptr; }

// Keeps a set of members and a map from source to node for each list, so lookups need not scan it.
// The indexed count is also the position of the last entry taken in: with 3 indexed and 5 in the
// list, entries 4 and 5 are read.
SceneTreeBuilder::ListIndex& SceneTreeBuilder::IndexOf(const ObjList* list) {
    // Lists only grow during a build; entries appended by any path are
    // taken in on the next look.
    ListIndex& index = lists_[list];
    // A list shorter than its index no longer matches it, so the index is started afresh.
    if (list->Count() < index.indexed) index = ListIndex{};
    while (index.indexed < list->Count()) {
        void* element = list->GetAt(++index.indexed);
        index.members.insert(element);
        // emplace keeps an existing entry, so the first node in the list wins when two share a
        // source.
        if (auto* node = static_cast<SceneTreeNode*>(element)) index.bySource.emplace(node->source, node);
    }
    return index;
}

SceneTreeNode* SceneTreeBuilder::FindNode(const ObjList* list, const SceneObject* source) {
    if (!list) return nullptr;
    const ListIndex& index = IndexOf(list);
    const auto found = index.bySource.find(source);
    return found == index.bySource.end() ? nullptr : found->second;
}

// Adding an element twice is harmless, which BuildChildren counts on: the helpers often have put
// the node into the very list it then appends to.
void SceneTreeBuilder::AppendNode(ObjList* list, void* element) {
    if (list && element && !IndexOf(list).members.contains(element)) list->Append(element);
}

// Hands the new node to registry_, and deletes it if that fails, so a null result leaves nothing
// behind. With registry_ null the node has no owner yet, which is how top nodes and separate
// figure nodes are made.
SceneTreeNode* SceneTreeBuilder::NewNode(uint32_t kind, void* object) {
    auto* node = new (std::nothrow) SceneTreeNode(kind, static_cast<SceneObject*>(object));
    if (!node) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    if (registry_ && !registry_->Own(node)) {
        delete node;
        return nullptr;
    }
    return node;
}

// Unlike NewNode this needs a registry: with none set the list is deleted again and null is
// returned.
ObjList* SceneTreeBuilder::NewList() {
    auto* list = new (std::nothrow) ObjList;
    if (!list) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    if (!registry_ || !registry_->OwnList(list)) {
        delete list;
        return nullptr;
    }
    return list;
}

// Only makes and links the node; putting it into a list is left to the caller. The off mark is not
// set for a figure's root actor.
SceneTreeNode* SceneTreeBuilder::MakeActorNode(Actor* actor, SceneTreeNode* parentNode, SceneTreeNode* figureNode) {
    SceneTreeNode* node = NewNode(kActorNode, actor);
    if (!node) return nullptr;
    node->firstLink = parentNode;
    node->secondLink = figureNode;
    if (!IsFigureRootActor(actor) && (actor->flags & kActorOff)) node->nodeFlags |= kNodeActorOff;
    return node;
}

SceneTreeNode* SceneTreeBuilder::Build(Scene* scene, SceneTreeNode* top) {
    // A tree returned by an earlier call is deleted here unless the caller passes it back as top,
    // so a second Build with a null top ends the first tree. The test that follows is then true
    // only for a top that was passed back.
    if (heldTop_ && heldTop_ != top) delete heldTop_;  // clears heldTop_
    if (heldTop_) {
        // Passed back: the caller holds it now.
        heldTop_->keeper_ = nullptr;
        heldTop_ = nullptr;
    }
    // These remembered nodes may belong to the tree just deleted, and lists_ is keyed by list
    // address, which a new list could share. Both must be empty before any lookup.
    lastFigureNode_ = lastUniverseNode_ = lastFigureActorNode_ = lastFreeNode_ = lastParentNode_ = nullptr;
    lists_.clear();
    currentFlags_ = initialFlags_;
    scene_ = scene ? scene : CurrentScene();
    if (!scene_) return top;
    Actor* const root = scene_->rootActor;

    if (!top) {
        // The top node cannot own itself, so it is made without a registry and becomes the
        // registry before its lists are made, as NewList needs one.
        registry_ = nullptr;
        top = NewNode(kSceneTopNode, scene_);
        if (!top) return nullptr;
        if (root) {
            CopyFixedText(top->displayName, root->displayName);
            CopyFixedText(top->internalName, root->internalName);
        }
        registry_ = top;
        top->children = NewList();
        top->attached = NewList();
        heldTop_ = top;
        top->keeper_ = this;
    }
    top_ = top;
    registry_ = top;

    if (root) {
        // A reused top may hold the node of another root actor; it is then replaced, and the
        // children are built under the new node.
        if (!top->firstLink || top->firstLink->source != root) top->firstLink = MakeActorNode(root, nullptr, nullptr);
        SceneTreeNode* rootNode = top->firstLink;
        ObjList* const old = rootNode ? rootNode->children : nullptr;
        ObjList* built = BuildChildren(root->children, nullptr);
        if (rootNode) {
            // Without kTreeDescendRejected, or with either list missing, the new result simply
            // replaces the old, so a null result leaves the root node without children. Otherwise
            // old entries are merged in. BuildChildren may also have gone on filling the old list
            // itself, and then nothing is left to do.
            if (!(options_ & kTreeDescendRejected) || !old || !built) {
                rootNode->children = built;
            } else if (built != old) {
                // The old list stays with the tree's lists; it is freed with
                // the top node.
                for (int32_t i = 1; i <= old->Count(); ++i) AppendNode(built, old->GetAt(i));
                rootNode->children = built;
            }
        }
    }
    scene_ = nullptr;
    top_ = nullptr;
    registry_ = nullptr;
    lists_.clear();
    return top;
}

ObjList* SceneTreeBuilder::BuildChildren(const ObjList* actors, ObjList* target) {
    if (!actors || (options_ & kLowOptionByte) == 0) return nullptr;
    const uint32_t o = options_;
    // Depth first with a stack of its own (a file sets the depth). A frame
    // builds the list of one actor list; when it is done, the list becomes
    // the children of the frame's node (none: the result, or dropped for
    // the children of a rejected actor).
    struct Frame {
        const ObjList* actors;
        int32_t next;
        ObjList* target;
        SceneTreeNode* owner;
        bool keep;
    };
    std::vector<Frame> stack{Frame{actors, 1, target, nullptr, true}};
    ObjList* result = nullptr;
    auto descend = [&stack](const ObjList* list, SceneTreeNode* owner, bool keep) {
        // An actor without a child list gets no frame, so its node's children are cleared at once,
        // as a finished frame with no accepted actor would do.
        if (list) {
            stack.push_back(Frame{list, 1, nullptr, owner, keep});
        } else if (owner) {
            owner->children = nullptr;
        }
    };
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next > frame.actors->Count()) {
            // Copied because pop_back destroys the frame. The list of a rejected actor's children
            // has no owner node and keep is false, so it goes nowhere, but the nodes made for it
            // stay in the lists where the helpers put them.
            const Frame done = frame;
            stack.pop_back();
            if (done.owner)
                done.owner->children = done.target;
            else if (done.keep && stack.empty())
                result = done.target;
            continue;
        }
        // The position moves on before anything else, so each continue below goes to the next
        // actor, and a frame pushed meanwhile finds this one ready to resume.
        auto* actor = static_cast<Actor*>(frame.actors->GetAt(frame.next++));
        if (!actor) continue;
        const bool figureRoot = IsFigureRootActor(actor);
        if (!ActorFilter(actor)) {
            if ((o & kTreeDescendRejected) && ((o & kTreeAllChildren) || ((o & kTreeFigureChildren) && figureRoot)))
                descend(actor->children, nullptr, false);
            continue;
        }
        SceneTreeNode* node = nullptr;
        if (figureRoot) {
            if (!FigureFilter(actor->figure)) continue;
            SceneTreeNode* figureNode = FigureNode(actor->figure, actor);
            if (!figureNode) continue;
            node = figureNode->firstLink;
            figureNode->nodeFlags |= currentFlags_;
            // MakeChainNodes fills secondLink, so this runs once for a figure even when its root
            // actor is met again.
            if ((o & kTreeChains) && !figureNode->secondLink) MakeChainNodes(figureNode);
        } else if (!actor->figure && IsUnderRoot(actor)) {
            node = UniverseNode(actor);
        } else {
            // lastFigureNode_ is not reset during the walk, so once a figure has been met, such an
            // actor goes below the latest one. The order of the actor lists therefore decides the
            // placing.
            node = lastFigureNode_ ? NodeBelowFigure(lastFigureNode_, actor) : FreeNode(actor);
        }
        if (!node) continue;
        node->nodeFlags |= currentFlags_;
        // The first accepted node picks the list for the whole frame: its parent node's present
        // children if there are any, which keeps a reused tree's list, or else a new one.
        if (!frame.target) {
            SceneTreeNode* parentNode = node->firstLink;
            frame.target = parentNode && parentNode->children ? parentNode->children : NewList();
        }
        AppendNode(frame.target, node);
        if (o & (kTreeAllChannels | kTreeTransformChannels)) AddChannelNodes(node, actor);
        // Must stay the last use of the frame: descend pushes onto the stack, which may move its
        // storage and leave the frame reference dangling.
        if ((o & kTreeAllChildren) || ((o & kTreeFigureChildren) && figureRoot)) descend(actor->children, node, true);
    }
    return result;
}

void SceneTreeBuilder::AddChannelNodes(SceneTreeNode* node, Actor* actor) {
    if (!actor->channels) return;
    // A node kept from an earlier build already has its channel nodes.
    const bool reused = node->attached != nullptr;
    for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
        auto* channel = static_cast<Channel*>(actor->channels->GetAt(i));
        if (!channel || !ChannelFilter(channel)) continue;
        if (reused && FindNode(node->attached, channel)) continue;
        SceneTreeNode* channelNode = NewNode(kChannelNode, channel);
        if (!channelNode) continue;
        channelNode->firstLink = node;
        channelNode->nodeFlags |= currentFlags_;
        if (!node->attached) node->attached = NewList();
        if (!node->attached) return;
        node->attached->Append(channelNode);
    }
}

// Figure nodes are kept in the top node's attached list, and firstLink leads to the node of the
// figure's root actor. Without a top node only the figure in lastFigureNode_ can be found, so
// other figures get null and are skipped by BuildChildren.
SceneTreeNode* SceneTreeBuilder::FigureNode(Figure* figure, Actor* rootActor) {
    if (lastFigureNode_ && lastFigureNode_->source == figure) return lastFigureNode_;
    if (!top_) return nullptr;
    if (!top_->attached) top_->attached = NewList();
    if (!top_->attached) return nullptr;
    SceneTreeNode* node = FindNode(top_->attached, figure);
    if (!node) {
        node = NewNode(kFigureNode, figure);
        if (!node) return nullptr;
        node->firstLink = NodeBelowFigure(node, rootActor);
        top_->attached->Append(node);
    }
    lastFigureNode_ = node;
    return node;
}

SceneTreeNode* SceneTreeBuilder::NodeBelowFigure(SceneTreeNode* figureNode, Actor* actor) {
    // The actor's node, made after the nodes of its parents that are still
    // missing; the parent chain is followed with a list of its own.
    const Figure* figure = static_cast<const Figure*>(figureNode->source);
    const Actor* root = scene_ ? scene_->rootActor : nullptr;
    std::vector<Actor*> waiting;  // each below the next one's node
    SceneTreeNode* node = nullptr;
    // Climbs until an actor has a node or its parent's node can be had directly. Take A under B
    // under C, with C under the figure's root actor and none of them made: A and B wait, C is made
    // below firstLink, then B below C and A below B, and A's node is returned.
    for (Actor* a = actor;;) {
        if (lastFigureActorNode_ && lastFigureActorNode_->source == a) {
            node = lastFigureActorNode_;
            break;
        }
        if (!figureNode->children) figureNode->children = NewList();
        // This can only fail on the first pass, while waiting is still empty, so
        // MakeNodeBelowFigure can count on the list being there.
        if (!figureNode->children) break;
        if ((node = FindNode(figureNode->children, a))) {
            lastFigureActorNode_ = node;
            break;
        }
        Actor* parent = a->parent;
        SceneTreeNode* parentNode = nullptr;
        if (!parent)
            parentNode = nullptr;
        else if (parent == root)
            parentNode = RootNode();
        else if (figure && parent == figure->rootActor)
            parentNode = figureNode->firstLink;
        else if (!parent->figure && IsUnderRoot(parent))
            parentNode = UniverseNode(parent);
        else {
            waiting.push_back(a);
            a = parent;
            continue;
        }
        node = MakeNodeBelowFigure(figureNode, a, parentNode);
        break;
    }
    while (!waiting.empty()) {
        node = MakeNodeBelowFigure(figureNode, waiting.back(), node);
        waiting.pop_back();
    }
    return node;
}

// Appends without looking for a duplicate, since NodeBelowFigure has already searched for the
// actor. The figure's list is flat at this stage; the depth is held in the firstLink chain.
SceneTreeNode* SceneTreeBuilder::MakeNodeBelowFigure(SceneTreeNode* figureNode, Actor* actor,
                                                     SceneTreeNode* parentNode) {
    SceneTreeNode* node = MakeActorNode(actor, parentNode, figureNode);
    if (!node) return nullptr;
    figureNode->children->Append(node);
    lastFigureActorNode_ = node;
    return node;
}

// Nodes of loose actors under the root are gathered in the top node's children, where later builds
// find them again. Without a top node the result is null.
SceneTreeNode* SceneTreeBuilder::UniverseNode(Actor* actor) {
    if (lastUniverseNode_ && lastUniverseNode_->source == actor) return lastUniverseNode_;
    if (!top_) return nullptr;
    if (!top_->children) top_->children = NewList();
    if (!top_->children) return nullptr;
    SceneTreeNode* node = FindNode(top_->children, actor);
    if (!node) {
        node = MakeActorNode(actor, RootNode(), nullptr);
        if (!node) return nullptr;
        top_->children->Append(node);
    }
    lastUniverseNode_ = node;
    return node;
}

SceneTreeNode* SceneTreeBuilder::FreeNode(Actor* actor) {
    // As NodeBelowFigure: the missing parent nodes first, top down.
    std::vector<Actor*> waiting;
    SceneTreeNode* node = nullptr;
    for (Actor* a = actor;;) {
        if (lastFreeNode_ && lastFreeNode_->source == a) {
            node = lastFreeNode_;
            break;
        }
        // An actor with no parent gets no node of its own: the root's node stands in for it, and
        // is null when there is no top node.
        if (!a->parent) {
            lastFreeNode_ = RootNode();
            node = lastFreeNode_;
            break;
        }
        Actor* parent = a->parent;
        // The actor waits before its parent is examined. For P under Q under a loose actor R, P
        // and Q wait, R's node comes from UniverseNode, then Q is made below R and P below Q.
        waiting.push_back(a);
        if (!parent->figure && IsUnderRoot(parent)) {
            node = UniverseNode(parent);
            break;
        }
        a = parent;
    }
    while (!waiting.empty()) {
        node = MakeFreeNode(waiting.back(), node);
        waiting.pop_back();
    }
    return node;
}

SceneTreeNode* SceneTreeBuilder::MakeFreeNode(Actor* actor, SceneTreeNode* parentNode) {
    lastParentNode_ = parentNode;
    // A missing parent node yields null, which FreeNode passes on to the next waiting actor, so
    // everything below a failed node is left out as well.
    if (!parentNode) return nullptr;
    if (!parentNode->children) parentNode->children = NewList();
    if (!parentNode->children) return nullptr;
    SceneTreeNode* node = FindNode(parentNode->children, actor);
    if (!node) {
        node = MakeActorNode(actor, parentNode, nullptr);
        if (!node) return nullptr;
        parentNode->children->Append(node);
    }
    lastFreeNode_ = node;
    return node;
}

void SceneTreeBuilder::MakeChainNodes(SceneTreeNode* figureNode) {
    SceneTreeNode* chainList = NewNode(kChainListNode, nullptr);
    if (!chainList) return;
    char text[kIndexedStringBytes];
    GetIndexedString(text, kTreeTextList, kChainListNameEntry);
    CopyFixedText(chainList->displayName, text);
    chainList->firstLink = figureNode;
    chainList->nodeFlags = kNodeChain;
    // Linked before the chains are counted, so a figure with none still has its list node and is
    // not tried again.
    figureNode->secondLink = chainList;

    const auto* figure = static_cast<const Figure*>(figureNode->source);
    if (!figure || figure->InkyChainCount() == 0) return;
    chainList->chainNodes = NewList();
    if (!chainList->chainNodes) return;
    char goalSuffix[kIndexedStringBytes];
    GetIndexedString(goalSuffix, kTreeTextList, kGoalSuffixEntry);

    for (int32_t i = 0; i < figure->InkyChainCount(); ++i) {
        InkyChain* chain = figure->GetInkyChain(i);
        if (!chain) continue;
        SceneTreeNode* chainNode = NewNode(kChainNode, nullptr);
        if (!chainNode) continue;
        CopyFixedText(chainNode->displayName, chain->name);
        CopyFixedText(chainNode->internalName, chain->internalName);
        chainNode->chain = chain;
        chainNode->secondLink = chainList;
        chainNode->nodeFlags = kNodeChain;
        chainNode->linkNodes = NewList();
        chainList->chainNodes->Append(chainNode);
        if (!chainNode->linkNodes) continue;

        const int32_t links = chain->LinkCount();
        // Runs one step past the links, and that last step is the goal: with 3 links, k of 0 to 2
        // are link actors and 3 is the goal. A missing goal adds no node, while a link without an
        // actor still gets a nameless one to hold its place.
        for (int32_t k = 0; k <= links; ++k) {
            const bool goal = k == links;
            Actor* actor = goal ? chain->Goal() : chain->LinkActor(k);
            if (goal && !actor) break;
            SceneTreeNode* linkNode = NewNode(kChainLinkNode, nullptr);
            if (!linkNode) continue;
            if (actor) {
                CopyFixedText(linkNode->internalName, actor->internalName);
                if (goal)
                    CopyJoined(linkNode->displayName, actor->displayName, goalSuffix);
                else
                    CopyFixedText(linkNode->displayName, actor->displayName);
            }
            linkNode->firstLink = chainNode;
            linkNode->isGoal = goal ? 1 : 0;
            linkNode->linkedActor = actor;
            chainNode->linkNodes->Append(linkNode);
        }
    }
}

// Appends one node for each accepted figure to nodes, making the list if none was passed. That
// list and its figure nodes have no registry, so the caller must free them. With kTreeFigures off
// the result is null, whatever was passed.
ObjList* SceneTreeBuilder::BuildFigureNodes(const ObjList* figures, ObjList* nodes) {
    if (!(options_ & kTreeFigures)) return nullptr;
    if (!figures) return nodes;
    currentFlags_ = initialFlags_;
    lastFigureNode_ = lastUniverseNode_ = lastFigureActorNode_ = lastFreeNode_ = lastParentNode_ = nullptr;
    lists_.clear();
    top_ = nullptr;
    for (int32_t i = 1; i <= figures->Count(); ++i) {
        auto* figure = static_cast<Figure*>(figures->GetAt(i));
        if (!figure || !FigureFilter(figure)) continue;
        if (!nodes) {
            nodes = new (std::nothrow) ObjList;
            if (!nodes) {
                OutOfMemoryFlag() = 1;
                return nullptr;
            }
        }
        registry_ = nullptr;
        SceneTreeNode* figureNode = NewNode(kFigureNode, figure);
        if (!figureNode) continue;
        figureNode->nodeFlags |= currentFlags_;
        const int32_t before = nodes->Count();
        // A count that has not changed means the node was not added; nothing else owns it, so it
        // is deleted here.
        if (nodes->Append(figureNode) == before) {
            delete figureNode;
            continue;
        }
        // The figure node owns what is built below it; without a top node
        // nothing is placed under the scene's root.
        registry_ = figureNode;
        scene_ = figure->scene;
        // Set by hand because FigureNode cannot search without a top node; this is how
        // BuildChildren finds the figure when it meets its root actor.
        lastFigureNode_ = figureNode;
        lastUniverseNode_ = lastFigureActorNode_ = lastFreeNode_ = lastParentNode_ = nullptr;
        if (figure->rootActor) figureNode->firstLink = NodeBelowFigure(figureNode, figure->rootActor);
        if (options_ & kTreeFigureChildren) figureNode->children = BuildChildren(figure->actors, nullptr);
    }
    lastFigureNode_ = lastUniverseNode_ = lastFigureActorNode_ = lastFreeNode_ = lastParentNode_ = nullptr;
    lists_.clear();
    scene_ = nullptr;
    registry_ = nullptr;
    return nodes;
}
