#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/TransformChannels.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MathStateTesting.h"
#include "engine/math/Quaternion.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

constexpr double kResampleRadians = 0.017453292519943295;

class RotationResampleTest : public ActorModelTest {
public:
    void SetUp() override {
        ActorModelTest::SetUp();
        actor_ = NewActor("lShldr");
    }
    // Rotation channels in list order of axes; each track in quaternion mode
    // with its first key at 0 holding value.
    void MakeRotations(const int32_t axes[3], const float values[3]) {
        static constexpr TypeCode kCodes[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t axis = axes[i];
            auto* c = static_cast<Channel*>(CreateObjectByType(kCodes[axis], nullptr, nullptr));
            ASSERT_TRUE(c->Init("rot", 1, axis + 1, actor_, 0));
            actor_->AddChannel(c, 0);
            c->keyTrack->SetKey(0, values[axis]);
            c->keyTrack->flags |= kTrackQuaternion;
            rot_[axis] = c;
        }
    }
    void MakeRotations(const float values[3] = nullptr) {
        static constexpr int32_t kXyz[3] = {0, 1, 2};
        static constexpr float kZero[3] = {0, 0, 0};
        MakeRotations(kXyz, values ? values : kZero);
    }
    // Key at frame with flags on the axis's track.
    void Key(int32_t axis, int32_t frame, float value, uint32_t flags) {
        KeyTrack* t = rot_[axis]->keyTrack;
        t->SetKey(frame, value);
        t->SetKeyInterp(t->IndexOfFrame(frame), flags);
    }
    float Cached(int32_t axis, int32_t frame) const {
        const Channel* c = rot_[axis];
        return c->resampleCache[frame - c->resampleFirst];
    }
    Matrix4 CachedMatrix(int32_t frame, const int32_t order[3]) const {
        Matrix4 m;
        MatRotateEulerOrder(Cached(0, frame) * kResampleRadians, Cached(1, frame) * kResampleRadians, Cached(2, frame) * kResampleRadians,
                            order, m);
        return m;
    }
    float Read(int32_t axis, float frame) {
        scene_->movieInfo->SetCurrentFrame(frame, 0, false);
        float v = 0;
        rot_[axis]->GetValue(&v);
        return v;
    }
    MathStateScope mathState_;
    ChannelStateScope channelState_;
    Actor* actor_ = nullptr;
    Channel* rot_[3] = {};
};

TEST_F(RotationResampleTest, KeysOnlyAtFrameZeroHoldEverywhere) {
    const float values[3] = {10, 20, 30};
    MakeRotations(values);
    ASSERT_TRUE(ResampleRotationKeys(actor_, 0, 100));
    for (Channel* c : rot_) {
        EXPECT_EQ(c->resampleFirst, 0);
        EXPECT_EQ(c->resampleLast, 29);  // the window stops at the movie's last frame
        EXPECT_EQ(c->resampleWindow, 100);
    }
    for (int32_t f : {0, 1, 15, 29})
        for (int32_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(Cached(axis, f), values[axis], 1e-2) << f;
}

// One axis turning: linear keys give even steps, spline keys pass halfway
// at the middle; key frames hold the key values exactly.
TEST_F(RotationResampleTest, SingleAxisTurns) {
    struct Case {
        const char* label;
        uint32_t flags;
        int32_t axis;
        float end;
        int32_t frame;
        float expected;
    };
    const Case cases[] = {
        {"linear y", kKeyLinear, 1, 90, 3, 27},
        {"linear y halfway", kKeyLinear, 1, 90, 5, 45},
        {"spline y halfway", kKeySpline, 1, 90, 5, 45},
        {"linear x", kKeyLinear, 0, -60, 5, -30},
        {"400 degrees of z: one extra spin", kKeyLinear, 2, 400, 3, 120},
        {"400 degrees of z at 9", kKeyLinear, 2, 400, 9, 360},
        {"720 degrees of z: two extra spins", kKeyLinear, 2, 720, 3, 216},
        {"720 degrees of z at 5", kKeyLinear, 2, 720, 5, 360},
        {"720 degrees of z at 9", kKeyLinear, 2, 720, 9, 648},
        {"720 degrees of y, spline", kKeySpline, 1, 720, 4, 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        MakeRotations();
        for (int32_t axis = 0; axis < 3; ++axis) rot_[axis]->keyTrack->SetKeyInterp(0, c.flags);
        Key(c.axis, 10, c.end, c.flags);
        ASSERT_TRUE(ResampleRotationKeys(actor_, 0, 100));
        EXPECT_NEAR(Cached(c.axis, c.frame), c.expected, 1e-2);
        EXPECT_EQ(Cached(c.axis, 0), 0.0f);
        EXPECT_EQ(Cached(c.axis, 10), c.end);
        for (int32_t other = 0; other < 3; ++other) {
            if (other == c.axis) continue;
            EXPECT_NEAR(Cached(other, c.frame), 0.0f, 1e-2);
        }
        // Continuous: no 360-degree jumps between frames.
        for (int32_t f = 1; f <= 10; ++f) EXPECT_LT(std::fabs(Cached(c.axis, f) - Cached(c.axis, f - 1)), 90.0f);
        TearDown();
    }
}

// Three axes at once follow the spherical interpolation of the two key
// rotations, in the actor's rotation order.
TEST_F(RotationResampleTest, FollowsSlerpOfTheKeyRotations) {
    const int32_t axes[3] = {2, 0, 1};  // list order z, x, y
    const float start[3] = {10, 20, 30};
    MakeRotations(axes, start);
    const float end[3] = {40, -30, 60};
    for (int32_t axis = 0; axis < 3; ++axis) {
        rot_[axis]->keyTrack->SetKeyInterp(0, kKeyLinear);
        Key(axis, 10, end[axis], kKeyLinear);
    }
    int32_t order[3];
    actor_->GetRotationOrder(order, nullptr, nullptr, nullptr);
    ASSERT_EQ(order[0], 2);
    ASSERT_TRUE(ResampleRotationKeys(actor_, 0, 100));

    Matrix4 m0, m1;
    MatRotateEulerOrder(start[0] * kResampleRadians, start[1] * kResampleRadians, start[2] * kResampleRadians, order, m0);
    MatRotateEulerOrder(end[0] * kResampleRadians, end[1] * kResampleRadians, end[2] * kResampleRadians, order, m1);
    Quaternion q0, q1;
    q0.FromMatrix(m0);
    q1.FromMatrix(m1);
    for (int32_t f : {2, 4, 7}) {
        SCOPED_TRACE(f);
        Quaternion q;
        q.Slerp(q0, q1, static_cast<float>(f) / 10.0f, 0);
        Matrix4 expected;
        q.ToMatrix(expected);
        const Matrix4 actual = CachedMatrix(f, order);
        for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 5e-4) << i;
        // Each angle lies near its linear reference.
        for (int32_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(Cached(axis, f), start[axis] + (end[axis] - start[axis]) * static_cast<float>(f) / 10.0f,
                        30.0f);
    }
}

// A key on one channel is a key frame of all three; each takes its own
// track's value there. A constant key holds all three angles.
TEST_F(RotationResampleTest, CommonKeyFramesAndConstantKeys) {
    MakeRotations();
    for (int32_t axis = 0; axis < 3; ++axis) rot_[axis]->keyTrack->SetKeyInterp(0, kKeyLinear);
    Key(0, 5, 50, kKeyLinear);
    Key(1, 10, 20, kKeyLinear);
    Key(2, 10, -40, kKeyLinear);
    ASSERT_TRUE(ResampleRotationKeys(actor_, 0, 100));
    EXPECT_EQ(Cached(0, 5), 50.0f);
    EXPECT_EQ(Cached(1, 5), 10.0f);
    EXPECT_EQ(Cached(2, 5), -20.0f);
    // The channels' own tracks are untouched.
    EXPECT_EQ(rot_[1]->keyTrack->KeyCount(), 2);

    // The rotateX key's flags decide: a constant key at 5 holds until 10.
    rot_[0]->keyTrack->SetKeyInterp(1, kKeyConstant);
    Key(0, 10, 80, kKeyLinear);
    ASSERT_TRUE(ResampleRotationKeys(actor_, 0, 100));
    for (int32_t f = 6; f < 10; ++f) {
        EXPECT_EQ(Cached(0, f), 50.0f) << f;
        EXPECT_EQ(Cached(1, f), 10.0f) << f;
        EXPECT_EQ(Cached(2, f), -20.0f) << f;
    }
    EXPECT_EQ(Cached(0, 10), 80.0f);
}

// After the last key the segment holds, or with "loopInterpolation" runs
// back to the first key at the movie's last frame.
TEST_F(RotationResampleTest, LastSegmentHoldsOrLoops) {
    struct Case {
        const char* label;
        bool loop;
        uint32_t flags;
        float at20, at29;
    };
    const Case cases[] = {
        {"linear, held", false, kKeyLinear, 40, 40},
        {"linear, looping", true, kKeyLinear, 40.0f - 40.0f * 10.0f / 19.0f, 0},
        {"spline, held", false, kKeySpline, 40, 40},
        {"spline, looping ends at the first key", true, kKeySpline, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        scene_->display.loopInterpolation = c.loop ? 1 : 0;
        MakeRotations();
        for (int32_t axis = 0; axis < 3; ++axis) rot_[axis]->keyTrack->SetKeyInterp(0, c.flags);
        Key(0, 10, 40, c.flags);
        ASSERT_TRUE(ResampleRotationKeys(actor_, 0, 100));
        if (c.at20 >= 0) {
            EXPECT_NEAR(Cached(0, 20), c.at20, 1e-2);
        }
        EXPECT_NEAR(Cached(0, 29), c.at29, 1e-2);
        TearDown();
    }
}

TEST_F(RotationResampleTest, WindowsAndFailures) {
    struct Case {
        int32_t start, window, first, last;
    };
    const Case cases[] = {{1, 5, 0, 4}, {25, 100, 25, 29}, {10, 3, 10, 12}, {29, 1, 29, 29}};
    MakeRotations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(ResampleRotationKeys(actor_, c.start, c.window));
        for (Channel* ch : rot_) {
            EXPECT_EQ(ch->resampleFirst, c.first);
            EXPECT_EQ(ch->resampleLast, c.last);
            EXPECT_EQ(ch->resampleWindow, c.window);
            EXPECT_EQ(DynArray::Count(ch->resampleCache), c.window);
        }
    }
    EXPECT_FALSE(ResampleRotationKeys(nullptr, 0, 10));
    EXPECT_FALSE(ResampleRotationKeys(actor_, 0, 0));
    actor_->RemoveChannel(rot_[1]);
    EXPECT_FALSE(ResampleRotationKeys(actor_, 0, 10));
}

// The rotation channels read from the cache in quaternion mode, and any key
// edit on one of the three makes every cache of the three stale.
TEST_F(RotationResampleTest, ReadsAndEditsOfTheThreeChannels) {
    MakeRotations();
    for (int32_t axis = 0; axis < 3; ++axis) rot_[axis]->keyTrack->SetKeyInterp(0, kKeyLinear);
    Key(1, 10, 90, kKeyLinear);
    Key(0, 20, 0, kKeyLinear);  // two keys each: every channel reads through the cache
    Key(2, 20, 0, kKeyLinear);
    EXPECT_NEAR(Read(1, 5), 45.0f, 1e-2);
    EXPECT_EQ(rot_[0]->resampleFirst, 5);  // one window for all three

    // A direct track edit on rotateY: its own cache no longer answers.
    rot_[1]->keyTrack->SetKey(10, 180.0f);
    EXPECT_NEAR(Read(1, 5), 90.0f, 1e-2);

    struct Edit {
        const char* label;
        std::function<void()> apply;
    };
    const Edit edits[] = {
        {"set value on y", [&] {
             scene_->movieInfo->SetCurrentFrame(10.0f, 0, false);
             rot_[1]->SetValue(120.0f);
         }},
        {"add key on y", [&] { rot_[1]->keyTrack->AddKey(7); }},
        {"delete key on y", [&] { rot_[1]->keyTrack->DeleteKeyAtFrame(7); }},
        {"interpolation on y", [&] { rot_[1]->keyTrack->SetKeyInterp(0, kKeySpline); }},
        {"shift keys of y", [&] { rot_[1]->ShiftKeys(10, 10, 2, false); }},
        {"restore keys of y", [&] {
             rot_[1]->keyTrack->SaveKeys();
             rot_[1]->keyTrack->SetKey(3, 1.0f);
             rot_[1]->keyTrack->RestoreKeys(false);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.label);
        Read(0, 5);
        Read(2, 5);
        ASSERT_NE(rot_[2]->resampleCache, nullptr);
        e.apply();
        const uint32_t serial = rot_[1]->keyTrack->editSerial;
        Read(2, 5);  // z was not edited, yet its window is refilled
        EXPECT_EQ(static_cast<RotateChannel*>(rot_[2])->resampleSerials[1], serial);
        EXPECT_EQ(static_cast<RotateChannel*>(rot_[0])->resampleSerials[1], serial);
    }
}

}  // namespace
