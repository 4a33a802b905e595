// SoundTrack: the WAVE sound track of the movie settings. It plays the part
// of the sound that belongs to one animation frame, or a span of frames, and
// loads a frame range of samples into memory.
//
// SoundTrack holds the timing; MciSoundTrack, the one implementation, plays
// through the wave-audio device of the Media Control Interface with the
// time format set to samples and reads samples through the multimedia file
// calls (platform/win32: Win32Mci.h, Win32Mmio.h). OpenSceneSound makes a
// track for the sound file record that the scene reader builds; the movie
// settings own it, set its start frame, frame rate and length in frames,
// and call it when the frame steps.
//
// Frames and samples. With f a frame, o the start frame offset, r the frames
// per second and s the sample rate (a whole number, as files store it),
// frame f starts at sample
//     sample(f) = trunc((f - o - 1) x s / r) + 1        (samples from 1),
// so at 44,100 Hz and 30 frames per second frame 31 starts at sample 44,101
// and one frame is trunc(trunc(s) / r) = 1,470 samples. Frame numbers come
// from scene files: every product is taken exactly in integers and
// checked, sample numbers are clamped to 1 .. the total, and a frame rate or
// sample rate of 0 (or below) plays and loads nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/port/DualPathSpec.h"
#include "engine/port/TimeValue.h"

// The file type of a WAVE sound file record ('WAV ').
inline constexpr int32_t kSoundFileTypeWave = 0x57415620;
// Levels of 8-bit (unsigned) and 16-bit (signed) samples.
inline constexpr float kSoundLevel8Bit = 255.0f;
inline constexpr float kSoundLevel16Bit = 32768.0f;

// The first sample of frame (see above), unclamped; 0 without usable rates.
int64_t SoundFrameStartSample(int64_t frame, int32_t offset, int32_t framesPerSecond, float sampleRate);
// The first sample (from 0) of frame when samples are loaded:
// trunc(frame x s / r); 0 without usable rates.
int64_t SoundLoadSample(int64_t frame, int32_t framesPerSecond, float sampleRate);
// Samples of one frame: trunc(s / r); 0 without usable rates.
int64_t SoundSamplesPerFrame(int32_t framesPerSecond, float sampleRate);
// Length in frames of total samples: ceil(r x total / s), at most the
// largest 32-bit value; 0 without usable rates.
int32_t SoundLengthInFrames(int32_t totalSamples, int32_t framesPerSecond, float sampleRate);
// The last frame of a track that starts at frame start, is length frames
// long and plays in a movie of frameCount frames:
// min(start + length - 1, min(length, frameCount) - 1), clamped to 32 bits.
// (The second term does not add the start: a late start is cut at the
// movie's frame count less the start.)
int32_t SoundTrackEndFrame(int32_t start, int32_t length, int32_t frameCount);

class SoundTrack {
public:
    // Copies the file record and runs Init.
    explicit SoundTrack(const DualPathSpec& file);
    // Frees the sample block.
    virtual ~SoundTrack();
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // True when the file opens for reading.
    virtual bool CheckFile() = 0;
    // Plays count samples from the start sample (0: up to the end sample).
    // 0 when it played or nothing could; the mute value when muted.
    virtual int32_t Play(int32_t count) = 0;
    // Plays the sound of frame for duration seconds (0.0: one frame). The
    // frame when it played; 0 when muted, without rates, or when the frame
    // lies before the start frame or after min(end frame, start frame +
    // length - 1).
    virtual int32_t PlayFrame(int32_t frame, float duration);
    virtual void Stop() = 0;
    // Start sample = sample(start), end sample = sample(end), both clamped
    // to 1 .. the total; when the start is not below the end, one frame from
    // the beginning (1 .. samples of one frame). Without rates: 1 .. 0,
    // which plays nothing.
    virtual void SetPlayRange(int32_t startFrame, int32_t endFrame);
    // Loads the samples of frames first .. last into the sample block: the
    // number of sample frames loaded, 0 when nothing was. The base loads
    // nothing.
    virtual int32_t LoadSamples(int32_t firstFrame, int32_t lastFrame);

    // One sample of the loaded block: at (channels x index + channel) x
    // bytes per sample, one byte read unsigned (signed when the signed flag
    // is set), two bytes read as an unsigned little-endian 16-bit value
    // (although the level and the outside value treat 16-bit sound as
    // signed; callers rely on this reading). Outside the block, or without
    // one: 0 for signed samples, else trunc(level x 0.5) (127 for 8 bits).
    int32_t SampleAt(int32_t index, int32_t channel) const;

    // Resets the fields below to their defaults.
    void Init();
    // The start frame (the start time's total frames) and the end frame.
    int32_t StartFrame() const { return startTime.totalFrames; }
    int32_t EndFrame() const { return endTime.totalFrames; }
    // Start time = frame (on a copy of the start time); the start frame
    // offset follows it. Marks the track changed.
    void SetStartFrame(int32_t frame);
    // End time = a copy of the start time set to frame. Marks the track
    // changed.
    void SetEndFrame(int32_t frame);
    // Frees the sample block and clears the loaded-block fields.
    void FreeSamples();

    int32_t reserved[3] = {};
    std::unique_ptr<uint8_t[]> samples;  // the loaded block
    int32_t totalSamples = 0;
    int32_t lengthInFrames = 0;
    int32_t startSample = 1;  // play range, from 1
    int32_t endSample = 0;
    int32_t startFrameOffset = 0;
    int32_t initWord = 1;
    int32_t framesPerSecond = 30;
    float sampleRate = 0.0f;
    float level = 255.0f;  // 255 for 8-bit samples, 32768 for 16-bit
    int32_t signedSamples = 0;
    int32_t reservedB[3] = {};
    int32_t mute = 0;  // non-zero: nothing plays
    int16_t bytesPerSample = 0;
    uint16_t channels = 0;
    int32_t loadedFirst = 0;  // loaded block: sample frames first .. last
    int32_t loadedLast = 0;
    int32_t loadedCount = 0;
    uint64_t loadedBytes = 0;  // bytes of the block
    TimeValue startTime;
    // The file opened (winPath); from a scene, also the line it was read
    // from, in its volume and folder (name, volume, folderId).
    DualPathSpec file;
    TimeValue endTime;
    uint8_t changed = 0;

protected:
    // The play range of samples start .. end (1-based), clamped as
    // SetPlayRange describes.
    void SetSampleRange(int64_t start, int64_t end);
    bool HasRates() const;
};

// Plays through an MCI wave-audio device and reads samples through mmio.
class MciSoundTrack : public SoundTrack {
public:
    // Opens the file as an MCI element and asks the device for the length
    // and format: total samples, the play range's end, bytes per sample,
    // level, signed flag, channels and sample rate, then the length in
    // frames. A track whose open failed has no device and length 0.
    explicit MciSoundTrack(const DualPathSpec& file);
    // Closes the device.
    ~MciSoundTrack() override;

    bool CheckFile() override;
    int32_t Play(int32_t count) override;
    void Stop() override;
    int32_t LoadSamples(int32_t firstFrame, int32_t lastFrame) override;

    int32_t filePresent = 0;  // 1 once CheckFile found the file
    uint32_t deviceId = 0;    // 0: no device

private:
    void OpenDevice();
    // The samples' bytes, read after seeking to sample frame first of the
    // file's "data" chunk; false on any failure.
    bool ReadBlock(int64_t first, int64_t count);
};

// A new track for a WAVE file record (owned by the caller), or null when the
// record's type is not kSoundFileTypeWave or the file does not open for
// reading. A file the device refuses still gives a track, which plays
// nothing.
SoundTrack* OpenSceneSound(const DualPathSpec* file);

// True once the system has reported a wave output device; the answer is
// remembered, so it stays true when the devices go.
bool GetSoundOutputAvailable();
