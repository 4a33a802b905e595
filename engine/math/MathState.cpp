#include "engine/math/MathState.h"

#include "engine/port/DynArray.h"

namespace {
MathState gDefaultMathState;
MathState* gCurrentMathState = &gDefaultMathState;
}  // namespace

MathState& GetMathState() { return *gCurrentMathState; }

MathState* SetMathState(MathState* state) {
    MathState* previous = gCurrentMathState;
    gCurrentMathState = state ? state : &gDefaultMathState;
    return previous;
}

void FreeMathStateArrays(MathState& state) {
    if (state.sineTable) DynArray::Free(state.sineTable);
    if (state.invSqrtTable) DynArray::Free(state.invSqrtTable);
    if (state.polygonWork) DynArray::Free(state.polygonWork);
    state.sineTable = nullptr;
    state.invSqrtTable = nullptr;
    state.polygonWork = nullptr;
    state.polygonWorkLargest = 0;
}
