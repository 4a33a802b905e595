/*
 * Tests what channels have in common: a value that is stored as keys on the movie's frames, set at
 * the current frame and read back through caches, value operations and limits. The fixture
 * provides a 30-frame scene with one body part, and since reads and writes depend on the current
 * frame, tests move it with GoTo. Shared state such as UseLimits, the bones mode flag and the
 * reader options changes the results, so tests set it right before the calls it affects. The later
 * tests follow keys, tracks, operations and channels through shifting, saving, cloning and
 * removal, and end with the old per-frame file record in plain and gzip form.
 */
#include "engine/channels/Channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <zlib.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/Props.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/figures/Figure.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

class ChannelTest : public ModelTest {
public:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        actor_ = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        actor_->SetInternalName("lForeArm", 0);
        scene_->actors->Append(actor_);
    }
    // For tests where the class does not matter: whatever the name, the channel is an X
    // translation with kind 3. Make is the variant with a chosen class and kind.
    Channel* NewChannel(const char* name, Actor* owner = nullptr) {
        auto* c = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
        EXPECT_TRUE(c->Init(name, 1, 3, owner ? owner : actor_, 0));
        (owner ? owner : actor_)->AddChannel(c, 0);
        return c;
    }
    // A channel of the given class, initialised with kind on actor_.
    Channel* Make(TypeCode code, const char* name, int32_t kindNumber) {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, nullptr, nullptr));
        EXPECT_TRUE(c->Init(name, 1, kindNumber, actor_, 0));
        actor_->AddChannel(c, 0);
        return c;
    }
    void GoTo(float frame) { scene_->movieInfo->SetCurrentFrame(frame, 0, false); }
    float Value(Channel* c) {
        // The start value is one that no test expects, so a GetValue that leaves its output alone
        // is noticed.
        float v = -999.0f;
        c->GetValue(&v);
        return v;
    }
    // Frames in track order. The tests compare against ascending lists, so this also checks that
    // the track stays sorted.
    std::vector<int32_t> KeyFrames(const Channel* c) const {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < c->keyTrack->KeyCount(); ++i) frames.push_back(c->keyTrack->KeyAt(i)->frame);
        return frames;
    }
    MathStateScope mathState_;  // the sine table of the rotations
    // Like mathState_ declared ahead of scene_, and so destroyed after it.
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
    Actor* actor_ = nullptr;
};

TEST_F(ChannelTest, InitSetsOwnerNamesAndOneKey) {
    Channel* c = NewChannel("xtran");
    EXPECT_EQ(c->ownerActor, actor_);
    EXPECT_EQ(c->scene, scene_.get());
    EXPECT_STREQ(c->internalName, "xtran");
    EXPECT_STREQ(c->displayName, "xtran");
    EXPECT_EQ(c->kind, 3);
    EXPECT_EQ(c->tag, 1);
    ASSERT_NE(c->keyTrack, nullptr);
    // Init leaves one key at frame 0 with value 0. Later tests count on it: a single set at
    // another frame gives two keys.
    ASSERT_EQ(c->keyTrack->KeyCount(), 1);
    EXPECT_EQ(c->keyTrack->KeyAt(0)->frame, 0);
    EXPECT_EQ(c->keyTrack->KeyAt(0)->value, 0.0f);
    EXPECT_FALSE(c->IsHidden());

    // Only the display name follows. The internal name stays as Init set it.
    c->SetName("Move X");
    EXPECT_STREQ(c->displayName, "Move X");
    EXPECT_STREQ(c->internalName, "xtran");
    c->SetHidden(true);
    EXPECT_TRUE(c->IsHidden());
    c->SetHidden(false);
    EXPECT_FALSE(c->IsHidden());
}

TEST_F(ChannelTest, LimitsClampOnlyWhenForced) {
    Channel* c = NewChannel("xtran");
    c->SetMin(-1.0f);
    c->SetMax(2.0f);
    // Setting limits does not turn them on: 5 passes a maximum of 2 until SetForceLimits is
    // called.
    c->SetValue(5.0f);
    EXPECT_EQ(c->value, 5.0f);
    c->SetForceLimits(true);
    c->SetValue(5.0f);
    EXPECT_EQ(c->value, 2.0f);
    c->SetValue(-3.0f);
    EXPECT_EQ(c->value, -1.0f);

    // A key written straight into the track is not clamped. ClampKeysToLimits repairs such keys
    // afterwards and has to mark the actor dirty; the flags are cleared first so that this can be
    // seen.
    c->keyTrack->SetKey(10, 7.0f);
    actor_->ClearChangeFlags();
    c->ClampKeysToLimits();
    EXPECT_EQ(c->keyTrack->KeyAt(1)->value, 2.0f);
    EXPECT_TRUE(actor_->IsDirty());
}

TEST_F(ChannelTest, ValuesFromKeysAndStaticValues) {
    Channel* c = NewChannel("xtran");
    c->keyTrack->SetKey(10, 10.0f);
    // Halfway between key 0 with value 0 and key 10 with value 10, so the keys give 5.
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    c->UpdateValueFromKeys();
    EXPECT_FLOAT_EQ(c->value, 5.0f);

    c->staticValue = 42.0f;
    // With this flag on the track the keys are bypassed and the static value is taken instead.
    c->keyTrack->SetFlag0(true);
    c->UpdateValueFromKeys();
    EXPECT_EQ(c->value, 42.0f);

    c->value = 0.0f;
    c->ApplyStaticValue();  // flag 0x200 clear: nothing
    EXPECT_EQ(c->value, 0.0f);
    // ApplyStaticValue looks at this flag, not at the stored number. ClearStaticValue ends the
    // effect by dropping the flag.
    c->flags |= kChannelHasStaticValue;
    c->ApplyStaticValue();
    EXPECT_EQ(c->value, 42.0f);
    c->ClearStaticValue();
    EXPECT_EQ(c->flags & kChannelHasStaticValue, 0u);
}

TEST_F(ChannelTest, SetValueAtAllKeysAndStoreKey) {
    Channel* c = NewChannel("xtran");
    c->keyTrack->SetKey(10, 1.0f);
    c->keyTrack->SetKey(20, 2.0f);
    c->SetValueAtAllKeys(9.0f);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(c->keyTrack->KeyAt(i)->value, 9.0f);

    scene_->movieInfo->SetCurrentFrame(15.0f, 0, false);
    actor_->ClearChangeFlags();
    // Frame 15 lies between the keys at 10 and 20, so the new key lands at index 2 and the count
    // goes from 3 to 4.
    c->KeyCurrentFrame();
    EXPECT_EQ(c->keyTrack->KeyCount(), 4);
    EXPECT_EQ(c->keyTrack->FindKey(15), 2);
    EXPECT_TRUE(actor_->CommitChanges());
    EXPECT_TRUE(scene_->flags & kSceneChanged);
}

TEST_F(ChannelTest, ValueOperationsCombineAndRefuseDuplicates) {
    Channel* target = NewChannel("xtran");
    Channel* source = NewChannel("ytran");
    source->SetValue(3.0f);
    target->SetValue(10.0f);

    auto* plus = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    // SetSource copies the names of the source channel and its actor into the operation and
    // registers the operation with the source, which is how the source can find it later.
    plus->SetSource(source);
    EXPECT_STREQ(plus->sourceParmName, "ytran");
    EXPECT_STREQ(plus->sourceActorName, "lForeArm");
    EXPECT_EQ(plus->sourceActor, nullptr);  // only ever given by the caller
    EXPECT_TRUE(source->RefersTo(plus));
    ASSERT_TRUE(target->AddValueOperation(plus));
    float v = 0;
    target->GetValue(&v);
    EXPECT_EQ(v, 13.0f);

    // Same source, or same names: refused.
    auto* again = static_cast<ValueOperation*>(CreateObjectByType(kValueOpTimesCode, scene_.get(), nullptr));
    again->SetSource(source);
    EXPECT_FALSE(target->AddValueOperation(again));
    // A refused operation is not taken over by the channel, so the caller still has to delete it.
    delete again;
    auto* byName = static_cast<ValueOpDeltaAdd*>(CreateObjectByType(kValueOpDeltaAddCode, scene_.get(), nullptr));
    std::strcpy(byName->sourceParmName, "ytran");
    std::strcpy(byName->sourceActorName, "lForeArm");
    EXPECT_FALSE(target->AddValueOperation(byName));
    // The same object is tried again after the refusal. A name that is not yet in use is accepted
    // even though no source is attached, and without a source its delta of 0.5 adds nothing.
    std::strcpy(byName->sourceParmName, "ztran");
    byName->delta = 0.5f;
    EXPECT_TRUE(target->AddValueOperation(byName));  // no source yet: adds nothing
    target->GetValue(&v);
    EXPECT_EQ(v, 13.0f);

    // While the scene reads values for copying, operations are not applied.
    scene_->readingValues = 1;
    target->GetValue(&v);
    EXPECT_EQ(v, 10.0f);
}

TEST_F(ChannelTest, ValueOperationGoesWithItsSource) {
    Channel* target = NewChannel("xtran");
    Channel* source = NewChannel("ytran");
    auto* op = static_cast<ValueOperation*>(CreateObjectByType(kValueOpMinusCode, scene_.get(), nullptr));
    op->SetSource(source);
    ASSERT_TRUE(target->AddValueOperation(op));
    ASSERT_EQ(target->valueOps->Count(), 1);

    // Removing the source also deletes the operations that read from it, and the target drops them
    // from its list. The pointer op is dead from here on.
    actor_->RemoveChannel(source);
    EXPECT_EQ(target->valueOps->Count(), 0);
    EXPECT_EQ(target->Dependants()->Count(), 0);
    float v = -1;
    target->SetValue(4.0f);
    target->GetValue(&v);
    EXPECT_EQ(v, 4.0f);
}

TEST_F(ChannelTest, ValueOperationSourceCanBeReplaced) {
    Channel* a = NewChannel("a");
    Channel* b = NewChannel("b");
    auto* op = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    op->SetSource(a);
    // Taking a new source must sign off from the old one, otherwise the first channel would keep a
    // reference to an operation that no longer uses it.
    op->SetSource(b);
    EXPECT_FALSE(a->RefersTo(op));
    EXPECT_TRUE(b->RefersTo(op));
    EXPECT_STREQ(op->sourceParmName, "b");
    // The operation was not added to a channel, so the test owns it. Its destructor signs off from
    // the source.
    delete op;
    EXPECT_EQ(b->References()->Count(), 0);
}

// Each channel adds the other. Without a guard, reading a would read b, which would read a again
// without end; with it the sum stops at 1 + 2.
TEST_F(ChannelTest, OperationsSourcedFromEachOtherDoNotRecurse) {
    Channel* a = NewChannel("a");
    Channel* b = NewChannel("b");
    a->SetValue(1.0f);
    b->SetValue(2.0f);
    auto* ab = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    ab->SetSource(b);
    a->AddValueOperation(ab);
    auto* ba = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    ba->SetSource(a);
    b->AddValueOperation(ba);
    // b's operation meets a, which is under evaluation: b passes its own 2.
    float v = 0;
    a->GetValue(&v);
    EXPECT_EQ(v, 1.0f + 2.0f);
}

TEST_F(ChannelTest, DivisionsKeepTheValueOnZero) {
    // Built on the stack without a scene, since Combine works on its two arguments alone.
    const ValueOpDivideBy by(kValueOpDivideByCode, nullptr, nullptr);
    const ValueOpDivideInto into(kValueOpDivideIntoCode, nullptr, nullptr);
    // The two differ in which side is divided: by gives 6 / 3 = 2, into gives 6 / 2 = 3. When the
    // divisor is 0 the first argument, the channel's own value, comes back.
    EXPECT_EQ(by.Combine(6.0f, 3.0f), 2.0f);
    EXPECT_EQ(by.Combine(6.0f, 0.0f), 6.0f);
    EXPECT_EQ(into.Combine(2.0f, 6.0f), 3.0f);
    EXPECT_EQ(into.Combine(0.0f, 6.0f), 0.0f);
}

TEST_F(ChannelTest, BaseChannelDeformsNothingAndUsesNoActor) {
    Channel* c = NewChannel("xtran");
    Vec3 v[2] = {{1, 2, 3}, {4, 5, 6}};
    c->Deform(v, 2, nullptr);
    EXPECT_EQ(v[1].z, 6.0f);
    EXPECT_FALSE(c->UsesActor(actor_));
}

// GetValue by source: no track, a static track, keys, the caches, value
// operations and limits.
TEST_F(ChannelTest, GetValueByItsSource) {
    struct Case {
        const char* label;
        // Runs before the move to frame, so a row that needs another frame while it prepares has
        // to call GoTo itself.
        std::function<void(ChannelTest&, Channel*)> setUp;
        float frame;
        float expected;
    };
    const std::vector<Case> cases = {
        {"keys interpolate", [](ChannelTest&, Channel* c) { c->keyTrack->SetKey(10, 10.0f); c->keyTrack->SetInterpAtFrame(0, kKeyLinear); }, 5.0f, 5.0f},
        {"no track: 0 whatever the value", [](ChannelTest&, Channel* c) {
             // The result is 0 even with a forced minimum of 1: without a track GetValue returns
             // before limits are looked at.
             c->value = 7.0f;
             c->SetKeyTrack(nullptr);
             c->SetForceLimits(true);
             c->SetMin(1.0f);
         }, 0.0f, 0.0f},
        {"static track: the stored value", [](ChannelTest&, Channel* c) {
             // The keys would give 5 at frame 5. A static track ignores them and returns the value
             // field.
             c->keyTrack->SetKey(10, 10.0f);
             c->value = 3.5f;
             c->keyTrack->SetStatic(true);
         }, 5.0f, 3.5f},
        {"limits ignored without useLimits or forceLimits", [](ChannelTest&, Channel* c) {
             c->keyTrack->SetKey(0, 50.0f);
             c->SetMax(2.0f);
         }, 0.0f, 50.0f},
        {"forceLimits clamps", [](ChannelTest&, Channel* c) {
             c->keyTrack->SetKey(0, 50.0f);
             c->SetMax(2.0f);
             c->SetForceLimits(true);
         }, 0.0f, 2.0f},
        {"useLimits clamps", [](ChannelTest&, Channel* c) {
             c->keyTrack->SetKey(0, -50.0f);
             c->SetMin(-2.0f);
             GetSceneState().UseLimits = 1;
         }, 0.0f, -2.0f},
        {"clampMax off leaves the top open", [](ChannelTest&, Channel* c) {
             // The limits are forced, but the switch for the upper side is off, so 50 passes a
             // maximum of 2.
             c->keyTrack->SetKey(0, 50.0f);
             c->SetMax(2.0f);
             c->SetClampMax(0);
             c->SetForceLimits(true);
         }, 0.0f, 50.0f},
        {"cached value while useCache", [](ChannelTest&, Channel* c) {
             // The key is changed after caching, so reading 4 and not 9 proves that the number
             // came from the cache.
             c->keyTrack->SetKey(0, 4.0f);
             c->CacheCurrentValue();
             c->keyTrack->SetKey(0, 9.0f);
             c->SetCacheFlag(1);
         }, 0.0f, 4.0f},
        {"frame cache at its frame", [](ChannelTest& t, Channel* c) {
             ASSERT_TRUE(c->AllocFrameCache());
             c->keyTrack->SetKey(12, 6.0f);
             c->keyTrack->SetInterpAtFrame(0, kKeyConstant);
             // The cache stores under the current frame, so the move has to come before
             // CacheCurrentValue. Reading frame 12 then gives the cached 6, although its key now
             // says 1.
             t.GoTo(12.0f);
             c->CacheCurrentValue();
             c->keyTrack->SetKey(12, 1.0f);
             c->SetCacheFlag(1);
         }, 12.0f, 6.0f},
        // The movie grew after the cache was made: frames beyond it are
        // computed, never read past the array.
        {"frame cache shorter than the movie", [](ChannelTest& t, Channel* c) {
             ASSERT_TRUE(c->AllocFrameCache());
             c->SetCacheFlag(1);
             // Frame 45 is valid in the longer movie but lies outside the 30 cached frames.
             ASSERT_EQ(t.scene_->movieInfo->SetFrameCount(60, 0, false), 0);
             c->keyTrack->SetKey(45, 8.0f);
         }, 45.0f, 8.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // One of the rows turns this shared switch on, so it is cleared before each row.
        GetSceneState().UseLimits = 0;
        Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
        k.setUp(*this, c);
        GoTo(k.frame);
        EXPECT_EQ(Value(c), k.expected);
        actor_->RemoveChannel(c);
    }
}

TEST_F(ChannelTest, SetValueKeysTheCurrentFrameAndClamps) {
    Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
    GoTo(7.0f);
    actor_->flags = 0;
    c->SetValue(2.5f);
    EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 7}));
    EXPECT_TRUE(actor_->flags & kActorChanged);
    EXPECT_TRUE(actor_->IsDirty());
    EXPECT_TRUE(c->HasStaticValue());
    EXPECT_EQ(c->GetStaticValue(), 0.0f);  // the value before the set
    actor_->flags = 0;
    // kActorChanged goes with a new key. Changing the value of an existing key at the same frame
    // does not raise it.
    c->SetValue(3.0f);  // the same frame: the key only changes
    EXPECT_EQ(c->keyTrack->KeyCount(), 2);
    EXPECT_FALSE(actor_->flags & kActorChanged);
    EXPECT_EQ(Value(c), 3.0f);

    // Above the default maximum under useLimits: 100000 in value and key.
    GetSceneState().UseLimits = 1;
    // Both the value and the key are clamped, so the excess is not found again when the switch is
    // turned off.
    c->SetValue(250000.0f);
    EXPECT_EQ(c->value, 100000.0f);
    EXPECT_EQ(c->keyTrack->KeyAt(1)->value, 100000.0f);
    GetSceneState().UseLimits = 0;

    // A static track refuses the key; the value lives in `value`.
    c->keyTrack->SetStatic(true);
    c->SetValue(-4.0f);
    EXPECT_EQ(c->value, -4.0f);
    EXPECT_EQ(c->keyTrack->KeyAt(1)->value, 100000.0f);
    EXPECT_EQ(Value(c), -4.0f);
    c->keyTrack->SetStatic(false);

    // A locked actor refuses the set altogether.
    actor_->SetLocked(true);
    // The lock stops the set before anything is stored. The value field keeps -4 from the static
    // phase, while GetValue reads the key at frame 7 again, which still holds 100000.
    c->SetValue(9.0f);
    EXPECT_EQ(c->value, -4.0f);
    EXPECT_EQ(Value(c), 100000.0f);
    actor_->SetLocked(false);

    // Every set drops the quaternion cache.
    c->resampleCache = static_cast<float*>(DynArray::Create(4, sizeof(float), 0));
    c->resampleFirst = 0;
    c->resampleLast = 3;
    c->SetValue(1.0f);
    EXPECT_EQ(c->resampleCache, nullptr);
    EXPECT_EQ(c->resampleFirst, -1);
}

TEST_F(ChannelTest, LinkedChannelsPushOnce) {
    Channel* a = Make(kTranslateXChannelCode, "a", 4);
    Channel* b = Make(kTranslateYChannelCode, "b", 5);
    // Linked by hand in both directions, so that a set on either one could bounce back. The push
    // flag in the shared state breaks the circle and must read 0 afterwards.
    a->linkedChannel = b;
    b->linkedChannel = a;
    GoTo(3.0f);
    a->SetValue(5.0f);
    EXPECT_EQ(Value(b), 5.0f);
    EXPECT_EQ(KeyFrames(b), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(GetChannelState().pushInProgress, 0);

    // SetLinkedChannel links both ways: the channel forgets a linked channel
    // that goes.
    Channel* c = Make(kTranslateZChannelCode, "c", 6);
    // Unlike the direct assignment above, this also registers a with the new partner. That is why
    // a is told when c is removed and its pointer becomes null instead of dangling.
    a->SetLinkedChannel(c);
    EXPECT_TRUE(c->RefersTo(a));
    actor_->RemoveChannel(c);
    EXPECT_EQ(a->linkedChannel, nullptr);
}

// In bones mode a set on a rotation or translation moves the joint itself. Four things are needed:
// the scene flag, the bone mesh flag on the actor, a figure, and loaded geometry. The last part
// takes two of them away in turn.
TEST_F(ChannelTest, BonesModeMovesTheJointSetup) {
    auto* rot = Make(kRotateXChannelCode, "xrot", 1);
    auto* scale = Make(kScaleXChannelCode, "xScale", 7);
    auto* move = Make(kTranslateYChannelCode, "ytran", 5);
    actor_->origin = {0.0f, 1.0f, 0.0f};
    actor_->endPoint = {0.0f, 1.0f, 1.0f};
    scene_->flags |= kSceneBonesMode;
    actor_->flags |= kActorBoneMesh;
    // The joint set-up moves for body parts of a figure.
    Figure figure(scene_.get(), nullptr);
    actor_->SetFigure(&figure);

    rot->SetValue(10.0f);
    const Vec3 before = actor_->endPoint;
    // The joint moves by the difference to the previous value, here 30 - 10 = 20 degrees, and not
    // by the new value.
    rot->SetValue(30.0f);
    // A 20-degree turn about x through the origin.
    Matrix4 r;
    MatRotateAxis('x', 20.0 * 0.017453292519943295, r);
    // The turn is about the origin at y = 1, so the point is taken relative to it, and 1 is added
    // back in the check.
    Vec3 arm = {before.x, before.y - 1.0f, before.z};
    MatTransformPoints(&arm, &arm, 1, r);
    EXPECT_NEAR(actor_->endPoint.y, arm.y + 1.0f, 1e-5f);
    EXPECT_NEAR(actor_->endPoint.z, arm.z, 1e-5f);
    EXPECT_FLOAT_EQ(actor_->origin.y, 1.0f);

    // A scale whose previous value is 0 moves nothing; a translation moves.
    scale->value = 0.0f;
    const Vec3 end = actor_->endPoint;
    scale->SetValue(2.0f);
    EXPECT_EQ(actor_->endPoint.z, end.z);
    // From 0 to 0.5 the origin moves up by the difference, from 1 to 1.5.
    move->SetValue(0.5f);
    EXPECT_FLOAT_EQ(actor_->origin.y, 1.5f);

    // Not without the bone mesh, nor while geometry is not loaded.
    actor_->flags &= ~kActorBoneMesh;
    move->SetValue(1.0f);
    EXPECT_FLOAT_EQ(actor_->origin.y, 1.5f);
    actor_->flags |= kActorBoneMesh;
    GetFileIoState().SceneFileOptions = kReaderOptionNoGeometry;
    move->SetValue(2.0f);
    EXPECT_FLOAT_EQ(actor_->origin.y, 1.5f);
    // The figure is a local and goes out of scope before the fixture's scene does, so the actor
    // must let go of it here.
    actor_->SetFigure(nullptr);
}

TEST_F(ChannelTest, ValueAtFrameRestoresTheFrame) {
    Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
    MovieInfo* movie = scene_->movieInfo;
    GoTo(4.0f);
    movie->ClearFrameChanged();
    // Moves to frame 20 to set the key and then back to 4, so the caller's current frame is kept.
    c->SetValueAtFrame(6.0f, 20);
    EXPECT_EQ(movie->GetCurrentFrame(), 4.0f);
    EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 20}));
    // Valid frames run from 0 to 29 in a movie of 30.
    c->SetValueAtFrame(1.0f, 30);  // not below the frame count: nothing
    EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 20}));

    movie->ClearFrameChanged();
    EXPECT_EQ(c->GetValueAtFrame(20), 6.0f);
    EXPECT_EQ(movie->GetCurrentFrame(), 4.0f);
    EXPECT_FALSE(movie->FrameChanged());  // clear before, clear after
    // The second half of the check: reading at another frame changes the frame for a moment, and
    // the changed flag must come out as it went in, whether it was clear or set.
    movie->SetFrameChanged();
    EXPECT_EQ(c->GetValueAtFrame(20), 6.0f);
    EXPECT_TRUE(movie->FrameChanged());
    // An out-of-range frame reads as 0 and not as the last key.
    EXPECT_EQ(c->GetValueAtFrame(30), 0.0f);
}

TEST_F(ChannelTest, KeyWalks) {
    Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
    for (int32_t f : {5, 10, 15}) c->SetValueAtFrame(static_cast<float>(f), f);
    // Frame 8 carries no key, so a walk that stopped on a key instead of returning would be
    // noticed.
    GoTo(8.0f);
    c->SetValueAtAllKeys(2.0f);
    for (int32_t i = 0; i < c->keyTrack->KeyCount(); ++i) EXPECT_EQ(c->keyTrack->KeyAt(i)->value, 2.0f);
    EXPECT_EQ(CurrentMovieFrame(), 8.0f);

    EXPECT_TRUE(c->AllKeysEqual(2.0f));
    EXPECT_EQ(CurrentMovieFrame(), 8.0f);
    c->SetValueAtFrame(3.0f, 10);
    EXPECT_FALSE(c->AllKeysEqual(2.0f));
    EXPECT_EQ(CurrentMovieFrame(), 8.0f);

    // Both ends are included: the keys at 5 and 10 change sign, those at 0 and 15 do not.
    c->NegateKeysInRange(5.0f, 10.0f);
    std::vector<float> values;
    for (int32_t i = 0; i < c->keyTrack->KeyCount(); ++i) values.push_back(c->keyTrack->KeyAt(i)->value);
    EXPECT_EQ(values, (std::vector<float>{2.0f, -2.0f, -3.0f, 2.0f}));
    EXPECT_EQ(CurrentMovieFrame(), 8.0f);

    Channel* none = Make(kTranslateYChannelCode, "none", 5);
    none->SetKeyTrack(nullptr);
    // With no track there is no key that could differ, so the answer is true for whatever value is
    // asked.
    EXPECT_TRUE(none->AllKeysEqual(1.0f));
}

TEST_F(ChannelTest, RekeyAndShiftKeys) {
    Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
    for (int32_t f = 1; f <= 10; ++f) c->SetValueAtFrame(static_cast<float>(f), f);
    // Keeps frames 0, 3, 6 and 9, counted from the first, and also the last frame 10, although it
    // is not on the step.
    c->RekeyEveryNthFrame(0, 10, 3);
    EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 3, 6, 9, 10}));
    c->RekeyEveryNthFrame(5, 5, 2);  // first >= last: nothing
    EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 3, 6, 9, 10}));

    struct Case {
        const char* label;
        std::vector<int32_t> keys;
        int32_t first, last, offset;
        bool keepSource;
        std::vector<int32_t> expected;
        std::vector<float> values;  // of the expected keys
    };
    // Keys carry their own frame number as value, so the expected values show which source key
    // landed where. In the first row 5, 7 and 10 move to 7, 9 and 12. In the third, 25 + 5 and 28
    // + 5 both pass the last frame 29, so the keys vanish from the source and appear nowhere.
    const Case cases[] = {
        {"forward by 2", {0, 5, 7, 10}, 5, 10, 2, false, {0, 7, 9, 12}, {0, 5, 7, 10}},
        {"back by 3 keeping the source", {0, 6, 8}, 6, 8, -3, true, {0, 3, 5, 6, 8}, {0, 6, 8, 6, 8}},
        {"beyond the last frame is deleted", {0, 25, 28}, 25, 28, 5, false, {0}, {0}},
        {"frame 0 is never deleted", {0, 4}, 0, 4, 2, false, {0, 2, 6}, {0, 0, 4}},
        {"an empty source clears its target", {0, 9, 12}, 7, 7, 2, false, {0, 12}, {0, 12}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Channel* s = Make(kTranslateYChannelCode, "ytran", 5);
        for (int32_t f : k.keys)
            if (f) s->SetValueAtFrame(static_cast<float>(f), f);
        GoTo(1.0f);
        s->ShiftKeys(k.first, k.last, k.offset, k.keepSource);
        EXPECT_EQ(KeyFrames(s), k.expected);
        std::vector<float> values;
        for (int32_t i = 0; i < s->keyTrack->KeyCount(); ++i) values.push_back(s->keyTrack->KeyAt(i)->value);
        EXPECT_EQ(values, k.values);
        EXPECT_EQ(CurrentMovieFrame(), 1.0f);
        actor_->RemoveChannel(s);
    }
}

// In bones mode the rest pose of a body part is fixed: rotations and translations reset to 0 and
// scales to 1, whatever the initial value. A prop, another kind of channel or normal mode falls
// back to the initial value, 7 here.
TEST_F(ChannelTest, ResetValueFollowsBonesModeOnBodyParts) {
    Prop* prop = static_cast<Prop*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
    scene_->actors->Append(prop);
    struct Case {
        TypeCode code;
        int32_t kind;
        bool bodyPart;
        bool bones;
        float expected;
    };
    const Case cases[] = {
        {kRotateXChannelCode, 1, true, true, 0.0f},   {kTranslateZChannelCode, 6, true, true, 0.0f},
        {kScaleChannelCode, 10, true, true, 1.0f},    {kScaleYChannelCode, 8, true, true, 1.0f},
        {kRotateXChannelCode, 1, true, false, 7.0f},  {kRotateXChannelCode, 1, false, true, 7.0f},
        {kValueParmChannelCode, 65, true, true, 7.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.code << " kind " << std::dec << k.kind);
        Actor* owner = k.bodyPart ? actor_ : prop;
        // Built by hand and not with Make, since the owner changes from row to row.
        auto* c = static_cast<Channel*>(CreateObjectByType(k.code, nullptr, nullptr));
        c->Init("c", 1, k.kind, owner, 0);
        owner->AddChannel(c, 0);
        c->SetInitValue(7.0f);
        scene_->flags = k.bones ? (scene_->flags | kSceneBonesMode) : (scene_->flags & ~kSceneBonesMode);
        c->ResetValue();
        EXPECT_EQ(c->value, k.expected);
        EXPECT_EQ(c->resetValue, k.expected);
        owner->RemoveChannel(c);
    }
}

TEST_F(ChannelTest, SaveAndRestoreState) {
    // Without swap across a change of the frame count (which refreshes the
    // channel values from their keys); with swap at the same frame count.
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swap" : "plain");
        scene_->movieInfo->SetFrameCount(30, 0, false);
        Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
        c->SetValueAtFrame(2.0f, 10);
        // Written directly so that the saved value is known for certain and does not depend on the
        // current frame.
        c->value = 2.0f;
        c->SaveState();
        c->SetValueAtFrame(5.0f, 20);
        if (!swap) {
            ASSERT_EQ(scene_->movieInfo->SetFrameCount(40, 0, false), 0);
        }
        // Must come after the change of the frame count, which would refresh the value from the
        // keys and overwrite it.
        c->value = 5.0f;
        actor_->flags = 0;
        c->RestoreState(swap);
        EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 10}));
        EXPECT_EQ(scene_->movieInfo->GetFrameCount(), 30);
        // The plain restore brings the movie back to 30 frames and notes the 40 it replaced.
        EXPECT_EQ(c->savedFrameCount, swap ? 30 : 40);
        EXPECT_EQ(c->value, 2.0f);
        if (swap) {
            EXPECT_EQ(c->savedValue, 5.0f);
            // With swap the current state takes the place of the saved one, so a second call
            // undoes the first: the key at 20 and the value 5 return.
            c->RestoreState(true);  // and back
            EXPECT_EQ(KeyFrames(c), (std::vector<int32_t>{0, 10, 20}));
            EXPECT_EQ(c->value, 5.0f);
        } else {
            EXPECT_EQ(c->savedValue, 2.0f);
        }
        EXPECT_TRUE(actor_->IsDirty());
        actor_->RemoveChannel(c);
    }
}

TEST_F(ChannelTest, CloneAndCopyFrom) {
    Channel* c = Make(kRotateYChannelCode, "yrot", 2);
    c->SetName("Turn");
    c->SetMin(-5.0f);
    c->SetMax(5.0f);
    c->SetInitValue(1.5f);
    c->SetTrackingScale(0.25f);
    c->SetSecondScale(3.0f);
    // Just the lower side is switched off, so the copy shows that the two switches are carried
    // over separately.
    c->SetClampMin(0);
    c->SetForceLimits(true);
    c->value = 4.0f;
    c->savedValue = 2.0f;
    c->resetValue = 1.0f;
    c->tag = 9;
    Channel* copy = c->Clone(actor_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*c));
    EXPECT_STREQ(copy->internalName, "Turn");  // initialised with the display name
    EXPECT_EQ(copy->ownerActor, actor_);
    // The copy needs a track of its own, or keying it would change the original too.
    EXPECT_NE(copy->keyTrack, c->keyTrack);
    EXPECT_EQ(copy->minValue, -5.0f);
    EXPECT_EQ(copy->maxValue, 5.0f);
    EXPECT_EQ(copy->initValue, 1.5f);
    EXPECT_EQ(copy->trackingScale, 0.25f);
    EXPECT_EQ(copy->secondScale, 3.0f);
    EXPECT_EQ(copy->clampMin, 0);
    EXPECT_EQ(copy->clampMax, 1);
    EXPECT_TRUE(copy->ForcesLimits());
    EXPECT_EQ(copy->value, 4.0f);
    EXPECT_EQ(copy->savedValue, 2.0f);
    EXPECT_EQ(copy->resetValue, 1.0f);
    EXPECT_EQ(copy->tag, 9);
    EXPECT_EQ(copy->kind, 2);
    EXPECT_EQ(copy->displayColour, 0xFFFFFF90u);
    // Clone sets the owner actor but leaves the copy to the caller, so it is deleted here.
    delete copy;
}

TEST_F(ChannelTest, SettingTheSameTrackAgainKeepsIt) {
    Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
    KeyTrack* track = c->keyTrack;
    ASSERT_EQ(track->refCount, 1);  // the channel's own reference only
    // The channel holds the sole reference. Releasing the old track before adding the new
    // reference would destroy the very track being set.
    c->SetKeyTrack(track);
    ASSERT_EQ(c->keyTrack, track);
    EXPECT_EQ(track->refCount, 1);
    EXPECT_EQ(track->KeyCount(), 1);  // still alive and usable

    Channel* other = Make(kTranslateYChannelCode, "ytran", 5);
    other->SetKeyTrack(track);
    // A track can be shared by two channels. Removing one of them takes off one reference and
    // leaves the track alive for the other.
    EXPECT_EQ(track->refCount, 2);
    actor_->RemoveChannel(c);
    EXPECT_EQ(track->refCount, 1);
}

TEST_F(ChannelTest, DeleteAfterApplyLeavesAfterTheActorsWalk) {
    Channel* first = Make(kValueParmChannelCode, "first", 65);
    Channel* second = Make(kValueParmChannelCode, "second", 65);
    Channel* third = Make(kRotateXChannelCode, "xrot", 1);
    // The two leaving channels stand side by side at the front of the list. Were they removed
    // during the walk, the list would shift under it and the next channel would be missed.
    first->flags |= kChannelDeleteAfterApply;
    second->flags |= kChannelDeleteAfterApply;
    third->SetValue(90.0f);
    actor_->ApplyChannelTransforms();
    ASSERT_EQ(actor_->channels->Count(), 1);
    // GetAt counts from 1, so this is the one remaining entry.
    EXPECT_EQ(actor_->channels->GetAt(1), third);
    // The channel after the leaving ones was applied too.
    EXPECT_EQ(actor_->lastEulerAngles[0], 90.0f);

    // Outside a walk the channel goes at once.
    third->flags |= kChannelDeleteAfterApply;
    // With no walk going on there is nothing to wait for, so the channel is deleted inside this
    // call and third is invalid after it.
    third->Apply(1.0f);
    EXPECT_EQ(actor_->channels->Count(), 0);
}

// Counts the value operations that are destroyed.
int g_deletedOperations = 0;
// Adds a counter to the destructor; combining and naming are inherited unchanged.
class CountedOperation : public ValueOpPlus {
public:
    using ValueOpPlus::ValueOpPlus;
    ~CountedOperation() override { ++g_deletedOperations; }
};

TEST_F(ChannelTest, DestroyingAChannelDeletesEveryValueOperation) {
    Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
    Channel* source = Make(kTranslateYChannelCode, "ytran", 5);
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (const char* name : names) {
        auto* op = new CountedOperation(kValueOpPlusCode, scene_.get(), nullptr);
        // The names must differ, since an operation with the names of an existing one would be
        // refused.
        std::strcpy(op->sourceParmName, name);
        ASSERT_TRUE(c->AddValueOperation(op));
    }
    auto* sourced = new CountedOperation(kValueOpPlusCode, scene_.get(), nullptr);
    sourced->SetSource(source);
    ASSERT_TRUE(c->AddValueOperation(sourced));
    // The counter is global, so it is reset right before the removal that is measured.
    g_deletedOperations = 0;
    actor_->RemoveChannel(c);
    // Five operations known by name plus one with a real source. The last also has to sign off
    // from its source, which outlives it.
    EXPECT_EQ(g_deletedOperations, 6);
    EXPECT_TRUE(source->References() == nullptr || source->References()->Count() == 0);
}

TEST_F(ChannelTest, DriverEditsAndHooks) {
    Channel* hand = Make(kHandGraspChannelCode, "grasp", 46);
    EXPECT_TRUE(hand->IsDriver());
    hand->SetValue(0.75f);
    // Starting an edit notes the current value in resetValue and raises the shared driverEdit
    // flag. Ending it clears the flag and puts a driver channel back to 0, while a plain channel
    // keeps its value.
    hand->BeginDriverEdit();
    EXPECT_EQ(GetChannelState().driverEdit, 1);
    EXPECT_EQ(hand->resetValue, 0.75f);
    hand->EndDriverEdit();
    EXPECT_EQ(GetChannelState().driverEdit, 0);
    EXPECT_EQ(Value(hand), 0.0f);

    Channel* plain = Make(kTranslateXChannelCode, "xtran", 4);
    plain->SetValue(2.0f);
    plain->BeginDriverEdit();
    plain->EndDriverEdit();
    EXPECT_EQ(Value(plain), 2.0f);
    EXPECT_EQ(plain->Hook4(), 1);
    // Returns the whole flag word and not just the hidden bit. The static value bit is there
    // because the earlier SetValue stored one.
    EXPECT_EQ(plain->SetHidden(true), kChannelHidden | kChannelHasStaticValue);
    plain->CreateWalker();
    EXPECT_NE(plain->walker, nullptr);

    GoTo(6.0f);
    plain->keyTrack->SetKey(12, 12.0f);
    plain->CaptureInitValue();
    EXPECT_FLOAT_EQ(plain->initValue, Value(plain));
    EXPECT_NEAR(SquaredDistanceToLine({0, 1, 0}, {0, 0, 0}, {1, 0, 0}), 1.0, 1e-12);
    // The result is squared, 3 * 3 = 9, and the line has no ends: the foot of the point is at y =
    // 4, past the second point at y = 2.
    EXPECT_NEAR(SquaredDistanceToLine({3, 4, 0}, {0, 0, 0}, {0, 2, 0}), 9.0, 1e-12);
}

// Reading the old per-frame channel record, plain and gzip-compressed.
class ChannelLegacyTest : public ChannelTest {
protected:
    Win32TestFolder folder_;
};

// The record holds one value per frame, then the minimum, the maximum and, from version 1.1 on,
// the initial value. Values for frames without a key are read and dropped. A short or malformed
// record returns -1, but what was read before the error stays: the fourth row keeps the new
// minimum and the default maximum.
TEST_F(ChannelLegacyTest, ReadLegacyValues) {
    struct Case {
        const char* label;
        const char* text;
        float version;
        int32_t status;
        float keyAt2, min, max, init;
    };
    // Four frames; keys at 0 and 2.
    const Case cases[] = {
        {"version 1.1 reads the initial value", "1 2 3 4 -5 5 0.5 99", 1.1f, 0, 3.0f, -5.0f, 5.0f, 0.5f},
        {"version 1.0 stops after max", "1 2 3 4 -5 5 0.5", 1.0f, 0, 3.0f, -5.0f, 5.0f, 0.0f},
        {"truncated in the frames", "1 2", 4.0f, -1, 0.0f, kChannelDefaultMin, kChannelDefaultMax, 0.0f},
        {"truncated before max", "1 2 3 4 -5", 4.0f, -1, 3.0f, -5.0f, kChannelDefaultMax, 0.0f},
        {"not a number", "1 x 3 4 -5 5 1", 4.0f, -1, 0.0f, kChannelDefaultMin, kChannelDefaultMax, 0.0f},
    };
    for (const Case& k : cases) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.label << (compressed ? " (gzip)" : " (plain)"));
            // The frame count decides how many values are read before the limits, so it has to
            // match the four numbers in the texts.
            scene_->movieInfo->SetFrameCount(4, 0, false);
            ASSERT_EQ(scene_->movieInfo->GetFrameCount(), 4);
            GetFileIoState().SceneFileVersion = k.version;
            Channel* c = Make(kTranslateXChannelCode, "xtran", 4);
            // Together with the key from Init this gives keys at 0 and 2, so of the values 1 2 3 4
            // just 1 and 3 are kept.
            c->keyTrack->SetKey(2, 0.0f);
            actor_->flags = 0;
            // The same text is written in both forms and must give the same results, so the reader
            // does not need to know whether the file is compressed.
            folder_.MakeFile("Legacy.pz3", compressed ? Gzip(k.text) : std::string(k.text));
            std::unique_ptr<FileStream> in(OpenStream("T:\\LEGACY.pz3", kStreamRead, 0));
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(c->ReadLegacyValues(in.get()), k.status);
            EXPECT_EQ(c->legacyFlag, 0);
            EXPECT_EQ(c->keyTrack->KeyCount(), 2);  // frames without a key are dropped
            EXPECT_EQ(c->keyTrack->KeyAt(1)->value, k.keyAt2);
            EXPECT_EQ(c->minValue, k.min);
            EXPECT_EQ(c->maxValue, k.max);
            EXPECT_EQ(c->initValue, k.init);
            // The actor is marked after a complete read; a failed one leaves it unmarked even if
            // some values were taken over.
            EXPECT_EQ(actor_->IsDirty(), k.status == 0);
            // The next pass writes a file of the same name, so the stream is closed first.
            in->Close();
            actor_->RemoveChannel(c);
        }
    }
}

}  // namespace
