#include "engine/scene/BackgroundMovie.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32AviTesting.h"
#include "tests/engine/port/PortFilesFixture.h"
#include "tests/platform/win32/AviBuilder.h"

namespace {

using avi_builder::Avi;
using avi_builder::Video;

class BackgroundMovieTest : public PortFilesTest {
protected:
    // Writes bytes as Movies\name and describes it by the folder's volume
    // and id.
    ToolboxFileSpec MovieFile(const std::string& bytes, const std::string& name = "clip.avi") {
        folder_.MakeFile("Movies/" + name, bytes);
        unsigned char folderName[256];
        ToolboxCToLengthPrefixed(folder_.Win("Movies").c_str(), folderName);
        CatalogRecord record;
        record.name = folderName;
        EXPECT_EQ(ToolboxResolvePath(&record, 0), 0);
        ToolboxFileSpec spec;
        spec.volume = record.volume;
        spec.parentId = record.folderId;
        ToolboxCToLengthPrefixed(name.c_str(), spec.name);
        return spec;
    }
    int32_t height_ = -1, width_ = -1, frames_ = -1;
    float rate_ = -1.0f;
    PGETFRAME reader_ = nullptr;
};

Video TwoFrames() {
    Video v;
    v.width = 3;
    v.height = 2;
    v.rate = 30000;
    v.scale = 1001;
    v.frames = {std::string(24, 'a'), std::string(24, 'b')};
    return v;
}

TEST_F(BackgroundMovieTest, OpenReportsTheMovieAndCloseReleasesIt) {
    const ToolboxFileSpec spec = MovieFile(Avi(TwoFrames()));
    ASSERT_EQ(BackgroundMovie::Open(spec, &height_, &width_, &frames_, &rate_, &reader_), 0);
    EXPECT_EQ(height_, 2);
    EXPECT_EQ(width_, 3);
    EXPECT_EQ(frames_, 2);
    EXPECT_FLOAT_EQ(rate_, 30000.0f / 1001.0f);
    ASSERT_NE(reader_, nullptr);
    const BackgroundMovieState& state = GetBackgroundMovieState();
    EXPECT_EQ(state.reader, reader_);
    EXPECT_NE(state.file, nullptr);
    EXPECT_NE(state.stream, nullptr);
    EXPECT_EQ(state.info.dwWidth, 3u);
    EXPECT_NE(AVIStreamGetFrame(reader_, 1), nullptr);
    EXPECT_EQ(Win32AviOpenFiles(), 1u);
    EXPECT_EQ(Win32AviUsers(), 1u);

    BackgroundMovie::Close();
    EXPECT_EQ(state.file, nullptr);
    EXPECT_EQ(state.stream, nullptr);
    EXPECT_EQ(state.reader, nullptr);
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
    EXPECT_EQ(Win32AviUsers(), 0u);
}

TEST_F(BackgroundMovieTest, FailuresGiveTheFailingStepsCode) {
    Video scaleZero = TwoFrames();
    scaleZero.scale = 0;
    Video noVideo = TwoFrames();
    noVideo.video = false;
    noVideo.audioFirst = true;
    noVideo.totalFrames = 9;
    Video compressed = TwoFrames();
    compressed.compression = 0x47504A4D;  // MJPG
    struct Case {
        const char* label;
        std::string bytes;
        int32_t result;
        int32_t height, width, frames;
        float rate;
        bool stream;
    };
    const Case cases[] = {
        {"scale 0: a rate of 0", Avi(scaleZero), 0, 2, 3, 2, 0.0f, true},
        // The size and count read stay reported; the rate is avih's 25.
        {"no video stream", Avi(noVideo), AVIERR_NODATA, 2, 3, 9, 25.0f, false},
        {"compressed video: no reader", Avi(compressed), kBackgroundMovieNoReader, 2, 3, 2, 30000.0f / 1001.0f,
         true},
        // Nothing read: the rate is left as it was.
        {"not an AVI", std::string("RIFF\x04\0\0\0WAVE", 12), AVIERR_BADFORMAT, 0, 0, 0, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rate_ = -1.0f;
        EXPECT_EQ(BackgroundMovie::Open(MovieFile(c.bytes), &height_, &width_, &frames_, &rate_, &reader_), c.result);
        EXPECT_EQ(height_, c.height);
        EXPECT_EQ(width_, c.width);
        EXPECT_EQ(frames_, c.frames);
        EXPECT_FLOAT_EQ(rate_, c.rate);
        EXPECT_EQ(reader_ != nullptr, c.result == 0);
        EXPECT_EQ(GetBackgroundMovieState().stream != nullptr, c.stream);
        BackgroundMovie::Close();
        EXPECT_EQ(Win32AviOpenFiles(), 0u);
        EXPECT_EQ(Win32AviUsers(), 0u);
    }
}

TEST_F(BackgroundMovieTest, APathThatDoesNotFitFailsTheOpen) {
    // Folder "T:\Movies" + '\' + a 255-character name passes 259 characters:
    // the open fails instead of opening a cut name.
    const std::string longName = std::string(251, 'm') + ".avi";
    ToolboxFileSpec spec = MovieFile(Avi(TwoFrames()), "clip.avi");
    ToolboxCToLengthPrefixed(longName.c_str(), spec.name);
    EXPECT_EQ(BackgroundMovie::Open(spec, &height_, &width_, &frames_, &rate_, &reader_),
              kBackgroundMoviePathTooLong);
    EXPECT_EQ(GetBackgroundMovieState().file, nullptr);
    BackgroundMovie::Close();
    EXPECT_EQ(Win32AviUsers(), 0u);

    ToolboxFileSpec unknown = MovieFile(Avi(TwoFrames()));
    unknown.parentId = 999999;
    EXPECT_EQ(BackgroundMovie::Open(unknown, &height_, &width_, &frames_, &rate_, &reader_),
              kBackgroundMoviePathTooLong);
    BackgroundMovie::Close();
}

}  // namespace
