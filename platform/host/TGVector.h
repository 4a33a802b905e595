// TGVector<T>: the host's growable vector.
//
// Items are addressed 0..count-1; an index outside them throws
// TGVector_IndexOutOfRange_Exception. Storage grows by at least the grow step
// given at construction, and by at least half the current capacity, so a
// long run of appends stays linear whatever the step. remove_all keeps the
// storage; set_limit makes room for a number of items at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/host/GException.h"

template <typename T>
class TGVector {
public:
    explicit TGVector(long growStep = 1) : growStep_(growStep > 0 ? static_cast<size_t>(growStep) : 1) {}

    long count() const { return static_cast<long>(items_.size()); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }

    T& operator[](long index) { return items_[Checked(index)]; }
    const T& operator[](long index) const { return items_[Checked(index)]; }

    // Appends item; returns its index.
    long add(const T& item) {
        if (items_.size() == items_.capacity())
            items_.reserve(items_.capacity() + std::max(growStep_, items_.capacity() / 2));
        items_.push_back(item);
        return count() - 1;
    }
    // Room for at least limit items without growing.
    void set_limit(long limit) {
        if (limit > 0) items_.reserve(static_cast<size_t>(limit));
    }
    long limit() const { return static_cast<long>(items_.capacity()); }
    // Removes every item, keeping the storage.
    void remove_all() { items_.clear(); }

private:
    size_t Checked(long index) const {
        if (index < 0 || static_cast<size_t>(index) >= items_.size()) throw TGVector_IndexOutOfRange_Exception(index, count());
        return static_cast<size_t>(index);
    }

    std::vector<T> items_;
    size_t growStep_;
};
