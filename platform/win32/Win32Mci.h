// Sound through the Media Control Interface of the Windows stand-in.
//
// Provides: mciSendCommandA for one device type, "waveaudio", with the
// commands open, status, set, play, stop and close; mciGetErrorStringA; and
// waveOutGetNumDevs.
//
// The device is silent: a play sends nothing anywhere, returns at once and
// is recorded, as is every stop and close (Win32MciTesting.h), so tests see
// what would have been heard. No notification is ever posted.
//
// Opening an element reads the WAVE file's header through mmio
// (Win32Mmio.h): the "RIFF" form of type "WAVE", its "fmt " chunk, then its
// "data" chunk after the format. The device accepts PCM of 8 or 16 bits per
// sample, and WAVE_FORMAT_EXTENSIBLE whose sub-format is PCM of 8 or 16 bits.
// The open fails with MCIERR_INVALID_FILE for anything else, and for a
// "fmt " chunk under 16 bytes, 0 channels, a sample rate of 0 or a block
// alignment other than channels x bytes per sample. The length is the whole
// samples (blocks) of the "data" chunk. A missing file gives
// MCIERR_FILE_NOT_FOUND. An element opened without a device type must end
// in ".wav" (any case) as Windows chooses devices by extension.
//
// Positions and lengths are in the device's time format: milliseconds (the
// default), bytes or samples. A play runs from MCI_FROM (else the position)
// to MCI_TO (else the end); a range past the end or reversed fails with
// MCIERR_OUTOFRANGE.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

using MCIDEVICEID = uint32_t;
using MCIERROR = uint32_t;

// Commands.
inline constexpr uint32_t MCI_OPEN = 0x0803;
inline constexpr uint32_t MCI_CLOSE = 0x0804;
inline constexpr uint32_t MCI_PLAY = 0x0806;
inline constexpr uint32_t MCI_STOP = 0x0808;
inline constexpr uint32_t MCI_SET = 0x080D;
inline constexpr uint32_t MCI_STATUS = 0x0814;

// Flags.
inline constexpr uint32_t MCI_NOTIFY = 0x1;
inline constexpr uint32_t MCI_WAIT = 0x2;
inline constexpr uint32_t MCI_FROM = 0x4;
inline constexpr uint32_t MCI_TO = 0x8;
inline constexpr uint32_t MCI_OPEN_SHAREABLE = 0x100;
inline constexpr uint32_t MCI_OPEN_ELEMENT = 0x200;
inline constexpr uint32_t MCI_OPEN_ALIAS = 0x400;
inline constexpr uint32_t MCI_OPEN_TYPE = 0x2000;
inline constexpr uint32_t MCI_STATUS_ITEM = 0x100;
inline constexpr uint32_t MCI_SET_TIME_FORMAT = 0x400;

// Status items.
inline constexpr uint32_t MCI_STATUS_LENGTH = 1;
inline constexpr uint32_t MCI_STATUS_POSITION = 2;
inline constexpr uint32_t MCI_STATUS_MODE = 4;
inline constexpr uint32_t MCI_STATUS_MEDIA_PRESENT = 5;
inline constexpr uint32_t MCI_STATUS_TIME_FORMAT = 6;
inline constexpr uint32_t MCI_STATUS_READY = 7;
inline constexpr uint32_t MCI_WAVE_STATUS_FORMATTAG = 0x4001;
inline constexpr uint32_t MCI_WAVE_STATUS_CHANNELS = 0x4002;
inline constexpr uint32_t MCI_WAVE_STATUS_SAMPLESPERSEC = 0x4003;
inline constexpr uint32_t MCI_WAVE_STATUS_AVGBYTESPERSEC = 0x4004;
inline constexpr uint32_t MCI_WAVE_STATUS_BLOCKALIGN = 0x4005;
inline constexpr uint32_t MCI_WAVE_STATUS_BITSPERSAMPLE = 0x4006;
inline constexpr uint32_t MCI_WAVE_STATUS_LEVEL = 0x4007;
// The output device in use (always the first).
inline constexpr uint32_t MCI_WAVE_OUTPUT = 0x00800000;

// Modes.
inline constexpr uint32_t MCI_MODE_STOP = 525;
inline constexpr uint32_t MCI_MODE_PLAY = 526;

// Time formats.
inline constexpr uint32_t MCI_FORMAT_MILLISECONDS = 0;
inline constexpr uint32_t MCI_FORMAT_BYTES = 8;
inline constexpr uint32_t MCI_FORMAT_SAMPLES = 9;

// Format tags.
inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Errors (0 is success).
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
inline constexpr MCIERROR MCIERR_EXTENSION_NOT_FOUND = 281;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
inline constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = 293;
inline constexpr MCIERROR MCIERR_INVALID_FILE = 296;
inline constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = 297;

struct MCI_OPEN_PARMSA {
    uintptr_t dwCallback = 0;
    MCIDEVICEID wDeviceID = 0;  // out
    const char* lpstrDeviceType = nullptr;
    const char* lpstrElementName = nullptr;
    const char* lpstrAlias = nullptr;
};
struct MCI_STATUS_PARMS {
    uintptr_t dwCallback = 0;
    uintptr_t dwReturn = 0;  // out
    uint32_t dwItem = 0;
    uint32_t dwTrack = 0;
};
struct MCI_SET_PARMS {
    uintptr_t dwCallback = 0;
    uint32_t dwTimeFormat = 0;
    uint32_t dwAudio = 0;
};
struct MCI_PLAY_PARMS {
    uintptr_t dwCallback = 0;
    uint32_t dwFrom = 0;
    uint32_t dwTo = 0;
};
struct MCI_GENERIC_PARMS {
    uintptr_t dwCallback = 0;
};

// What the silent device did.
enum class Win32MciEventKind : uint8_t { Play, Stop, Close };
struct Win32MciEvent {
    Win32MciEventKind kind = Win32MciEventKind::Play;
    MCIDEVICEID device = 0;
    uint32_t fromSample = 0;  // plays: the range in samples
    uint32_t toSample = 0;
};

// Sends a command to a device (MCI_OPEN: device 0; the new id comes back in
// the open record); parameters is the address of the command's record.
WIN32_EXPORT MCIERROR mciSendCommandA(MCIDEVICEID device, uint32_t message, uint32_t flags, uintptr_t parameters);
// The text of an error, cut to size bytes with its terminator; false (an
// empty text) for a code that is not an error of the stand-in.
WIN32_EXPORT bool mciGetErrorStringA(MCIERROR error, char* text, uint32_t size);
// The number of wave output devices: 1 (the silent one) unless a test set
// another count (Win32MciTesting.h).
WIN32_EXPORT uint32_t waveOutGetNumDevs();
