// Process-wide state of the math subsystem, kept in one record: the sine
// table, the reciprocal-root table, the random table with its cursor and the
// point-in-polygon work array. The tables are the same
// in every engine universe, so the record stays process-wide; tests get a fresh one through MathStateScope (MathStateTesting.h).
//
// The tables are DynArrays made through the port layer's allocator, so a
// scope that replaces the port state should enclose the math scope.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"

inline constexpr int32_t kSineTableSize = 36865;     // 36,864 steps over a turn, plus the end
inline constexpr int32_t kInvSqrtTableSize = 4097;
inline constexpr int32_t kRandomTableSize = 817;

// One entry of the point-in-polygon work array: a corner projected to two
// coordinates, relative to the tested point.
struct PolygonWorkPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct MathState {
    MathState() = default;
    // A record replaced by a state reset takes its arrays with it.
    ~MathState();
    MathState(const MathState&) = delete;
    MathState& operator=(const MathState&) = delete;

    float* sineTable = nullptr;     // DynArray of kSineTableSize floats, null until first use
    float* invSqrtTable = nullptr;  // DynArray of kInvSqrtTableSize floats, null until built
    double randomTable[kRandomTableSize] = {};
    uint8_t randomTableNotDrawn = 1;  // 1 until the first TableRandom draws the table
    int32_t randomCursor = -1;
    PolygonWorkPoint* polygonWork = nullptr;  // DynArray, room for the largest polygon + 1
    int32_t polygonWorkLargest = 0;           // 0 while there is no work array
};

// The record in use (a default record exists from load).
inline MathState& GetMathState() { return ProcessState<MathState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline MathState* SetMathState(MathState* state) { return ProcessState<MathState>::SetCurrent(state); }
// Frees the tables and the work array of state and clears their pointers.
void FreeMathStateArrays(MathState& state);
