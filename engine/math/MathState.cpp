/*
 * Frees the three arrays of a MathState and clears their pointers, so the destructor can run after
 * an explicit call without freeing them twice.
 */
#include "engine/math/MathState.h"

#include "engine/port/DynArray.h"

void FreeMathStateArrays(MathState& state) {
    if (state.sineTable) DynArray::Free(state.sineTable);
    if (state.invSqrtTable) DynArray::Free(state.invSqrtTable);
    if (state.polygonWork) DynArray::Free(state.polygonWork);
    state.sineTable = nullptr;
    state.invSqrtTable = nullptr;
    state.polygonWork = nullptr;
    state.polygonWorkLargest = 0;
}

MathState::~MathState() { FreeMathStateArrays(*this); }
