/*
 * Keeps a hash from name to record that is brought up to date on demand: Find and Last both call
 * Sync first, which visits only records linked since the previous call.
 */
#include "engine/actors/MaterialIndex.h"

#include <cstring>

#include "engine/math/MaterialRecord.h"

void MaterialIndex::Reset() {
    head_ = tail_ = nullptr;
    first_.clear();
}

void MaterialIndex::Sync(MaterialRecord* head) {
    if (head != head_) {
        Reset();
        if (!head) return;
        head_ = tail_ = head;
        first_.emplace(head->name, head);
    }
    if (!tail_) return;
    while (tail_->next) {
        tail_ = tail_->next;
        // emplace leaves an existing key alone, so of two records with the same name the earlier
        // stays the answer.
        first_.emplace(tail_->name, tail_);
    }
}

MaterialRecord* MaterialIndex::Find(MaterialRecord* head, const char* name) {
    if (!name) return nullptr;
    Sync(head);
    const auto found = first_.find(name);
    if (found == first_.end()) return nullptr;
    if (std::strcmp(found->second->name, name) == 0) return found->second;
    // A record was renamed after all: start again from the head.
    Reset();
    Sync(head);
    const auto again = first_.find(name);
    return again == first_.end() ? nullptr : again->second;
}

MaterialRecord* MaterialIndex::Last(MaterialRecord* head) {
    Sync(head);
    return tail_;
}
