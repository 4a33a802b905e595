/*
 * Makes, sizes and releases the per-vertex work arrays, which are held by plain pointers. Reserve
 * creates missing arrays before sizing any, and Free deletes them and clears the store. CopyFrom
 * shares pointers without counting owners, so one of the two stores must be Reset before either is
 * freed or destroyed.
 */
#include "render/pipeline/VertexArrayStore.h"

#include <initializer_list>
#include <new>

namespace {

// A new empty array of elementSize bytes an element, or null.
GrowArray* NewWorkArray(int32_t elementSize) {
    auto* array = new (std::nothrow) GrowArray;
    if (array && !array->Init(elementSize, 0, 0, 0, 1)) {
        delete array;
        return nullptr;
    }
    return array;
}

bool MakeIfMissing(GrowArray*& array, int32_t floatsPerElement) {
    if (!array) array = NewWorkArray(floatsPerElement * static_cast<int32_t>(sizeof(float)));
    return array != nullptr;
}

void FreeWorkArray(GrowArray*& array) {
    if (!array) return;
    array->Free();
    delete array;
    array = nullptr;
}

// A missing array counts as trimmed, so Trim also works before the first Reserve.
bool TrimArray(GrowArray* array) { return !array || array->SetCapacity(array->count); }

}  // namespace

VertexArrayStore::~VertexArrayStore() { Free(); }

VertexArrayStore* VertexArrayStore::Create() { return new (std::nothrow) VertexArrayStore; }

bool VertexArrayStore::Reserve(uint32_t n, uint32_t m, uint32_t k) {
    Arrays& a = arrays;
    // Every array is attempted, so one refusal leaves no other unmade.
    bool made = MakeIfMissing(a.eye, 3);
    // The call stands left of && so that an earlier failure cannot short-circuit it.
    made = MakeIfMissing(a.projected, 3) && made;
    made = MakeIfMissing(a.colors, 3) && made;
    made = MakeIfMissing(a.uv, 2) && made;
    made = MakeIfMissing(a.second, 2) && made;
    made = MakeIfMissing(a.floats, 1) && made;
    if (!made) return false;
    // Covers shading by vertex or by normal: n = 100 and m = 300 give 300 colours and floats.
    const uint32_t shadingPoints = n > m ? n : m;
    return a.eye->SetCount(n) && a.projected->SetCount(n) && a.second->SetCount(m) &&
           a.colors->SetCount(shadingPoints) && a.uv->SetCount(k) && a.floats->SetCount(shadingPoints);
}

bool VertexArrayStore::Trim() {
    const Arrays& a = arrays;
    return TrimArray(a.eye) && TrimArray(a.projected) && TrimArray(a.colors) && TrimArray(a.uv) &&
           TrimArray(a.floats) && TrimArray(a.second);
}

void VertexArrayStore::Free() {
    for (GrowArray** array :
         {&arrays.eye, &arrays.projected, &arrays.colors, &arrays.spare, &arrays.uv, &arrays.second, &arrays.floats})
        FreeWorkArray(*array);
    Reset();
}

void VertexArrayStore::Reset() {
    state = State{};
    arrays = Arrays{};
}

// Arrays this store already holds are overwritten, not freed, so it should hold none that nobody
// else points to.
void VertexArrayStore::CopyFrom(const VertexArrayStore& other) {
    state = other.state;
    arrays = other.arrays;
}
