// Test controls of CrtRand.h.
#pragma once

#include "base/ProcessState.h"
#include "platform/crt/CrtRand.h"

// Scoped fresh generator (seed 1): installs a new record, restores the
// previous one.
using CrtRandScope = ScopedState<CrtRandState>;
