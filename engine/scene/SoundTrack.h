// SoundTrack: the WAVE sound track attached to the movie settings. Only the
// shell exists so far: the movie settings own and delete it; playback and
// timing come with the sound-track work.
#pragma once

class SoundTrack {
public:
    virtual ~SoundTrack() = default;
};
