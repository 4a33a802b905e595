// A sound track without a file or device, for the timing of tracks and
// movie settings: its sample count and rate are set by the test; plays are
// recorded, with every call of the play controls in order; its destruction
// is reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/SoundTrack.h"

class FakeSoundTrack : public SoundTrack {
public:
    struct PlayRecord {
        int32_t startSample, endSample, count;
    };
    FakeSoundTrack(int32_t total, float rate, bool* deleted = nullptr) : SoundTrack(DualPathSpec()), deleted_(deleted) {
        totalSamples = total;
        endSample = total;
        sampleRate = rate;
        lengthInFrames = SoundLengthInFrames(total, framesPerSecond, rate);
    }
    ~FakeSoundTrack() override {
        if (deleted_) *deleted_ = true;
    }
    bool CheckFile() override { return true; }
    int32_t Play(int32_t count) override {
        plays.push_back({startSample, endSample, count});
        events.push_back("play");
        return 0;
    }
    void Stop() override { events.push_back("stop"); }
    void SetPlayRange(int32_t first, int32_t last) override {
        events.push_back("range " + std::to_string(first) + " " + std::to_string(last));
        SoundTrack::SetPlayRange(first, last);
    }
    int32_t PlayFrame(int32_t frame, float duration) override {
        events.push_back("frame " + std::to_string(frame));
        return SoundTrack::PlayFrame(frame, duration);
    }

    std::vector<PlayRecord> plays;
    std::vector<std::string> events;

private:
    bool* deleted_;
};
