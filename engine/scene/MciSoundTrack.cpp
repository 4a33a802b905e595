// MciSoundTrack: playback through the MCI wave-audio device and sample
// loading through mmio (SoundTrack.h).
#include <algorithm>
#include <limits>
#include <new>

#include "engine/port/DynArray.h"
#include "engine/scene/SoundTrack.h"
#include "platform/win32/Win32Mci.h"
#include "platform/win32/Win32Mmio.h"
#include "platform/win32/Win32Stream.h"

namespace {

constexpr int32_t kMciErrorTextBytes = 128;
// MCI reports pointer-sized numbers while the track counts samples in 32 bits; lengths are cut to
// this bound, and ReadBlock refuses offsets above it.
constexpr int64_t kLargestPosition = std::numeric_limits<int32_t>::max();
// The format chunk is read up to this bound: the 40 bytes of the extensible
// format, nothing a file says more.
constexpr int32_t kFormatReadBytes = 40;
// Reads of a large block go in pieces of this size (mmioRead counts in
// 32 bits).
constexpr int64_t kReadPieceBytes = int64_t{1} << 30;

constexpr FOURCC kSoundWaveForm = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kSoundFormatChunk = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kSampleChunk = mmioFOURCC('d', 'a', 't', 'a');

// MCI error texts are fetched, as the device expects, and dropped.
void DropErrorText(MCIERROR error) {
    char text[kMciErrorTextBytes];
    mciGetErrorStringA(error, text, sizeof text);
}

uintptr_t MciRecord(void* parameters) { return reinterpret_cast<uintptr_t>(parameters); }

// What the track keeps of one step of the open's queries.
enum class Keep : uint8_t { Nothing, SampleFormat, Total, Bits, Channels, Rate };

// One row of the query table: what to ask the device, and which field of the track takes the
// answer.
struct OpenStep {
    uint32_t item;  // status item (unused for SampleFormat)
    Keep keep;
};

// The queries after the open, in order; the first failure ends them.
constexpr OpenStep kOpenSteps[] = {
    {MCI_STATUS_READY, Keep::Nothing},
    {MCI_STATUS_TIME_FORMAT, Keep::Nothing},
    {MCI_STATUS_LENGTH, Keep::Nothing},
    {0, Keep::SampleFormat},
    {MCI_STATUS_LENGTH, Keep::Total},
    {MCI_STATUS_POSITION, Keep::Nothing},
    {MCI_STATUS_MODE, Keep::Nothing},
    {MCI_WAVE_OUTPUT, Keep::Nothing},
    {MCI_WAVE_STATUS_FORMATTAG, Keep::Nothing},
    {MCI_WAVE_STATUS_AVGBYTESPERSEC, Keep::Nothing},
    {MCI_WAVE_STATUS_BITSPERSAMPLE, Keep::Bits},
    {MCI_WAVE_STATUS_BLOCKALIGN, Keep::Nothing},
    {MCI_WAVE_STATUS_CHANNELS, Keep::Channels},
    {MCI_WAVE_STATUS_LEVEL, Keep::Nothing},
    {MCI_WAVE_STATUS_SAMPLESPERSEC, Keep::Rate},
};

// Closes the mmio file when it goes.
struct MmioScope {
    HMMIO handle;
    ~MmioScope() {
        if (handle) mmioClose(handle, 0);
    }
};

}  // namespace

MciSoundTrack::MciSoundTrack(const DualPathSpec& soundFile) : SoundTrack(soundFile) { OpenDevice(); }

MciSoundTrack::~MciSoundTrack() {
    // A device id of 0 means the open failed, so there is nothing to close.
    if (deviceId == 0) return;
    MCI_GENERIC_PARMS close;
    if (const MCIERROR error = mciSendCommandA(deviceId, MCI_CLOSE, MCI_WAIT, MciRecord(&close))) DropErrorText(error);
}

// Opens the file as an MCI element, then walks kOpenSteps. The step that sets the sample time
// format has to come before the Total query, or the length would not be counted in samples. A
// query that fails ends the walk but leaves the device open, and the track keeps the values
// gathered up to then.
void MciSoundTrack::OpenDevice() {
    MCI_OPEN_PARMSA open;
    open.lpstrElementName = file.winPath;
    if (const MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, MciRecord(&open))) {
        DropErrorText(error);
        lengthInFrames = 0;
        return;
    }
    deviceId = open.wDeviceID;
    for (const OpenStep& step : kOpenSteps) {
        MCIERROR error = 0;
        uintptr_t value = 0;
        if (step.keep == Keep::SampleFormat) {
            MCI_SET_PARMS set;
            set.dwTimeFormat = MCI_FORMAT_SAMPLES;
            error = mciSendCommandA(deviceId, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, MciRecord(&set));
        } else {
            MCI_STATUS_PARMS status;
            status.dwItem = step.item;
            error = mciSendCommandA(deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, MciRecord(&status));
            value = status.dwReturn;
        }
        if (error) {
            DropErrorText(error);
            break;
        }
        switch (step.keep) {
            case Keep::Total:
                totalSamples = static_cast<int32_t>(std::min<uintptr_t>(value, kLargestPosition));
                endSample = totalSamples;
                break;
            case Keep::Bits:
                // 8 bits give 1 byte and 16 give 2; a report below 8 gives 0, which ReadBlock
                // later refuses.
                bytesPerSample = static_cast<int16_t>(std::min<uintptr_t>(value / 8, 2));
                level = bytesPerSample == 1 ? kSoundLevel8Bit : kSoundLevel16Bit;
                // Wave files store 8-bit samples unsigned and 16-bit samples signed.
                signedSamples = bytesPerSample == 1 ? 0 : 1;
                break;
            case Keep::Channels: channels = static_cast<uint16_t>(std::min<uintptr_t>(value, UINT16_MAX)); break;
            case Keep::Rate: sampleRate = static_cast<float>(value); break;
            case Keep::Nothing:
            case Keep::SampleFormat: break;
        }
    }
    lengthInFrames = SoundLengthInFrames(totalSamples, framesPerSecond, sampleRate);
}

// Presence is tested by opening the file for reading, so a file that exists but cannot be read
// fails too. A failure leaves filePresent as it was.
bool MciSoundTrack::CheckFile() {
    Win32Stream stream = Win32StreamOpen(file.winPath, "r");
    if (!stream) return false;
    Win32StreamClose(stream);
    filePresent = 1;
    return true;
}

// Plays count samples from startSample, or up to endSample when count is 0. Track positions start
// at 1 and MCI positions at 0: startSample 101 with count 50 plays from 100 to 150. The command
// carries no MCI_WAIT, so the call returns while the sound goes on. The result is the mute value,
// the MCI error, or 0.
int32_t MciSoundTrack::Play(int32_t count) {
    if (mute) return mute;
    if (deviceId == 0) return 0;
    const int64_t from = int64_t{startSample} - 1;
    int64_t to = count == 0 ? int64_t{endSample} - 1 : from + count;
    // The last frame of the sound plays what is left of it.
    to = std::min<int64_t>(to, totalSamples);
    if (from < 0 || to < from) return 0;  // an empty range plays nothing
    MCI_PLAY_PARMS play;
    play.dwFrom = static_cast<uint32_t>(from);
    play.dwTo = static_cast<uint32_t>(to);
    const MCIERROR error = mciSendCommandA(deviceId, MCI_PLAY, MCI_FROM | MCI_TO, MciRecord(&play));
    if (error) DropErrorText(error);
    return static_cast<int32_t>(error);
}

void MciSoundTrack::Stop() {
    if (deviceId == 0) return;
    MCI_GENERIC_PARMS stop;
    if (const MCIERROR error = mciSendCommandA(deviceId, MCI_STOP, MCI_WAIT, MciRecord(&stop))) DropErrorText(error);
}

// Makes the samples of the frames firstFrame to lastFrame available and returns their count, or 0
// with no block held. The frame range is turned into a sample range, cut at the end of the sound,
// and read only when the block in memory does not cover it.
int32_t MciSoundTrack::LoadSamples(int32_t firstFrame, int32_t lastFrame) {
    // A frame before 0 would seek in front of the samples and read the
    // header as sound; a reversed range or missing rates load nothing.
    if (firstFrame < 0 || lastFrame < firstFrame || !HasRates()) {
        FreeSamples();
        return 0;
    }
    const int64_t first = SoundLoadSample(firstFrame, framesPerSecond, sampleRate);
    // The range ends one sample before the frame after lastFrame begins, so neighbouring ranges
    // leave no gap. Adding 1 in 64 bits keeps the largest frame number from overflowing.
    int64_t last = SoundLoadSample(int64_t{lastFrame} + 1, framesPerSecond, sampleRate) - 1;
    if (first >= totalSamples) {
        FreeSamples();
        return 0;
    }
    last = std::min<int64_t>(last, int64_t{totalSamples} - 1);
    const int64_t count = last - first + 1;
    if (count < 1) {
        FreeSamples();
        return 0;
    }
    // A block that begins at the same sample and reaches far enough is reused. loadedLast keeps
    // describing the whole block, so a later, longer request can still be served from it.
    if (samples && loadedFirst == first && loadedLast >= last) {
        loadedCount = static_cast<int32_t>(count);
        return loadedCount;
    }
    // A failed read leaves no block behind: the old one no longer matches
    // the range asked for.
    FreeSamples();
    if (!ReadBlock(first, count)) {
        FreeSamples();
        return 0;
    }
    // Recorded only after a successful read; the casts fit because both positions lie below
    // totalSamples.
    loadedFirst = static_cast<int32_t>(first);
    loadedLast = static_cast<int32_t>(last);
    loadedCount = static_cast<int32_t>(count);
    return loadedCount;
}

// Walks the RIFF structure from the WAVE form over the format chunk to the data chunk, then reads
// count sample frames starting at first. samples is replaced only once the whole range has been
// read, and scope closes the file on each way out.
bool MciSoundTrack::ReadBlock(int64_t first, int64_t count) {
    MmioScope scope{mmioOpenA(file.winPath, nullptr, MMIO_READ | MMIO_ALLOCBUF)};
    HMMIO handle = scope.handle;
    if (!handle) return false;
    MMCKINFO form;
    form.fccType = kSoundWaveForm;
    if (mmioDescend(handle, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
    MMCKINFO format;
    format.ckid = kSoundFormatChunk;
    if (mmioDescend(handle, &format, &form, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
    char formatBytes[kFormatReadBytes] = {};
    const int32_t formatWanted = static_cast<int32_t>(std::min<uint32_t>(format.cksize, kFormatReadBytes));
    if (mmioRead(handle, formatBytes, formatWanted) != formatWanted) return false;
    // Ascending moves past the whole format chunk, even when it is longer than the bytes read, so
    // the search for the data chunk starts at a chunk header.
    if (mmioAscend(handle, &format, 0) != MMSYSERR_NOERROR) return false;
    MMCKINFO data;
    data.ckid = kSampleChunk;
    if (mmioDescend(handle, &data, &form, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || data.cksize == 0) return false;

    // Channels and sample size come from OpenDevice's queries. Stereo at 16 bits gives 4 bytes, so
    // first 1000 and count 500 mean an offset of 4000 and a need of 2000.
    const int64_t frameBytes = int64_t{channels} * bytesPerSample;
    const int64_t offset = frameBytes * first;
    const int64_t need = frameBytes * count;
    // An offset past the chunk makes the right side negative, so this one comparison refuses both
    // a late start and a range that runs over the end.
    if (frameBytes <= 0 || offset > kLargestPosition || need > int64_t{data.cksize} - offset) return false;
    // Descending left the file at the first data byte, so the seek is relative to sample 0.
    if (mmioSeek(handle, static_cast<int32_t>(offset), kMmioSeekFromCurrent) == -1) return false;

    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(need)]);
    // The nothrow form turns a failed allocation into a null block, reported through the shared
    // flag instead of an exception.
    if (!block) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    for (int64_t done = 0; done < need;) {
        const auto piece = static_cast<int32_t>(std::min(need - done, kReadPieceBytes));
        if (mmioRead(handle, reinterpret_cast<char*>(block.get() + done), piece) != piece) return false;
        done += piece;
    }
    samples = std::move(block);
    loadedBytes = static_cast<uint64_t>(need);
    return true;
}
