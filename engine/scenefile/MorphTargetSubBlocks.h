// Limits of the morph-target lines of a channel block (MorphTargetSubBlocks.cpp;
// the handlers are reached through ChannelSubKeywords.h).
#pragma once

#include <cstdint>

// A count in a file reserves at most this many entries up front; the arrays
// grow past it only with the lines actually read.
inline constexpr int32_t kReservedEntriesCeiling = 65536;
// The one line of a "deltas" block.
inline constexpr char kDeltaLineKeyword[] = "d";
