// Depth-first walks over an actor and its descendants that keep their own
// stack: a file sets the depth of the hierarchy, so no walk may spend a
// call frame per level. Each walk visits in the order of the plain
// recursion
//
//   walk(a): enter(a); for each child c of a, in list order: if accept(c)
//            walk(c); leave(a)
//
// with a's child list read afresh at every step, as a loop over
// a->children would. enter returns false to skip a's children (leave still
// runs). The top actor is entered without accept.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/actors/Actor.h"

template <class Accept, class Enter, class Leave>
void WalkActorTree(Actor* top, Accept&& accept, Enter&& enter, Leave&& leave) {
    if (!top) return;
    struct Frame {
        Actor* actor;
        int32_t next;
    };
    std::vector<Frame> stack;
    if (!enter(top)) {
        leave(top);
        return;
    }
    stack.push_back(Frame{top, 1});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const ObjList* children = frame.actor->children;
        if (!children || frame.next > children->Count()) {
            Actor* done = frame.actor;
            stack.pop_back();
            leave(done);
            continue;
        }
        auto* child = static_cast<Actor*>(children->GetAt(frame.next++));
        if (!accept(child)) continue;
        if (enter(child))
            stack.push_back(Frame{child, 1});
        else
            leave(child);
    }
}

// Pre-order only: enter(a) returns whether to descend.
template <class Accept, class Enter>
void WalkActorTree(Actor* top, Accept&& accept, Enter&& enter) {
    WalkActorTree(top, accept, enter, [](Actor*) {});
}

inline bool AnyActor(const Actor* actor) { return actor != nullptr; }
