#include "engine/scene/SoundTrack.h"

#include <algorithm>
#include <limits>
#include <new>

#include "base/ByteCursor.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"
#include "platform/win32/Win32Mci.h"

namespace {

constexpr int32_t kDefaultFrameRate = 30;
constexpr int64_t kLargestInt32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kSmallestInt32 = std::numeric_limits<int32_t>::min();
// Sample numbers beyond this are clamped (far past any sound).
constexpr int64_t kLargestSample = int64_t{1} << 62;

// a x b / c, truncated toward zero and exact, clamped to +-2^62; b and c
// positive and below 2^32. With a = q c + r: a b / c = q b + r b / c, and
// r b stays below 2^63; q b is clamped before it could overflow.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    const int64_t q = a / c, r = a % c;
    if (q > kLargestSample / b) return kLargestSample;
    if (q < -kLargestSample / b) return -kLargestSample;
    return std::clamp(q * b + r * b / c, -kLargestSample, kLargestSample);
}

int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp(value, kSmallestInt32, kLargestInt32)); }

// The sample rate as the whole number the file stores; 0 when unusable.
int64_t WholeRate(float sampleRate) {
    if (!(sampleRate >= 1.0f)) return 0;  // NaN too
    return static_cast<int64_t>(std::min(static_cast<double>(sampleRate), 4294967295.0));
}

// trunc(seconds x s), clamped; 0 for NaN.
int64_t DurationSamples(float seconds, float sampleRate) {
    const double samples = static_cast<double>(seconds) * static_cast<double>(sampleRate);
    if (!(samples == samples)) return 0;
    return static_cast<int64_t>(std::clamp(samples, -static_cast<double>(kLargestSample),
                                           static_cast<double>(kLargestSample)));
}

bool RatesUsable(int32_t framesPerSecond, float sampleRate) {
    return framesPerSecond > 0 && WholeRate(sampleRate) > 0;
}

}  // namespace

// The rates are whole numbers, so every formula is taken exactly in
// integers: in floating point (f - o - 1) / r x s can fall just short of a
// whole number and drop a sample (frame 11 at 44,100 Hz and 30 frames per
// second: 10 / 30 x 44,100 = 14,699.99...).
int64_t SoundFrameStartSample(int64_t frame, int32_t offset, int32_t framesPerSecond, float sampleRate) {
    if (!RatesUsable(framesPerSecond, sampleRate)) return 0;
    return MulDiv(frame - offset - 1, WholeRate(sampleRate), framesPerSecond) + 1;
}

int64_t SoundLoadSample(int64_t frame, int32_t framesPerSecond, float sampleRate) {
    if (!RatesUsable(framesPerSecond, sampleRate)) return 0;
    return MulDiv(frame, WholeRate(sampleRate), framesPerSecond);
}

int64_t SoundSamplesPerFrame(int32_t framesPerSecond, float sampleRate) {
    if (!RatesUsable(framesPerSecond, sampleRate)) return 0;
    return WholeRate(sampleRate) / framesPerSecond;
}

int32_t SoundLengthInFrames(int32_t totalSamples, int32_t framesPerSecond, float sampleRate) {
    if (!RatesUsable(framesPerSecond, sampleRate) || totalSamples <= 0) return 0;
    // ceil(r x total / s) = (r x total + s - 1) / s for positive numbers.
    const int64_t rate = WholeRate(sampleRate);
    return ClampToInt32((int64_t{framesPerSecond} * totalSamples + rate - 1) / rate);
}

int32_t SoundTrackEndFrame(int32_t start, int32_t length, int32_t frameCount) {
    const int64_t last = int64_t{start} + length - 1;
    const int64_t within = int64_t{std::min(length, frameCount)} - 1;
    return ClampToInt32(std::min(last, within));
}

SoundTrack::SoundTrack(const DualPathSpec& soundFile) : file(soundFile) { Init(); }

SoundTrack::~SoundTrack() = default;

void SoundTrack::Init() {
    reserved[1] = 0;
    reserved[2] = 0;
    FreeSamples();
    totalSamples = 0;
    lengthInFrames = 0;
    startSample = 1;
    endSample = 0;
    startFrameOffset = 0;
    initWord = 1;
    framesPerSecond = kDefaultFrameRate;
    sampleRate = 0.0f;
    level = kSoundLevel8Bit;
    signedSamples = 0;
    reservedB[0] = reservedB[1] = reservedB[2] = 0;
    mute = 0;
    startTime = TimeValue(0, 0, 0, 0, kDefaultFrameRate);
    endTime = TimeValue(0, 0, 0, 0, kDefaultFrameRate);
    changed = 0;
}

bool SoundTrack::HasRates() const { return RatesUsable(framesPerSecond, sampleRate); }

void SoundTrack::SetStartFrame(int32_t frame) {
    TimeValue start = startTime;
    start.SetFrames(frame);
    startTime = start;
    startFrameOffset = startTime.totalFrames;
    changed = 1;
}

void SoundTrack::SetEndFrame(int32_t frame) {
    TimeValue end = startTime;
    end.SetFrames(frame);
    endTime = end;
    changed = 1;
}

void SoundTrack::FreeSamples() {
    samples.reset();
    loadedFirst = loadedLast = loadedCount = 0;
    loadedBytes = 0;
}

void SoundTrack::SetSampleRange(int64_t start, int64_t end) {
    if (!HasRates()) {
        startSample = 1;
        endSample = 0;
        return;
    }
    const int64_t top = std::max(totalSamples, 1);
    auto clamp = [top](int64_t sample) { return std::clamp<int64_t>(sample, 1, top); };
    int64_t first = clamp(SoundFrameStartSample(start, startFrameOffset, framesPerSecond, sampleRate));
    int64_t last = clamp(SoundFrameStartSample(end, startFrameOffset, framesPerSecond, sampleRate));
    if (first >= last) {
        first = 1;
        last = clamp(SoundSamplesPerFrame(framesPerSecond, sampleRate));
    }
    startSample = static_cast<int32_t>(first);
    endSample = static_cast<int32_t>(last);
}

void SoundTrack::SetPlayRange(int32_t startFrame, int32_t endFrame) { SetSampleRange(startFrame, endFrame); }

int32_t SoundTrack::PlayFrame(int32_t frame, float duration) {
    if (mute || !HasRates()) return 0;
    const int64_t first = StartFrame();
    const int64_t last = std::min<int64_t>(EndFrame(), first + lengthInFrames - 1);
    if (frame < first || frame > last) return 0;
    // The range counts from the track's start: the offset plays no part.
    const int32_t offset = startFrameOffset;
    startFrameOffset = 0;
    SetSampleRange(frame - first + 1, frame - first + 2);
    startFrameOffset = offset;
    int64_t count = SoundSamplesPerFrame(framesPerSecond, sampleRate);
    if (duration != 0.0f)
        count = std::clamp<int64_t>(DurationSamples(duration, sampleRate), 0, totalSamples);
    Play(static_cast<int32_t>(std::min(count, kLargestInt32)));
    return frame;
}

int32_t SoundTrack::LoadSamples(int32_t, int32_t) { return 0; }

int32_t SoundTrack::SampleAt(int32_t index, int32_t channel) const {
    const int32_t outside = signedSamples ? 0 : static_cast<int32_t>(level * 0.5f);
    if (!samples || index < 0 || index >= loadedCount || channel < 0 || channel >= channels) return outside;
    const uint64_t bytes = bytesPerSample > 0 ? static_cast<uint64_t>(bytesPerSample) : 0;
    const uint64_t at = (uint64_t{channels} * static_cast<uint64_t>(index) + static_cast<uint64_t>(channel)) * bytes;
    if (bytes == 0 || bytes > 2 || at + bytes > loadedBytes) return outside;
    const uint8_t* p = samples.get() + at;
    if (bytes == 1) return signedSamples ? static_cast<int8_t>(*p) : *p;
    return LoadU16(p, ByteOrder::Little);
}

SoundTrack* OpenSceneSound(const DualPathSpec* file) {
    if (!file || file->word1 != kSoundFileTypeWave) return nullptr;
    auto* track = new (std::nothrow) MciSoundTrack(*file);
    if (!track) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    if (!track->CheckFile()) {
        delete track;
        return nullptr;
    }
    return track;
}

bool GetSoundOutputAvailable() {
    uint8_t& available = GetSceneState().SoundOutputAvailable;
    if (!available) available = waveOutGetNumDevs() != 0 ? 1 : 0;
    return available != 0;
}
