/*
 * Tests the movie settings of a scene: frame count and loop, current frame, output size, frame
 * rate, sound track, background movie and the text block of older scene files. Many tests start
 * from a Scene, which brings its own MovieInfo, and follow a change of count or rate to the keys,
 * the output range, the track and the owner, which hears of it through numbered messages. The
 * current movie settings, the out-of-memory flag, the alert list and the count of open AVI files
 * are shared program state, so tests clear them or compare with a value taken beforehand.
 */
#include "engine/scene/MovieInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <stdlib.h>
#include <zlib.h>
#include <unistd.h>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/OpenStream.h"
#include "engine/port/PString.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/ReadSceneFile.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxResources.h"
#include "engine/scene/BackgroundMovie.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/win32/Win32AviTesting.h"
#include "tests/engine/port/PortFilesFixture.h"
#include "tests/engine/scene/BackgroundMovieSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/scene/SoundTrackDoubles.h"
#include "tests/platform/win32/AviBuilder.h"

namespace {

class MovieInfoTest : public ModelTest {
protected:
    // A scene whose movie has count frames (a scene starts with 1).
    MovieInfo* MovieOf(Scene& scene, int32_t count) {
        // Setting the count a movie already has returns -1, so for a count of 1 the call has to be
        // left out.
        if (count != 1) {
            EXPECT_EQ(scene.movieInfo->SetFrameCount(count, 0, false), 0);
        }
        return scene.movieInfo;
    }
};

TEST_F(MovieInfoTest, Defaults) {
    MovieInfo lone(nullptr);
    EXPECT_EQ(lone.GetFrameCount(), 0);
    EXPECT_EQ(lone.framesPerSecond, 30);
    EXPECT_EQ(lone.outputFramesPerSecond, 30);
    EXPECT_EQ(lone.outputWidth, 640);
    EXPECT_EQ(lone.outputHeight, 480);
    EXPECT_EQ(lone.viewWidth, 0);
    EXPECT_EQ(lone.resolution, 1.0f);
    EXPECT_EQ(lone.motionBlurAmount, 0.5f);
    EXPECT_EQ(lone.loopOption, 1);
    EXPECT_EQ(lone.realTime, 1);
    EXPECT_EQ(lone.bgMovieOn, 0);
    EXPECT_EQ(lone.lastMovieFrame, -1);
    EXPECT_EQ(CurrentMovieInfo(), nullptr);  // only Init makes it current
    // The first argument is the frame count: 12 frames are numbered 0 to 11.
    lone.Init(12, 1072);
    EXPECT_EQ(CurrentMovieInfo(), &lone);
    EXPECT_EQ(lone.outputType, 1);
    EXPECT_EQ(lone.GetLastFrame(), 11);
}

TEST_F(MovieInfoTest, DefaultMovieNameComesFromTheStringList) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    MovieInfo movie(nullptr);
    // The name is length-prefixed: element 0 holds the number of characters and the text starts at
    // element 1.
    const std::string name(reinterpret_cast<const char*>(movie.movieName + 1), movie.movieName[0]);
    EXPECT_EQ(name, "Untitled Movie");
}

TEST_F(MovieInfoTest, ViewSizeComesFromTheScene) {
    Scene scene(nullptr, nullptr);
    // The sides come as top, left, bottom, right, so the width is 320 - 20 = 300. The bottom side
    // is clamped before the subtraction: 40010 becomes 32767, and less the top of 10 that gives
    // 32757. Clamping the difference of 40000 instead would give 32767.
    scene.SetViewRect(10, 20, 40010, 320);
    MovieInfo movie(&scene);
    EXPECT_EQ(movie.viewWidth, 300);
    EXPECT_EQ(movie.viewHeight, 32767 - 10);  // clamped to 16 bits
}

// One call of SetFrameCount: the state before it, the new count, and the status and state expected
// after it. Status 0 means changed, -1 that the count was the same already, and -2 that it was
// below 1. With -1 and -2 nothing in the movie moves.
struct FrameCountCase {
    const char* label;
    int32_t from, loopStart, loopEnd;
    float current;
    int32_t to;
    int32_t status;
    int32_t count, newLoopStart, newLoopEnd;
    float newCurrent;
    int32_t outputEnd;
};

// A loop end on the last frame moves along with a grow, 29 to 59, while an inner one such as 10
// stays. In a shrink to 20 frames a loop end beyond the range drops to 19, but a loop start or
// current frame beyond it returns to 0. Current frame 20 is already outside 0 to 19, so it too
// goes to 0 and not to 19.
TEST_F(MovieInfoTest, SetFrameCount) {
    const FrameCountCase cases[] = {
        {"same count", 30, 0, 29, 0, 30, -1, 30, 0, 29, 0, 0},
        {"zero", 30, 0, 29, 0, 0, -2, 30, 0, 29, 0, 0},
        {"negative", 30, 0, 29, 0, -5, -2, 30, 0, 29, 0, 0},
        {"grow with loop at the end", 30, 0, 29, 3, 60, 0, 60, 0, 59, 3, 59},
        {"grow with an inner loop end", 30, 0, 10, 3, 60, 0, 60, 0, 10, 3, 59},
        {"shrink", 60, 30, 59, 40, 20, 0, 20, 0, 19, 0, 19},
        {"shrink keeping the loop", 60, 2, 8, 5.5f, 20, 0, 20, 2, 8, 5.5f, 19},
        {"shrink onto the current frame", 60, 0, 59, 20, 20, 0, 20, 0, 19, 0, 19},
    };
    for (const FrameCountCase& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        MovieInfo* movie = MovieOf(scene, c.from);
        movie->SetLoopStart(c.loopStart);
        movie->SetLoopEnd(c.loopEnd);
        movie->SetCurrentFrame(c.current, 0, false);
        // Set by hand after the setup, whose own count change has moved it. A refused change
        // leaves this 0 in place, and an accepted one overwrites it with the new count less one.
        movie->outputEndFrame = 0;
        EXPECT_EQ(movie->SetFrameCount(c.to, 0, false), c.status);
        EXPECT_EQ(movie->GetFrameCount(), c.count);
        EXPECT_EQ(movie->loopStart, c.newLoopStart);
        EXPECT_EQ(movie->loopEnd, c.newLoopEnd);
        EXPECT_EQ(movie->GetCurrentFrame(), c.newCurrent);
        EXPECT_EQ(movie->outputEndFrame, c.outputEnd);
    }
}

// An output start that is still inside the movie stays, as 45 does with 50 frames. With 40 frames
// it lies outside and goes back to 0, not to the new last frame.
TEST_F(MovieInfoTest, OutputStartFrameFollowsAShrink) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 60);
    movie->outputStartFrame = 45;
    EXPECT_EQ(movie->SetFrameCount(50, 0, false), 0);
    EXPECT_EQ(movie->outputStartFrame, 45);
    EXPECT_EQ(movie->SetFrameCount(40, 0, false), 0);
    EXPECT_EQ(movie->outputStartFrame, 0);
}

TEST_F(MovieInfoTest, ConfirmedShrinkAsksAndIsRefusedWithoutSink) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    MovieInfo* movie = MovieOf(scene, 60);
    // The grow to 60 has sent messages of its own, which must not be counted with those of the
    // shrink.
    owner.sceneMessages.clear();
    EXPECT_EQ(movie->SetFrameCount(20, 0, true), -3);
    EXPECT_EQ(movie->GetFrameCount(), 60);
    // Message 1119 goes out before the question is answered, so it is there even when the shrink
    // is refused. Message 1177 follows only when the count has changed, as the accepted shrink
    // below shows.
    EXPECT_EQ(owner.SceneMessageNumbers(), std::vector<int32_t>{1119});

    // An answer of 2 has the same result as no sink at all, status -3 and the old count. An answer
    // of 1 lets the shrink go ahead.
    AnsweringSink no(2);
    SetMessageSink(&no);
    EXPECT_EQ(movie->SetFrameCount(20, 0, true), -3);
    AnsweringSink yes(1);
    SetMessageSink(&yes);
    owner.sceneMessages.clear();
    EXPECT_EQ(movie->SetFrameCount(20, 0, true), 0);
    EXPECT_EQ(movie->GetFrameCount(), 20);
    ASSERT_EQ(yes.alerts.size(), 1u);
    EXPECT_EQ(yes.alerts[0].kind, 2);
    EXPECT_EQ(yes.alerts[0].alertId, 137);
    EXPECT_EQ(yes.alerts[0].listId, 1031);
    EXPECT_EQ(yes.alerts[0].index, 3);
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{1119, 1177}));
    // A confirmed grow asks nothing.
    EXPECT_EQ(movie->SetFrameCount(25, 0, true), 0);
    EXPECT_EQ(yes.alerts.size(), 1u);
}

TEST_F(MovieInfoTest, NotEnoughMemoryRefusesTheChange) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 30);
    AnsweringSink sink(0);
    SetMessageSink(&sink);
    {
        // The inner block limits the refusal to this one call, so the checks and the end of the
        // scene run with arrays working again.
        RefusingArrays refuse;
        EXPECT_EQ(movie->SetFrameCount(60, 0, false), -4);
    }
    EXPECT_EQ(movie->GetFrameCount(), 30);
    // The shortage is reported by an alert even though the call asked for no confirmation.
    ASSERT_EQ(sink.alerts.size(), 1u);
    EXPECT_EQ(sink.alerts[0].alertId, 141);
    EXPECT_EQ(sink.alerts[0].kind, 2);
}

// The out-of-memory flag as each 1177 found it, in order, so its size also counts those messages.
// It is global because the function below, being a free function, cannot reach a test's locals.
std::vector<uint8_t> g_flagAt1177;
// Stands for an owner whose redraw runs out of memory on the first 1177.
void FailOnFrameCountChange(int32_t message) {
    // The flag is recorded before it is raised, so an entry shows the state in which SetFrameCount
    // sent the message. Raising it just once lets the message for the restored count go through
    // without a second failure.
    if (message != 1177) return;
    g_flagAt1177.push_back(OutOfMemoryFlag());
    if (g_flagAt1177.size() == 1) OutOfMemoryFlag() = 1;
}

TEST_F(MovieInfoTest, OutOfMemoryDuringAGrowRestoresTheCount) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    MovieInfo* movie = MovieOf(scene, 30);
    // Hooked up only after the setup, whose grow to 30 frames would otherwise use up the first
    // 1177 and raise the flag too early.
    owner.onSceneMessage = FailOnFrameCountChange;
    g_flagAt1177.clear();
    EXPECT_EQ(movie->SetFrameCount(60, 0, false), -5);
    EXPECT_EQ(movie->GetFrameCount(), 30);
    // The second 1177 is sent with the flag cleared; it is set again after.
    EXPECT_EQ(g_flagAt1177, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    EXPECT_EQ(movie->outputEndFrame, 29);  // the output range is not touched
    // The flag outlives the scene, and if it stayed set, later tests would start out of memory.
    OutOfMemoryFlag() = 0;
}

TEST_F(MovieInfoTest, OutOfMemoryDuringAShrinkKeepsTheNewCount) {
    RecordingOwner owner;
    owner.onSceneMessage = FailOnFrameCountChange;
    Scene scene(nullptr, &owner);
    MovieInfo* movie = scene.movieInfo;
    // Written straight to the field because the hook is already in place: a call of SetFrameCount
    // would send 1177 and raise the flag before the shrink under test.
    movie->frameCount = 60;
    g_flagAt1177.clear();
    EXPECT_EQ(movie->SetFrameCount(20, 0, false), -5);
    // Unlike a grow, a shrink is not taken back. The status is -5 in both, but here the count
    // stays at 20 and, with no restored count to announce, there is only one 1177.
    EXPECT_EQ(movie->GetFrameCount(), 20);
    EXPECT_EQ(g_flagAt1177.size(), 1u);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    OutOfMemoryFlag() = 0;
}

TEST_F(MovieInfoTest, FrameCountChangeMarksEveryActorsKeysChanged) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 10);
    auto* prop = static_cast<Actor*>(CreateObjectByType(kPropCode, &scene, nullptr));
    scene.actors->Append(prop);
    auto* channel = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
    ASSERT_TRUE(channel->Init("xtran", 1, 3, prop, 0));
    prop->AddChannel(channel, 0);
    channel->keyTrack->SetKey(0, 2.0f);
    // Setting a key may mark the track too, so the mark is cleared here. The 1 found below then
    // comes from the frame count change, which reaches the key track through the prop's channel.
    channel->keyTrack->changed = 0;
    EXPECT_EQ(movie->SetFrameCount(20, 0, false), 0);
    EXPECT_EQ(channel->keyTrack->changed, 1);
}

TEST_F(MovieInfoTest, SetCurrentFrameClamps) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 10);
    const struct {
        // The movie has frames 0 to 9, and fractions are kept. Only a value that reaches the count
        // is pulled back to the last whole frame: 9.99 stays as it is, while 10 becomes 9.
        float in, out;
    } cases[] = {{2.5f, 2.5f}, {10.0f, 9.0f}, {9.99f, 9.99f}, {-1.0f, 0.0f}, {1e9f, 9.0f}};
    for (const auto& c : cases) {
        // Cleared in each round, so the mark seen below was set by this call, also when the value
        // had to be clamped.
        movie->ClearFrameChanged();
        movie->SetCurrentFrame(c.in, 0, false);
        EXPECT_EQ(movie->GetCurrentFrame(), c.out) << c.in;
        EXPECT_TRUE(movie->FrameChanged());
    }
    MovieInfo empty(nullptr);
    // A movie of no frames has 0 - 1 = -1 as its last frame, and the upper limit pulls frame 0
    // down to that.
    empty.SetCurrentFrame(0.0f, 0, true);
    EXPECT_EQ(empty.GetCurrentFrame(), -1.0f);
}

TEST_F(MovieInfoTest, GoToFrameNotifiesTheFrameMessage) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    MovieInfo* movie = MovieOf(scene, 10);
    movie->SetLoopStart(4);
    owner.sceneMessages.clear();
    movie->GoToLoopStart();
    EXPECT_EQ(movie->GetCurrentFrame(), 4.0f);
    movie->GoToLastFrame();
    EXPECT_EQ(movie->GetCurrentFrame(), 9.0f);
    movie->GoToFrame(30);
    EXPECT_EQ(movie->GetCurrentFrame(), 9.0f);
    // Each jump sends one message, also the last one, which asks for frame 30, is held at 9 and so
    // ends where the movie already stood.
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{1072, 1072, 1072}));
}

TEST_F(MovieInfoTest, OutputSize) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = scene.movieInfo;
    movie->resolution = 0.5f;
    EXPECT_EQ(movie->OutputWidth(), 320);
    // With a resolution of 0 the stored 640 x 480 is not used at all, and both sides come out as
    // 350.
    movie->resolution = 0.0f;
    EXPECT_EQ(movie->OutputWidth(), 350);
    EXPECT_EQ(movie->OutputHeight(), 350);

    movie->resolution = 1.0f;
    // The view is 400 wide and 300 high, so a width of 640 calls for a height of 640 / (4/3) =
    // 480.
    scene.SetViewRect(0, 0, 300, 400);  // aspect 4:3
    EXPECT_EQ(movie->OutputHeight(), 480);
    movie->outputHeight = 482;  // within 1% of the width: the stored height stands
    EXPECT_EQ(movie->OutputHeight(), 482);
    // A height of 500 would need a width of 500 x 4/3 = 667, about 4% away from 640, so the
    // computed 480 replaces it. The 482 above needs 643, which is near enough.
    movie->outputHeight = 500;
    EXPECT_EQ(movie->OutputHeight(), 480);
    movie->outputWidth = 100;  // narrow outputs always take the computed height
    movie->outputHeight = 75;
    EXPECT_EQ(movie->OutputHeight(), 75);
    movie->resolution = 2.0f;
    EXPECT_EQ(movie->OutputHeight(), 150);
}

TEST_F(MovieInfoTest, OutputHeightWithoutCurrentSceneUsesTheDefaultAspect) {
    MovieInfo movie(nullptr);
    // The stored height of 0 is no use and no scene gives an aspect, so 133 is divided by a
    // default of about 1.33, which gives 100.
    movie.outputWidth = 133;
    movie.outputHeight = 0;
    EXPECT_EQ(movie.OutputHeight(), 100);
}

TEST_F(MovieInfoTest, FramesToClock) {
    const struct {
        // At 30 frames a second, 108030 frames are 3601 seconds: one hour, no minutes, one second.
        // At 25, 1524 frames are 60 seconds and 24 frames. At 24, 86399 is the last frame before a
        // full hour. A rate of 0 or less gives zeros instead of a division.
        int32_t rate, frame, h, m, s, f;
    } cases[] = {{30, 108030, 1, 0, 1, 0}, {30, 0, 0, 0, 0, 0}, {25, 1524, 0, 1, 0, 24},
                 {0, 500, 0, 0, 0, 0},     {-3, 500, 0, 0, 0, 0}, {24, 86399, 0, 59, 59, 23}};
    for (const auto& c : cases) {
        // Starting from -1 shows that the function writes all four results, also where the result
        // is 0.
        int32_t h = -1, m = -1, s = -1, f = -1;
        FramesToClock(c.rate, c.frame, &h, &m, &s, &f);
        EXPECT_EQ(std::vector<int32_t>({h, m, s, f}), std::vector<int32_t>({c.h, c.m, c.s, c.f}))
            << c.rate << " " << c.frame;
    }
}

class MovieFilesTest : public MovieInfoTest {
protected:
    void SetUp() override {
        MovieInfoTest::SetUp();
        // A folder of its own, briefly named: a long temporary folder leaves
        // room for the paths below it.
        std::string pattern = (std::filesystem::temp_directory_path() / "voriz-movie-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so the folder's name can be
        // taken from it only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The path is still empty if the setup stopped before the folder was made. The error code
        // keeps a failed removal from throwing during the clean-up.
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
        MovieInfoTest::TearDown();
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is handed back and opened for reading.
    std::string Write(const char* name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::filesystem::path dir_;
};

TEST_F(MovieFilesTest, FlashInfoWrite) {
    MovieInfo movie(nullptr);
    {
        std::unique_ptr<FileStream> out(OpenStream(Path("flash.txt").c_str(), kStreamWrite, 0));
        ASSERT_NE(out, nullptr);
        // Nothing has changed the flash settings yet, so the first block shows the defaults. The
        // second differs in just the three fields set below: quantOptions 2 is written as the word
        // "all", innerLines as true and lineWidth as 2.5.
        movie.GetFlashInfo(nullptr)->Write(out.get());
        FlashInfo copy;
        copy.quantOptions = 2;
        copy.lineWidth = 2.5f;
        copy.innerLines = 1;
        movie.SetFlashInfo(copy);
        FlashInfo back;
        movie.GetFlashInfo(&back)->Write(out.get());
        // Closed before the file is read back, so that no text is still waiting in a buffer.
        out->Close();
    }
    std::ifstream in(Path("flash.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "\tflashInfo\n\t\t{\n\t\tnumColors 4\n\t\tquantOptions one\n\t\tquantFrame 1\n"
              "\t\toverlapColors true\n\t\touterLines true\n\t\tinnerLines false\n\t\tlineWidth 1\n"
              "\t\tautoPlay true\n\t\t}\n"
              "\tflashInfo\n\t\t{\n\t\tnumColors 4\n\t\tquantOptions all\n\t\tquantFrame 1\n"
              "\t\toverlapColors true\n\t\touterLines true\n\t\tinnerLines true\n\t\tlineWidth 2.5\n"
              "\t\tautoPlay true\n\t\t}\n");
}

// A text in the old format with the status and frame count it leaves. Running out of words is a
// normal end with status 0, while a number that is missing or unreadable gives -1. A count of 10
// in the table is the movie's starting count, left unchanged.
struct OldDataCase {
    const char* label;
    const char* text;
    int32_t status;
    int32_t count;
};

TEST_F(MovieFilesTest, ReadOldMovieData) {
    // Values read before an error stay in force: in "bad loop number" the 20 is kept and the later
    // 30 is never reached. A count of 0 is turned down without ending the read, so the status is
    // still 0. The run of FRAMES in "long words" is one word that matches nothing, its 5 is
    // skipped as unknown, and the separate FRAMES 6 counts.
    const OldDataCase cases[] = {
        {"good block", "FRAMES 45\nLOOP_START 3\nLOOP_END 40\nCURRENT_FRAME 7\nEND_FRAME 44\nEND_MOVIE_DATA\n", 0, 45},
        {"unknown words are skipped", "NOISE 12 FRAMES 12 whatever END_MOVIE_DATA", 0, 12},
        {"stops at the end marker", "FRAMES 12 END_MOVIE_DATA FRAMES 99", 0, 12},
        {"ends without marker", "FRAMES 8", 0, 8},
        {"empty", "", 0, 10},
        {"truncated after FRAMES", "FRAMES", -1, 10},
        {"bad number", "FRAMES twelve", -1, 10},
        {"bad loop number", "FRAMES 20 LOOP_END x FRAMES 30", -1, 20},
        {"frame count 0 is refused", "FRAMES 0 END_MOVIE_DATA", 0, 10},
        {"long words", "FRAMESFRAMESFRAMESFRAMESFRAMESFRAMESFRAMES 5 FRAMES 6", 0, 6},
    };
    for (const OldDataCase& c : cases) {
        // Each text is read both plain and gzip-compressed and must give the same result, as
        // OpenStream takes either form.
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.label << (compressed ? " (gzip)" : " (plain)"));
            Scene scene(nullptr, nullptr);
            MovieInfo* movie = MovieOf(scene, 10);
            const std::string path = Write("old.pz3", compressed ? Gzip(c.text) : std::string(c.text));
            std::unique_ptr<FileStream> in(OpenStream(path.c_str(), kStreamRead, 0));
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(movie->ReadOldMovieData(in.get()), c.status);
            EXPECT_EQ(movie->GetFrameCount(), c.count);
            // The stream belongs to the caller and stays open.
            EXPECT_TRUE(in->IsOpen());
            EXPECT_TRUE(in->Close());
        }
    }
}

TEST_F(MovieFilesTest, ReadOldMovieDataVersionAndMerge) {
    const std::string path = Write("old.pz3", "FRAMES 5 FRAMES 30");
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 10);

    GetFileIoState().SceneFileVersion = 2.0f;  // newer files have no such block
    std::unique_ptr<FileStream> in(OpenStream(path.c_str(), kStreamRead, 0));
    EXPECT_EQ(movie->ReadOldMovieData(in.get()), 0);
    EXPECT_EQ(movie->GetFrameCount(), 10);
    char word[16];
    // The first word of the file is still there to be read, which proves that the call left the
    // stream where it was.
    EXPECT_TRUE(in->ReadToken(word, sizeof word));  // nothing was read
    EXPECT_STREQ(word, "FRAMES");
    in->Close();

    GetFileIoState().SceneFileVersion = 1.5f;
    GetFileIoState().KeepSceneSettings = 1;  // a merge only grows the count
    // The file is opened afresh because the former stream was closed after its first word had been
    // taken.
    in.reset(OpenStream(path.c_str(), kStreamRead, 0));
    EXPECT_EQ(movie->ReadOldMovieData(in.get()), 0);
    EXPECT_EQ(movie->GetFrameCount(), 30);
    in->Close();
}

TEST_F(MovieInfoTest, SetFramesPerSecondMarksTheScene) {
    Scene scene(nullptr, nullptr);
    // Compared for equality below, so the new rate has to raise this flag and no other.
    scene.flags = 0;
    scene.movieInfo->SetFramesPerSecond(24);
    EXPECT_EQ(scene.movieInfo->framesPerSecond, 24);
    EXPECT_EQ(scene.flags, kSceneChannelChanged);
}

// 147,000 samples at 44,100 Hz: 100 frames at 30 frames per second.
constexpr int32_t kHundredFrameSamples = 147000;

TEST_F(MovieInfoTest, SetSoundTrackTimesTheTrack) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 60);
    bool firstDeleted = false;
    auto* first = new FakeSoundTrack(kHundredFrameSamples, 44100.0f, &firstDeleted);
    // The rate, start frame and mark are given values that do not fit this movie, so the ones
    // checked below must come from SetSoundTrack. The movie's rate of 30 replaces the 12, and the
    // start of 7 goes back to 0.
    first->framesPerSecond = 12;
    first->SetStartFrame(7);
    first->changed = 0;
    movie->SetSoundTrack(first);
    EXPECT_EQ(movie->soundTrack, first);
    EXPECT_EQ(first->framesPerSecond, 30);
    EXPECT_EQ(first->lengthInFrames, 100);
    EXPECT_EQ(first->StartFrame(), 0);
    EXPECT_EQ(first->startFrameOffset, 0);
    // min(min(100, 60) - 1, 0 + 100 - 1) = 59.
    EXPECT_EQ(first->EndFrame(), 59);
    EXPECT_EQ(first->changed, 1);

    // The movie owns its track and deletes the former one when another comes. Handing over the
    // same pointer again must not do that, or the movie would keep a deleted track.
    movie->SetSoundTrack(first);  // the same track again stays
    EXPECT_FALSE(firstDeleted);
    // Null does not take the track away; that is left to DeleteSoundTrack.
    movie->SetSoundTrack(nullptr);  // nothing for none
    EXPECT_EQ(movie->soundTrack, first);

    // A new track replaces and deletes the former one. 22,050 samples at
    // 44,100 Hz are 15 frames: ends at min(min(15, 60) - 1, 14) = 14.
    auto* second = new FakeSoundTrack(22050, 44100.0f);
    movie->SetSoundTrack(second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(movie->soundTrack, second);
    EXPECT_EQ(second->EndFrame(), 14);
    movie->DeleteSoundTrack();
    EXPECT_EQ(movie->soundTrack, nullptr);
}

TEST_F(MovieInfoTest, FrameCountMovesTheTracksEndIgnoringItsStart) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = MovieOf(scene, 60);
    auto* track = new FakeSoundTrack(kHundredFrameSamples, 44100.0f);
    movie->SetSoundTrack(track);
    // Set after the hand-over, because SetSoundTrack puts the start back to 0.
    track->SetStartFrame(10);  // S = 10, L = 100
    struct Case {
        const char* label;
        int32_t count;
        int32_t end;  // min(S + L - 1, min(L, n) - 1)
    };
    // The rounds share one movie, so its count goes from 60 to 200, 50, 105 and 1. With one frame
    // the end becomes 0, while the start stays at 10 as in the other rounds.
    const Case cases[] = {
        {"grown to 200: min(109, 99)", 200, 99},
        {"shrunk to 50: min(109, 49)", 50, 49},
        {"grown to 105: min(109, 99)", 105, 99},
        {"shrunk to 1: min(109, 0)", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared in each round, so every change of count has to mark the track anew.
        track->changed = 0;
        ASSERT_EQ(movie->SetFrameCount(c.count, 0, false), 0);
        EXPECT_EQ(track->EndFrame(), c.end);
        EXPECT_EQ(track->StartFrame(), 10);
        EXPECT_EQ(track->changed, 1);
    }
}

TEST_F(MovieInfoTest, SetFramesPerSecondRetimesTheTrackAfterAnAlert) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = scene.movieInfo;
    // The list of alerts runs on through the program and may already hold some, so the checks
    // compare with its size at this point.
    const size_t alerts = ToolboxAlertRuns().size();
    movie->SetFramesPerSecond(24);  // no track: no alert
    EXPECT_EQ(ToolboxAlertRuns().size(), alerts);

    auto* track = new FakeSoundTrack(kHundredFrameSamples, 44100.0f);
    movie->SetSoundTrack(track);
    EXPECT_EQ(track->lengthInFrames, 80);  // ceil(24 x 147,000 / 44,100)
    track->changed = 0;
    movie->SetFramesPerSecond(30);
    ASSERT_EQ(ToolboxAlertRuns().size(), alerts + 1);
    EXPECT_EQ(ToolboxAlertRuns().back().id, kFrameRateAlertId);
    EXPECT_EQ(movie->framesPerSecond, 30);
    EXPECT_EQ(track->framesPerSecond, 30);
    EXPECT_EQ(track->lengthInFrames, 100);
    EXPECT_EQ(track->changed, 1);

    movie->SetFramesPerSecond(30);  // the same rate: no alert
    EXPECT_EQ(ToolboxAlertRuns().size(), alerts + 1);
    movie->SetFramesPerSecond(0);  // a rate of 0: no length, no division
    EXPECT_EQ(track->lengthInFrames, 0);
    EXPECT_EQ(ToolboxAlertRuns().size(), alerts + 2);

    // A background movie alone asks too.
    movie->DeleteSoundTrack();
    // The address of a local is enough here, since the rate change only needs to find a handle
    // that is not null.
    int32_t stand = 0;
    movie->movieHandle = &stand;
    movie->SetFramesPerSecond(25);
    EXPECT_EQ(ToolboxAlertRuns().size(), alerts + 3);
    // Put back before the scene goes: the settings close their movie when they are destroyed, and
    // this address is no movie.
    movie->movieHandle = nullptr;
}

TEST_F(MovieInfoTest, FrameRateAlertIsInThePortResources) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    // Showing an alert takes two resources, the alert itself and the list of items in its box.
    // Both are filed under the same id.
    EXPECT_NE(ToolboxGetResource(0x414C5254 /* 'ALRT' */, kFrameRateAlertId), nullptr);
    EXPECT_NE(ToolboxGetResource(0x4449544C /* 'DITL' */, kFrameRateAlertId), nullptr);
}

TEST_F(MovieInfoTest, DestructionClearsTheScenesPointer) {
    Scene scene(nullptr, nullptr);
    // The settings are deleted directly, so their destructor has to clear the scene's pointer and
    // the current one. Otherwise the scene would be left pointing at freed memory when it is
    // destroyed itself.
    delete scene.movieInfo;
    EXPECT_EQ(scene.movieInfo, nullptr);
    EXPECT_EQ(CurrentMovieInfo(), nullptr);
    int32_t first = -1, last = -1;
    scene.GetFrameRange(&first, &last);  // safe without movie settings
    EXPECT_EQ(last, -1);
}

TEST_F(MovieInfoTest, UniverseFileComesFromTheStringList) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    // The handler captures nothing, so the path it receives has to leave through a static
    // variable.
    static std::string seen;
    GetSceneState().ReadSceneFileHandler = [](Scene*, const char* path, uint8_t, DualPathSpec*, int32_t) -> int32_t {
        // A std::string must not be made from a null pointer, so a missing path is recorded as a
        // word of its own.
        seen = path ? path : "<none>";
        return 0;
    };
    Scene scene(nullptr, nullptr);
    // Called without a name, so the path the handler sees is the default one.
    EXPECT_EQ(scene.ReadUniverseFile(nullptr), 0);
    EXPECT_EQ(seen, ":Runtime:Universe.pz3");
}

}  // namespace

namespace {

// Rectangles are top, left, bottom, right.
TEST(FitMovieRectTest, ShrinksToTheMovieAspectCentred) {
    struct Case {
        const char* label;
        ShortRect destination, movie, expected;
    };
    // The side that shrinks has 0.49 added and is then cut to a whole number, while the offset is
    // cut without it: 75.49 gives 75 and 12.5 gives 12. If either rectangle is empty or inverted,
    // the destination stays as it was, which also avoids a division by a side of 0.
    const Case cases[] = {
        // 320x240 (aspect 4/3) into 100x100: height 100 / (4/3) + 0.49 = 75.49
        // -> 75, top + (100 - 75) x 0.5 = 12.5 -> 12.
        {"wider movie", {{0, 0, 100, 100}}, {{0, 0, 240, 320}}, {{12, 0, 87, 100}}},
        // 240x320 (aspect 0.75) into 200x100 at (10, 20): width 100 x 0.75 +
        // 0.49 -> 75, left 20 + (200 - 75) x 0.5 = 20 + 62.5 -> 82.
        {"taller movie", {{10, 20, 110, 220}}, {{0, 0, 320, 240}}, {{10, 82, 110, 157}}},
        // 4:3 into 40x30: the aspects are equal, 40 / (4/3) + 0.49 -> 30.
        {"equal aspects", {{0, 0, 30, 40}}, {{0, 0, 3, 4}}, {{0, 0, 30, 40}}},
        // 3:2 into 10x10: 10 / 1.5 + 0.49 = 7.16 -> 7, top + 1.5 -> 1.
        {"rounded side", {{0, 0, 10, 10}}, {{0, 0, 2, 3}}, {{1, 0, 8, 10}}},
        // 1:1 into 200x100 around the origin: width 100, left -100 + 50.
        {"negative coordinates", {{-50, -100, 50, 100}}, {{0, 0, 1, 1}}, {{-50, -50, 50, 50}}},
        {"movie of no width", {{0, 0, 100, 100}}, {{0, 0, 240, 0}}, {{0, 0, 100, 100}}},
        {"movie of no height", {{0, 0, 100, 100}}, {{0, 0, 0, 320}}, {{0, 0, 100, 100}}},
        {"destination of no height", {{5, 5, 5, 50}}, {{0, 0, 240, 320}}, {{5, 5, 5, 50}}},
        {"destination of no width", {{5, 5, 50, 5}}, {{0, 0, 240, 320}}, {{5, 5, 50, 5}}},
        {"inverted destination", {{50, 50, 10, 10}}, {{0, 0, 240, 320}}, {{50, 50, 10, 10}}},
        {"inverted movie", {{0, 0, 100, 100}}, {{240, 320, 0, 0}}, {{0, 0, 100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShortRect rect = c.destination;
        FitMovieRect(&rect, c.movie);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect.v[i], c.expected.v[i]) << i;
    }
}

}  // namespace

namespace {

using avi_builder::Avi;
using avi_builder::Video;

// Movie settings with movie files in a test folder.
class BackgroundMovieSettingsTest : public PortFilesTest {
protected:
    // Writes the video as an AVI file into the test folder and returns the spec by which
    // SetBackgroundMovie finds it. Tests with more than one movie pass names of their own.
    ToolboxFileSpec MovieFile(const Video& v, const std::string& name = "clip.avi") {
        return WriteMovieFile(folder_, Avi(v), name);
    }

    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    FileIoStateScope fileIo_;
};

// 3 x 2 pictures at 30000 / 1001 frames per second.
Video ThreeByTwo(int32_t frames) {
    Video v;
    v.width = 3;
    v.height = 2;
    v.rate = 30000;
    v.scale = 1001;
    v.frames.assign(static_cast<size_t>(frames), std::string(24, 'a'));
    return v;
}

TEST_F(BackgroundMovieSettingsTest, SetBackgroundMovieKeepsTheNameAndOpensTheMovie) {
    Video fast = ThreeByTwo(2);
    fast.rate = 0xFFFFFFFF;  // 4,294,967,295 frames a second: held at the largest count
    fast.scale = 1;
    // The frames cannot be decoded, but the file's timing can still be read. Its limit is 2 x
    // 29.97 = 59.94, cut to 59, while the rectangle stays empty.
    Video compressed = ThreeByTwo(2);
    compressed.compression = 0x47504A4D;  // MJPG
    Video large = ThreeByTwo(1);
    large.width = 40000;  // held at 32767 in the rectangle; no frame is ever decoded
    large.height = 1;
    large.frames = {std::string(4, 'x')};
    const std::string longName = std::string(196, 'n') + ".avi";  // 200 characters: more than the old 130
    struct Case {
        const char* label;
        Video video;
        std::string name;
        int32_t result;  // 0: opened
        // rate = the reported frames per second truncated; limit = frames x
        // that rate, truncated.
        int32_t rate, limit;
        int16_t bottom, right;
    };
    const Case cases[] = {
        // 30000 / 1001 = 29.97: rate 29; limit 5 x 29.97 = 149.85 -> 149.
        {"29.97 frames a second", ThreeByTwo(5), "clip.avi", 0, 29, 149, 2, 3},
        {"a name of 200 characters", ThreeByTwo(5), longName, 0, 29, 149, 2, 3},
        {"hostile rate", fast, "fast.avi", 0, INT32_MAX, INT32_MAX, 2, 3},
        {"picture wider than 16 bits", large, "wide.avi", 0, 29, 29, 1, 32767},
        // Rate and limit are kept as reported; the movie is closed.
        {"compressed: no frame reader", compressed, "mjpg.avi", kBackgroundMovieNoReader, 29, 59, 0, 0},
        // Kept whole though its folder and name make no Windows path: the
        // open fails before anything is read.
        {"a name of 255 characters", ThreeByTwo(5), std::string(251, 'L') + ".avi", kBackgroundMoviePathTooLong, 0,
         0, 0, 0},
    };
    // Each round has settings of its own, which go at the end of the round and take their movie
    // with them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MovieInfo movie(nullptr);
        movie.Init(10, 1072);
        movie.bgMovieOn = 1;
        const ToolboxFileSpec spec = MovieFile(c.video, c.name);
        EXPECT_EQ(movie.SetBackgroundMovie(&spec, 0), c.result);
        const bool open = c.result == 0;
        // The name is kept whether or not the movie opens, and so are the volume and folder below.
        EXPECT_EQ(std::string(movie.movieFile), c.name);
        EXPECT_EQ(movie.movieVolume, spec.volume);
        EXPECT_EQ(movie.movieFolder, spec.parentId);
        EXPECT_EQ(movie.movieHandle != nullptr, open);
        EXPECT_EQ(movie.movieRate, c.rate);
        EXPECT_EQ(movie.movieFrameLimit, c.limit);
        EXPECT_EQ(movie.movieRect.v[2], c.bottom);
        EXPECT_EQ(movie.movieRect.v[3], c.right);
        EXPECT_EQ(movie.movieStartFrame, 0);
        EXPECT_EQ(movie.bgMovieOn, 1) << "opening leaves the switch alone";
        // The counts cover the whole program, so a movie left open by an earlier round would show
        // up here as one too many.
        EXPECT_EQ(Win32AviOpenFiles(), open ? 1u : 0u);
        EXPECT_EQ(Win32AviUsers(), open ? 1u : 0u);
    }
    EXPECT_EQ(Win32AviOpenFiles(), 0u) << "the settings close their movie when destroyed";
    EXPECT_EQ(Win32AviUsers(), 0u);
}

TEST_F(BackgroundMovieSettingsTest, ASecondMovieReplacesTheFirstAndCloseReleasesIt) {
    MovieInfo movie(nullptr);
    movie.Init(10, 1072);
    movie.bgMovieOn = 1;
    const ToolboxFileSpec first = MovieFile(ThreeByTwo(2), "first.avi");
    movie.SetBackgroundMovie(&first, 0);
    Video second = ThreeByTwo(3);
    second.rate = 12;
    second.scale = 1;
    const ToolboxFileSpec secondSpec = MovieFile(second, "second.avi");
    movie.SetBackgroundMovie(&secondSpec, 0);
    EXPECT_EQ(std::string(movie.movieFile), "second.avi");
    EXPECT_EQ(movie.movieRate, 12);
    // The limit is worked out anew from the second movie: 3 frames x 12 = 36.
    EXPECT_EQ(movie.movieFrameLimit, 36);
    EXPECT_EQ(Win32AviOpenFiles(), 1u) << "the first file is closed";
    EXPECT_EQ(Win32AviUsers(), 1u);
    EXPECT_EQ(movie.bgMovieOn, 1);

    // A movie that does not open after one that did: none stays open.
    const ToolboxFileSpec missing = MovieFile(second, "third.avi");
    // Only the name in this copy changes. The folder is real but holds no such file, so the
    // failure comes from opening the file itself.
    ToolboxFileSpec gone = missing;
    ToolboxCToLengthPrefixed("gone.avi", gone.name);
    EXPECT_EQ(movie.SetBackgroundMovie(&gone, 0), AVIERR_FILEOPEN);
    // The movie that was open before is gone although the new one failed, so the settings never
    // show an old picture under a new name.
    EXPECT_EQ(movie.movieHandle, nullptr);
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
    EXPECT_EQ(Win32AviUsers(), 0u);
    EXPECT_EQ(movie.SetBackgroundMovie(nullptr, 0), AVIERR_BADPARAM);  // nothing
    // The failed open had already stored its name, and the call with null has left that alone.
    EXPECT_EQ(std::string(movie.movieFile), "gone.avi");

    movie.SetBackgroundMovie(&secondSpec, 0);
    ASSERT_NE(movie.movieHandle, nullptr);
    // A value other than 0, so that the 0 checked below must have been written by the close.
    movie.movieHandleWord = 3;
    movie.CloseBackgroundMovie();
    EXPECT_EQ(movie.movieHandle, nullptr);
    EXPECT_EQ(movie.movieHandleWord, 0);
    EXPECT_EQ(movie.bgMovieOn, 0);
    EXPECT_EQ(Win32AviOpenFiles(), 0u);
    EXPECT_EQ(Win32AviUsers(), 0u);
    movie.CloseBackgroundMovie();  // nothing open: nothing to end
    // A second close must not release the AVI user again, or the count would no longer match the
    // opens.
    EXPECT_EQ(Win32AviUsers(), 0u);
}

TEST_F(BackgroundMovieSettingsTest, AFrameRateChangeWithAMovieAttachedAsksFirst) {
    Scene scene(nullptr, nullptr);
    MovieInfo* movie = scene.movieInfo;
    const ToolboxFileSpec spec = MovieFile(ThreeByTwo(2));
    movie->SetBackgroundMovie(&spec, 0);
    ASSERT_NE(movie->movieHandle, nullptr);
    const size_t alerts = ToolboxAlertRuns().size();
    movie->SetFramesPerSecond(24);
    ASSERT_EQ(ToolboxAlertRuns().size(), alerts + 1);
    EXPECT_EQ(ToolboxAlertRuns().back().id, kFrameRateAlertId);
    EXPECT_EQ(movie->framesPerSecond, 24);
    movie->SetFramesPerSecond(24);  // the same rate: no alert
    EXPECT_EQ(ToolboxAlertRuns().size(), alerts + 1);
    movie->CloseBackgroundMovie();
    // This is a real change, from 24 to 30, but with the movie closed and no sound track there is
    // nothing to ask about.
    movie->SetFramesPerSecond(30);  // no movie any more
    EXPECT_EQ(ToolboxAlertRuns().size(), alerts + 1);
}

// Colours, 0xRRGGBB, of the frames of the rendering movie.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Gives each test an open movie and a 4 x 4 pixel surface that is set as the port's pixel map. The
// tests write the movie's timing fields directly, render, and then compare all 16 pixels and the
// frame number remembered.
class RenderBackgroundMovieTest : public BackgroundMovieSettingsTest {
protected:
    void SetUp() override {
        BackgroundMovieSettingsTest::SetUp();
        // 2 x 2 frames at 2 frames a second: frame 0 red over green, frame
        // 1 blue over white. Rate 2, limit 2 x 2 = 4.
        Video v;
        v.rate = 2;
        v.frames = {Frame24(kRed, kRed, kGreen, kGreen), Frame24(kBlue, kBlue, kWhite, kWhite)};
        movie_ = std::make_unique<MovieInfo>(nullptr);
        movie_->Init(100, 1072);
        const ToolboxFileSpec spec = MovieFile(v);
        movie_->SetBackgroundMovie(&spec, 0);
        ASSERT_NE(movie_->movieHandle, nullptr);
        // Opening a movie does not switch it on, so the tests would draw nothing without this.
        movie_->bgMovieOn = 1;
        movie_->framesPerSecond = 4;
        ToolboxSetPortPixelMap(&surface_.map);
    }
    void TearDown() override {
        // The movie goes first, which closes its file before the base class clears up.
        movie_.reset();
        BackgroundMovieSettingsTest::TearDown();
    }

    std::unique_ptr<MovieInfo> movie_;
    MovieSurface surface_;
};

TEST_F(RenderBackgroundMovieTest, TheCurrentFrameChoosesTheMovieFrame) {
    const uint32_t e = MovieSurface::kBlank;
    // Destination 4 wide, 2 high; the square movie fits as 2 x 2 with its
    // left edge at 1 (FitMovieRect), but the frame is drawn from (0, 0)
    // with the fitted size: the top-left 2 x 2 pixels.
    const ShortRect destination{{0, 0, 2, 4}};
    const std::vector<uint32_t> first = {kRed, kRed, e, e, kGreen, kGreen, e, e, e, e, e, e, e, e, e, e};
    const std::vector<uint32_t> second = {kBlue, kBlue, e, e, kWhite, kWhite, e, e, e, e, e, e, e, e, e, e};
    const std::vector<uint32_t> none(16, e);
    struct Case {
        const char* label;
        float current;
        int32_t start, fps;
        bool on;
        int32_t last;  // the last movie frame drawn afterwards (-1 from the start)
        std::vector<uint32_t> pixels;
    };
    const Case cases[] = {
        // frame = (current - start) / fps x movie rate, truncated.
        {"at the start frame", 0.0f, 0, 4, true, 0, first},
        {"(3 - 0) / 4 x 2 = 1.5", 3.0f, 0, 4, true, 1, second},
        {"(5 - 3) / 4 x 2 = 1", 5.0f, 3, 4, true, 1, second},
        {"before the start frame: the first frame", 2.0f, 3, 4, true, 0, first},
        {"a rate of 0: the first frame", 7.0f, 0, 0, true, 0, first},
        // (9 - 0) / 4 x 2 = 4.5 -> 4, not past the limit 4: no such frame,
        // nothing drawn, but remembered.
        {"at the limit", 9.0f, 0, 4, true, 4, none},
        {"(10 - 0) / 4 x 2 = 5: past the limit", 10.0f, 0, 4, true, -1, none},
        {"switched off", 3.0f, 0, 4, false, -1, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        surface_.Clear();
        // Put back in each round, so a -1 afterwards means that this call chose no frame and not
        // that an old number happened to fit.
        movie_->lastMovieFrame = -1;
        movie_->currentFrame = c.current;
        movie_->movieStartFrame = c.start;
        movie_->framesPerSecond = c.fps;
        movie_->bgMovieOn = c.on ? 1 : 0;
        // Six different values, so that a component lost or swapped while drawing shows in the
        // comparison afterwards.
        ToolboxForeColor(1, 2, 3);
        ToolboxBackColor(4, 5, 6);
        movie_->RenderBackgroundMovie(destination);
        EXPECT_EQ(movie_->lastMovieFrame, c.last);
        EXPECT_EQ(surface_.Pixels(), c.pixels);
        uint16_t fore[3], back[3];
        ToolboxGetForeColor(fore);
        ToolboxGetBackColor(back);
        EXPECT_EQ((std::vector<uint16_t>{fore[0], fore[1], fore[2], back[0], back[1], back[2]}),
                  (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}))
            << "colours restored";
    }
}

TEST_F(RenderBackgroundMovieTest, OnlyADirectPixelMapWithPixelsAndATableIsDrawnInto) {
    const ShortRect destination{{0, 0, 4, 4}};
    struct Case {
        const char* label;
        bool direct, pixels, table;
    };
    // Each case lacks just one of the three things the drawing needs, so each is shown to stop it
    // by itself.
    const Case cases[] = {
        {"indexed", false, true, true},
        {"no pixels", true, false, true},
        {"no table", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Works on a copy, so the surface's own map stays whole for the last part of the test.
        ToolboxPixelMap map = surface_.map;
        map.direct = c.direct;
        if (!c.pixels) map.baseAddress = nullptr;
        if (!c.table) map.table = nullptr;
        ToolboxSetPortPixelMap(&map);
        movie_->lastMovieFrame = -1;
        movie_->RenderBackgroundMovie(destination);
        EXPECT_EQ(movie_->lastMovieFrame, 0) << "the frame is chosen all the same";
        EXPECT_EQ(surface_.Pixels(), std::vector<uint32_t>(16, MovieSurface::kBlank));
    }
    ToolboxSetPortPixelMap(&surface_.map);
    movie_->RenderBackgroundMovie(destination);
    // Element 15 is the bottom right pixel. A square movie fills the whole 4 x 4 destination, so
    // the green lower row of frame 0 reaches that corner.
    EXPECT_EQ(surface_.Pixels()[15], kGreen) << "stretched over the whole surface";
    movie_->CloseBackgroundMovie();
    surface_.Clear();
    // Closing has switched the movie off. It is switched on again so that the blank surface is due
    // to the missing movie and not to the switch.
    movie_->bgMovieOn = 1;
    movie_->RenderBackgroundMovie(destination);
    EXPECT_EQ(surface_.Pixels(), std::vector<uint32_t>(16, MovieSurface::kBlank)) << "closed";
}

}  // namespace
