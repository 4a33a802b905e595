// GeometryScratch: an owned DynArray of T used as scratch by the geometry
// passes, freed when it goes out of scope. Allocation goes through the
// DynArray allocator, so a refused or failed allocation sets OutOfMemoryFlag
// and leaves the scratch empty (Ok() false).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/port/DynArray.h"

template <typename T>
class GeometryScratch {
public:
    // count elements; zeroed when zero is set, otherwise undefined.
    explicit GeometryScratch(int32_t count, bool zero = false)
        : data_(count < 0
                    ? nullptr
                    : static_cast<T*>(zero ? DynArray::Create(count, static_cast<int32_t>(sizeof(T)), 0)
                                           : DynArray::CreateWithGrowStep(count, static_cast<int32_t>(sizeof(T)), 0))),
          count_(count < 0 ? 0 : count) {}
    // Takes over an existing DynArray (null allowed).
    struct Adopt {};
    GeometryScratch(Adopt, T* array) : data_(array), count_(array ? DynArray::Count(array) : 0) {}
    ~GeometryScratch() {
        if (data_) DynArray::Free(data_);
    }
    GeometryScratch(const GeometryScratch&) = delete;
    GeometryScratch& operator=(const GeometryScratch&) = delete;

    bool Ok() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](int32_t i) const { return data_[i]; }
    int32_t Count() const { return count_; }
    // Hands the DynArray over to the caller.
    T* Release() {
        T* data = data_;
        data_ = nullptr;
        return data;
    }

private:
    T* data_;
    int32_t count_;
};
