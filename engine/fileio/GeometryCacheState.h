// Process-wide state of the geometry cache, kept in one record: the offset
// that the 'ACTR' record decoder adds to every vertex it decodes. The engine
// universe switches the record as a whole; tests get a fresh one through
// GeometryCacheStateScope.
#pragma once

#include "engine/math/Vec3.h"
#include "base/ProcessState.h"

// The offset a GeometryCache sets when it is made: (0, 0.3487, 0), the
// nearest single-precision value of 0.3487.
inline constexpr float kGeometryDecodeOffsetY = 0.3487f;

struct GeometryCacheState {
    // Added to each vertex by DecodeEncodedGeometry (not by
    // DecodeResourceGeometry, which decodes its first record without it).
    // Zero until a GeometryCache is made.
    Vec3 decodeOffset;
};

// The record in use (a default record exists from load).
inline GeometryCacheState& GetGeometryCacheState() { return ProcessState<GeometryCacheState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline GeometryCacheState* SetGeometryCacheState(GeometryCacheState* state) {
    return ProcessState<GeometryCacheState>::SetCurrent(state);
}

// Scoped fresh state: installs a new record, restores the previous one.
using GeometryCacheStateScope = ScopedState<GeometryCacheState>;
