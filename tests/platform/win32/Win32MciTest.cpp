/*
 * Checks the MCI wave-audio commands on small wave files built in memory. OpenFile writes such a
 * file and opens it as a device, and the id it hands out drives Status, SetFormat and Play, each
 * of which wraps one mciSendCommandA call and its parameter record. Positions and lengths are in
 * the device's current time format, so a SetFormat changes what later numbers mean. Plays, stops
 * and closes are logged in Win32MciEvents, with play ranges in samples whatever the format.
 */
#include "platform/win32/Win32Mci.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32MciTesting.h"
#include "tests/platform/win32/Win32TestFolder.h"
#include "tests/platform/win32/WaveBuilder.h"

namespace {

using namespace wave_builder;

// mciSendCommandA takes the address of its parameter record as an integer. The helpers pass the
// address of a local and read any results from it before returning.
uintptr_t Record(void* parameters) { return reinterpret_cast<uintptr_t>(parameters); }

class Win32MciTest : public ::testing::Test {
protected:
    // Writes bytes as name under T:\Sounds and opens it as an element.
    MCIERROR OpenFile(const std::string& name, const std::string& bytes, MCIDEVICEID* id,
                      const char* type = nullptr) {
        folder_.MakeFile("Sounds/" + name, bytes);
        const std::string path = folder_.Win("Sounds\\" + name);
        MCI_OPEN_PARMSA open;
        open.lpstrElementName = path.c_str();
        open.lpstrDeviceType = type;
        // MCI_OPEN_TYPE goes along only when a type is given. Without it the device is chosen by
        // the file's extension, which OpenFailures relies on.
        const MCIERROR error =
            mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT | (type ? MCI_OPEN_TYPE : 0), Record(&open));
        *id = open.wDeviceID;
        return error;
    }
    // Returns dwReturn even when the command fails, so a caller that needs to tell a failure from
    // a value must pass error.
    uintptr_t Status(MCIDEVICEID id, uint32_t item, MCIERROR* error = nullptr) {
        MCI_STATUS_PARMS status;
        status.dwItem = item;
        const MCIERROR result = mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, Record(&status));
        if (error) *error = result;
        return status.dwReturn;
    }
    MCIERROR SetFormat(MCIDEVICEID id, uint32_t format) {
        MCI_SET_PARMS set;
        set.dwTimeFormat = format;
        return mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT, Record(&set));
    }
    // Both ends are in the device's current time format: milliseconds after opening, until
    // SetFormat changes it.
    MCIERROR Play(MCIDEVICEID id, uint32_t from, uint32_t to) {
        MCI_PLAY_PARMS play;
        play.dwFrom = from;
        play.dwTo = to;
        return mciSendCommandA(id, MCI_PLAY, MCI_FROM | MCI_TO, Record(&play));
    }
    Win32TestFolder folder_;
};

TEST_F(Win32MciTest, OpensAWaveElementAndAnswersItsStatus) {
    MCIDEVICEID id = 0;
    // 16-bit stereo at 22,050 Hz, 2,205 sample frames (0.1 s).
    ASSERT_EQ(OpenFile("voice.WAV", PcmWave(2, 22050, 16, 2205), &id), 0u);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Win32OpenMciDevices(), 1);
    struct Item {
        uint32_t item;
        uintptr_t value;
    };
    // The rates follow from the format: 2 channels of 2 bytes make a block of 4, and 22,050 blocks
    // a second make 88,200 bytes.
    const Item items[] = {
        {MCI_STATUS_READY, 1},
        {MCI_STATUS_TIME_FORMAT, MCI_FORMAT_MILLISECONDS},
        {MCI_STATUS_LENGTH, 100},  // 2,205 / 22,050 s
        {MCI_STATUS_POSITION, 0},
        {MCI_STATUS_MODE, MCI_MODE_STOP},
        {MCI_WAVE_OUTPUT, 0},
        {MCI_WAVE_STATUS_FORMATTAG, WAVE_FORMAT_PCM},
        {MCI_WAVE_STATUS_AVGBYTESPERSEC, 88200},
        {MCI_WAVE_STATUS_BITSPERSAMPLE, 16},
        {MCI_WAVE_STATUS_BLOCKALIGN, 4},
        {MCI_WAVE_STATUS_CHANNELS, 2},
        {MCI_WAVE_STATUS_LEVEL, 0},
        {MCI_WAVE_STATUS_SAMPLESPERSEC, 22050},
    };
    for (const Item& item : items) {
        // Starts non-zero, so the check below passes only if Status stored a success.
        MCIERROR error = 1;
        EXPECT_EQ(Status(id, item.item, &error), item.value) << item.item;
        EXPECT_EQ(error, 0u);
    }
    // The same 0.1 s reads as 2,205 in samples and 2,205 x 4 = 8,820 in bytes.
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_SAMPLES), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 2205u);
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_BYTES), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 8820u);
    EXPECT_EQ(SetFormat(id, 3), MCIERR_BAD_TIME_FORMAT);
    MCIERROR error = 0;
    Status(id, 0x1234, &error);
    EXPECT_EQ(error, MCIERR_UNSUPPORTED_FUNCTION);
    MCI_STATUS_PARMS status;
    // Separate codes tell the refusals apart: a status call without the item flag, one without a
    // parameter record, and an unknown command.
    EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, 0, Record(&status)), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, 0), MCIERR_NULL_PARAMETER_BLOCK);
    EXPECT_EQ(mciSendCommandA(id, 0x0999, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
}

TEST_F(Win32MciTest, PlaysAreRecordedInSamples) {
    MCIDEVICEID id = 0;
    // 4,000 samples at 8,000 Hz last 500 ms, so the first play, from 100 to 200 ms, lies inside
    // the file.
    ASSERT_EQ(OpenFile("tone.wav", PcmWave(1, 8000, 8, 4000), &id), 0u);
    // Milliseconds: 100 ms .. 200 ms are samples 800 .. 1600.
    ASSERT_EQ(Play(id, 100, 200), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_SAMPLES), 0u);
    // The end may equal the length: 4,000 is accepted and 4,001 is not. A start after the end is
    // refused as well.
    ASSERT_EQ(Play(id, 0, 4000), 0u);
    EXPECT_EQ(Play(id, 10, 4001), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Play(id, 11, 10), MCIERR_OUTOFRANGE);
    ASSERT_EQ(mciSendCommandA(id, MCI_STOP, MCI_WAIT, 0), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
    EXPECT_EQ(Win32OpenMciDevices(), 0);

    const std::vector<Win32MciEvent>& events = Win32MciEvents();
    // Two plays, the stop and the close. The two refused plays left no event.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Win32MciEventKind::Play);
    EXPECT_EQ(events[0].fromSample, 800u);
    EXPECT_EQ(events[0].toSample, 1600u);
    EXPECT_EQ(events[1].fromSample, 0u);
    EXPECT_EQ(events[1].toSample, 4000u);
    EXPECT_EQ(events[2].kind, Win32MciEventKind::Stop);
    EXPECT_EQ(events[3].kind, Win32MciEventKind::Close);
    // The event still carries the id after the device has been closed.
    EXPECT_EQ(events[3].device, id);

    // The closed device is gone.
    EXPECT_EQ(Play(id, 0, 1), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(mciSendCommandA(id, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(Win32MciTest, OpenFailures) {
    const std::string good = PcmWave(1, 8000, 8, 10);
    struct Case {
        const char* label;
        const char* name;
        std::string bytes;
        const char* type;
        MCIERROR error;
    };
    // The first two rows open the same bytes under the same name: an unknown extension fails
    // unless the device type is named. The format rows show that a correct RIFF file is still
    // refused when its samples are float or 24-bit.
    const Case cases[] = {
        {"no .wav extension", "voice.snd", good, nullptr, MCIERR_EXTENSION_NOT_FOUND},
        {"device named", "voice.snd", good, "WaveAudio", 0},
        {"another device", "voice.wav", good, "sequencer", MCIERR_INVALID_DEVICE_NAME},
        {"not RIFF", "text.wav", "hello, world", nullptr, MCIERR_INVALID_FILE},
        {"float samples", "float.wav", Riff(Chunk("fmt ", Format(1, 8000, 32, 4, 3)) + Chunk("data", "abcd")),
         nullptr, MCIERR_INVALID_FILE},
        {"24-bit PCM", "deep.wav", Riff(Chunk("fmt ", Format(1, 8000, 24)) + Chunk("data", "abc")), nullptr,
         MCIERR_INVALID_FILE},
        {"extensible float", "xf.wav", Riff(Chunk("fmt ", ExtensibleFormat(2, 8000, 16, false)) + Chunk("data", "")),
         nullptr, MCIERR_INVALID_FILE},
        {"extensible cut short", "xs.wav", Riff(Chunk("fmt ", ExtensibleFormat(2, 8000, 16).substr(0, 30))),
         nullptr, MCIERR_INVALID_FILE},
        {"no data", "nodata.wav", Riff(Chunk("fmt ", Format(1, 8000, 8))), nullptr, MCIERR_INVALID_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MCIDEVICEID id = 0;
        EXPECT_EQ(OpenFile(c.name, c.bytes, &id, c.type), c.error);
        // A successful open has to be closed here, because the test ends by expecting no open
        // devices. That final count also shows that failed opens leave none behind.
        if (c.error == 0) mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0);
    }
    MCI_OPEN_PARMSA open;
    const std::string missing = folder_.Win("Sounds\\missing.wav");
    open.lpstrElementName = missing.c_str();
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, Record(&open)), MCIERR_FILE_NOT_FOUND);
    // The path is still set in the record, but without MCI_OPEN_ELEMENT the open is not supported.
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, 0, Record(&open)), MCIERR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, 0), MCIERR_NULL_PARAMETER_BLOCK);
    EXPECT_EQ(Win32OpenMciDevices(), 0);
}

TEST_F(Win32MciTest, ErrorTextsAndOutputDevices) {
    char text[128];
    EXPECT_TRUE(mciGetErrorStringA(MCIERR_FILE_NOT_FOUND, text, sizeof text));
    EXPECT_STREQ(text, "The file was not found.");
    // Room for 5 characters gives the first 4 and a terminator.
    EXPECT_TRUE(mciGetErrorStringA(MCIERR_FILE_NOT_FOUND, text, 5));
    EXPECT_STREQ(text, "The ");
    // An unknown code returns FALSE and still writes an empty string, replacing the "The " left by
    // the call before.
    EXPECT_FALSE(mciGetErrorStringA(12345, text, sizeof text));
    EXPECT_STREQ(text, "");

    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    // One output device is present by default; 0 presents a machine without sound output.
    Win32SetWaveOutDeviceCount(0);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

}  // namespace
