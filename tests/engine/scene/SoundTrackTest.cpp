/*
 * Tests the frame and sample arithmetic of sound tracks, the reading of WAVE files and the playing
 * through the MCI device. The timing tests call the free functions directly or use FakeSoundTrack,
 * which records its plays and needs no file. The fixture tests write a WAVE file into a test
 * folder, open it through OpenSceneSound and check the header values, the loaded samples or the
 * events the device received. The frame that starts the sound is 1 when a play range is set but 0
 * when samples are loaded. Open counts and device events are shared by all tracks, so tests
 * compare differences or clear them first.
 */
#include "engine/scene/SoundTrack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "base/FixedField.h"
#include "platform/win32/Win32MciTesting.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/scene/SoundTrackDoubles.h"
#include "tests/platform/win32/Win32TestFolder.h"
#include "tests/platform/win32/WaveBuilder.h"

namespace {

using namespace wave_builder;

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

class SoundTrackTest : public ModelTest {
protected:
    // A WAVE record for bytes written as T:\Sounds\name.
    DualPathSpec Record(const std::string& name, const std::string& bytes, int32_t type = kSoundFileTypeWave) {
        // The file is written under its host path, while the record names it by the Windows path
        // that RecordOf builds; both have to lead to the same file.
        folder_.MakeFile("Sounds/" + name, bytes);
        return RecordOf(name, type);
    }
    // Only describes a file and creates none, so a test can name a missing file or give an
    // existing one another type.
    DualPathSpec RecordOf(const std::string& name, int32_t type = kSoundFileTypeWave) {
        DualPathSpec record;
        // winPath is a field of fixed size, so the path is copied into it and not assigned.
        CopyToField(record.winPath, folder_.Win("Sounds\\" + name).c_str());
        record.word1 = type;
        return record;
    }
    // Writes the file and opens it, handing ownership to the caller. The cast relies on the
    // record's default WAVE type, for which the track that comes back is an MciSoundTrack. A null
    // result stays null, so callers check it.
    std::unique_ptr<MciSoundTrack> Open(const std::string& name, const std::string& bytes) {
        const DualPathSpec record = Record(name, bytes);
        return std::unique_ptr<MciSoundTrack>(static_cast<MciSoundTrack*>(OpenSceneSound(&record)));
    }
    // Reads a fixture as raw bytes; binary mode keeps line-end translation from changing them. A
    // file that cannot be opened gives an empty string and no error, which is why the caller
    // checks for that.
    static std::string Fixture(const std::string& name) {
        std::ifstream in(std::string(VORIZ_TEST_DATA) + "/sound/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Win32TestFolder folder_;
};

TEST(SoundTrackTiming, FrameToSample) {
    struct Case {
        const char* label;
        int64_t frame;
        int32_t offset, rate;
        float sampleRate;
        int64_t sample;
    };
    // sample(f) = trunc(((f - o - 1) / r) x s) + 1.
    const Case cases[] = {
        {"frame 1 starts the sound", 1, 0, 30, 44100.0f, 1},
        {"frame 2: one frame of 1,470 samples later", 2, 0, 30, 44100.0f, 1471},
        {"frame 31: one second later", 31, 0, 30, 44100.0f, 44101},
        {"frame 11: exact, where 10 / 30 x 44,100 in floating point falls short", 11, 0, 30, 44100.0f, 14701},
        {"offset 10 moves frame 41 to one second", 41, 10, 30, 44100.0f, 44101},
        {"frame 0, before the start: trunc(-1470) + 1", 0, 0, 30, 44100.0f, -1469},
        {"frame rate 0", 31, 0, 0, 44100.0f, 0},
        {"negative frame rate", 31, 0, -30, 44100.0f, 0},
        {"sample rate 0", 31, 0, 30, 0.0f, 0},
        // (2^31 - 2) x 44,100 + 1: no 32-bit overflow.
        {"largest frame", kMaxInt, 0, 1, 44100.0f, (int64_t{kMaxInt} - 1) * 44100 + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundFrameStartSample(c.frame, c.offset, c.rate, c.sampleRate), c.sample) << c.label;
    }
    // 44,100 / 30 = 1,470 samples to a frame.
    EXPECT_EQ(SoundSamplesPerFrame(30, 44100.0f), 1470);
    EXPECT_EQ(SoundSamplesPerFrame(0, 44100.0f), 0);
    // LoadSamples' first sample: trunc(trunc(f x s) / r).
    EXPECT_EQ(SoundLoadSample(31, 30, 44100.0f), 45570);
    // Loading counts frames and samples from 0, unlike the function above: frame 31 begins at 31 x
    // 1,470 = 45,570. A frame rate of 0 gives 0 here too and never divides.
    EXPECT_EQ(SoundLoadSample(1, 0, 44100.0f), 0);
}

TEST(SoundTrackTiming, LengthAndEndFrame) {
    struct LengthCase {
        const char* label;
        int32_t total, rate;
        float sampleRate;
        int32_t frames;
    };
    // The length is total x frame rate / sample rate, rounded up: 44,101 x 30 / 44,100 is just
    // over 30 and so takes 31 frames. The product of the last case does not fit 32 bits and is
    // limited to the largest value.
    const LengthCase lengths[] = {
        {"one second", 44100, 30, 44100.0f, 30},
        {"one sample more takes a frame more", 44101, 30, 44100.0f, 31},
        {"frame rate 0", 44100, 0, 44100.0f, 0},
        {"sample rate 0", 44100, 30, 0.0f, 0},
        {"negative frame rate", 44100, -30, 44100.0f, 0},
        {"clamped to 32 bits", kMaxInt, kMaxInt, 1.0f, kMaxInt},
    };
    for (const LengthCase& c : lengths) {
        EXPECT_EQ(SoundLengthInFrames(c.total, c.rate, c.sampleRate), c.frames) << c.label;
    }
    // min(S + L - 1, min(L, n) - 1).
    EXPECT_EQ(SoundTrackEndFrame(0, 100, 60), 59);
    EXPECT_EQ(SoundTrackEndFrame(0, 100, 200), 99);
    // Start 10, length 100, end 200: min(109, 99) = 99.
    EXPECT_EQ(SoundTrackEndFrame(10, 100, 200), 99);  // the start is not added
    // Start plus length is far beyond 32 bits here, so the sum has to be formed in a wider type
    // for the minimum to come out right.
    EXPECT_EQ(SoundTrackEndFrame(kMaxInt, kMaxInt, kMaxInt), kMaxInt - 1);
}

TEST(SoundTrackTiming, SetPlayRange) {
    struct Case {
        const char* label;
        int32_t rate;
        float sampleRate;
        int32_t total, offset, from, to;
        int32_t start, end;
    };
    // Both ends go through the frame-to-sample formula and are then limited to 1 .. total: frame 0
    // gives -1469 and becomes 1, frame 100,000 becomes 441,000. A range that is reversed, equal or
    // wholly past the sound becomes the first frame, samples 1 to 1,470, whichever frames were
    // asked for. A rate of 0 gives the empty range 1 .. 0.
    const Case cases[] = {
        {"one second", 30, 44100.0f, 441000, 0, 1, 31, 1, 44101},
        {"reversed: the first frame", 30, 44100.0f, 441000, 0, 31, 1, 1, 1470},
        {"equal: the first frame", 30, 44100.0f, 441000, 0, 5, 5, 1, 1470},
        {"offset 10", 30, 44100.0f, 441000, 10, 11, 41, 1, 44101},
        {"before the sound: clamped to 1", 30, 44100.0f, 441000, 0, 0, 2, 1, 1471},
        {"past the sound: clamped to the total", 30, 44100.0f, 441000, 0, 1, 100000, 1, 441000},
        {"largest frames", 30, 44100.0f, 441000, 0, kMaxInt - 1, kMaxInt, 1, 1470},
        {"short sound: one frame clamped", 30, 44100.0f, 1000, 0, 2, 1, 1, 1000},
        {"frame rate 0 plays nothing", 0, 44100.0f, 441000, 0, 1, 31, 1, 0},
        {"sample rate 0 plays nothing", 30, 0.0f, 441000, 0, 1, 31, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new track for each case, since SetPlayRange changes the track's start and end samples.
        FakeSoundTrack track(c.total, c.sampleRate);
        track.framesPerSecond = c.rate;
        track.startFrameOffset = c.offset;
        track.SetPlayRange(c.from, c.to);
        EXPECT_EQ(track.startSample, c.start);
        EXPECT_EQ(track.endSample, c.end);
    }
}

TEST(SoundTrackTiming, PlayFrame) {
    // 44,100 Hz at 30 frames per second: 1,470 samples a frame, 10 seconds
    // = 300 frames; the track starts at frame 10 and ends at frame 200.
    FakeSoundTrack track(441000, 44100.0f);
    track.SetStartFrame(10);
    track.SetEndFrame(200);
    track.startFrameOffset = 7;  // plays no part, and is put back

    // PlayFrame returns the frame it played and 0 when it stays silent. A duration of 0 plays one
    // frame.
    EXPECT_EQ(track.PlayFrame(10, 0.0f), 10);
    EXPECT_EQ(track.PlayFrame(12, 0.5f), 12);
    EXPECT_EQ(track.PlayFrame(200, 0.0f), 200);
    // 1,000 seconds would be 44,100,000 samples; the count recorded below is limited to the
    // 441,000 the sound has.
    EXPECT_EQ(track.PlayFrame(11, 1000.0f), 11);  // clamped to the sound
    EXPECT_EQ(track.startFrameOffset, 7);
    ASSERT_EQ(track.plays.size(), 4u);
    // Frame 10 is the sound's first frame: samples 1 .. 1471, one frame.
    EXPECT_EQ(track.plays[0].startSample, 1);
    EXPECT_EQ(track.plays[0].endSample, 1471);
    EXPECT_EQ(track.plays[0].count, 1470);
    // Frame 12: from 2 x 1,470 + 1; half a second is 22,050 samples.
    EXPECT_EQ(track.plays[1].startSample, 2941);
    EXPECT_EQ(track.plays[1].count, 22050);
    // Frame 200 lies 190 frames after the start frame 10, so 190 x 1,470 samples come before it.
    EXPECT_EQ(track.plays[2].startSample, 190 * 1470 + 1);
    EXPECT_EQ(track.plays[3].count, 441000);

    struct Silent {
        const char* label;
        int32_t frame;
    };
    // The extreme frames check that subtracting the start frame does not wrap round into the part
    // that is played.
    const Silent silent[] = {{"before the start", 9}, {"after the end frame", 201}, {"far past", kMaxInt},
                             {"far before", std::numeric_limits<int32_t>::min()}};
    for (const Silent& s : silent) EXPECT_EQ(track.PlayFrame(s.frame, 0.0f), 0) << s.label;
    // The length limits too: start 10 + 300 frames - 1 = 309 < end 400.
    track.SetEndFrame(400);
    EXPECT_EQ(track.PlayFrame(309, 0.0f), 309);
    EXPECT_EQ(track.PlayFrame(310, 0.0f), 0);
    track.mute = 1;
    EXPECT_EQ(track.PlayFrame(20, 0.0f), 0);
    track.mute = 0;
    track.framesPerSecond = 0;
    EXPECT_EQ(track.PlayFrame(20, 0.0f), 0);
    // The four plays from above and the one at frame 309: the silent calls never reached Play.
    EXPECT_EQ(track.plays.size(), 5u);
}

TEST(SoundTrackTiming, SampleAtReads16BitSoundUnsigned) {
    FakeSoundTrack track(100, 8000.0f);
    // Without a block: the middle of the unsigned range, trunc(255 x 0.5).
    EXPECT_EQ(track.SampleAt(0, 0), 127);
    // Read as little-endian 16-bit values the bytes are 0x8000, 0x01FF and 0xFFFF; read singly
    // they include 0x80 and 0xFF, where signed and unsigned readings differ.
    const uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x01, 0xFF, 0xFF};
    track.samples.reset(new uint8_t[sizeof bytes]);
    std::copy(std::begin(bytes), std::end(bytes), track.samples.get());
    // The true size of the block. It is what stops the last case, whose count of 9 stereo 16-bit
    // samples would need 36 bytes: index 5 would start at byte 20 of 6.
    track.loadedBytes = sizeof bytes;

    struct Case {
        const char* label;
        int16_t bytesPerSample;
        uint16_t channels;
        int32_t count, isSigned;
        float level;
        int32_t index, channel, value;
    };
    // A value is found at byte (index x channels + channel) x bytes per sample; for 8-bit stereo,
    // index 1 and channel 1 give byte 3, which is 0x01. The signed flag matters for 8-bit values
    // only, as 16-bit ones are read unsigned either way. Outside the block the result is the
    // middle level: 0 for signed sound and 127 for unsigned.
    const Case cases[] = {
        {"8-bit unsigned", 1, 1, 6, 0, 255.0f, 1, 0, 128},
        {"8-bit unsigned top", 1, 1, 6, 0, 255.0f, 2, 0, 255},
        {"8-bit read signed", 1, 1, 6, 1, 255.0f, 2, 0, -1},
        {"8-bit stereo, second channel", 1, 2, 3, 0, 255.0f, 1, 1, 1},
        {"16-bit 0x8000 read unsigned", 2, 1, 3, 1, 32768.0f, 0, 0, 32768},
        {"16-bit -1 read unsigned", 2, 1, 3, 1, 32768.0f, 2, 0, 65535},
        {"16-bit stereo", 2, 2, 1, 1, 32768.0f, 0, 1, 0x01FF},
        {"index past the block, signed: 0", 2, 1, 3, 1, 32768.0f, 3, 0, 0},
        {"negative index, unsigned: 127", 1, 1, 6, 0, 255.0f, -1, 0, 127},
        {"channel past the channels", 1, 2, 3, 0, 255.0f, 0, 2, 127},
        {"count larger than the block", 2, 2, 9, 1, 32768.0f, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        track.bytesPerSample = c.bytesPerSample;
        track.channels = c.channels;
        track.loadedCount = c.count;
        track.signedSamples = c.isSigned;
        track.level = c.level;
        EXPECT_EQ(track.SampleAt(c.index, c.channel), c.value);
    }
}

TEST_F(SoundTrackTest, OpensWaveHeaders) {
    // Shared by the cases that are about the other chunks: a valid 8-bit mono format, in which one
    // byte is one sample.
    const std::string fmt8 = Chunk("fmt ", Format(1, 8000, 8));
    struct Case {
        const char* label;
        std::string bytes;
        bool device;
        int32_t total;
        float rate, level;
        int32_t isSigned, channels;
    };
    // Totals are data bytes divided by the block size: 40 bytes of 16-bit stereo are 40 / 4 = 10.
    // A data size of 0, of 0xFFFFFFFF or beyond the end of the file stands for whatever bytes
    // follow, 30 in these cases and none for the empty chunk. A header that is refused leaves
    // total, rate and channels at 0 and the level at 255.
    const Case cases[] = {
        {"8-bit mono", PcmWave(1, 8000, 8, 100), true, 100, 8000.0f, 255.0f, 0, 1},
        {"16-bit stereo", PcmWave(2, 22050, 16, 50), true, 50, 22050.0f, 32768.0f, 1, 2},
        {"extensible 16-bit", Riff(Chunk("fmt ", ExtensibleFormat(2, 11025, 16)) + Chunk("data", Pattern(40))), true,
         10, 11025.0f, 32768.0f, 1, 2},
        {"LIST before fmt", Riff(Chunk("LIST", "INFOICMTx") + fmt8 + Chunk("data", Pattern(9))), true, 9, 8000.0f,
         255.0f, 0, 1},
        {"odd data with its pad byte, then LIST", Riff(fmt8 + Chunk("data", Pattern(5)) + Chunk("LIST", "INFO")),
         true, 5, 8000.0f, 255.0f, 0, 1},
        {"data of size 0 (streamed)", Riff(fmt8 + Chunk("data", Pattern(30), 0)), true, 30, 8000.0f, 255.0f, 0, 1},
        {"data of size 0xFFFFFFFF", Riff(fmt8 + Chunk("data", Pattern(30), 0xFFFFFFFFu), "WAVE", 0xFFFFFFFFu), true,
         30, 8000.0f, 255.0f, 0, 1},
        {"data longer than the file", Riff(fmt8 + Chunk("data", Pattern(30), 0x7FFFFFF0u)), true, 30, 8000.0f,
         255.0f, 0, 1},
        {"empty data", Riff(fmt8 + Chunk("data", "")), true, 0, 8000.0f, 255.0f, 0, 1},
        {"short fmt", Riff(Chunk("fmt ", Format(1, 8000, 8).substr(0, 14)) + Chunk("data", "ab")), false, 0, 0.0f,
         255.0f, 0, 0},
        {"block align 0", Riff(Chunk("fmt ", Format(1, 8000, 8, 0xFFFF0000u)) + Chunk("data", "ab")), false, 0,
         0.0f, 255.0f, 0, 0},
        {"block align too large", Riff(Chunk("fmt ", Format(2, 8000, 16, 8)) + Chunk("data", "abcdefgh")), false,
         0, 0.0f, 255.0f, 0, 0},
        {"0 channels", Riff(Chunk("fmt ", Format(0, 8000, 8, 1)) + Chunk("data", "ab")), false, 0, 0.0f, 255.0f, 0,
         0},
        {"sample rate 0", Riff(Chunk("fmt ", Format(1, 0, 8)) + Chunk("data", "ab")), false, 0, 0.0f, 255.0f, 0, 0},
        {"RIFX", Riff(fmt8 + Chunk("data", "ab"), "WAVE", kTrueSize, "RIFX"), false, 0, 0.0f, 255.0f, 0, 0},
        {"form not WAVE", Riff(fmt8 + Chunk("data", "ab"), "AVI "), false, 0, 0.0f, 255.0f, 0, 0},
        {"fmt past its form", Riff(Chunk("fmt ", Format(1, 8000, 8), 1000) + Chunk("data", "ab")), false, 0, 0.0f,
         255.0f, 0, 0},
        {"8-bit extensible float", Riff(Chunk("fmt ", ExtensibleFormat(1, 8000, 8, false)) + Chunk("data", "ab")),
         false, 0, 0.0f, 255.0f, 0, 0},
        {"truncated header", PcmWave(1, 8000, 8, 10).substr(0, 30), false, 0, 0.0f, 255.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<MciSoundTrack> track = Open("case.wav", c.bytes);
        // The file exists: a track comes back whether the device took it or not.
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->filePresent, 1);
        // A refused header shows as device id 0, not as a null track.
        EXPECT_EQ(track->deviceId != 0, c.device);
        EXPECT_EQ(track->totalSamples, c.total);
        EXPECT_EQ(track->endSample, c.total);
        EXPECT_EQ(track->sampleRate, c.rate);
        EXPECT_EQ(track->level, c.level);
        EXPECT_EQ(track->signedSamples, c.isSigned);
        EXPECT_EQ(track->channels, c.channels);
        // 30 is the frame rate a new track starts with.
        EXPECT_EQ(track->lengthInFrames, SoundLengthInFrames(c.total, 30, c.rate));
        EXPECT_EQ(track->PlayFrame(0, 0.0f), 0);  // starts at frame 0 only with a device and samples
        // Destroying the track has to close its device; the count is checked in each round, so a
        // device left open is reported with the case that caused it.
        track.reset();
        EXPECT_EQ(Win32OpenMciDevices(), 0);
    }
}

TEST_F(SoundTrackTest, OpensTheFilesSoxMade) {
    // The counts soxi reports for the fixtures (tests/data/sound/make-sounds.sh).
    struct Case {
        const char* name;
        int32_t total;
        float rate;
        int16_t bytes;
        uint16_t channels;
        int32_t frames;  // at 30 frames per second, rounded up
    };
    // The frame counts follow from total x 30 / rate: 10,000 x 30 / 3,000 = 100 and 2,205 x 30 /
    // 22,050 = 3, while 100 x 30 / 8,000 = 0.375 is rounded up to 1.
    const Case cases[] = {
        {"tone8.wav", 10000, 3000.0f, 1, 1, 100},
        {"stereo16.wav", 2205, 22050.0f, 2, 2, 3},
        {"surround16.wav", 100, 8000.0f, 2, 3, 1},
        {"listed.wav", 800, 8000.0f, 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Fixture(c.name);
        // An unreadable fixture comes back empty; stopping here names that as the cause before the
        // header checks fail.
        ASSERT_FALSE(bytes.empty());
        std::unique_ptr<MciSoundTrack> track = Open(c.name, bytes);
        ASSERT_NE(track, nullptr);
        EXPECT_NE(track->deviceId, 0u);
        EXPECT_EQ(track->totalSamples, c.total);
        EXPECT_EQ(track->sampleRate, c.rate);
        EXPECT_EQ(track->bytesPerSample, c.bytes);
        EXPECT_EQ(track->channels, c.channels);
        EXPECT_EQ(track->lengthInFrames, c.frames);
        // The whole sound loads.
        EXPECT_EQ(track->LoadSamples(0, c.frames - 1), c.total);
    }
}

TEST_F(SoundTrackTest, LoadSamples) {
    // 8-bit mono at 3,000 Hz: 100 samples a frame, 100 frames; byte i of the
    // data is i mod 251.
    std::unique_ptr<MciSoundTrack> track = Open("tone.wav", PcmWave(1, 3000, 8, 10000));
    ASSERT_NE(track, nullptr);
    // Opening the track may have opened the file already, so the loads below are counted from this
    // point.
    const uint32_t opens = Win32MmioOpenCount();

    struct Case {
        const char* label;
        int32_t first, last;
        int32_t count;
        // Shows where the block begins: with one byte a sample, the first value is the sample
        // number mod 251, so samples 500 and 9,800 give 249 and 11. With nothing loaded it is the
        // middle value 127.
        int32_t sample0;  // SampleAt(0, 0)
    };
    // A range covers samples first x 100 up to but not including (last + 1) x 100, cut at 10,000:
    // frames 98 to 500 leave 9,800 to 9,999, which is 200 samples. A range that is negative,
    // reversed or wholly past the end loads nothing.
    const Case cases[] = {
        {"frame 0", 0, 0, 100, 0},
        {"frames 5 to 9: samples 500 to 999", 5, 9, 500, 500 % 251},
        {"past the end is clipped", 98, 500, 200, 9800 % 251},
        {"the last frame", 99, 99, 100, 9900 % 251},
        {"largest frames", kMaxInt - 1, kMaxInt, 0, 127},
        {"first past the end", 100, 120, 0, 127},
        {"negative first frame is refused", -1, 3, 0, 127},
        {"reversed", 5, 4, 0, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(track->LoadSamples(c.first, c.last), c.count);
        EXPECT_EQ(track->loadedCount, c.count);
        EXPECT_EQ(track->SampleAt(0, 0), c.sample0);
        // A load that yields nothing also drops the block of the load before it, so no old samples
        // can be taken for the new range.
        EXPECT_EQ(track->samples != nullptr, c.count > 0);
    }
    // Four cases have samples to read, and each opens the file once. The other four are turned
    // down before the file is touched.
    EXPECT_EQ(Win32MmioOpenCount(), opens + 4);  // only the loads that read

    // The same range, and a shorter one from the same start, read nothing.
    ASSERT_EQ(track->LoadSamples(2, 4), 300);
    ASSERT_EQ(track->LoadSamples(2, 4), 300);
    // The shorter range is served from the block in memory, but the count shrinks to 200, and that
    // count is what limits SampleAt afterwards.
    ASSERT_EQ(track->LoadSamples(2, 3), 200);
    EXPECT_EQ(Win32MmioOpenCount(), opens + 5);
    // Frame 2 starts at sample 200, so index 199 is sample 399.
    EXPECT_EQ(track->SampleAt(199, 0), 399 % 251);
    EXPECT_EQ(track->SampleAt(200, 0), 127);  // outside the 200 asked for

    // A frame rate of 0 loads nothing.
    track->framesPerSecond = 0;
    EXPECT_EQ(track->LoadSamples(0, 1), 0);
    // The block from the loads above is dropped as well.
    EXPECT_EQ(track->samples, nullptr);
}

TEST_F(SoundTrackTest, LoadSamplesOfStereo16BitSound) {
    // 16-bit stereo at 600 Hz: 20 sample frames (80 bytes) a frame.
    std::unique_ptr<MciSoundTrack> track = Open("stereo.wav", PcmWave(2, 600, 16, 100));
    ASSERT_NE(track, nullptr);
    // 600 Hz at 30 frames per second is 20 sample frames a frame. The count is in sample frames
    // and not in single channel values, of which there are 40.
    ASSERT_EQ(track->LoadSamples(1, 1), 20);
    // Sample frame 20 starts at byte 80: channel 0 holds bytes 80, 81;
    // channel 1 bytes 82, 83 (little-endian, read unsigned).
    EXPECT_EQ(track->SampleAt(0, 0), 80 | (81 << 8));
    EXPECT_EQ(track->SampleAt(0, 1), 82 | (83 << 8));
    // The last sample frame of the block starts at byte 80 + 19 x 4 = 156, and its second channel
    // at 158.
    EXPECT_EQ(track->SampleAt(19, 1), 158 | (159 << 8));
    EXPECT_EQ(track->SampleAt(20, 0), 0);  // outside: signed sound gives 0
}

TEST_F(SoundTrackTest, AShortReadLoadsNothing) {
    // The bytes are kept so that the test can write the same file again, cut short.
    const std::string bytes = PcmWave(1, 3000, 8, 1000);
    std::unique_ptr<MciSoundTrack> track = Open("cut.wav", bytes);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->LoadSamples(0, 0), 100);
    // The file loses its last 500 samples after the device measured it.
    folder_.MakeFile("Sounds/cut.wav", bytes.substr(0, bytes.size() - 500));
    // Frames 6 to 9 are samples 600 to 999. They lie within the 1,000 samples counted at opening,
    // so the range is not clipped, but the file now holds only 500. A read that comes up short is
    // given up as a whole.
    EXPECT_EQ(track->LoadSamples(6, 9), 0);
    EXPECT_EQ(track->samples, nullptr);
    EXPECT_EQ(track->loadedCount, 0);
    EXPECT_EQ(track->LoadSamples(0, 4), 500);  // what is left still loads
    // A file that is gone (a range already loaded is still there).
    std::filesystem::remove(folder_.Host("Sounds/cut.wav"));
    // Frame 0 has the same start as the block of frames 0 to 4 still in memory, so the file is not
    // needed.
    EXPECT_EQ(track->LoadSamples(0, 0), 100);
    // Frame 1 starts elsewhere than the block in memory and has to be read from the file, which
    // fails; the old block is dropped too.
    EXPECT_EQ(track->LoadSamples(1, 1), 0);
    EXPECT_EQ(track->samples, nullptr);
}

TEST_F(SoundTrackTest, PlaysThroughTheDevice) {
    // 3,000 Hz at 30 frames per second: 100 samples a frame, 10,000 samples.
    std::unique_ptr<MciSoundTrack> track = Open("tone.wav", PcmWave(1, 3000, 8, 10000));
    ASSERT_NE(track, nullptr);
    // Start 10 and end 109 span exactly the 100 frames of the sound, so frame 110 is silent.
    track->SetStartFrame(10);
    track->SetEndFrame(109);
    // Drops whatever opening the track has recorded, so that the list below begins with the first
    // play.
    Win32ClearMciEvents();
    EXPECT_EQ(track->PlayFrame(10, 0.0f), 10);
    EXPECT_EQ(track->PlayFrame(12, 0.5f), 12);
    EXPECT_EQ(track->PlayFrame(109, 1.0f), 109);  // the rest of the sound
    EXPECT_EQ(track->PlayFrame(110, 0.0f), 0);
    track->Stop();
    track->mute = 1;
    EXPECT_EQ(track->PlayFrame(20, 0.0f), 0);
    // Play returns the mute value and sends nothing to the device when the track is muted.
    EXPECT_EQ(track->Play(0), 1);  // the mute value
    // Saved before the track is destroyed, since the events are compared with it afterwards.
    const uint32_t id = track->deviceId;
    // Destroying the track closes the device and adds the last of the expected events.
    track.reset();

    const std::vector<Win32MciEvent>& events = Win32MciEvents();
    // Stops the test if the count is wrong, because the loop below indexes five entries. The count
    // also shows that the frame past the end and the two muted plays sent nothing.
    ASSERT_EQ(events.size(), 5u);
    struct Expected {
        Win32MciEventKind kind;
        uint32_t from, to;
    };
    // Device positions count from 0, one less than the track's own start samples. Frame 12 is two
    // frames in, so it plays from 200, and half a second of 1,500 samples takes it to 1,700. Frame
    // 109 begins at 9,900, and its second of 3,000 samples is cut at 10,000.
    const Expected expected[] = {
        {Win32MciEventKind::Play, 0, 100},       // frame 10: the first frame
        {Win32MciEventKind::Play, 200, 1700},    // frame 12, half a second
        {Win32MciEventKind::Play, 9900, 10000},  // frame 109: cut at the end
        {Win32MciEventKind::Stop, 0, 0},
        {Win32MciEventKind::Close, 0, 0},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].device, id);
        EXPECT_EQ(events[i].fromSample, expected[i].from);
        EXPECT_EQ(events[i].toSample, expected[i].to);
    }
}

TEST_F(SoundTrackTest, OpenSceneSound) {
    // The record is what a scene stores for a sound; the track keeps its path and type, as checked
    // below.
    const DualPathSpec good = Record("voice.wav", PcmWave(1, 8000, 8, 10));
    std::unique_ptr<SoundTrack> track(OpenSceneSound(&good));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(std::string(track->file.winPath), std::string(good.winPath));
    EXPECT_EQ(track->file.word1, kSoundFileTypeWave);
    EXPECT_EQ(track->StartFrame(), 0);
    EXPECT_EQ(track->startTime.rate, 30);
    // Closes the one valid track, so that the device count at the end speaks for the failed
    // attempts only.
    track.reset();

    // Names the file that does exist, so the refusal can only come from the type.
    const DualPathSpec aiff = RecordOf("voice.wav", 0x41494646);  // 'AIFF'
    EXPECT_EQ(OpenSceneSound(&aiff), nullptr);
    const DualPathSpec missing = RecordOf("missing.wav");
    EXPECT_EQ(OpenSceneSound(&missing), nullptr);
    EXPECT_EQ(OpenSceneSound(nullptr), nullptr);
    // None of the refused records has left a device open.
    EXPECT_EQ(Win32OpenMciDevices(), 0);
}

// Once a device has been found the answer stays true, even when the count drops back to 0. A
// negative answer is not kept: the second call asks again and finds the two devices.
TEST_F(SoundTrackTest, SoundOutputStaysAvailable) {
    Win32SetWaveOutDeviceCount(0);
    EXPECT_FALSE(GetSoundOutputAvailable());
    Win32SetWaveOutDeviceCount(2);
    EXPECT_TRUE(GetSoundOutputAvailable());
    Win32SetWaveOutDeviceCount(0);
    EXPECT_TRUE(GetSoundOutputAvailable());
}

}  // namespace
