/*
 * Keeps a shared table from each object to the pointers linked to it, so that destroying the
 * object can clear them all. A pointer's linked_ matches its table entry.
 */
#include "platform/host/GPointer.h"

#include <algorithm>

#include "platform/host/HostState.h"

GPointer::GPointer() = default;

GPointer::~GPointer() { remove_from_list(); }

void GPointer::remove_from_list() {
    if (!linked_) return;
    auto& links = TheHostLinks().pointers;
    // Looked up by linked_, not object, because callers may already have stored a different object
    // there.
    const auto found = links.find(linked_);
    if (found != links.end()) {
        std::vector<GPointer*>& list = found->second;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (list.empty()) links.erase(found);
    }
    linked_ = nullptr;
}

void GPointer::link_object() {
    remove_from_list();
    if (!object) return;
    TheHostLinks().pointers[object].push_back(this);
    linked_ = object;
}

void HostClearPointersTo(const GRTTIObject* object) {
    auto& links = TheHostLinks().pointers;
    if (links.empty()) return;
    const auto found = links.find(object);
    if (found == links.end()) return;
    for (GPointer* pointer : found->second) {
        pointer->object = nullptr;
        pointer->linked_ = nullptr;
    }
    links.erase(found);
}
