// MaterialIndex: finds the first record of a material chain (an actor's or
// a figure's, linked through next) with a given name, and the chain's last
// record, at a cost that does not grow with the chain. It answers exactly
// as a walk from the head would: the first record in chain order whose name
// equals the name byte for byte.
//
// In step: records are only ever appended to a chain, and a linked record
// keeps its name, so the index follows the chain from the last record it
// has seen; a different head builds it again. The owner calls Reset when it
// frees its chain.
#pragma once

#include <string>
#include <unordered_map>

struct MaterialRecord;

class MaterialIndex {
public:
    MaterialRecord* Find(MaterialRecord* head, const char* name);
    // The last record of the chain; null for an empty chain.
    MaterialRecord* Last(MaterialRecord* head);
    void Reset();

private:
    void Sync(MaterialRecord* head);

    MaterialRecord* head_ = nullptr;
    MaterialRecord* tail_ = nullptr;
    std::unordered_map<std::string, MaterialRecord*> first_;
};
