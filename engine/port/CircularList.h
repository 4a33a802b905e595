// CircularList: a ring of nodes with a head node of the same shape. An empty
// ring's head points to itself both ways. The pointer form links nodes by
// pointer; the handle form links them by handle (a pointer to the pointer to
// the node) and reaches each node through its handle. Null arguments do
// nothing (and answer null, true for IsEmpty, 0 for Count).
#pragma once

#include <cstdint>

struct CircularNode {
    CircularNode* next = nullptr;
    CircularNode* previous = nullptr;
};

struct CircularHandleNode;
using CircularHandle = CircularHandleNode**;
struct CircularHandleNode {
    CircularHandle next = nullptr;
    CircularHandle previous = nullptr;
};

class CircularList {
public:
    // Next and previous point to the node itself; answers it.
    static CircularNode* Init(CircularNode* node);
    static bool IsEmpty(const CircularNode* head);
    // The nodes met from head.next until the head comes again.
    static int32_t Count(const CircularNode* head);
    // Puts node between position and its old next; answers node.
    static CircularNode* InsertAfter(CircularNode* position, CircularNode* node);
    // Joins the node's neighbours; its own links are left as they were.
    static CircularNode* Unlink(CircularNode* node);

    static CircularHandle InitHandle(CircularHandle node);
    static bool IsEmptyHandle(CircularHandle head);
    static int32_t CountHandle(CircularHandle head);
    static CircularHandle InsertAfterHandle(CircularHandle position, CircularHandle node);
    static CircularHandle UnlinkHandle(CircularHandle node);
};
