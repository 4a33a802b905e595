/*
 * Keeps circular doubly linked lists in two forms that share one template. The public functions
 * forward to Ring, instantiated for plain pointers or for handles, and Ring differs between them
 * only in how it reaches a node and tests a link. A node must be initialised as a ring of one
 * before others are inserted after it. The functions allocate and free nothing, so nodes stay the
 * caller's property.
 */
#include "engine/port/CircularList.h"

#include <type_traits>

namespace {

// The ring operations once for both forms: Link is how one node names
// another, NodeOf reaches the node a link names.
template <typename Link>
struct Ring {
    static constexpr bool kHandles = std::is_same_v<Link, CircularHandle>;
    // The handle is followed afresh on each access and no node address is kept, so a block that
    // moves between calls is still found through its master pointer.
    static auto& NodeOf(Link link) {
        if constexpr (kHandles) {
            return **link;  // a handle
        } else {
            return *link;
        }
    }
    static bool Valid(Link link) {
        // A handle needs two tests, because the handle can exist while the pointer it holds is
        // null.
        if constexpr (kHandles) {
            return link && *link;
        } else {
            return link != nullptr;
        }
    }
    static Link Init(Link node) {
        if (!Valid(node)) return nullptr;
        NodeOf(node).next = node;
        NodeOf(node).previous = node;
        return node;
    }
    static bool IsEmpty(Link head) { return !Valid(head) || NodeOf(head).next == head; }
    static int32_t Count(Link head) {
        if (!Valid(head)) return 0;
        int32_t n = 0;
        // The head itself isn't counted: a head followed by A and B gives 2. A null link also ends
        // the walk, so a node that was never initialised counts as 0.
        for (Link at = NodeOf(head).next; at && at != head; at = NodeOf(at).next) ++n;
        return n;
    }
    static Link InsertAfter(Link position, Link node) {
        if (!Valid(position) || !Valid(node)) return nullptr;
        // The old successor is read first, since position's next is overwritten last. It is
        // dereferenced without a test, so position must already belong to a ring. Inserting B
        // after A in A, C gives A, B, C.
        Link after = NodeOf(position).next;
        NodeOf(node).previous = position;
        NodeOf(node).next = after;
        NodeOf(after).previous = node;
        NodeOf(position).next = node;
        return node;
    }
    static Link Unlink(Link node) {
        if (!Valid(node)) return nullptr;
        // Both neighbours are reached through the node's own links, so these must be valid. A node
        // alone in its ring simply points to itself again. Run Init on a removed node before
        // treating it as an empty ring.
        NodeOf(NodeOf(node).previous).next = NodeOf(node).next;
        NodeOf(NodeOf(node).next).previous = NodeOf(node).previous;
        return node;
    }
};

using PointerRing = Ring<CircularNode*>;
using HandleRing = Ring<CircularHandle>;

}  // namespace

CircularNode* CircularList::Init(CircularNode* node) { return PointerRing::Init(node); }
bool CircularList::IsEmpty(const CircularNode* head) { return PointerRing::IsEmpty(const_cast<CircularNode*>(head)); }
int32_t CircularList::Count(const CircularNode* head) { return PointerRing::Count(const_cast<CircularNode*>(head)); }
CircularNode* CircularList::InsertAfter(CircularNode* position, CircularNode* node) {
    return PointerRing::InsertAfter(position, node);
}
CircularNode* CircularList::Unlink(CircularNode* node) { return PointerRing::Unlink(node); }

CircularHandle CircularList::InitHandle(CircularHandle node) { return HandleRing::Init(node); }
bool CircularList::IsEmptyHandle(CircularHandle head) { return HandleRing::IsEmpty(head); }
int32_t CircularList::CountHandle(CircularHandle head) { return HandleRing::Count(head); }
CircularHandle CircularList::InsertAfterHandle(CircularHandle position, CircularHandle node) {
    return HandleRing::InsertAfter(position, node);
}
CircularHandle CircularList::UnlinkHandle(CircularHandle node) { return HandleRing::Unlink(node); }
