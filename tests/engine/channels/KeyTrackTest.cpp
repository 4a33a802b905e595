/*
 * Checks KeyTrack as a list of keys ordered by frame: values between keys, lookups, adding,
 * deleting, retiming, saving and the INTERPINFO text. Tests set keys through the fixture, which
 * writes flags straight into the track and then marks it changed, so that ValueAt works from new
 * splines. Frame 0 has a key from Create on, and the edits tested here keep it, so indices count
 * from that key. Results after the last key also depend on the scene's frame count and loop flag,
 * which the fixture sets.
 */
#include "engine/channels/KeyTrack.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/KeySpline.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

struct K {
    int32_t frame;
    float value;
    uint32_t flags;
};

class KeyTrackTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        // The last movie frame is thus 29; a last spline key before it has a stretch of held value
        // after it, which flattens the curve's end.
        Frames(30);
        track_ = KeyTrack::Create();
        ASSERT_NE(track_, nullptr);
    }
    void TearDown() override {
        track_->Release();
        scene_.reset();
        ModelTest::TearDown();
    }
    // Sets the movie length. The overload without arguments does something else: it lists the
    // frames of the track's keys.
    void Frames(int32_t n) {
        scene_->movieInfo->SetFrameCount(n, 0, false);
        // Read back because expected values after the last key depend on this exact length.
        ASSERT_EQ(scene_->movieInfo->GetFrameCount(), n);
    }
    void Loop(bool on) { scene_->display.loopInterpolation = on ? 1 : 0; }
    // Keys set directly (frame 0 first), then the spline cache dropped.
    void Keys(std::initializer_list<K> keys) {
        for (const K& k : keys) {
            // Setting frame 0 overwrites the default key. A list without it keeps that key, so a
            // list of two keys at 10 and 20 makes a track of three.
            ASSERT_TRUE(track_->SetKey(k.frame, k.value));
            track_->keys[track_->IndexOfFrame(k.frame)].flags = k.flags;
        }
        // Needed because the flags above bypass the track's setters; splines built for the old
        // flags could otherwise still answer.
        track_->changed = 1;
    }
    std::vector<int32_t> Frames() const {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < track_->KeyCount(); ++i) frames.push_back(track_->KeyAt(i)->frame);
        return frames;
    }
    // Counts the splines built so far, so a test must ask for a value or call BuildSplines first.
    int32_t SplineCount() const {
        int32_t n = 0;
        for (const KeySpline* s = track_->FirstSpline(); s; s = s->next) ++n;
        return n;
    }

    std::unique_ptr<Scene> scene_;
    KeyTrack* track_ = nullptr;
};

TEST_F(KeyTrackTest, NewTrackHasTheDefaultKeyAndOneReference) {
    ASSERT_EQ(track_->KeyCount(), 1);
    const KeyFrame key = track_->GetKey(0);
    EXPECT_EQ(key.frame, 0);
    EXPECT_EQ(key.flags, kKeySpline);
    EXPECT_EQ(key.sl, 1.0f);
    EXPECT_EQ(key.value, 0.0f);
    // Before the key, on it, between frames and past the movie's end, a single key gives its own
    // value.
    for (float f : {-3.0f, 0.0f, 2.5f, 100.0f}) EXPECT_EQ(track_->ValueAt(f), 0.0f) << f;
    EXPECT_EQ(track_->refCount, 1);
    // The pair must bring the count back to 1 without freeing the track, since TearDown gives up
    // the last reference.
    track_->AddRef();
    track_->Release();
    EXPECT_EQ(track_->refCount, 1);
}

TEST_F(KeyTrackTest, ValueAtByInterpolationKind) {
    // Linear keys at 0 (0) and 10 (10); the spline example runs through
    // (0, 0), (10, 10), (20, 0): controls 0, 2.5, 17.5, 2.5, 0 over the knots
    // 0 0 0 0 .5 1 1 1 1, so frame 5 (t = .25) is 5.9375.
    struct Case {
        const char* label;
        std::vector<K> keys;
        int32_t frames;
        bool loop;
        float frame, expected;
    };
    // Linear looping heads from the last key to the first key's value at movie frame 20, so 15
    // gives 10 - 10 * 5 / 10 = 5. Before the first key a line runs on, to -5 at -5, while a spline
    // gives 0. The flat-ended spline at t = .8 is 3 * .64 * .2 * 10 + .512 * 10 = 8.96. In the
    // rows whose last key is at or beyond the last movie frame there is no room for the way back,
    // and the key's value holds.
    const Case cases[] = {
        {"linear between", {{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 21, false, 5.0f, 5.0f},
        {"linear fraction", {{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 21, false, 2.5f, 2.5f},
        {"linear after last", {{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 21, false, 15.0f, 10.0f},
        {"linear looping", {{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 21, true, 15.0f, 5.0f},
        {"linear before first", {{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 21, false, -5.0f, -5.0f},
        {"constant holds", {{0, 2, kKeyConstant}, {10, 8, kKeyConstant}}, 21, false, 9.5f, 2.0f},
        {"constant at next key", {{0, 2, kKeyConstant}, {10, 8, kKeyConstant}}, 21, false, 10.0f, 8.0f},
        {"no interpolation bit", {{0, 2, 0}, {10, 8, 0}}, 21, false, 5.0f, 0.0f},
        {"spline", {{0, 0, kKeySpline}, {10, 10, kKeySpline}, {20, 0, kKeySpline}}, 21, false, 5.0f, 5.9375f},
        {"spline mirror", {{0, 0, kKeySpline}, {10, 10, kKeySpline}, {20, 0, kKeySpline}}, 21, false, 15.0f, 5.9375f},
        {"spline before first", {{0, 0, kKeySpline}, {10, 10, kKeySpline}}, 21, false, -1.0f, 0.0f},
        // Two spline keys ending flat into the held value: controls 0 0 10 10.
        {"spline flat end", {{0, 0, kKeySpline}, {10, 10, kKeySpline}}, 30, false, 8.0f, 8.96f},
        // Last key at the last movie frame: looping has nowhere to go.
        {"loop linear, last key at end", {{0, 0, kKeyLinear}, {20, 10, kKeyLinear}}, 21, true, 20.5f, 10.0f},
        {"loop spline, last key at end", {{0, 0, kKeySpline}, {20, 10, kKeySpline}}, 21, true, 20.5f, 10.0f},
        {"loop linear, last key beyond", {{0, 0, kKeyLinear}, {25, 10, kKeyLinear}}, 21, true, 26.0f, 10.0f},
    };
    for (const Case& c : cases) {
        track_->Release();
        // A new track for each row, so keys of the row before cannot shape this one's curve.
        track_ = KeyTrack::Create();
        Frames(c.frames);
        Loop(c.loop);
        for (const K& k : c.keys) {
            ASSERT_TRUE(track_->SetKey(k.frame, k.value));
            track_->keys[track_->IndexOfFrame(k.frame)].flags = k.flags;
        }
        track_->changed = 1;
        EXPECT_NEAR(track_->ValueAt(c.frame), c.expected, 1e-4f) << c.label;
    }
}

TEST_F(KeyTrackTest, SplinePassesThroughEveryKey) {
    Keys({{0, 1, kKeySpline}, {3, -2, kKeySpline}, {7, 4, kKeySpline}, {12, 4.5f, kKeyLinear}, {20, 0, kKeySpline}});
    // Built by hand because the spline values are asked for directly here, not through ValueAt.
    track_->BuildSplines();
    for (int32_t i = 0; i < track_->KeyCount(); ++i) {
        const KeyFrame& k = *track_->KeyAt(i);
        // The key at 12 is linear: it ends one spline run but starts none. Its value is therefore
        // checked apart, below.
        if (k.flags & kKeySpline) {
            EXPECT_NEAR(track_->SplineValueAt(static_cast<float>(k.frame)), k.value, 1e-4f) << k.frame;
        }
    }
    // The spline run 0..12 ends at the linear key; the last key runs to the
    // last movie frame.
    EXPECT_NEAR(track_->SplineValueAt(12.0f), 4.5f, 1e-4f);
    // Nothing loops, so the curve after the key at 20 ends at frame 29 with the value held, 0.
    EXPECT_NEAR(track_->SplineValueAt(29.0f), 0.0f, 1e-4f);
}

TEST_F(KeyTrackTest, BreaksSplitTheSplineRuns) {
    Frames(21);
    Keys({{0, 0, kKeySpline}, {10, 10, kKeySpline}, {20, 0, kKeySpline}});
    track_->SetBreakAtFrame(10);
    // Called only to have the splines rebuilt after the break was set; the count below would
    // otherwise see old ones.
    track_->ValueAt(5.0f);
    EXPECT_EQ(SplineCount(), 2);
    // Each side is a plain two-point curve: straight lines.
    EXPECT_NEAR(track_->ValueAt(5.0f), 5.0f, 1e-5f);
    // The right side falls straight from 10 at frame 10 to 0 at frame 20, so its middle is 5.
    EXPECT_NEAR(track_->ValueAt(15.0f), 5.0f, 1e-5f);
    track_->ToggleBreakAtFrame(10);
    EXPECT_FALSE(track_->IsBreakAt(10));
    // With the break gone the three keys share one curve again, which bulges above the line to
    // 5.9375. A cached pair of splines would still say 5.
    EXPECT_NEAR(track_->ValueAt(5.0f), 5.9375f, 1e-4f);
    EXPECT_EQ(SplineCount(), 1);
    // Breaks belong to spline keys only.
    track_->SetKeyInterp(1, kKeyLinear);
    track_->SetBreak(1);
    // SetBreak on the key that is now linear must be ignored, not stored for later.
    EXPECT_FALSE(track_->KeyFlags(1) & kKeyBreak);
}

TEST_F(KeyTrackTest, LoopingLastKeyAtTheEndBuildsNoEmptySegment) {
    Frames(21);
    Loop(true);
    Keys({{0, 0, kKeySpline}, {20, 10, kKeySpline}});
    track_->BuildSplines();
    // A looping segment from 20 to movie frame 20 would have no width, and turning a frame into t
    // divides by that width.
    for (const KeySpline* s = track_->FirstSpline(); s; s = s->next) EXPECT_LT(s->startX, s->endX);
}

TEST_F(KeyTrackTest, LookupsAndFlagsAtFrames) {
    // One key of each kind, so that an answer shows which key it came from: a frame takes the
    // flags of the last key at or before it.
    Keys({{0, 0, kKeyLinear}, {10, 1, kKeyConstant | 0}, {20, 2, kKeySpline | kKeyBreak}});
    EXPECT_EQ(track_->IndexOfFrame(10), 1);
    EXPECT_EQ(track_->IndexOfFrame(11), -1);
    EXPECT_EQ(track_->IndexAtOrBefore(-1), -1);
    EXPECT_EQ(track_->IndexAtOrBefore(15), 1);
    EXPECT_EQ(track_->IndexAtOrBefore(99), 2);
    EXPECT_TRUE(track_->IsLinearAt(5));
    EXPECT_TRUE(track_->IsConstantAt(12));
    EXPECT_TRUE(track_->IsSplineAt(20));
    EXPECT_FALSE(track_->IsSplineAt(21)) << "after the last key";
    EXPECT_TRUE(track_->IsConstantAt(21)) << "after the last key";
    // After the last key the kind reads as constant, as the value is held there, but the break
    // flag still comes from the key at 20.
    EXPECT_TRUE(track_->IsBreakAt(25));
    // An index past the end, and a frame before the first key, give no flags at all.
    EXPECT_EQ(track_->KeyFlags(3), 0u);
    EXPECT_EQ(track_->FlagsAtFrame(-1), 0u);
    EXPECT_EQ(track_->NextKeyFrame(0), 10);
    // With no later key the frame asked for comes back, so a caller stepping forward stays where
    // it is; the step back from 0 does the same.
    EXPECT_EQ(track_->NextKeyFrame(20), 20);
    EXPECT_EQ(track_->PreviousKeyFrame(20), 10);
    EXPECT_EQ(track_->PreviousKeyFrame(0), 0);
}

// Every lookup by frame against a plain scan of the keys, for tracks of one
// key up to many, at every frame from before the first key to past the last
// (where keys are added while reading, and where the lookups shortcut).
TEST_F(KeyTrackTest, LookupsByFrameMatchAScanOfTheKeys) {
    Frames(400);
    for (const int32_t keyCount : {1, 2, 3, 8, 33}) {
        SCOPED_TRACE(keyCount);
        track_->Release();
        track_ = KeyTrack::Create();
        ASSERT_NE(track_, nullptr);
        // Keys fall on 0, 4, 6, 10, 12 and so on, with gaps of 4 and 2 in turn, so an index
        // guessed from even spacing would miss. Each key's value equals its index.
        for (int32_t k = 1; k < keyCount; ++k) ASSERT_TRUE(track_->SetKey(3 * k + k % 2, static_cast<float>(k)));
        // Linear keys keep splines out of it, so the values at and after the last key can be
        // compared exactly.
        for (int32_t k = 0; k < track_->KeyCount(); ++k) track_->keys[k].flags = kKeyLinear;
        ASSERT_EQ(track_->KeyCount(), keyCount);
        const int32_t last = track_->KeyAt(keyCount - 1)->frame;
        // Starts before key 0 to cover the answer -1, and ends three frames past the last key.
        for (int32_t frame = -2; frame <= last + 3; ++frame) {
            SCOPED_TRACE(frame);
            int32_t atOrBefore = -1;
            while (atOrBefore + 1 < keyCount && track_->KeyAt(atOrBefore + 1)->frame <= frame) ++atOrBefore;
            const bool onKey = atOrBefore >= 0 && track_->KeyAt(atOrBefore)->frame == frame;
            // Strictly after the frame, even when the frame is on a key; the frame itself if
            // nothing follows.
            const int32_t next = atOrBefore + 1 < keyCount ? track_->KeyAt(atOrBefore + 1)->frame : frame;
            EXPECT_EQ(track_->IndexAtOrBefore(frame), atOrBefore);
            EXPECT_EQ(track_->IndexOfFrame(frame), onKey ? atOrBefore : -1);
            EXPECT_EQ(track_->NextKeyFrame(frame), next);
            // From the last key on its value holds, and that value is its index, keyCount - 1.
            if (frame >= last) {
                EXPECT_EQ(track_->ValueAt(static_cast<float>(frame)), static_cast<float>(keyCount - 1));
            }
        }
    }
}

TEST_F(KeyTrackTest, SlValuesBetweenKeys) {
    Keys({{0, 0, kKeySpline}, {10, 0, kKeySpline}, {20, 0, kKeySpline}});
    track_->SetKeySl(0, 1.0f);
    track_->SetSlAtFrame(10, 3.0f);
    track_->SetSlAtFrame(20, 3.0f);
    EXPECT_EQ(track_->SlAt(10), 3.0f);
    // Between keys sl is interpolated like a value: halfway from 1 to 3 is 2.
    EXPECT_FLOAT_EQ(track_->SlAt(5), 2.0f);
    EXPECT_EQ(track_->SlAt(15), 3.0f);
    // Past the last key sl falls back to 1 and does not hold the 3 of the key at 20.
    EXPECT_EQ(track_->SlAt(25), 1.0f);
}

TEST_F(KeyTrackTest, AddKeyCopiesTheKeyBeforeAndInterpolates) {
    Keys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}});
    // Break and sl are set so the copy can be told apart from a default key: sl must carry over,
    // the break must not.
    track_->keys[0].flags |= kKeyBreak;
    track_->keys[0].sl = 2.0f;
    // The new key goes between 0 and 10 and takes the value the track had there, 4 on the line, so
    // the curve does not move.
    EXPECT_EQ(track_->AddKey(4), 1);
    EXPECT_EQ(track_->GetKey(1).value, 4.0f);
    EXPECT_EQ(track_->GetKey(1).flags, kKeyLinear) << "break cleared";
    EXPECT_EQ(track_->GetKey(1).sl, 2.0f);
    EXPECT_EQ(track_->AddKey(14), 3) << "appended after the last key copies it";
    EXPECT_EQ(track_->GetKey(3).value, 10.0f);
    EXPECT_EQ(track_->AddKey(10), 2) << "an existing key";

    // Starts at a value the call never gives, so both results show that created is written: 0 for
    // a key that was there, 1 for a new one.
    int32_t created = -1;
    EXPECT_EQ(track_->SetOrAddKey(10, 7.0f, &created), 2);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(track_->GetKey(2).value, 7.0f);
    // 12 falls between 10 and 14, so the key gets index 3 and the one at 14 moves up to 4.
    EXPECT_EQ(track_->SetOrAddKey(12, 1.0f, &created), 3);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 4, 10, 12, 14}));

    // Past the last key: appended with the last key's flags and sl, its
    // break cleared; set again, the same key.
    track_->keys[4].flags |= kKeyBreak;
    track_->keys[4].sl = 3.0f;
    EXPECT_EQ(track_->SetOrAddKey(20, 5.0f, &created), 5);
    EXPECT_EQ(created, 1);
    const KeyFrame appended = track_->GetKey(5);
    EXPECT_EQ(appended.frame, 20);
    EXPECT_EQ(appended.flags, kKeyLinear);
    EXPECT_EQ(appended.sl, 3.0f);
    EXPECT_EQ(appended.value, 5.0f);
    // Setting the same frame again must find the key just appended and change its value, not add a
    // second one at 20.
    EXPECT_EQ(track_->SetOrAddKey(20, 6.0f, &created), 5);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(track_->GetKey(5).value, 6.0f);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 4, 10, 12, 14, 20}));
}

TEST_F(KeyTrackTest, RefusedKeysReturnMinusOneAndRangesThenChangeNothing) {
    // Either flag alone must be enough to refuse, so each gets a track of its own.
    for (uint32_t flag : {kTrackStatic, kTrackLocked}) {
        track_->Release();
        track_ = KeyTrack::Create();
        track_->flags |= flag;
        // A refusal must write 0 here too, or a caller would take the old 5 for a created key.
        int32_t created = 5;
        EXPECT_EQ(track_->AddKey(5), kKeyRefused) << flag;
        EXPECT_EQ(track_->SetOrAddKey(5, 1.0f, &created), kKeyRefused) << flag;
        EXPECT_EQ(created, 0);
        EXPECT_EQ(track_->SetOrAddKey(0, 1.0f, nullptr), kKeyRefused) << "the key at 0 too";
        // A range needs keys at its ends. When they are refused the call must stop there, leaving
        // the kind of the key at 0 as it was although that key lies in the first range.
        track_->SetRangeLinear(0, 10);
        track_->SetRangeConstant(3, 8);
        EXPECT_EQ(track_->KeyCount(), 1) << flag;
        EXPECT_EQ(track_->GetKey(0).flags, kKeySpline) << flag;
        EXPECT_EQ(track_->GetKey(0).value, 0.0f) << flag;
    }
    // With the flags cleared, only the negative frame can cause the refusals below.
    track_->flags = 0;
    EXPECT_EQ(track_->AddKey(-3), kKeyRefused) << "key 0 stays first";
    EXPECT_EQ(track_->SetOrAddKey(-3, 1.0f, nullptr), kKeyRefused);
}

TEST_F(KeyTrackTest, DeleteNeverTakesFrameZeroOrTheOnlyKey) {
    // First on a track with a single key, then again below with two more keys, since both cases
    // must keep frame 0.
    track_->DeleteKeyAtFrame(0);
    EXPECT_EQ(track_->KeyCount(), 1);
    Keys({{10, 1, kKeySpline}, {20, 2, kKeySpline}});
    track_->DeleteKeyAtFrame(0);
    track_->DeleteKeyAtFrame(15);
    EXPECT_EQ(track_->KeyCount(), 3);
    // Returns whether a key was removed, so the second call for the same frame reports false.
    EXPECT_TRUE(track_->DeleteKey(10));
    EXPECT_FALSE(track_->DeleteKey(10));
    // The range includes 0, yet the key there stays; 10 is gone already, so this takes 20.
    track_->RemoveKeysInRange(0, 100);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0}));
    // Both ends of the range count: 3, 4 and 5 each get a key.
    track_->AddKeysInRange(3, 5);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 3, 4, 5}));
    track_->KeepFirstKeyOnly();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0}));
}

TEST_F(KeyTrackTest, RemoveKeysInRangeKeepsOrderAndLockedTracks) {
    Keys({{0, 0, kKeySpline}, {5, 1, kKeyLinear}, {10, 2, kKeySpline}, {15, 3, kKeyConstant}, {20, 4, kKeySpline}});
    // 15 is the inclusive end and goes, while 5 lies just before the range. The key at 20 must
    // move down two places with its value.
    track_->RemoveKeysInRange(6, 15);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 5, 20}));
    // Flags and values must move along with their frames when the gap is closed.
    EXPECT_EQ(track_->KeyAt(1)->flags, kKeyLinear);
    EXPECT_EQ(track_->KeyAt(2)->value, 4.0f);
    track_->SetLocked(true);
    // Every key lies in this range, so only the lock can be what keeps them.
    track_->RemoveKeysInRange(0, INT32_MAX);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 5, 20}));
    track_->SetLocked(false);
    // The widest range walks the keys, not the frames.
    track_->RemoveKeysInRange(INT32_MIN, INT32_MAX);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0}));
}

TEST_F(KeyTrackTest, RangeInterpolation) {
    Keys({{0, 0, kKeySpline}, {10, 10, kKeySpline}});
    // Adds keys at 5 and 8 and turns only what lies from 5 to 8 linear; the keys at 0 and 10 stay
    // spline.
    track_->SetRangeLinear(5, 8);
    ASSERT_EQ(Frames(), (std::vector<int32_t>{0, 5, 8, 10}));
    EXPECT_NEAR(track_->GetKey(1).value, 5.0f, 1e-5f);  // the flat-ended spline at its middle
    // Bounded and not exact: the curve before the call gives 8.96 at frame 8, but a key added at 5
    // first may change the curve it is read from.
    EXPECT_GT(track_->GetKey(2).value, 5.0f);
    EXPECT_LT(track_->GetKey(2).value, 10.0f);
    EXPECT_EQ(track_->GetKey(0).flags, kKeySpline);
    EXPECT_EQ(track_->GetKey(1).flags, kKeyLinear);
    EXPECT_EQ(track_->GetKey(2).flags, kKeyLinear);
    EXPECT_EQ(track_->GetKey(3).flags, kKeySpline);

    // Breaks after the first key of the range go; the first keeps its own.
    track_->SetRangeSpline(0, 10);
    track_->SetBreak(0);
    track_->SetBreak(2);
    // Kind 1 is spline. The key at 8 loses its break because it comes after the first key of the
    // range.
    track_->SetRangeInterp(0, 8, 1);
    EXPECT_EQ(track_->GetKey(0).flags, kKeySpline | kKeyBreak);
    EXPECT_EQ(track_->GetKey(2).flags, kKeySpline);

    // With the interpolation lock only the breaks change.
    track_->flags |= kTrackInterpStyleLocked;
    track_->SetBreak(3);
    // The key at 10 was given a break just before; it loses that but stays spline, so the lock
    // holds the kind alone.
    track_->SetRangeConstant(0, 10);
    EXPECT_EQ(track_->GetKey(1).flags, kKeySpline);
    EXPECT_EQ(track_->GetKey(3).flags, kKeySpline);
    // 3 names no kind, so nothing happens and the count stays 4.
    track_->SetRangeInterp(0, 10, 3);  // not a kind
    EXPECT_EQ(track_->KeyCount(), 4);
}

// The first key past the end moves to the last frame, n - 1, and later ones go: with n = 15, 20
// moves to 14 and 30 is dropped. If a key stands on 14 already, as in the second row, none moves.
// For n = 0 the key at 0 remains although the movie has no frames.
TEST_F(KeyTrackTest, FitToFrameCount) {
    struct Case {
        std::vector<int32_t> frames;
        int32_t n;
        std::vector<int32_t> expected;
    } cases[] = {
        {{0, 10, 20, 30}, 15, {0, 10, 14}},
        {{0, 14, 20}, 15, {0, 14}},
        {{0, 10}, 0, {0}},
        {{0, 5}, 30, {0, 5}},
    };
    for (const Case& c : cases) {
        track_->Release();
        track_ = KeyTrack::Create();
        for (int32_t f : c.frames) track_->SetKey(f, static_cast<float>(f));
        track_->FitToFrameCount(c.n);
        EXPECT_EQ(Frames(), c.expected) << c.n;
    }
    // Looks at the track of the last row, which fits in 30 frames and must be unchanged.
    EXPECT_EQ(track_->GetKey(1).value, 5.0f);
}

TEST_F(KeyTrackTest, RetimeKeys) {
    Keys({{0, 0, kKeyLinear}, {5, 5, kKeyLinear}, {10, 10, kKeyConstant}});
    // Each frame is scaled from 0..10 to 0..20, so 5 goes to 10 and 10 to 20; values and flags
    // travel with the key.
    track_->RetimeKeys(0, 10, 0, 20);
    ASSERT_EQ(Frames(), (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(track_->GetKey(1).value, 5.0f);
    EXPECT_EQ(track_->GetKey(2).value, 10.0f);
    EXPECT_EQ(track_->GetKey(2).flags, kKeyConstant);
    EXPECT_TRUE(track_->flags & kTrackRetimed);
    // The retimed flag keeps a track from being scaled twice, so this call has no effect until
    // ClearRetimed.
    track_->RetimeKeys(0, 20, 0, 10);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 10, 20})) << "refused until cleared";
    track_->ClearRetimed();
    // Squeezing 10..20 onto 10..11: 10 stays, 20 lands on 11 and wins the
    // frame; the old key at 20 lies outside 10..11 and stays.
    track_->RetimeKeys(10, 20, 10, 11);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 10, 11, 20}));
    // 10 is the value of the key that came from 20; the key at 10 kept 5.
    EXPECT_EQ(track_->GetKey(2).value, 10.0f);
}

TEST_F(KeyTrackTest, RetimeRangeIsRetimeKeys) {
    Keys({{10, 10, kKeyLinear}, {20, 20, kKeyLinear}});
    // 10 lands on 25; 10 and 20 stood in 0..25 and received nothing.
    track_->RetimeRange(0, 10, 0, 25);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 25}));
    EXPECT_EQ(track_->GetKey(1).value, 10.0f);
    track_->RetimeRange(0, 30, 0, 60);  // re-timed already
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 25}));
    track_->ClearRetimedFlag();
    // Sets the static flag. The retimed flag was just cleared, so the refusal below can only come
    // from this one.
    track_->SetFlag0(true);
    track_->RetimeRange(0, 30, 0, 60);  // static
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 25}));
}

TEST_F(KeyTrackTest, RetimeWithBadRangesChangesNothing) {
    Keys({{5, 5, kKeyLinear}, {10, 10, kKeyLinear}});
    const int32_t ranges[][4] = {{-1, 10, 0, 20}, {0, 10, -5, 20}, {10, 5, 0, 20}, {0, 10, 20, 5}};
    for (const auto& r : ranges) {
        track_->RetimeKeys(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 5, 10})) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
        // Were the flag set by a refused call, the remaining rows would be turned away because of
        // it and their ranges would go untested.
        EXPECT_FALSE(track_->flags & kTrackRetimed);
    }
}

TEST_F(KeyTrackTest, SaveRestoreAndCopies) {
    Keys({{10, 1, kKeyLinear}});
    // With nothing saved, restoring must not empty the track.
    track_->RestoreKeys(false);  // nothing saved: nothing
    EXPECT_EQ(track_->KeyCount(), 2);
    track_->SaveKeys();
    track_->SetKey(20, 2.0f);
    // With true the live and saved keys change places: the track goes back to 0 and 10, and the
    // three keys it had are now the saved ones. A second call undoes the first.
    track_->RestoreKeys(true);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(track_->savedCount, 3);
    track_->RestoreKeys(true);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 10, 20}));
    // With false the saved keys are copied over the live ones and stay saved, hence savedCount is
    // still 2; the key at 20 is lost.
    track_->RestoreKeys(false);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(track_->savedCount, 2);

    // Copy the record of the key at 10 onto the key at the current frame.
    track_->SetKey(20, 2.0f);
    // CopyKeyFrom names only the source; the target is the key at the movie's current frame, so
    // that frame must be set first.
    scene_->movieInfo->SetCurrentFrame(20.0f, 0, false);
    track_->CopyKeyFrom(10);
    // The record's value and flags are copied, but its frame is not, or two keys would stand at
    // 10.
    EXPECT_EQ(track_->GetKey(2).frame, 20);
    EXPECT_EQ(track_->GetKey(2).value, 1.0f);
    EXPECT_EQ(track_->GetKey(2).flags, kKeyLinear);
    track_->CopyKeyFrom(15);  // no key there
    EXPECT_EQ(track_->GetKey(2).value, 1.0f);

    KeyTrack* other = KeyTrack::Create();
    other->SetKey(5, 3.0f);
    other->keys[1].flags = kKeyConstant;
    other->keys[1].sl = 4.0f;
    other->keys[0].flags = kKeyLinear;
    // Takes over where keys stand and how they interpolate: a key is added at 5 with the other
    // track's flags and sl, while the keys at 10 and 20 remain.
    track_->CopyKeysFrom(other, true);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 5, 10, 20}));
    EXPECT_EQ(track_->GetKey(0).flags, kKeyLinear);
    EXPECT_EQ(track_->GetKey(1).flags, kKeyConstant);
    EXPECT_EQ(track_->GetKey(1).sl, 4.0f);
    EXPECT_NE(track_->GetKey(1).value, 3.0f) << "the value is this track's own";
    other->Release();
}

// INTERPINFO text through real streams.
class InterpInfoTest : public KeyTrackTest {
protected:
    // Returns the bytes as they stand in the file, still compressed if compress was set.
    std::string Write(const KeyTrack& track, uint8_t compress) {
        std::unique_ptr<FileStream> out(OpenStream(folder_.Win("keys.txt").c_str(), kStreamWrite, compress));
        EXPECT_NE(out, nullptr);
        track.WriteInterpInfo(out.get());
        // Closed before the file is read, so that buffered output has reached it.
        out->Close();
        return folder_.Read("keys.txt");
    }
    // Reads from text standing after the keyword; the status.
    int32_t Read(const std::string& text, float version) {
        folder_.MakeFile("in.txt", text);
        // ReadInterpInfo takes the version from this shared state, not from an argument, so it
        // must be set before the call.
        GetFileIoState().SceneFileVersion = version;
        std::unique_ptr<FileStream> in(OpenStream(folder_.Win("in.txt").c_str(), kStreamRead, 0));
        EXPECT_NE(in, nullptr);
        const int32_t status = track_->ReadInterpInfo(in.get());
        in->Close();
        return status;
    }
    Win32TestFolder folder_;
};

TEST_F(InterpInfoTest, WritesTheNewTrack) {
    // After the count come the frames, then the flags, then the sl values. Here each list has one
    // entry: frame 0, flags 1 for spline, and sl 1.
    EXPECT_EQ(Write(*track_, 0), "INTERPINFO \nNUMKEYS 1\n0 \n1 \n1.000000 \n");
    EXPECT_EQ(GetFileIoState().WriteFailedFlag, 0);
}

TEST_F(InterpInfoTest, RoundTripPlainAndCompressed) {
    Keys({{7, 3, kKeyLinear | kKeyBreak}, {12, 4, kKeyConstant}});
    // 0.25 is exact both as a float and in six decimals, so it can be compared for equality after
    // the round trip.
    track_->SetKeySl(1, 0.25f);
    for (uint8_t compress : {uint8_t{0}, uint8_t{1}}) {
        const std::string text = Write(*track_, compress);
        KeyTrack* copy = KeyTrack::Create();
        folder_.MakeFile("in.txt", text);
        GetFileIoState().SceneFileVersion = 4.2f;
        // Opened with 0 for both kinds of file: the reader is not told about compression and must
        // still get the text.
        std::unique_ptr<FileStream> in(OpenStream(folder_.Win("in.txt").c_str(), kStreamRead, 0));
        char word[16] = {};
        // The keyword is read here because ReadInterpInfo starts after it; the helper Read is fed
        // text without it.
        ASSERT_TRUE(in->ReadToken(word, sizeof word));
        EXPECT_STREQ(word, "INTERPINFO");
        ASSERT_EQ(copy->ReadInterpInfo(in.get()), 0) << int(compress);
        ASSERT_EQ(copy->KeyCount(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            // Values are not compared, as the block carries none.
            EXPECT_EQ(copy->GetKey(i).frame, track_->GetKey(i).frame);
            EXPECT_EQ(copy->GetKey(i).flags, track_->GetKey(i).flags);
            EXPECT_EQ(copy->GetKey(i).sl, track_->GetKey(i).sl);
        }
        copy->Release();
    }
}

TEST_F(InterpInfoTest, SlValuesOnlyAboveVersionOnePointThree) {
    const std::string text = "NUMKEYS 2\n0 \n10 \n2 \n4 \n0.5 \n3.0 \n";
    // At version 1.3 reading ends after the flags, and the 0.5 and 3.0 in the text are left alone,
    // so both keys get sl 1.
    ASSERT_EQ(Read(text, 1.3f), 0);
    EXPECT_EQ(track_->GetKey(1).frame, 10);
    EXPECT_EQ(track_->GetKey(1).flags, kKeyConstant);
    EXPECT_EQ(track_->GetKey(0).sl, 1.0f);
    EXPECT_EQ(track_->GetKey(1).sl, 1.0f);
    // The same text just above 1.3 reads the two extra numbers as well.
    ASSERT_EQ(Read(text, 1.31f), 0);
    EXPECT_EQ(track_->GetKey(0).sl, 0.5f);
    EXPECT_EQ(track_->GetKey(1).sl, 3.0f);
}

TEST_F(InterpInfoTest, KeyValuesStayByIndex) {
    Keys({{10, 4, kKeySpline}});
    track_->keys[0].value = 2.0f;
    // Three keys replace two. Index 1 moves from frame 10 to 5 yet keeps its value 4, and index 2,
    // which had no key before, starts at 0.
    ASSERT_EQ(Read("NUMKEYS 3 0 5 9 1 1 1", 1.0f), 0);
    EXPECT_EQ(track_->GetKey(0).value, 2.0f);
    EXPECT_EQ(track_->GetKey(1).value, 4.0f);
    EXPECT_EQ(track_->GetKey(2).value, 0.0f);
}

TEST_F(InterpInfoTest, BadBlocksLeaveTheTrack) {
    Keys({{10, 4, kKeyLinear}});
    const struct {
        const char* label;
        const char* text;
        float version;
    } cases[] = {
        {"empty", "", 4.2f},
        {"no count", "NUMKEYS", 4.2f},
        {"count 0", "NUMKEYS 0\n", 4.2f},
        {"negative count", "NUMKEYS -2\n0\n1\n", 4.2f},
        {"short frames", "NUMKEYS 3\n0 \n5 \n", 4.2f},
        {"short flags", "NUMKEYS 2\n0 \n5 \n1 \n", 4.2f},
        {"short sl", "NUMKEYS 2\n0 \n5 \n1 \n1 \n1.0 \n", 4.2f},
        {"frames not rising", "NUMKEYS 3\n0 \n5 \n5 \n1 \n1 \n1 \n", 1.0f},
        {"frames falling", "NUMKEYS 3\n0 \n5 \n2 \n1 \n1 \n1 \n", 1.0f},
        {"first frame not 0", "NUMKEYS 2\n1 \n5 \n1 \n1 \n", 1.0f},
        {"huge count, little data", "NUMKEYS 2147483647\n0 \n1 \n", 1.0f},
    };
    // All rows run on the same track, so each refusal must leave it whole for the next. Frames
    // have to start at 0 and rise strictly; 0 5 5 fails as well as 0 5 2, since lookups rely on
    // that order.
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text, c.version), -1) << c.label;
        EXPECT_EQ(Frames(), (std::vector<int32_t>{0, 10})) << c.label;
        EXPECT_EQ(track_->GetKey(1).flags, kKeyLinear) << c.label;
        EXPECT_EQ(track_->GetKey(1).value, 4.0f) << c.label;
    }
    // Even the count 2147483647 must end as bad data and not as a failed attempt to allocate that
    // many keys.
    EXPECT_EQ(OutOfMemoryFlag(), 0);
}

TEST_F(InterpInfoTest, AFailedWriteSetsTheWritersFlag) {
    // No file was opened on this stream, so writing to it fails; the call returns nothing to the
    // test, and the shared flag is where the failure shows.
    FileStream closed;
    track_->WriteInterpInfo(&closed);
    EXPECT_EQ(GetFileIoState().WriteFailedFlag, 1);
}

TEST_F(KeyTrackTest, KeysThatCannotBeStoredLeaveTheTrack) {
    // Fills the track to 41 keys first, so there is real content that a failed growth could
    // damage.
    for (int32_t f = 1; f <= 40; ++f) track_->SetKey(f, 1.0f);
    std::vector<int32_t> expected = Frames();
    {
        // From here on the array can use only the room it already has.
        RefusingArrays refuse;
        bool stored = true;
        int32_t f = 100;
        // Keys until the array's room runs out, whatever its first size.
        for (; f < 10000; ++f) {
            stored = track_->SetKey(f, 1.0f);
            if (!stored) break;
            // Only keys that were accepted are noted, so the final comparison finds a lost key as
            // well as a half-stored one.
            expected.push_back(f);
        }
        EXPECT_FALSE(stored);
        // AddKey on the frame just refused must fail in the same way, as it needs the same room.
        EXPECT_EQ(track_->AddKey(f), kKeyRefused);
    }
    EXPECT_EQ(Frames(), expected);
}

}  // namespace
