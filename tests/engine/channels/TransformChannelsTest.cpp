/*
 * Exercises the channels that turn, move, scale and taper an actor. Most cases attach channels to
 * one shared actor and let ApplyChannelTransforms run its list in order, which leaves the result
 * in localMatrix, geometryMatrix and the recorded origin, translation and angles. Others call
 * Apply, Deform or GetValue directly to isolate one step. Which of the two matrices a channel
 * writes decides whether children inherit its effect, so many cases check both.
 */
#include "engine/channels/TransformChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Props.h"
#include "engine/math/MathTables.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

constexpr double kRadians = 0.017453292519943295;

class TransformChannelsTest : public ModelTest {
protected:
    // The scene has to exist before the actor is created in it. Its 30 frames leave room for the
    // cases that move the current frame or set a key at frame 10.
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        actor_ = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
        scene_->actors->Append(actor_);
    }
    // Channels end up in the actor's list in the order of the calls, which the order-dependent
    // cases rely on. The value goes through SetValue and its limits, so a scale of -1 would be
    // stored as 0.001; a case that needs such a key writes to the track itself.
    Channel* Add(TypeCode code, int32_t kind, float v) {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, nullptr, nullptr));
        EXPECT_TRUE(c->Init("c", 1, kind, actor_, 0));
        actor_->AddChannel(c, 0);
        c->SetValue(v);
        return c;
    }
    static Matrix4 Rotation(char axis, double degrees) {
        Matrix4 m;
        MatRotateAxis(axis, degrees * kRadians, m);
        return m;
    }
    static void ExpectNear(const Matrix4& a, const Matrix4& b) {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << "element " << i;
    }
    static Matrix4 Identity() {
        Matrix4 m;
        MatIdentity(m);
        return m;
    }

    // Both state scopes are declared before scene_, so they are set up before it and torn down
    // after it. The raw actor_ pointer is not deleted by the fixture.
    MathStateScope mathState_;  // the sine table of the rotations
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
    Actor* actor_ = nullptr;
};

TEST_F(TransformChannelsTest, RotationsComposeInListOrder) {
    Add(kRotateYChannelCode, 2, 30.0f);
    Add(kRotateXChannelCode, 1, 45.0f);
    actor_->ApplyChannelTransforms();
    Matrix4 expected;
    // The left factor acts first, so this is the Y turn followed by the X turn, as in the list.
    MatMultiply(Rotation('y', 30.0), Rotation('x', 45.0), expected);
    ExpectNear(actor_->localMatrix, expected);
    Matrix4 otherOrder;
    MatMultiply(Rotation('x', 45.0), Rotation('y', 30.0), otherOrder);
    // Element 2 has magnitude sin 30 x cos 45 = 0.354 in one order and sin 30 = 0.5 in the other.
    // The gap of 0.146 shows that the comparison above can tell the orders apart.
    EXPECT_GT(std::fabs(otherOrder[2] - actor_->localMatrix[2]), 0.1f);
    // The angles are stored by axis, not by list position: X was added second but fills slot 0.
    EXPECT_EQ(actor_->lastEulerAngles[0], 45.0f);
    EXPECT_EQ(actor_->lastEulerAngles[1], 30.0f);
    ExpectNear(actor_->geometryMatrix, Identity());

    // A positive X turn takes y toward z.
    Vec3 p = {0, 1, 0};
    Matrix4 rx = Rotation('x', 90.0);
    MatTransformPoints(&p, &p, 1, rx);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

// Each family with a weight: rotations and translations scale the value,
// scales blend toward 1.
TEST_F(TransformChannelsTest, WeightsAndWhatEachFamilyWrites) {
    struct Case {
        const char* label;
        TypeCode code;
        int32_t kind;
        float value;
        float weight;
        bool local;  // localMatrix, else geometryMatrix
        Matrix4 expected;
    };
    Matrix4 rz = Rotation('z', 20.0);
    Matrix4 tx;
    MatTranslate(0.0f, 0.0f, 1.5f, tx);
    Matrix4 sHalf;
    MatScale(0.75f, 0.75f, 0.75f, sHalf);
    Matrix4 sx;
    MatScale(3.0f, 1.0f, 1.0f, sx);
    Matrix4 sy;
    MatScale(1.0f, 0.5f, 1.0f, sy);
    // The expected matrices come from the weighted values: 40 x 0.5 = 20 degrees, 3 x 0.5 = 1.5
    // units, and 1 + (0.5 - 1) x 0.5 = 0.75 for the scales.
    const Case cases[] = {
        {"rotateZ at weight 0.5", kRotateZChannelCode, 3, 40.0f, 0.5f, true, rz},
        {"translateZ at weight 0.5", kTranslateZChannelCode, 6, 3.0f, 0.5f, true, tx},
        {"scale 0.5 at weight 0.5", kScaleChannelCode, 10, 0.5f, 0.5f, false, sHalf},
        {"propagatingScale 0.5 at weight 0.5", kPropagatingScaleChannelCode, 10, 0.5f, 0.5f, true, sHalf},
        {"scaleX 3", kScaleXChannelCode, 7, 3.0f, 1.0f, false, sx},
        {"propagatingScaleY 0.5", 0x80022, 8, 0.5f, 1.0f, true, sy},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Channel* c = Add(k.code, k.kind, k.value);
        // Apply is called without ApplyChannelTransforms, so the matrices are reset by hand;
        // otherwise the result of the previous case would be multiplied in.
        MatIdentity(actor_->localMatrix);
        MatIdentity(actor_->geometryMatrix);
        c->Apply(k.weight);
        ExpectNear(k.local ? actor_->localMatrix : actor_->geometryMatrix, k.expected);
        ExpectNear(k.local ? actor_->geometryMatrix : actor_->localMatrix, Identity());
        actor_->RemoveChannel(c);
    }
    // The recorded translation is the weighted 1.5, not the keyed 3, and the scale cases that ran
    // afterwards left it alone.
    EXPECT_EQ(actor_->translation.z, 1.5f);
}

TEST_F(TransformChannelsTest, ScaleAppliesToTheMeshAndPropagatingScaleToTheChildren) {
    auto* child = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
    scene_->actors->Append(child);
    child->SetParent(actor_, 0, 0, 0, nullptr, 0, 0);
    Channel* scale = Add(kScaleChannelCode, 10, 0.5f);
    actor_->ApplyChannelTransforms();
    // The mesh halves; localMatrix, which the children inherit, does not.
    EXPECT_EQ(actor_->geometryMatrix[0], 0.5f);
    ExpectNear(actor_->localMatrix, Identity());
    // Only the propagating scale should act in the second run. geometryMatrix going from 0.5 back
    // to identity also shows that a run does not build on the previous one.
    actor_->RemoveChannel(scale);
    Add(kPropagatingScaleChannelCode, 10, 0.5f);
    actor_->ApplyChannelTransforms();
    EXPECT_EQ(actor_->localMatrix[0], 0.5f);
    EXPECT_EQ(actor_->localMatrix[5], 0.5f);
    ExpectNear(actor_->geometryMatrix, Identity());
}

TEST_F(TransformChannelsTest, ScaleValuesAtOrBelowZero) {
    struct Case {
        TypeCode code;
        float keyed;
        float reads;
    };
    // Read from a key, the plain scales keep a negative value and replace only 0 with 0.001, while
    // the propagating ones raise everything at or below 0 to 0.001.
    const Case cases[] = {
        {kScaleChannelCode, -1.0f, -1.0f},           {kScaleChannelCode, 0.0f, 0.001f},
        {kScaleXChannelCode, -2.0f, -2.0f},          {kPropagatingScaleChannelCode, -1.0f, 0.001f},
        {kPropagatingScaleChannelCode, 0.0f, 0.001f}, {0x80023, -0.5f, 0.001f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.code << " " << k.keyed);
        Channel* c = Add(k.code, 10, 1.0f);
        // Written straight to the track because SetValue would already have limited the value.
        c->keyTrack->SetKey(0, k.keyed);
        float v = 0.0f;
        c->GetValue(&v);
        EXPECT_EQ(v, k.reads);
        // Writing is stricter than reading: here the plain scales turn a negative value into 0.001
        // as well.
        c->SetValue(-1.0f);
        EXPECT_EQ(c->keyTrack->KeyAt(0)->value, 0.001f);
        actor_->RemoveChannel(c);
    }
}

TEST_F(TransformChannelsTest, NeutralValuesLeaveTheMatricesAndSkipTheBase) {
    struct Case {
        TypeCode code;
        int32_t kind;
        float value;
    };
    const Case cases[] = {{kRotateXChannelCode, 1, 0.0f}, {kTranslateYChannelCode, 5, 0.0f}, {kScaleZChannelCode, 9, 1.0f}};
    // The 5s are stale values. The zeros checked at the end can then only come from the channels,
    // which record a neutral value even though they leave the matrices alone.
    actor_->lastEulerAngles[0] = 5.0f;
    actor_->translation.y = 5.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.code);
        Channel* c = Add(k.code, k.kind, k.value);
        // The flag is a probe: had the base Apply run, the channel would be gone from the list and
        // the count below would be 0.
        c->flags |= kChannelDeleteAfterApply;
        actor_->ApplyChannelTransforms();
        ExpectNear(actor_->localMatrix, Identity());
        ExpectNear(actor_->geometryMatrix, Identity());
        EXPECT_EQ(actor_->channels->Count(), 1);  // not removed: the base did not run
        actor_->RemoveChannel(c);
    }
    // Still written, as 0.
    EXPECT_EQ(actor_->lastEulerAngles[0], 0.0f);
    EXPECT_EQ(actor_->translation.y, 0.0f);
}

TEST_F(TransformChannelsTest, TranslationWithOrientationAndInverseKinematics) {
    Channel* t = Add(kTranslateXChannelCode, 4, 2.0f);
    actor_->flags |= kActorOrientation;
    actor_->ApplyChannelTransforms();
    ExpectNear(actor_->localMatrix, Identity());  // the actor adds it itself
    EXPECT_EQ(actor_->translation.x, 2.0f);
    actor_->flags &= ~kActorOrientation;

    InkyChain chain;
    actor_->ikChain2 = &chain;
    actor_->chainFlags = 1;
    // Starts at -1 so that the 0 read back must have been written by GetValue. The keyed 2 returns
    // once the chain is on, or once chainFlags is cleared.
    float v = -1.0f;
    t->GetValue(&v);
    EXPECT_EQ(v, 0.0f);  // chain not engaged, actor in IK mode
    chain.goal = actor_;
    chain.SetOn(true);
    t->GetValue(&v);
    EXPECT_EQ(v, 2.0f);
    chain.SetOn(false);
    actor_->chainFlags = 0;
    t->GetValue(&v);
    EXPECT_EQ(v, 2.0f);
    // The chain is a local that is destroyed when the test ends, while the actor lives on until
    // the fixture goes, so the pointer must not stay behind.
    actor_->ikChain2 = nullptr;
}

TEST_F(TransformChannelsTest, OriginOffsetsAtBothEndsTurnAboutTheOrigin) {
    const Vec3 origin = {1.0f, 2.0f, -0.5f};
    const TypeCode codes[3] = {0x8001E, 0x8001F, 0x80020};
    const float values[3] = {origin.x, origin.y, origin.z};
    // The first three offsets use kinds 17, 19 and 21, the closing three 18, 20 and 22. They must
    // bracket the turn and the scale in the list: move the origin to zero, turn or scale, move it
    // back.
    for (int32_t i = 0; i < 3; ++i) Add(codes[i], 17 + 2 * i, values[i]);
    Add(kRotateZChannelCode, 3, 90.0f);
    Add(kScaleChannelCode, 10, 2.0f);
    for (int32_t i = 0; i < 3; ++i) Add(codes[i], 18 + 2 * i, 123.0f);  // the B value is never read
    actor_->ApplyChannelTransforms();
    EXPECT_EQ(actor_->origin.x, origin.x);
    EXPECT_EQ(actor_->origin.y, origin.y);
    EXPECT_EQ(actor_->origin.z, origin.z);
    // The origin is a fixed point of both matrices.
    Vec3 p = origin;
    // Without the offsets the 90 degree turn would take x, y from (1, 2) to (-2, 1).
    MatTransformPoints(&p, &p, 1, actor_->localMatrix);
    EXPECT_NEAR(p.x, origin.x, 1e-5f);
    EXPECT_NEAR(p.y, origin.y, 1e-5f);
    EXPECT_NEAR(p.z, origin.z, 1e-5f);
    Vec3 q = origin;
    // The scale lands in geometryMatrix, so the offsets must act there too: (1 - 1) x 2 + 1 = 1,
    // where a bare scale would give 2.
    MatTransformPoints(&q, &q, 1, actor_->geometryMatrix);
    EXPECT_NEAR(q.x, origin.x, 1e-5f);
    // A point one unit along x from the origin turns to one unit along y.
    Vec3 r = {origin.x + 1.0f, origin.y, origin.z};
    MatTransformPoints(&r, &r, 1, actor_->localMatrix);
    EXPECT_NEAR(r.x, origin.x, 1e-5f);
    EXPECT_NEAR(r.y, origin.y + 1.0f, 1e-5f);
}

TEST_F(TransformChannelsTest, OriginOffsetValuesStayOutOfTheKeys) {
    Channel* a = Add(0x8001F, 19, 0.0f);
    // Away from frame 0 a value stored as a key could add a second one; the track must stay static
    // with its single key.
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    a->SetMax(1.0f);
    a->SetValue(3.0f);
    EXPECT_TRUE(a->keyTrack->IsStatic());
    EXPECT_EQ(a->keyTrack->KeyCount(), 1);
    float v = 0.0f;
    a->GetValue(&v);
    EXPECT_EQ(v, 3.0f);  // limits apply only when forced
    a->SetForceLimits(true);
    a->SetValue(3.0f);
    a->GetValue(&v);
    EXPECT_EQ(v, 1.0f);
    a->SetInitValue(0.25f);
    // ResetValue copies initValue into value, and CaptureInitValue below copies the other way.
    a->ResetValue();
    EXPECT_EQ(a->value, 0.25f);
    a->value = 0.5f;
    a->CaptureInitValue();
    EXPECT_EQ(a->initValue, 0.5f);
}

TEST_F(TransformChannelsTest, TaperSqueezesAboutTheOriginCopyAndKeepsTheOrigin) {
    Channel* taper = Add(0x8001B, 27, 0.0f);  // taperY: x and z squeezed
    actor_->originCopy = {0.0f, 0.0f, 0.0f};
    Vec3 v[3] = {{1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, -2.0f}, {0.5f, -2.0f, 0.0f}};
    Vec3 unchanged[3] = {v[0], v[1], v[2]};
    // Zero is a case of its own: the formula below would still give f = 2 at d = 1 and halve x.
    taper->Deform(v, 3, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].x, unchanged[i].x);  // 0 leaves them exactly

    taper->SetValue(0.5f);
    taper->Deform(v, 3, nullptr);
    // f = (1 + |t|) d + 1 with d the distance along y.
    EXPECT_EQ(v[0].x, 1.0f);   // d = 0: f = 1
    // d = 1 gives f = 1.5 x 1 + 1 = 2.5. The third vertex, at y = -2, has d = 2 and f = 4, so the
    // distance counts without its sign.
    EXPECT_FLOAT_EQ(v[1].x, 1.0f / 2.5f);
    EXPECT_FLOAT_EQ(v[1].z, -2.0f / 2.5f);
    EXPECT_FLOAT_EQ(v[1].y, 1.0f);
    EXPECT_FLOAT_EQ(v[2].x, 0.5f / 4.0f);
    // A negative taper multiplies by f instead of dividing: f is 2.5 again, so x goes from 1 to
    // 2.5 and z from -2 to -5.
    taper->SetValue(-0.5f);
    Vec3 w = {1.0f, 1.0f, -2.0f};
    taper->Deform(&w, 1, nullptr);
    EXPECT_FLOAT_EQ(w.x, 2.5f);
    EXPECT_FLOAT_EQ(w.z, -5.0f);

    // The origin off the pivot in a squeezed coordinate: localMatrix moves
    // the tapered origin back.
    taper->SetValue(0.5f);
    // The origin lies at d = 1, so the taper takes its x from 2 to 2 / 2.5 = 0.8, and localMatrix
    // has to add the missing 1.2.
    actor_->origin = {2.0f, 1.0f, 0.0f};
    actor_->ApplyChannelTransforms();
    Vec3 q = actor_->origin;
    taper->Deform(&q, 1, nullptr);
    MatTransformPoints(&q, &q, 1, actor_->localMatrix);
    EXPECT_FLOAT_EQ(q.x, actor_->origin.x);
    // Origin agreeing with the pivot in x and z: nothing to keep.
    actor_->origin = {0.0f, 3.0f, 0.0f};
    // With x and z at 0 the division changes nothing, although d is 3. Identity also means the
    // shift of the previous run is gone.
    actor_->ApplyChannelTransforms();
    ExpectNear(actor_->localMatrix, Identity());
}

TEST_F(TransformChannelsTest, QuaternionTracks) {
    Channel* rot = Add(kRotateYChannelCode, 2, 0.0f);
    rot->keyTrack->SetKey(0, 35.0f);
    // A forced maximum of 10 would cut the keyed 35 if limits applied, so reading 35 shows that
    // quaternion mode bypasses them.
    rot->SetMax(10.0f);
    rot->SetForceLimits(true);
    rot->keyTrack->flags |= kTrackQuaternion;
    float v = 0.0f;
    rot->GetValue(&v);
    EXPECT_EQ(v, 35.0f);  // one key: the key itself, no limits
    actor_->ApplyChannelTransforms();
    EXPECT_EQ(actor_->lastEulerAngles[1], 35.0f);

    rot->keyTrack->changed = 0;
    rot->MarkKeysChanged();
    EXPECT_EQ(rot->keyTrack->changed, 0);  // skipped in quaternion mode
    rot->keyTrack->flags &= ~kTrackQuaternion;
    rot->MarkKeysChanged();
    EXPECT_EQ(rot->keyTrack->changed, 1);

    // A resampled window answers for its frames.
    rot->SetForceLimits(false);
    rot->keyTrack->flags |= kTrackQuaternion;
    // A second key is needed because a track with one key answers with that key.
    rot->keyTrack->SetKey(10, 0.0f);
    // Three entries cover frames 4 to 6, indexed by frame minus resampleFirst, so frame 5 reads
    // entry 1. The 12.5 matches neither key, nor the 17.5 halfway between them, so it must come
    // from the window.
    rot->resampleCache = static_cast<float*>(DynArray::Create(3, sizeof(float), 0));
    rot->resampleCache[1] = 12.5f;
    rot->resampleFirst = 4;
    rot->resampleLast = 6;
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    // Stamped with the track as it stands (the actor has no other rotation).
    static_cast<RotateChannel*>(rot)->resampleTracks[1] = rot->keyTrack;
    // Taken after the last SetKey, so that the stamp matches the track GetValue sees. Index 1 is
    // the Y axis.
    static_cast<RotateChannel*>(rot)->resampleSerials[1] = rot->keyTrack->editSerial;
    rot->GetValue(&v);
    EXPECT_EQ(v, 12.5f);
}

TEST_F(TransformChannelsTest, OriginOffsetLegacyRecordIsConsumed) {
    Win32TestFolder folder;
    scene_->movieInfo->SetFrameCount(3, 0, false);
    Channel* offset = Add(0x80020, 21, 0.75f);
    struct Case {
        float version;
        const char* text;
        int32_t status;
    };
    // At version 1.1 the record has six numbers, at 1.0 only five; the last case ends too early
    // and must report -1.
    const Case cases[] = {
        {1.1f, "1 2 3 -9 9 4 NEXT", 0},
        {1.0f, "1 2 3 -9 9 NEXT", 0},
        {4.2f, "1 2 3 -9", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The reader takes the version from this shared state, so it has to be set before
        // ReadLegacyValues.
        GetFileIoState().SceneFileVersion = k.version;
        folder.MakeFile("Record.txt", k.text);
        std::unique_ptr<FileStream> in(OpenStream("T:\\RECORD.TXT", kStreamRead, 0));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(offset->ReadLegacyValues(in.get()), k.status);
        if (k.status == 0) {
            // The next word shows that exactly the record was consumed: reading one number too few
            // at version 1.1 would leave 4 here instead of NEXT.
            char word[8] = {};
            EXPECT_TRUE(in->ReadToken(word, sizeof word));
            EXPECT_STREQ(word, "NEXT");
        }
        // The numbers in the record are dropped, so value, minimum and initial value stay as they
        // were, after the failed read too.
        EXPECT_EQ(offset->value, 0.75f);
        EXPECT_EQ(offset->minValue, kChannelDefaultMin);
        EXPECT_EQ(offset->initValue, 0.0f);
        in->Close();
    }
}

}  // namespace
