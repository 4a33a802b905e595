// Process-wide state of the channel subsystem, kept in one record: the
// re-entry guards of channel operations. Tests get a fresh record through
// ChannelStateScope.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"

struct ChannelState {
    uint8_t pushInProgress = 0;  // Channel::PushValueToLinked is under way
    uint8_t driverEdit = 0;      // between Channel::BeginDriverEdit and EndDriverEdit
    uint8_t focalSetting = 0;    // FocalChannel::SetValue is under way
};

inline ChannelState& GetChannelState() { return ProcessState<ChannelState>::Current(); }
inline ChannelState* SetChannelState(ChannelState* state) { return ProcessState<ChannelState>::SetCurrent(state); }

using ChannelStateScope = ScopedState<ChannelState>;
