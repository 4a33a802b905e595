// Helpers of the actor's small operations (ActorMaterials.cpp).
#pragma once

#include <cstdint>

// Parent links followed at most by the ancestry queries.
inline constexpr int32_t kMaxAncestorSteps = 1 << 20;

// List callback of the channel writer: the channel writes its block to the
// stream (a FileStream).
void WriteChannelBlock(void* channel, void* stream);
