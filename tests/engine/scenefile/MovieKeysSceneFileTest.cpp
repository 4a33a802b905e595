// The movie's key controls and playback on a scene read from a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

using MovieKeysSceneFileTest = SceneFileTest;

std::vector<std::pair<int32_t, float>> Keys(const KeyTrack* track) {
    std::vector<std::pair<int32_t, float>> keys;
    for (int32_t i = 0; i < track->KeyCount(); ++i) keys.emplace_back(track->KeyAt(i)->frame, track->KeyAt(i)->value);
    return keys;
}

TEST_F(MovieKeysSceneFileTest, KeyControlsAndPlaybackOnAReadScene) {
    ASSERT_EQ(ReadText(kBallScene), 0);
    MovieInfo* movie = scene_->movieInfo;
    ASSERT_EQ(movie->GetFrameCount(), 30);
    ASSERT_EQ(movie->GetCurrentFrame(), 12.0f);
    ASSERT_EQ(movie->framesPerSecond, -5);
    Actor* ball = scene_->FindActorByName("ball");
    ASSERT_NE(ball, nullptr);
    KeyTrack* track = nullptr;
    for (int32_t i = 1; i <= ball->channels->Count(); ++i) {
        auto* c = static_cast<Channel*>(ball->channels->GetAt(i));
        if (std::string(c->internalName) == "yTran") track = c->keyTrack;
    }
    ASSERT_NE(track, nullptr);
    GetActorState().CurrentActor = ball;

    // From 12: next key 20, previous 10.
    int32_t previous = -1, next = -1;
    movie->KeyFramesAround(false, &previous, &next);
    EXPECT_EQ(previous, 10);
    EXPECT_EQ(next, 20);
    EXPECT_EQ(movie->GetCurrentFrame(), 12.0f);

    // 10..20 onto 10..15: 10 stays (t = 0), the key of 20 is copied to
    // trunc(10 + 5 x 1 + 0.49) = 15 with its value 4; 20 lies outside
    // 10..15 and stays.
    movie->RetimeKeys(10, 20, 10, 15);
    EXPECT_EQ(Keys(track), (std::vector<std::pair<int32_t, float>>{{0, 0.0f}, {10, 2.0f}, {15, 4.0f}, {20, 4.0f}}));
    movie->GoToNextKey(false);  // 12 -> 15
    EXPECT_EQ(movie->GetCurrentFrame(), 15.0f);
    movie->GoToFrame(20);
    movie->DeleteKeysAtCurrentFrame(false);
    EXPECT_EQ(Keys(track), (std::vector<std::pair<int32_t, float>>{{0, 0.0f}, {10, 2.0f}, {15, 4.0f}}));

    // The stored rate -5 plays frame by frame (it would otherwise wait for
    // a clock that never reaches a later frame): from 15 through 29, then
    // back to 15.
    movie->GoToFrame(15);
    movie->loopOption = 0;
    movie->Play();
    EXPECT_EQ(movie->playing, 0);
    EXPECT_EQ(movie->GetCurrentFrame(), 15.0f);
    EXPECT_EQ(GetSceneState().PlaybackRunning, 0);
    GetActorState().CurrentActor = nullptr;
}

}  // namespace
