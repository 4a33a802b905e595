// Test control of the math state: a fresh record for the length of a scope.
#pragma once

#include "engine/math/MathState.h"

// Installs a new record; on exit frees its arrays and restores the previous
// record.
using MathStateScope = ScopedState<MathState, FreeMathStateArrays>;
