/*
 * Checks that switching quaternion interpolation on a figure reaches its actors and their rotation
 * key tracks, and that the figure's lock and key-change marks work. An actor takes the switch only
 * if it has all three rotation channels, so PartWith builds parts with either three or two. The
 * state shows twice, as a flag on the actor and as one on each rotation's track, and the test
 * reads both.
 */
#include <gtest/gtest.h>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"
#include <memory>

#include "engine/channels/ChannelState.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class FigureQuaternionTest : public ModelTest {
protected:
    // A body part of the figure with the rotations it is given.
    Actor* PartWith(Figure* figure, bool withZ) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        figure->AddActor(a);
        const TypeCode codes[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};
        for (int32_t k = 0; k < (withZ ? 3 : 2); ++k) {
            auto* c = static_cast<Channel*>(CreateObjectByType(codes[k], scene_.get(), nullptr));
            // The kinds run 1, 2, 3 for X, Y and Z, which is what FindChannelByKind is given
            // below.
            c->Init("rot", 1, k + 1, a, 0);
            a->AddChannel(c, 1);
        }
        return a;
    }
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_ = std::make_unique<Scene>(nullptr, nullptr);
};

TEST_F(FigureQuaternionTest, SwitchesEveryActor) {
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    Actor* full = PartWith(figure, true);
    Actor* partial = PartWith(figure, false);
    // Set beforehand, so the check below proves that switching on clears the flag of a part
    // without Z rather than just skipping it.
    partial->flags |= kActorQuaternionKeys;
    figure->SetQuaternionInterpolation(1);
    EXPECT_NE(full->flags & kActorQuaternionKeys, 0u);
    EXPECT_NE(full->FindChannelByKind(3)->keyTrack->flags & kTrackQuaternion, 0u);
    EXPECT_EQ(partial->flags & kActorQuaternionKeys, 0u);
    EXPECT_EQ(partial->FindChannelByKind(1)->keyTrack->flags & kTrackQuaternion, 0u);
    figure->SetQuaternionInterpolation(0);
    EXPECT_EQ(full->flags & kActorQuaternionKeys, 0u);
    EXPECT_EQ(full->FindChannelByKind(1)->keyTrack->flags & kTrackQuaternion, 0u);
    delete figure;  // with its actors
}

TEST_F(FigureQuaternionTest, LockAndKeyMarks) {
    Figure figure(scene_.get(), nullptr);
    EXPECT_FALSE(figure.IsLocked());
    figure.figureFlags |= kFigureLocked;
    EXPECT_TRUE(figure.IsLocked());
    scene_->flags = 0;
    figure.MarkKeysChanged();
    EXPECT_NE(figure.figureFlags & kFigureKeysChanged, 0u);
    // Compared as a whole, not as a bit: the mark must set kSceneChanged and no other scene flag.
    EXPECT_EQ(scene_->flags, kSceneChanged);
}

}  // namespace
