/*
 * Counts each element's occurrences in a hash map; Holds recounts the list when its address,
 * version or count is not the one last adopted, and the Note methods carry single changes over.
 */
#include "engine/port/ListMembership.h"

bool ListMembership::InStep(const PtrList& list) const {
    return built_ && &list == list_ && list.version == version_ && list.count == count_;
}

bool ListMembership::FollowsOneChange(const PtrList& list, int32_t delta) const {
    return built_ && &list == list_ && list.version == version_ + 1 && list.count == count_ + delta;
}

void ListMembership::Adopt(const PtrList& list) {
    list_ = &list;
    version_ = list.version;
    count_ = list.count;
}

bool ListMembership::Holds(const PtrList& list, const void* element) {
    if (!InStep(list)) {
        built_ = false;
        counts_.clear();
        counts_.reserve(static_cast<size_t>(list.count));
        for (int32_t i = 0; i < list.count; ++i) ++counts_[list.data[i]];
        built_ = true;
        Adopt(list);
    }
    return counts_.contains(element);
}

void ListMembership::NoteAppended(const PtrList& list, const void* element) {
    if (!FollowsOneChange(list, 1)) {
        built_ = false;
        return;
    }
    // If the insertion throws, the index stays marked as not built and the next Holds recounts.
    built_ = false;  // until the count is in
    ++counts_[element];
    built_ = true;
    Adopt(list);
}

void ListMembership::NoteRemoved(const PtrList& list, const void* element) {
    const auto found = counts_.find(element);
    if (!FollowsOneChange(list, -1) || found == counts_.end()) {
        built_ = false;
        return;
    }
    // An element stored twice is still held after one removal; at 0 the entry must go, because
    // Holds tests only for presence.
    if (--found->second == 0) counts_.erase(found);
    Adopt(list);
}
