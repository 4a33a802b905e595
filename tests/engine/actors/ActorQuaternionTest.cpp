/*
 * Checks how an actor's quaternion interpolation is switched on and off and how its key tracks are
 * prepared for it. State sits at three levels: a flag on the actor, a flag on each rotation
 * channel's key track, and a resample cache on each channel that has to go when its track's flag
 * changes. SetQuaternionInterpolation changes all three at once, while PrepareQuaternionKeys
 * starts from the actor flag, first fits the tracks to the movie's length and then marks the
 * rotation tracks. The tests set flags, caches and keys by hand before each call, so that a
 * refused step shows up as state left alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

constexpr uint32_t kOtherActorBits = 0x1 | 0x10 | 0x100;
constexpr uint32_t kOtherTrackBits = kTrackInterpStyleLocked | kTrackRetimed;

class ActorQuaternionTest : public ActorModelTest {
protected:
    // An actor with rotateY, rotateX and rotateZ (the order y, x, z) and a
    // translation; without rotateZ when asked.
    Actor* ActorWithRotations(bool withZ = true) {
        // The channels are added in the order y, x, z, but rot_ is indexed x, y, z, so rot_[0] is
        // always the X rotation. Without Z, rot_[2] is null and must not be dereferenced.
        Actor* a = NewActor("part");
        rot_[1] = AddChannelTo(a, kRotateYChannelCode, "yrot", 2, 0.0f);
        rot_[0] = AddChannelTo(a, kRotateXChannelCode, "xrot", 1, 0.0f);
        rot_[2] = withZ ? AddChannelTo(a, kRotateZChannelCode, "zrot", 3, 0.0f) : nullptr;
        other_ = AddChannelTo(a, kTranslateXChannelCode, "xtran", 4, 0.0f);
        return a;
    }
    // Puts a four-value cache covering frames 0 to 3 on the channel, so a test can tell a dropped
    // cache (null, first frame -1) from an untouched one.
    static void GiveCache(Channel* c) {
        c->resampleCache = DynArray::CreateOf<float>(4, 0);
        c->resampleFirst = 0;
        c->resampleLast = 3;
    }
    static std::vector<int32_t> Frames(const KeyTrack* track) {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < track->KeyCount(); ++i) frames.push_back(track->KeyAt(i)->frame);
        return frames;
    }
    Channel* rot_[3] = {};
    Channel* other_ = nullptr;
};

TEST_F(ActorQuaternionTest, SwitchSetsAndClearsExactlyItsBits) {
    Actor* a = ActorWithRotations();
    a->flags = kOtherActorBits;
    // Unrelated bits are set beforehand so that the equality checks catch a switch that overwrites
    // the flags instead of changing one bit.
    for (Channel* c : rot_) c->keyTrack->flags = kOtherTrackBits;
    other_->keyTrack->flags = 0;
    GiveCache(rot_[0]);
    GiveCache(rot_[2]);

    a->SetQuaternionInterpolation(1);
    EXPECT_EQ(a->flags, kOtherActorBits | kActorQuaternionKeys);
    for (Channel* c : rot_) {
        EXPECT_EQ(c->keyTrack->flags, kOtherTrackBits | kTrackQuaternion) << c->internalName;
        EXPECT_EQ(c->resampleCache, nullptr);
        EXPECT_EQ(c->resampleFirst, -1);
    }
    EXPECT_EQ(other_->keyTrack->flags, 0u);

    // The first switch left all the caches null, so only this channel can show that switching off
    // drops a cache too.
    GiveCache(rot_[1]);
    a->SetQuaternionInterpolation(0);
    EXPECT_EQ(a->flags, kOtherActorBits);
    for (Channel* c : rot_) {
        EXPECT_EQ(c->keyTrack->flags, kOtherTrackBits) << c->internalName;
        EXPECT_EQ(c->resampleCache, nullptr);
    }
}

TEST_F(ActorQuaternionTest, MissingRotationClearsTheFlagOnly) {
    Actor* a = ActorWithRotations(false);
    a->flags |= kActorQuaternionKeys;
    GiveCache(rot_[0]);
    a->SetQuaternionInterpolation(1);
    EXPECT_EQ(a->flags & kActorQuaternionKeys, 0u);
    EXPECT_EQ(rot_[0]->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_EQ(rot_[1]->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_NE(rot_[0]->resampleCache, nullptr) << "nothing else changes";

    // The preparation stops after fitting the tracks.
    a->flags |= kActorQuaternionKeys;
    // Frame 40 lies past the movie's last frame, 29, so fitting has to end the track at 29.
    rot_[0]->keyTrack->SetKey(40, 1.0f);
    a->PrepareQuaternionKeys();
    EXPECT_EQ(Frames(rot_[0]->keyTrack), (std::vector<int32_t>{0, 29}));
    EXPECT_EQ(rot_[0]->keyTrack->flags & kTrackQuaternion, 0u);
    // Unlike the switch, the preparation leaves the actor's flag set when a rotation is missing.
    EXPECT_NE(a->flags & kActorQuaternionKeys, 0u);
}

TEST_F(ActorQuaternionTest, PreparationFitsTracksToTheMovie) {
    Actor* a = ActorWithRotations();
    // The translation track gets the same keys because fitting covers it as well; only the
    // quaternion bit is limited to rotations.
    for (Channel* c : {rot_[0], other_}) {
        c->keyTrack->SetKey(10, 1.0f);
        c->keyTrack->SetKey(40, 2.0f);
    }
    GiveCache(rot_[2]);
    a->flags &= ~kActorQuaternionKeys;
    a->PrepareQuaternionKeys();  // flag 0x4 clear: nothing
    EXPECT_EQ(Frames(rot_[0]->keyTrack), (std::vector<int32_t>{0, 10, 40}));

    a->flags |= kActorQuaternionKeys;
    a->PrepareQuaternionKeys();
    for (Channel* c : {rot_[0], other_}) {
        EXPECT_EQ(Frames(c->keyTrack), (std::vector<int32_t>{0, 10, 29})) << c->internalName;
        EXPECT_EQ(c->keyTrack->tableFrameCount, 30);
    }
    for (Channel* c : rot_) EXPECT_NE(c->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_EQ(other_->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_EQ(rot_[2]->resampleCache, nullptr);
}

TEST_F(ActorQuaternionTest, OneFrameMovieChangesNothing) {
    scene_->movieInfo->SetFrameCount(1, 0, false);
    Actor* a = ActorWithRotations();
    rot_[0]->keyTrack->SetKey(10, 1.0f);
    a->flags |= kActorQuaternionKeys;
    a->PrepareQuaternionKeys();
    EXPECT_EQ(Frames(rot_[0]->keyTrack), (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(rot_[0]->keyTrack->flags & kTrackQuaternion, 0u);
}

TEST_F(ActorQuaternionTest, SharedTrackKeepsItsFlags) {
    Actor* a = ActorWithRotations();
    rot_[1]->SetKeyTrack(rot_[0]->keyTrack);
    rot_[2]->SetKeyTrack(rot_[0]->keyTrack);
    rot_[0]->keyTrack->SetKey(40, 1.0f);
    GiveCache(rot_[1]);
    a->flags |= kActorQuaternionKeys;
    a->PrepareQuaternionKeys();
    EXPECT_EQ(Frames(rot_[0]->keyTrack), (std::vector<int32_t>{0, 29}));  // fitted
    EXPECT_EQ(rot_[0]->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_NE(rot_[1]->resampleCache, nullptr);

    // Two of the three sharing a track is not enough.
    rot_[2]->SetKeyTrack(other_->keyTrack);
    // X and Y still share one track here while Z uses the translation's, so the tracks are marked
    // and Y's cache goes.
    a->PrepareQuaternionKeys();
    EXPECT_NE(rot_[0]->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_EQ(rot_[1]->resampleCache, nullptr);
}

}  // namespace
