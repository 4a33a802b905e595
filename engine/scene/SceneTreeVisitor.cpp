/*
 * Walks a scene tree depth first and turns it into calls of the overridable operations. Visit
 * brackets the walk with BeginTree and EndTree, VisitList drives the descent, and BeginNodeVisit
 * and EndNodeVisit issue the calls before and after a node's children. A figure opens at its root
 * actor's node and closes after that node's subtree and the figure's chains. The walk itself does
 * not call the kind dispatch or the selection helpers; an override has to do so.
 */
#include "engine/scene/SceneTreeVisitor.h"

#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/SceneTreeNode.h"

namespace {

constexpr int32_t kMissing = -1;

SceneTreeNode* NodeAt(const ObjList* list, int32_t position) {
    return static_cast<SceneTreeNode*>(list->GetAt(position));
}

// The source is a plain SceneObject and may lie outside the actor family, so the kind check has to
// come before the downcast.
Actor* SourceActor(const SceneTreeNode* node) {
    SceneObject* source = node ? node->source : nullptr;
    return source && source->IsKind(kActorFamily) ? static_cast<Actor*>(source) : nullptr;
}

enum class PartKind { kNone, kFigureRoot, kBodyPart, kProp, kLight, kCamera };

PartKind KindOf(const SceneTreeNode* node) {
    const Actor* actor = SourceActor(node);
    if (!actor) return PartKind::kNone;
    // The root test comes first because a root whose code is kBodyPartCode would otherwise count
    // as a plain body part.
    if (IsFigureRootActor(actor)) return PartKind::kFigureRoot;
    const TypeCode code = actor->GetTypeCode();
    if (code == kBodyPartCode) return PartKind::kBodyPart;
    if (code == kLightCode) return PartKind::kLight;
    if (code == kCameraCode) return PartKind::kCamera;
    if (IsKindOf(code, kPropFamily)) return PartKind::kProp;
    return PartKind::kNone;
}

}  // namespace

int32_t SceneTreeVisitor::Visit(SceneTreeNode* top) {
    if (!top || !top->firstLink) return kMissing;
    if (const int32_t status = BeginTree(top)) return status;
    // The root actor's own node gets no BeginNode or EndNode; the walk starts with its children.
    if (const int32_t status = VisitList(top->firstLink->children)) return status;
    return EndTree(top);
}

int32_t SceneTreeVisitor::VisitList(const ObjList* nodes) {
    // Depth first with a stack of its own: a file sets how deep the tree is.
    // The bottom frame stands for the list itself.
    struct Frame {
        SceneTreeNode* node;
        SceneTreeNode* figureNode;
        const ObjList* list;
        int32_t next;
    };
    // List positions start at 1, hence the initial next. For a list of A, with child B, and C the
    // order is begin A, begin B, end B, end A, begin C, end C.
    std::vector<Frame> stack{Frame{nullptr, nullptr, nodes, 1}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.list && frame.next <= frame.list->Count()) {
            // next must advance before the push below, since push_back may move the frames and
            // leave this reference dangling.
            SceneTreeNode* node = NodeAt(frame.list, frame.next++);
            SceneTreeNode* figureNode = nullptr;
            if (const int32_t status = BeginNodeVisit(node, &figureNode)) return status;
            stack.push_back(Frame{node, figureNode, node->children, 1});
            continue;
        }
        // A copy, because pop_back destroys the frame.
        const Frame done = frame;
        stack.pop_back();
        if (!done.node) return 0;
        if (const int32_t status = EndNodeVisit(done.node, done.figureNode)) return status;
    }
    return 0;
}

// The figure node goes out to the stack frame, so EndNodeVisit closes the same figure that was
// opened here even if an operation alters the node's links in between.
int32_t SceneTreeVisitor::BeginNodeVisit(SceneTreeNode* node, SceneTreeNode** figureNodeOut) {
    if (!node || !node->source) return kMissing;
    SceneTreeNode* figureNode = IsFigureRootActor(SourceActor(node)) ? node->secondLink : nullptr;
    *figureNodeOut = figureNode;
    if (figureNode) {
        if (const int32_t status = BeginFigure(figureNode)) return status;
    }
    if (const int32_t status = BeginNode(node)) return status;
    // An empty channel list still gets BeginChannels and EndChannels; a null list skips both.
    if (const ObjList* channels = node->attached) {
        if (const int32_t status = BeginChannels(node)) return status;
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (const int32_t status = ChannelNode(NodeAt(channels, i))) return status;
        if (const int32_t status = EndChannels(node)) return status;
    }
    return 0;
}

int32_t SceneTreeVisitor::EndNodeVisit(SceneTreeNode* node, SceneTreeNode* figureNode) {
    const int32_t ended = EndNode(node);
    if (!figureNode) return ended;
    if (const int32_t status = VisitChains(figureNode)) return status;
    return EndFigure(figureNode);
}

// Runs between the figure root's EndNode and EndFigure. A chain list without chains, or a chain
// without links, still gets its begin and end calls.
int32_t SceneTreeVisitor::VisitChains(SceneTreeNode* figureNode) {
    SceneTreeNode* chainList = figureNode->secondLink;
    if (!chainList) return 0;
    if (const int32_t status = BeginChainList(chainList)) return status;
    if (const ObjList* chains = chainList->chainNodes) {
        for (int32_t i = 1; i <= chains->Count(); ++i) {
            SceneTreeNode* chain = NodeAt(chains, i);
            if (!chain) continue;
            if (const int32_t status = BeginChain(chain)) return status;
            if (const ObjList* links = chain->linkNodes) {
                for (int32_t k = 1; k <= links->Count(); ++k)
                    if (const int32_t status = ChainLink(NodeAt(links, k))) return status;
            }
            if (const int32_t status = EndChain(chain)) return status;
        }
    }
    return EndChainList(chainList);
}

// A non-zero status returns at once, so the figure in which it arose gets no further EndFigure.
int32_t SceneTreeVisitor::VisitFigureList(const ObjList* figureNodes) {
    if (!figureNodes) return kMissing;
    for (int32_t i = 1; i <= figureNodes->Count(); ++i) {
        SceneTreeNode* figureNode = NodeAt(figureNodes, i);
        if (!figureNode) continue;
        if (const int32_t status = BeginFigure(figureNode)) return status;
        if (const int32_t status = VisitList(figureNode->children)) return status;
        if (const int32_t status = EndFigure(figureNode)) return status;
    }
    return 0;
}

int32_t SceneTreeVisitor::BeginByKind(SceneTreeNode* node) {
    switch (KindOf(node)) {
        case PartKind::kFigureRoot: return BeginFigureRootPart(node);
        case PartKind::kBodyPart: return BeginBodyPart(node);
        case PartKind::kProp: return BeginProp(node);
        case PartKind::kLight: return BeginLight(node);
        case PartKind::kCamera: return BeginCamera(node);
        case PartKind::kNone: break;
    }
    return 0;
}

int32_t SceneTreeVisitor::EndByKind(SceneTreeNode* node) {
    switch (KindOf(node)) {
        case PartKind::kFigureRoot: return EndFigureRootPart(node);
        case PartKind::kBodyPart: return EndBodyPart(node);
        case PartKind::kProp: return EndProp(node);
        case PartKind::kLight: return EndLight(node);
        case PartKind::kCamera: return EndCamera(node);
        case PartKind::kNone: break;
    }
    return 0;
}

// A clear bit sets the actor to not included, so an earlier choice is overwritten either way. A
// node without an actor falls through to BeginByKind, which returns 0.
int32_t SceneTreeVisitor::ApplyActorSelection(SceneTreeNode* node) {
    if (Actor* actor = SourceActor(node)) actor->SetIncluded((node->nodeFlags & kNodeIncluded) != 0);
    return BeginByKind(node);
}

int32_t SceneTreeVisitor::ApplyChannelSelection(SceneTreeNode* node) {
    SceneObject* source = node ? node->source : nullptr;
    if (!source || !IsChannelCode(source->GetTypeCode())) return 0;
    auto* channel = static_cast<Channel*>(source);
    // Only the tag bit changes: flags 0x41 become 0x01 when the node is not included, and 0x01
    // becomes 0x41 when it is.
    if (node->nodeFlags & kNodeIncluded)
        channel->flags |= kChannelTagged;
    else
        channel->flags &= ~kChannelTagged;
    return 0;
}

int32_t SceneTreeVisitor::CountIncluded(SceneTreeNode* node) {
    if (node && (node->nodeFlags & kNodeIncluded)) count += 1;
    return 0;
}
