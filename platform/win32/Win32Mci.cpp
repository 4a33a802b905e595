/*
 * Plays the part of the MCI waveform device: it reads the format of WAVE files, tracks open
 * devices and logs play, stop and close commands as events, without producing sound here.
 * mciSendCommandA is the entry point; MCI_OPEN validates a file and stores a device under a new
 * number, and the other commands look that number up first. Devices hold lengths and positions in
 * samples, and FromSamples and ToSamples convert at the edge to the time format the caller chose.
 * Devices, events and counters live in the current Win32 state, which the test controls read and
 * change.
 */
#include "platform/win32/Win32Mci.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "base/ByteCursor.h"
#include "platform/win32/Win32MciTesting.h"
#include "platform/win32/Win32Mmio.h"
#include "platform/win32/Win32State.h"

namespace {

constexpr FOURCC kWaveFormType = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kWaveFormatChunk = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kWaveDataChunk = mmioFOURCC('d', 'a', 't', 'a');

// The format record: tag, channels, rate, bytes per second, block
// alignment, bits per sample (16 bytes); then the extension's size and, for
// WAVE_FORMAT_EXTENSIBLE, valid bits, channel mask and the sub-format (40
// bytes in all). Nothing beyond is read.
constexpr uint32_t kBasicFormatBytes = 16;
constexpr uint32_t kExtensibleFormatBytes = 40;
// Valid bits (2), channel mask (4) and sub-format (16) make 22 bytes; with the 16 basic bytes and
// the 2 of the size field itself that is 40.
constexpr uint16_t kExtensibleExtensionBytes = 22;
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr char kDeviceType[] = "waveaudio";
constexpr char kWaveExtension[] = ".wav";
constexpr uint64_t kMillisecondsPerSecond = 1000;

struct ErrorText {
    MCIERROR error;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, "The device is not open."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The device does not know this command."},
    {MCIERR_INVALID_DEVICE_NAME, "There is no such device."},
    {MCIERR_MISSING_PARAMETER, "The command needs a parameter that was not given."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The device cannot do this."},
    {MCIERR_FILE_NOT_FOUND, "The file was not found."},
    {MCIERR_EXTENSION_NOT_FOUND, "No device plays files with this extension."},
    {MCIERR_OUTOFRANGE, "The position is out of range."},
    {MCIERR_BAD_TIME_FORMAT, "The time format is not known."},
    {MCIERR_INVALID_FILE, "The file is not a WAVE file that the device plays."},
    {MCIERR_NULL_PARAMETER_BLOCK, "The command has no parameter record."},
};

Win32MultimediaState& Multimedia() { return Win32CurrentState().multimedia; }

// Closes the mmio file when it goes.
struct MmioFile {
    // May be null after a failed open. Owning it here lets ReadWaveFormat return early at each
    // check without leaking the file.
    HMMIO handle;
    ~MmioFile() {
        if (handle) mmioClose(handle, 0);
    }
};

// Besides matching the format to the device, this guarantees that samplesPerSecond and blockAlign
// are not zero, which the later divisions depend on. 16-bit stereo needs a block of 2 * 2 = 4
// bytes.
bool Accepted(const Win32WaveDevice& d) {
    const bool sizeKnown = d.bitsPerSample == 8 || d.bitsPerSample == 16;
    return sizeKnown && d.channels != 0 && d.samplesPerSecond != 0 &&
           uint32_t{d.blockAlign} == uint32_t{d.channels} * (d.bitsPerSample / 8u);
}

// Reads the format of the WAVE file element into device.
MCIERROR ReadWaveFormat(const char* element, Win32WaveDevice* device) {
    MmioFile file{mmioOpenA(element, nullptr, MMIO_READ | MMIO_ALLOCBUF)};
    if (!file.handle) return MCIERR_FILE_NOT_FOUND;
    // The form stays the parent of both chunk searches below, which keeps them inside this RIFF
    // form.
    MMCKINFO form;
    form.fccType = kWaveFormType;
    if (mmioDescend(file.handle, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return MCIERR_INVALID_FILE;
    MMCKINFO format;
    format.ckid = kWaveFormatChunk;
    if (mmioDescend(file.handle, &format, &form, MMIO_FINDCHUNK) != MMSYSERR_NOERROR ||
        format.cksize < kBasicFormatBytes)
        return MCIERR_INVALID_FILE;
    uint8_t bytes[kExtensibleFormatBytes] = {};
    // Reads at most 40 bytes: a chunk of 18 is read whole, and one of 60 is cut to the part
    // understood here.
    const auto wanted = static_cast<int32_t>(std::min<uint32_t>(format.cksize, sizeof bytes));
    const int32_t got = mmioRead(file.handle, reinterpret_cast<char*>(bytes), wanted);
    if (got != wanted) return MCIERR_INVALID_FILE;

    ByteCursor cursor(bytes, static_cast<size_t>(got), ByteOrder::Little);
    device->formatTag = cursor.U16();
    device->channels = cursor.U16();
    device->samplesPerSecond = cursor.U32();
    device->averageBytesPerSecond = cursor.U32();
    device->blockAlign = cursor.U16();
    device->bitsPerSample = cursor.U16();
    if (device->formatTag == WAVE_FORMAT_EXTENSIBLE) {
        const uint16_t extension = cursor.U16();
        cursor.Skip(2 + 4);  // valid bits, channel mask
        const uint8_t* subFormat = cursor.Take(sizeof kPcmSubFormat);
        // The null test must come before memcmp: an extensible tag in a 16-byte chunk leaves no
        // bytes for the sub-format.
        if (!subFormat || extension < kExtensibleExtensionBytes ||
            std::memcmp(subFormat, kPcmSubFormat, sizeof kPcmSubFormat) != 0)
            return MCIERR_INVALID_FILE;
    } else if (device->formatTag != WAVE_FORMAT_PCM) {
        return MCIERR_INVALID_FILE;
    }
    // Only a record that was read in full and passed Accepted goes on, so blockAlign can divide
    // the data size below.
    if (!cursor.Ok() || !Accepted(*device)) return MCIERR_INVALID_FILE;

    // Leaves the format chunk, so that the search for the data chunk starts behind it and not
    // within its bytes.
    mmioAscend(file.handle, &format, 0);
    MMCKINFO data;
    data.ckid = kWaveDataChunk;
    if (mmioDescend(file.handle, &data, &form, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return MCIERR_INVALID_FILE;
    // Counts whole blocks, one sample for all channels together: 10 bytes in blocks of 4 are 2
    // samples.
    device->totalSamples = data.cksize / device->blockAlign;
    return 0;
}

bool EndsWithWaveExtension(const char* element) {
    const size_t length = std::strlen(element), extension = std::strlen(kWaveExtension);
    // The length is compared first, so that the pointer cannot start before the name. Case is
    // ignored: "A.WAV" passes.
    return length >= extension && strcasecmp(element + length - extension, kWaveExtension) == 0;
}

MCIERROR Open(uint32_t flags, MCI_OPEN_PARMSA* open) {
    // Only opening a file is supported; a device without an element is refused. A device type,
    // when given, decides alone, and the name's extension matters only without one.
    if (!(flags & MCI_OPEN_ELEMENT) || !open->lpstrElementName) return MCIERR_UNSUPPORTED_FUNCTION;
    if (flags & MCI_OPEN_TYPE) {
        if (!open->lpstrDeviceType || strcasecmp(open->lpstrDeviceType, kDeviceType) != 0)
            return MCIERR_INVALID_DEVICE_NAME;
    } else if (!EndsWithWaveExtension(open->lpstrElementName)) {
        return MCIERR_EXTENSION_NOT_FOUND;
    }
    // Filled in locally and stored only on success, so a refused file uses up no device number and
    // leaves no entry behind.
    Win32WaveDevice device;
    if (const MCIERROR error = ReadWaveFormat(open->lpstrElementName, &device)) return error;
    auto& state = Multimedia();
    const MCIDEVICEID id = state.nextDevice++;
    state.devices[id] = device;
    open->wDeviceID = id;
    return 0;
}

// A count of samples in the device's time format, and back.
uint64_t FromSamples(const Win32WaveDevice& d, uint64_t samples) {
    if (d.timeFormat == MCI_FORMAT_SAMPLES) return samples;
    if (d.timeFormat == MCI_FORMAT_BYTES) return samples * d.blockAlign;
    // Rounds down: 22050 samples at 44100 per second are 500 ms.
    return samples * kMillisecondsPerSecond / d.samplesPerSecond;
}
// Rounds down like FromSamples, so a length reported by Status and passed back as MCI_TO does not
// pass the end: 100 samples at 44100 per second read as 2 ms, which come back as 88. For the split
// sum, 1500 ms at 22050 per second are 22050 + 11025 = 33075 samples.
uint64_t ToSamples(const Win32WaveDevice& d, uint64_t value) {
    if (d.timeFormat == MCI_FORMAT_SAMPLES) return value;
    if (d.timeFormat == MCI_FORMAT_BYTES) return value / d.blockAlign;
    // In two parts, so that no product passes 64 bits.
    return value / kMillisecondsPerSecond * d.samplesPerSecond +
           value % kMillisecondsPerSecond * d.samplesPerSecond / kMillisecondsPerSecond;
}

// Lengths and positions are answered in the device's current time format; the remaining items do
// not depend on it. An unknown item leaves dwReturn untouched.
MCIERROR Status(Win32WaveDevice& d, uint32_t flags, MCI_STATUS_PARMS* status) {
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    switch (status->dwItem) {
        case MCI_STATUS_LENGTH: status->dwReturn = FromSamples(d, d.totalSamples); break;
        // This is the start sample that Play stored; no command here moves it on as time passes.
        case MCI_STATUS_POSITION: status->dwReturn = FromSamples(d, d.positionSample); break;
        case MCI_STATUS_MODE: status->dwReturn = d.mode; break;
        case MCI_STATUS_MEDIA_PRESENT:
        case MCI_STATUS_READY: status->dwReturn = 1; break;
        case MCI_STATUS_TIME_FORMAT: status->dwReturn = d.timeFormat; break;
        case MCI_WAVE_OUTPUT: status->dwReturn = 0; break;
        case MCI_WAVE_STATUS_FORMATTAG: status->dwReturn = d.formatTag; break;
        case MCI_WAVE_STATUS_CHANNELS: status->dwReturn = d.channels; break;
        case MCI_WAVE_STATUS_SAMPLESPERSEC: status->dwReturn = d.samplesPerSecond; break;
        case MCI_WAVE_STATUS_AVGBYTESPERSEC: status->dwReturn = d.averageBytesPerSecond; break;
        case MCI_WAVE_STATUS_BLOCKALIGN: status->dwReturn = d.blockAlign; break;
        case MCI_WAVE_STATUS_BITSPERSAMPLE: status->dwReturn = d.bitsPerSample; break;
        case MCI_WAVE_STATUS_LEVEL: status->dwReturn = 0; break;  // nothing is recorded
        default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
    return 0;
}

MCIERROR Set(Win32WaveDevice& d, uint32_t flags, const MCI_SET_PARMS* set) {
    if (!(flags & MCI_SET_TIME_FORMAT)) return MCIERR_MISSING_PARAMETER;
    const uint32_t format = set->dwTimeFormat;
    if (format != MCI_FORMAT_MILLISECONDS && format != MCI_FORMAT_BYTES && format != MCI_FORMAT_SAMPLES)
        return MCIERR_BAD_TIME_FORMAT;
    // Nothing stored needs converting, because the device keeps samples; the new format applies
    // from the next command on.
    d.timeFormat = format;
    return 0;
}

MCIERROR Play(MCIDEVICEID id, Win32WaveDevice& d, uint32_t flags, const MCI_PLAY_PARMS* play) {
    // The parameter record may be missing only when neither flag asks for a value from it; play
    // then runs from the stored position to the end.
    if (!play && (flags & (MCI_FROM | MCI_TO))) return MCIERR_NULL_PARAMETER_BLOCK;
    const uint64_t from = (flags & MCI_FROM) ? ToSamples(d, play->dwFrom) : d.positionSample;
    const uint64_t to = (flags & MCI_TO) ? ToSamples(d, play->dwTo) : d.totalSamples;
    // Checked before anything changes, so a refused play leaves mode, position and event log as
    // they were. Equal ends pass as an empty range, and the bound by totalSamples lets the casts
    // below keep the full values.
    if (from > to || to > d.totalSamples) return MCIERR_OUTOFRANGE;
    d.mode = MCI_MODE_PLAY;
    d.positionSample = static_cast<uint32_t>(from);
    Multimedia().events.push_back(
        {Win32MciEventKind::Play, id, static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
    return 0;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID id, uint32_t message, uint32_t flags, uintptr_t parameters) {
    // Handled before the lookup, since no device exists yet and id has no meaning for this
    // message.
    if (message == MCI_OPEN) {
        if (!parameters) return MCIERR_NULL_PARAMETER_BLOCK;
        return Open(flags, reinterpret_cast<MCI_OPEN_PARMSA*>(parameters));
    }
    auto& state = Multimedia();
    auto found = state.devices.find(id);
    if (found == state.devices.end()) return MCIERR_INVALID_DEVICE_ID;
    Win32WaveDevice& device = found->second;
    switch (message) {
        case MCI_STATUS:
            if (!parameters) return MCIERR_NULL_PARAMETER_BLOCK;
            return Status(device, flags, reinterpret_cast<MCI_STATUS_PARMS*>(parameters));
        case MCI_SET:
            if (!parameters) return MCIERR_NULL_PARAMETER_BLOCK;
            return Set(device, flags, reinterpret_cast<const MCI_SET_PARMS*>(parameters));
        // A null record goes through here, unlike in the cases above, because Play decides from
        // the flags whether it needs one.
        case MCI_PLAY: return Play(id, device, flags, reinterpret_cast<const MCI_PLAY_PARMS*>(parameters));
        case MCI_STOP:
            // The position is kept, so a later play without MCI_FROM starts where the last one
            // did.
            device.mode = MCI_MODE_STOP;
            state.events.push_back({Win32MciEventKind::Stop, id, 0, 0});
            return 0;
        case MCI_CLOSE:
            // The reference device is dead after this, so the event is built from id alone.
            state.devices.erase(found);
            state.events.push_back({Win32MciEventKind::Close, id, 0, 0});
            return 0;
        default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

bool mciGetErrorStringA(MCIERROR error, char* text, uint32_t size) {
    // Stays empty for an unknown error, which then writes an empty text and answers false.
    const char* found = "";
    for (const ErrorText& entry : kErrorTexts)
        if (entry.error == error) found = entry.text;
    if (text && size > 0) {
        // One byte is reserved for the terminator: a size of 5 copies 4 characters. The result
        // tells whether the error is known, even when the text was cut or no buffer was given.
        const size_t length = std::min<size_t>(std::strlen(found), size - 1);
        std::memcpy(text, found, length);
        text[length] = '\0';
    }
    return *found != '\0';
}

uint32_t waveOutGetNumDevs() { return Multimedia().waveOutDevices; }

// A reference to the live log, not a copy: later commands add to it and Win32ClearMciEvents
// empties it.
const std::vector<Win32MciEvent>& Win32MciEvents() { return Multimedia().events; }
void Win32ClearMciEvents() { Multimedia().events.clear(); }
int32_t Win32OpenMciDevices() { return static_cast<int32_t>(Multimedia().devices.size()); }
void Win32SetWaveOutDeviceCount(uint32_t count) { Multimedia().waveOutDevices = count; }
uint32_t Win32MmioOpenCount() { return Multimedia().mmioOpens; }
