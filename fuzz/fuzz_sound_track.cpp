// Opens arbitrary bytes as a scene's WAVE sound track: the bytes become the
// file T:\sound.wav, then OpenSceneSound (the MCI open reads the header
// through mmio), a few LoadSamples ranges, SampleAt over each loaded block
// and PlayFrame over a few frames. Invariants checked: the track exists
// (the file does); an opened device reports an accepted format (8 or 16
// bits, at least one channel, a sample rate) and the length in frames that
// follows from it; a load gives at most the total, a block of exactly
// count x channels x bytes, and nothing for refused ranges; every play
// stays inside the sound; no device stays open once the track is gone.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/FixedField.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/SoundTrack.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32MciTesting.h"

using fuzz_support::CheckAt;

namespace {

constexpr char kSoundPath[] = "T:\\sound.wav";
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

void CheckLoad(MciSoundTrack& track, int32_t first, int32_t last) {
    const int32_t count = track.LoadSamples(first, last);
    CheckAt(count >= 0 && count <= track.totalSamples, __LINE__);
    if (first < 0 || last < first) CheckAt(count == 0, __LINE__);
    if (count == 0) {
        CheckAt(track.samples == nullptr || track.loadedCount == 0, __LINE__);
        return;
    }
    CheckAt(track.samples != nullptr && track.loadedCount == count, __LINE__);
    CheckAt(track.loadedBytes >= uint64_t(count) * track.channels * uint64_t(track.bytesPerSample), __LINE__);
    const int32_t level = track.signedSamples ? 0 : static_cast<int32_t>(track.level * 0.5f);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t c = 0; c < track.channels; ++c) {
            const int32_t value = track.SampleAt(i, c);
            CheckAt(value >= -128 && value <= 65535, __LINE__);
        }
    }
    CheckAt(track.SampleAt(count, 0) == level, __LINE__);
    CheckAt(track.SampleAt(-1, 0) == level, __LINE__);
    CheckAt(track.SampleAt(0, track.channels) == level, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::MapScratchFolder("sound");
    CheckAt(ready, __LINE__);
    fuzz_support::WriteMappedFile(kSoundPath, std::string(reinterpret_cast<const char*>(data), size));
    SceneStateScope sceneState;
    Win32ClearMciEvents();

    DualPathSpec record;
    CopyToField(record.winPath, kSoundPath);
    record.word1 = kSoundFileTypeWave;
    std::unique_ptr<SoundTrack> opened(OpenSceneSound(&record));
    CheckAt(opened != nullptr, __LINE__);
    auto& track = static_cast<MciSoundTrack&>(*opened);
    if (track.deviceId != 0) {
        CheckAt(track.bytesPerSample == 1 || track.bytesPerSample == 2, __LINE__);
        CheckAt(track.channels >= 1 && track.sampleRate >= 1.0f, __LINE__);
        CheckAt(track.totalSamples >= 0 && track.endSample == track.totalSamples, __LINE__);
        CheckAt(track.signedSamples == (track.bytesPerSample == 2 ? 1 : 0), __LINE__);
    } else {
        CheckAt(track.totalSamples == 0 && track.lengthInFrames == 0, __LINE__);
    }
    CheckAt(track.lengthInFrames == SoundLengthInFrames(track.totalSamples, 30, track.sampleRate), __LINE__);

    const int32_t length = track.lengthInFrames;
    CheckLoad(track, 0, 0);
    CheckLoad(track, 0, length);
    CheckLoad(track, 0, length);  // the same range again
    CheckLoad(track, 1, 3);
    CheckLoad(track, -1, 2);
    CheckLoad(track, length > 0 ? length - 1 : 0, length + 5);
    CheckLoad(track, kMaxInt - 1, kMaxInt);

    track.SetStartFrame(2);
    track.SetEndFrame(length + 1);
    for (int32_t frame : {0, 2, 3, length / 2 + 2, length + 1, length + 2, kMaxInt}) {
        const int32_t played = track.PlayFrame(frame, frame == 3 ? 0.25f : 0.0f);
        CheckAt(played == 0 || played == frame, __LINE__);
    }
    for (const Win32MciEvent& event : Win32MciEvents()) {
        if (event.kind != Win32MciEventKind::Play) continue;
        CheckAt(event.fromSample <= event.toSample, __LINE__);
        CheckAt(event.toSample <= static_cast<uint32_t>(track.totalSamples), __LINE__);
    }
    opened.reset();
    CheckAt(Win32OpenMciDevices() == 0, __LINE__);
    return 0;
}
