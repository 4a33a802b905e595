// Movie playback and frame stepping, on the stepping clock: every read of
// the clock answers a pinned figure and then advances it by a set step, so
// that a real-time step's wait for the clock ends.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/scene/EngineOwner.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/win32/Win32TimeTesting.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/scene/SoundTrackDoubles.h"

namespace {

// Records the frame at each frame message and the hook flag at that
// moment; stops playback after a set number of frame messages.
class FrameOwner : public EngineOwner {
public:
    int32_t SceneNotify(Scene* scene, int32_t message) override {
        MovieInfo* movie = scene->movieInfo;
        frames.push_back(static_cast<int32_t>(movie->GetCurrentFrame()));
        hooks.push_back(movie->frameHookFlag);
        messages.push_back(message);
        running.push_back(GetSceneState().PlaybackRunning);
        if (movie->playing && stopAfter > 0 && static_cast<int32_t>(frames.size()) == stopAfter)
            movie->StopPlayback(true);
        return 0;
    }
    std::vector<int32_t> frames;
    std::vector<uint8_t> hooks;
    std::vector<int32_t> messages;
    std::vector<int32_t> running;
    int32_t stopAfter = 0;
};

using Frames = std::vector<int32_t>;

class MoviePlaybackTest : public ModelTest {
protected:
    void TearDown() override {
        Win32SetTimeFigure(-1);  // the running clock again
        ModelTest::TearDown();
    }
    // A movie of count frames playing loopStart..loopEnd from start.
    MovieInfo* Movie(int32_t count, int32_t first, int32_t last, float start, bool loop, bool realTime,
                     int32_t rate) {
        MovieInfo* m = scene.movieInfo;
        if (m->GetFrameCount() != count) {
            EXPECT_EQ(m->SetFrameCount(count, 0, false), 0);
        }
        owner = FrameOwner();
        m->SetLoopStart(first);
        m->SetLoopEnd(last);
        m->SetCurrentFrame(start, 0, false);
        m->loopOption = loop ? 1 : 0;
        m->realTime = realTime ? 1 : 0;
        m->framesPerSecond = rate;
        return m;
    }
    // Clock at 1000 ms; every read then advances it by step ms.
    static void Clock(uint32_t step) {
        Win32SetTimeFigure(1000);
        Win32SetTimeStep(step);
    }

    FrameOwner owner;
    Scene scene{nullptr, &owner};
};

// The frames a playback run shows, then the frame it ends on.
struct PlayCase {
    const char* label;
    int32_t count, first, last;
    float start;
    bool loop, realTime;
    int32_t rate;
    uint32_t step;      // ms the clock advances per read
    int32_t stopAfter;  // frame messages before the owner stops a loop
    Frames shown;       // frame messages, the closing one excluded
    int32_t endFrame;
};

// Real time at 30 frames per second: frame n is due once (now - start) x
// 30 x 0.001 >= n. A 10 ms read step reaches every frame in turn; a 50 ms
// step gives t = 1.5 k at the k-th read: frames 1, 3, 4, 6, 7, ... (the
// ones between are skipped). After frame 29 the next step stops and returns
// to frame 0. Frame by frame, a loop over 0..9 goes on from 9 to
// 0 + 10 - 9 - 1 = 0. A huge rate reaches the frame count at the first
// read (held there: frame 29 at once).
const PlayCase kPlayCases[] = {
    {"real time 30 fps, every frame", 30, 0, 29, 0.0f, false, true, 30, 10, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, 0},
    {"real time 30 fps, slow steps skip frames", 30, 0, 29, 0.0f, false, true, 30, 50, 0,
     {1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 28, 29}, 0},
    {"loop 0..9 frame by frame", 10, 0, 9, 0.0f, true, false, 30, 10, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}, 0},
    // The loop start is shown first (GoToLoopStart sends the frame message);
    // playback ends back at 3, where it began.
    {"start before the loop range", 30, 10, 14, 3.0f, false, false, 30, 10, 0, {10, 11, 12, 13, 14}, 3},
    {"start after the loop range", 30, 10, 14, 20.0f, false, false, 30, 10, 0, {10, 11, 12, 13, 14}, 20},
    // Rates below 1 play frame by frame, real time or not, and do not wait
    // for the clock (which here never moves).
    {"rate 0", 5, 0, 4, 0.0f, false, true, 0, 0, 0, {1, 2, 3, 4}, 0},
    {"rate -5", 5, 0, 4, 0.0f, false, true, -5, 0, 0, {1, 2, 3, 4}, 0},
    {"rate INT_MAX", 30, 0, 29, 0.0f, false, true, INT_MAX, 10, 0, {29}, 0},
    // A loop end past the last frame ends the pass at the last frame (it
    // would otherwise never be reached); a loop wraps there.
    {"loop end past the last frame", 5, 0, 40, 0.0f, false, false, 30, 10, 0, {1, 2, 3, 4}, 0},
    {"loop end past the last frame, looping", 5, 0, 40, 0.0f, true, false, 30, 10, 7, {1, 2, 3, 4, 0, 1, 2}, 0},
};

TEST_F(MoviePlaybackTest, PlayTable) {
    for (const auto& c : kPlayCases) {
        SCOPED_TRACE(c.label);
        FrameOwner o;
        o.stopAfter = c.stopAfter;
        Scene s(nullptr, &o);
        MovieInfo* m = s.movieInfo;
        ASSERT_EQ(m->SetFrameCount(c.count, 0, false), 0);
        o.frames.clear();
        o.messages.clear();
        o.running.clear();
        m->SetLoopStart(c.first);
        m->SetLoopEnd(c.last);
        m->SetCurrentFrame(c.start, 0, false);
        m->loopOption = c.loop ? 1 : 0;
        m->realTime = c.realTime ? 1 : 0;
        m->framesPerSecond = c.rate;
        Clock(c.step);
        m->Play();
        ASSERT_FALSE(o.frames.empty());
        EXPECT_EQ(o.messages.back(), kMessageKeysChanged);
        EXPECT_EQ(o.running.back(), 0);
        EXPECT_EQ(o.frames.back(), c.endFrame);
        o.frames.pop_back();
        EXPECT_EQ(o.frames, c.shown);
        EXPECT_EQ(o.running.front(), c.start < static_cast<float>(c.first) || c.start > static_cast<float>(c.last) ? 0 : 1);
        EXPECT_EQ(m->playing, 0);
        EXPECT_EQ(m->GetCurrentFrame(), static_cast<float>(c.endFrame));
        EXPECT_EQ(GetSceneState().PlaybackRunning, 0);
    }
}

// Loop 0..9 frame by frame, 10 ms per clock read: the start reads 1000,
// the nine steps 1010..1090 (nine frames counted), the wrap step reads 1100:
// (1100 - 1000) / 9 = 11 ms per frame (integer division), 1000 / 11 frames
// per second.
TEST_F(MoviePlaybackTest, MeasuredRateAfterAWrap) {
    MovieInfo* m = Movie(10, 0, 9, 0.0f, true, false, 30);
    owner.stopAfter = 11;
    Clock(10);
    m->Play();
    EXPECT_EQ(scene.measuredFrameRate, 1000.0f / 11.0f);
    EXPECT_EQ(GetSceneState().PlaybackFrameCount, 1);  // frame 1 after the wrap
}

// The hook flag clears once the frame before the start has been shown; the
// frame is kept in 8 bits, so in a loop 0..299 started at 260 it clears
// after frame 259 & 0xFF = 3, not 259.
TEST_F(MoviePlaybackTest, HookEndFrameIsKeptInEightBits) {
    const struct {
        const char* label;
        int32_t count, last;
        float start;
        int32_t hookEnd, clearsAfter;  // index of the last message with the flag set
    } cases[] = {
        {"start 5 of 0..9", 10, 9, 5.0f, 4, 8},      // frames 6 7 8 9 0 1 2 3 4
        {"start 0 of 0..9", 10, 9, 0.0f, 9, 8},      // the loop end: frames 1..9
        {"start 260 of 0..299", 300, 299, 260.0f, 3, 42},  // 261..299, 0 1 2 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FrameOwner o;
        o.stopAfter = c.clearsAfter + 3;
        Scene s(nullptr, &o);
        MovieInfo* m = s.movieInfo;
        ASSERT_EQ(m->SetFrameCount(c.count, 0, false), 0);
        o = FrameOwner();
        o.stopAfter = c.clearsAfter + 3;
        m->SetLoopEnd(c.last);
        m->SetCurrentFrame(c.start, 0, false);
        m->realTime = 0;
        Clock(10);
        m->Play();
        EXPECT_EQ(static_cast<uint8_t>(m->hookEndFrame), c.hookEnd);
        for (int32_t i = 0; i < o.stopAfter; ++i)
            EXPECT_EQ(o.hooks[static_cast<size_t>(i)], i <= c.clearsAfter ? 1 : 0) << "message " << i;
        EXPECT_EQ(m->frameHookFlag, 1);  // set again by the stop
    }
}

// Track: 30 000 samples a second, 1000 per frame, 20 frames long, starting
// at frame 5: S = 5, E = 19, S + L - 1 = 24. Loop 2..12 from frame 3: run
// sound start s = max(5, 3, 2) = 5, end min(12, 19, 24) = 12, so the play
// range is frames 6..13. The sound starts on the step that passes frame 5
// (5 -> 6); at the wrap it stops, takes the range again and, with the
// wrapped frame 2 not past s, waits for the play head to cross 5 again.
TEST_F(MoviePlaybackTest, SoundKeepsInStepWithALoop) {
    MovieInfo* m = Movie(30, 2, 12, 3.0f, true, false, 30);
    auto* track = new FakeSoundTrack(20000, 30000.0f);
    m->SetSoundTrack(track);
    track->SetStartFrame(5);
    ASSERT_EQ(track->EndFrame(), 19);
    owner.stopAfter = 14;  // 4..12, 2..6, then back at 3
    Clock(10);
    m->Play();
    EXPECT_EQ(owner.frames, (Frames{4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 4, 5, 6, 3}));
    EXPECT_EQ(track->events, (std::vector<std::string>{"range 6 13", "play", "stop", "range 6 13", "play", "stop"}));
    EXPECT_EQ(m->soundStartFrame, 5);
}

// Notes the current frame at every start of the sound.
class FrameNotingSoundTrack : public FakeSoundTrack {
public:
    using FakeSoundTrack::FakeSoundTrack;
    int32_t Play(int32_t count) override {
        playedAt.push_back(static_cast<int32_t>(CurrentMovieInfo()->GetCurrentFrame()));
        return FakeSoundTrack::Play(count);
    }
    std::vector<int32_t> playedAt;
};

// Real time at 30 fps with 50 ms clock reads skips every third frame. The
// sound starts on the step whose play head crosses the run's sound start,
// even when the frame itself is never shown: S = 2, shown 1, 3: the step
// 1 -> 3 starts it. Looping over 0..7 from S = 0, the step after frame 7
// reaches t = 9, so the wrap lands on 0 + 9 - 7 - 1 = 1 and skips the loop
// start: the sound, stopped at the wrap, restarts at once since s = 0 lies
// behind the new frame.
TEST_F(MoviePlaybackTest, SoundRestartsWhenStepsSkipFrames) {
    {
        SCOPED_TRACE("the skipped frame is the sound start");
        MovieInfo* m = Movie(30, 0, 29, 0.0f, false, true, 30);
        auto* track = new FrameNotingSoundTrack(20000, 30000.0f);
        m->SetSoundTrack(track);
        track->SetStartFrame(2);
        Clock(50);
        m->Play();
        ASSERT_GE(owner.frames.size(), 2u);
        EXPECT_EQ(owner.frames[0], 1);
        EXPECT_EQ(owner.frames[1], 3);
        EXPECT_EQ(track->events, (std::vector<std::string>{"range 3 20", "play", "stop"}));
        EXPECT_EQ(track->playedAt, (Frames{1}));
    }
    {
        SCOPED_TRACE("a wrap past the loop start");
        MovieInfo* m = Movie(30, 0, 7, 0.0f, true, true, 30);
        auto* track = new FrameNotingSoundTrack(20000, 30000.0f);
        m->SetSoundTrack(track);
        track->SetStartFrame(0);
        owner.stopAfter = 6;
        Clock(50);
        m->Play();
        EXPECT_EQ(owner.frames, (Frames{1, 3, 4, 6, 7, 1, 0}));
        EXPECT_EQ(track->events,
                  (std::vector<std::string>{"range 1 8", "play", "stop", "range 1 8", "play", "stop"}));
        EXPECT_EQ(track->playedAt, (Frames{0, 1}));
    }
}

// A start beyond the track's last frame takes max(S, loop start); the run's
// sound end is cut at the track's end.
TEST_F(MoviePlaybackTest, SoundRangeAtTheStart) {
    const struct {
        const char* label;
        int32_t first, last;
        float start;
        std::string range;
        int32_t s;
    } cases[] = {
        {"start inside the track", 0, 29, 8.0f, "range 9 20", 8},   // s = 8, e = min(29, 19, 24)
        {"start past the track", 0, 29, 22.0f, "range 6 20", 5},    // 22 > 19: s = max(5, 0)
        {"loop start after S", 7, 15, 3.0f, "range 8 16", 7},       // jumps to 7: s = 7, e = 15
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MovieInfo* m = Movie(30, c.first, c.last, c.start, false, false, 30);
        auto* track = new FakeSoundTrack(20000, 30000.0f);
        m->SetSoundTrack(track);
        track->SetStartFrame(5);
        m->BeginPlayback();
        ASSERT_FALSE(track->events.empty());
        EXPECT_EQ(track->events[0], c.range);
        EXPECT_EQ(m->soundStartFrame, c.s);
        m->StopPlayback(true);
        EXPECT_EQ(m->GetCurrentFrame(), c.start);
    }
}

// Stepping plays one frame of sound when not playing: forward the frame it
// leaves, back the frame it reaches. Frames clamp at 0 and the last frame.
TEST_F(MoviePlaybackTest, Stepping) {
    MovieInfo* m = Movie(10, 0, 9, 5.0f, false, true, 30);
    auto* track = new FakeSoundTrack(30000, 30000.0f);
    m->SetSoundTrack(track);
    m->StepForward();
    EXPECT_EQ(m->GetCurrentFrame(), 6.0f);
    m->StepBack();
    EXPECT_EQ(m->GetCurrentFrame(), 5.0f);
    EXPECT_EQ(track->events, (std::vector<std::string>{"frame 5", "play", "frame 5", "play"}));
    ASSERT_EQ(track->plays.size(), 2u);
    EXPECT_EQ(track->plays[0].count, 1000);
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{kFrameMessage, kFrameMessage}));

    m->SetCurrentFrame(0.0f, 0, false);
    m->StepBack();
    EXPECT_EQ(m->GetCurrentFrame(), 0.0f);
    m->SetCurrentFrame(9.0f, 0, false);
    m->StepForward();
    EXPECT_EQ(m->GetCurrentFrame(), 9.0f);

    // Muted: nothing sounds, the frame still moves.
    track->mute = 1;
    track->plays.clear();
    m->StepBack();
    m->StepBack();
    EXPECT_EQ(m->GetCurrentFrame(), 7.0f);
    EXPECT_TRUE(track->plays.empty());
    // While playing, no frame sound.
    track->events.clear();
    m->playing = 1;
    m->StepForward();
    EXPECT_TRUE(track->events.empty());
    m->playing = 0;
    // Without a track.
    m->DeleteSoundTrack();
    m->StepForward();
    EXPECT_EQ(m->GetCurrentFrame(), 9.0f);
}

TEST_F(MoviePlaybackTest, WithoutASceneNothingPlays) {
    MovieInfo lone(nullptr);
    lone.Init(10, kFrameMessage);
    lone.SetLoopEnd(9);
    lone.Play();
    EXPECT_EQ(lone.playing, 0);
    EXPECT_EQ(lone.GetCurrentFrame(), 0.0f);
    EXPECT_EQ(GetSceneState().PlaybackRunning, 0);
}

// A held movie keeps its sound and frame when stopped.
TEST_F(MoviePlaybackTest, StopPlaybackHonoursTheHoldByte) {
    MovieInfo* m = Movie(10, 0, 9, 4.0f, false, false, 30);
    auto* track = new FakeSoundTrack(30000, 30000.0f);
    m->SetSoundTrack(track);
    m->BeginPlayback();
    m->PlayStep();
    m->hold = 1;
    m->StopPlayback(true);
    EXPECT_EQ(m->GetCurrentFrame(), 5.0f);
    EXPECT_EQ(m->playing, 0);
    // s = 4: the first step (4 -> 5) starts the sound.
    EXPECT_EQ(track->events, (std::vector<std::string>{"range 5 10", "play"}));
    m->hold = 0;
    m->StopPlayback(true);
    EXPECT_EQ(m->GetCurrentFrame(), 4.0f);
    EXPECT_EQ(track->events.back(), "stop");
}

}  // namespace
