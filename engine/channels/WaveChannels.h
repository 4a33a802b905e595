// The wave channels ("wavePhase", "waveAmplitude", "waveLength", ...): the
// animatable parameters of a wave deformer. Applying one copies its value
// into its field of the wave (the phase as twice the value); on any other
// owner it does nothing. One class for the eleven type codes; each code is
// made through CodedChannel.
#pragma once

#include "engine/channels/Channel.h"

class WaveChannel : public Channel {
public:
    using Channel::Channel;
    // The value into the owner's field; the base apply does not run, so a
    // wave channel is never removed by its own apply.
    void Apply(float weight) override;
};
