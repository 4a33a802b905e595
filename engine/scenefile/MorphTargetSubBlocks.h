// Limits of the morph-target lines of a channel block (MorphTargetSubBlocks.cpp;
// the handlers are reached through ChannelSubKeywords.h).
#pragma once

#include <cstdint>

// The one line of a "deltas" block.
inline constexpr char kDeltaLineKeyword[] = "d";
