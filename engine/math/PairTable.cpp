#include "engine/math/PairTable.h"

#include <algorithm>
#include <new>

namespace {

void DeleteList(PairNode*& head) {
    while (head) {
        PairNode* next = head->next;
        delete head;
        head = next;
    }
}

}  // namespace

PairTable::PairTable() { GrowTo(kPairTableInitialSize); }

PairTable::~PairTable() {
    Clear();
    delete[] heads;
}

bool PairTable::GrowTo(int32_t newSize) {
    auto* fresh = new (std::nothrow) PairNode*[static_cast<size_t>(newSize)]();
    if (!fresh) return false;
    std::copy(heads, heads + size, fresh);
    delete[] heads;
    heads = fresh;
    size = newSize;
    return true;
}

bool PairTable::Add(int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    if (lo < 0) return false;
    if (lo >= size) {
        const int32_t doubled = size > INT32_MAX / 2 ? INT32_MAX : 2 * size;
        if (!GrowTo(std::max(doubled, lo + 1))) return false;
    }
    PairNode** link = &heads[lo];
    while (*link && (*link)->hi < hi) link = &(*link)->next;
    if (*link && (*link)->hi == hi) return true;
    auto* node = new (std::nothrow) PairNode;
    if (!node) return false;
    node->hi = hi;
    node->next = *link;
    *link = node;
    return true;
}

void PairTable::RemoveFromList(int32_t lo, int32_t hi) {
    PairNode** link = &heads[lo];
    while (*link && (*link)->hi < hi) link = &(*link)->next;
    if (*link && (*link)->hi == hi) {
        PairNode* gone = *link;
        *link = gone->next;
        delete gone;
    }
}

void PairTable::Remove(int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b);
    if (lo < 0 || lo >= size) return;
    RemoveFromList(lo, std::max(a, b));
}

void PairTable::RemoveAll(int32_t id) {
    if (id < 0) return;
    if (id < size) DeleteList(heads[id]);
    const int32_t below = std::min(id, size);
    for (int32_t i = 0; i < below; ++i) RemoveFromList(i, id);
}

void PairTable::Clear() {
    for (int32_t i = 0; i < size; ++i) DeleteList(heads[i]);
}

bool PairTable::Contains(int32_t a, int32_t b) const {
    const int32_t hi = std::max(a, b);
    for (const PairNode* node = ListOf(std::min(a, b)); node && node->hi <= hi; node = node->next) {
        if (node->hi == hi) return true;
    }
    return false;
}
