// A sound track without a file or device, for the timing of tracks and
// movie settings: its sample count and rate are set by the test; plays are
// recorded; its destruction is reported.
#pragma once

#include <cstdint>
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
        return 0;
    }
    void Stop() override {}

    std::vector<PlayRecord> plays;

private:
    bool* deleted_;
};
