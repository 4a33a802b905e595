// Key-frame navigation and key editing of the movie settings, on figures
// and props built in code.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Key tracks always keep a key at frame 0; the helpers add the others.
Channel* AddKeyedChannel(Actor* actor, const char* name, std::initializer_list<int32_t> frames) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
    EXPECT_TRUE(channel->Init(name, 1, 3, actor, 0));
    actor->AddChannel(channel, 0);
    for (const int32_t f : frames) channel->keyTrack->SetKey(f, static_cast<float>(f));
    return channel;
}

std::vector<int32_t> KeyFrames(const KeyTrack* track) {
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < track->KeyCount(); ++i) frames.push_back(track->KeyAt(i)->frame);
    return frames;
}

using Frames = std::vector<int32_t>;

// A body part that counts its refreshes.
class CountingPart : public BodyPartActor {
public:
    using BodyPartActor::BodyPartActor;
    void AfterLoad() override {
        ++afterLoads;
        BodyPartActor::AfterLoad();
    }
    int32_t afterLoads = 0;
};

// A sink that keeps the texts it is shown.
class TextSink : public AnsweringSink {
public:
    TextSink() : AnsweringSink(1) {}
    int32_t AlertText(int16_t, int16_t, const char* text) override {
        texts.emplace_back(text);
        return 1;
    }
    std::vector<std::string> texts;
};

// A 30-frame scene with figure "fig" (parts a, the current actor when
// selected, and mate) and a universe prop u, each with one keyed channel.
class MovieKeysTest : public ModelTest {
protected:
    void Build(std::initializer_list<int32_t> actorKeys, std::initializer_list<int32_t> mateKeys,
               std::initializer_list<int32_t> propKeys, int32_t frameCount = 30) {
        movie = scene.movieInfo;
        ASSERT_EQ(movie->SetFrameCount(frameCount, 0, false), 0);
        figure = AddFigure(scene, "fig");
        actor = AddPart<CountingPart>(figure, "a");
        mate = AddPart<CountingPart>(figure, "mate");
        prop = AddUniverseActor(scene, "u");
        scene.currentFigure = figure;
        actorTrack = AddKeyedChannel(actor, "xa", actorKeys)->keyTrack;
        mateTrack = AddKeyedChannel(mate, "xm", mateKeys)->keyTrack;
        propTrack = AddKeyedChannel(prop, "xu", propKeys)->keyTrack;
        GetActorState().CurrentActor = actor;
    }

    RecordingOwner owner;
    Scene scene{nullptr, &owner};
    MovieInfo* movie = nullptr;
    Figure* figure = nullptr;
    CountingPart* actor = nullptr;
    CountingPart* mate = nullptr;
    Actor* prop = nullptr;
    KeyTrack* actorTrack = nullptr;
    KeyTrack* mateTrack = nullptr;
    KeyTrack* propTrack = nullptr;
};

// Expected results of one search or jump, without / with includeFigure.
struct Pair {
    int32_t without, with;
};

struct NavigationCase {
    const char* label;
    std::initializer_list<int32_t> actorKeys, mateKeys;
    float start;
    Pair next, previous;
    int32_t nextOfAll, previousOfAll;
    Pair goNext, goPrevious;
    Pair aroundPrevious, aroundNext;
    // Without a current actor (the previous searches then give 0, and
    // GoToPreviousKey and KeyFramesAround do nothing).
    Pair nextAlone, goNextAlone;
};

// The universe prop keeps a key at 25 in every case: only the "OfAll"
// searches see it.
const NavigationCase kNavigationCases[] = {
    // Keys a {0, 10, 20}, mate {0, 5, 15}. From 10: the actor's next key is
    // 20, the figure's 15; the previous keys 0 and 5. Around: next 20 (15),
    // then from there the previous key 10 (10: a's 10 beats mate's 5).
    {"keys 0 10 20 at 10", {10, 20}, {5, 15}, 10.0f, {20, 15}, {0, 5}, 15, 5, {20, 15}, {0, 5}, {10, 10}, {20, 15},
     {10, 15}, {0, 15}},
    // At the last key nothing lies later: the search answers the current
    // frame and the jump wraps to 0. Only the universe prop's 25 is later.
    {"keys 0 10 20 at 20", {10, 20}, {5, 15}, 20.0f, {20, 20}, {10, 15}, 25, 15, {0, 0}, {10, 15}, {20, 20},
     {20, 20}, {20, 20}, {0, 0}},
    // From frame 0 nothing lies earlier: GoToPreviousKey wraps to the last
    // key, 29 (searched back from 29 to 5, then forward from 5 to 29).
    {"keys 5 29 of 30 from 0", {5, 29}, {3}, 0.0f, {5, 3}, {0, 0}, 3, 0, {5, 3}, {29, 29}, {0, 0}, {5, 3}, {0, 3},
     {0, 3}},
    // From 3 with keys 5 and 20: no earlier key than 0, so the jump goes
    // to 0; the mate's key at 1 is earlier with includeFigure. Without a
    // current actor the figure scan still finds the part's key at 5.
    {"keys 5 20 from 3", {5, 20}, {1}, 3.0f, {5, 5}, {0, 1}, 5, 1, {5, 5}, {0, 1}, {0, 1}, {5, 5}, {3, 5}, {0, 5}},
    // Searches start from the truncated frame 12; the jump compares its
    // answer with 12.5, so without an actor (answer 12) it goes to 12.
    {"keys 10 20 at 12.5", {10, 20}, {5, 15}, 12.5f, {20, 15}, {10, 10}, 15, 10, {20, 15}, {10, 10}, {10, 10},
     {20, 15}, {12, 15}, {12, 15}},
};

TEST_F(MovieKeysTest, NavigationTable) {
    for (const auto& c : kNavigationCases) {
        SCOPED_TRACE(c.label);
        RecordingOwner caseOwner;
        Scene caseScene(nullptr, &caseOwner);
        MovieInfo* m = caseScene.movieInfo;
        ASSERT_EQ(m->SetFrameCount(30, 0, false), 0);
        Figure* fig = AddFigure(caseScene, "fig");
        Actor* a = AddPart(fig, "a");
        Actor* b = AddPart(fig, "mate");
        Actor* u = AddUniverseActor(caseScene, "u");
        caseScene.currentFigure = fig;
        AddKeyedChannel(a, "xa", c.actorKeys);
        AddKeyedChannel(b, "xm", c.mateKeys);
        AddKeyedChannel(u, "xu", {25});

        for (const bool withActor : {true, false}) {
            SCOPED_TRACE(withActor ? "with a current actor" : "without a current actor");
            GetActorState().CurrentActor = withActor ? a : nullptr;
            auto at = [&](float frame) {
                m->SetCurrentFrame(frame, 0, false);
                return m;
            };
            for (const bool include : {false, true}) {
                SCOPED_TRACE(include ? "figure included" : "actor only");
                auto pick = [include](Pair p) { return include ? p.with : p.without; };
                if (withActor) {
                    EXPECT_EQ(at(c.start)->NextKeyFrame(include), pick(c.next));
                    EXPECT_EQ(at(c.start)->PreviousKeyFrame(include), pick(c.previous));
                    at(c.start)->GoToNextKey(include);
                    EXPECT_EQ(m->GetCurrentFrame(), static_cast<float>(pick(c.goNext)));
                    at(c.start)->GoToPreviousKey(include);
                    EXPECT_EQ(m->GetCurrentFrame(), static_cast<float>(pick(c.goPrevious)));
                    int32_t previous = -1, next = -1;
                    at(c.start)->KeyFramesAround(include, &previous, &next);
                    EXPECT_EQ(previous, pick(c.aroundPrevious));
                    EXPECT_EQ(next, pick(c.aroundNext));
                    // Put back truncated.
                    EXPECT_EQ(m->GetCurrentFrame(), static_cast<float>(static_cast<int32_t>(c.start)));
                } else {
                    EXPECT_EQ(at(c.start)->NextKeyFrame(include), pick(c.nextAlone));
                    EXPECT_EQ(at(c.start)->PreviousKeyFrame(include), 0);
                    at(c.start)->GoToNextKey(include);
                    EXPECT_EQ(m->GetCurrentFrame(), static_cast<float>(pick(c.goNextAlone)));
                    caseOwner.sceneMessages.clear();
                    at(c.start)->GoToPreviousKey(include);
                    EXPECT_EQ(m->GetCurrentFrame(), c.start);
                    EXPECT_TRUE(caseOwner.sceneMessages.empty());
                    int32_t previous = -1, next = -1;
                    at(c.start)->KeyFramesAround(include, &previous, &next);
                    EXPECT_EQ(previous, -1);
                    EXPECT_EQ(next, -1);
                }
            }
            // The "OfAll" searches do not depend on the current actor.
            EXPECT_EQ(at(c.start)->NextKeyFrameOfAll(), c.nextOfAll);
            EXPECT_EQ(at(c.start)->PreviousKeyFrameOfAll(), c.previousOfAll);
            at(c.start)->GoToNextKeyOfAll();
            EXPECT_EQ(m->GetCurrentFrame(),
                      static_cast<float>(c.nextOfAll) == c.start ? 0.0f : static_cast<float>(c.nextOfAll));
        }
        GetActorState().CurrentActor = nullptr;
    }
}

TEST_F(MovieKeysTest, JumpsSendTheFrameMessage) {
    Build({10, 20}, {}, {});
    movie->SetCurrentFrame(10.0f, 0, false);
    owner.sceneMessages.clear();
    movie->GoToNextKey(false);
    movie->GoToPreviousKey(false);
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{kFrameMessage, kFrameMessage}));
    EXPECT_EQ(movie->GetCurrentFrame(), 10.0f);
}

// Two billion frames (the last one, 2e9, is exact as a float): the searches
// and the range deletion look at keys, not at frames.
TEST_F(MovieKeysTest, SearchesOverHugeFrameCountsVisitKeysOnly) {
    Build({5, 2000000000}, {}, {}, 2000000001);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 5, 2000000000}));
    movie->SetCurrentFrame(6.0f, 0, false);
    EXPECT_EQ(movie->NextKeyFrame(false), 2000000000);
    movie->GoToPreviousKey(false);
    EXPECT_EQ(movie->GetCurrentFrame(), 5.0f);
    movie->SetCurrentFrame(0.0f, 0, false);
    movie->GoToPreviousKey(false);  // wraps to the last key
    EXPECT_EQ(movie->GetCurrentFrame(), 2000000000.0f);
    // Deleting over the whole range visits the key frames, not every frame.
    movie->DeleteKeysInRange(1, INT_MAX);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0}));
    EXPECT_EQ(movie->GetCurrentFrame(), 2000000000.0f);
}

TEST_F(MovieKeysTest, NoKeysButFrameZero) {
    Build({}, {}, {});
    movie->SetCurrentFrame(7.0f, 0, false);
    EXPECT_EQ(movie->NextKeyFrame(true), 7);
    EXPECT_EQ(movie->PreviousKeyFrame(true), 0);
    movie->GoToNextKey(true);
    EXPECT_EQ(movie->GetCurrentFrame(), 0.0f);
    movie->GoToPreviousKey(true);  // from 0 there is no last key: stays at 0
    EXPECT_EQ(movie->GetCurrentFrame(), 0.0f);
}

TEST_F(MovieKeysTest, SetKeyRangeInterpolation) {
    Build({10, 20}, {10, 20}, {});
    actorTrack->SetBreakAtFrame(20);
    movie->SetKeyRangeInterpolation(false, 10, 20, true, false, 1, 7.5f);
    EXPECT_EQ(actorTrack->FlagsAtFrame(10) & kKeyInterpolationMask, kKeySpline);
    EXPECT_NE(actorTrack->FlagsAtFrame(10) & kKeyBreak, 0u);
    EXPECT_EQ(actorTrack->FlagsAtFrame(20) & kKeyBreak, 0u);  // cleared
    EXPECT_EQ(actorTrack->KeyAt(1)->value, 7.5f);
    EXPECT_EQ(actorTrack->KeyAt(2)->value, 20.0f);
    EXPECT_EQ(mateTrack->KeyAt(1)->value, 10.0f);  // not in scope
    EXPECT_EQ(mateTrack->FlagsAtFrame(10) & kKeyBreak, 0u);

    movie->SetKeyRangeInterpolation(true, 10, 20, false, true, 1, -1.0f);
    for (KeyTrack* track : {actorTrack, mateTrack}) {
        EXPECT_EQ(track->FlagsAtFrame(10) & kKeyInterpolationMask, kKeySpline);
        EXPECT_EQ(track->FlagsAtFrame(10) & kKeyBreak, 0u);
        EXPECT_NE(track->FlagsAtFrame(20) & kKeyBreak, 0u);
        EXPECT_EQ(track->KeyAt(1)->value, -1.0f);
    }
    EXPECT_EQ(propTrack->KeyCount(), 1);

    GetActorState().CurrentActor = nullptr;  // nothing without a current actor
    movie->SetKeyRangeInterpolation(true, 10, 20, false, false, 1, 3.0f);
    EXPECT_EQ(actorTrack->KeyAt(1)->value, -1.0f);
}

TEST_F(MovieKeysTest, DeleteKeysAtCurrentFrame) {
    Build({10, 20}, {10}, {10});
    movie->SetCurrentFrame(10.0f, 0, false);
    owner.sceneMessages.clear();
    movie->DeleteKeysAtCurrentFrame(false);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 20}));
    EXPECT_EQ(KeyFrames(mateTrack), (Frames{0, 10}));
    EXPECT_EQ(actor->afterLoads, 1);
    EXPECT_EQ(mate->afterLoads, 0);
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{kMessageKeysChanged}));

    // The figure: every part, then the figure's refresh (each part and the
    // current actor once more), then the current actor and its refresh.
    movie->SetCurrentFrame(20.0f, 0, false);
    mateTrack->SetKey(20, 1.0f);
    movie->DeleteKeysAtCurrentFrame(true);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0}));
    EXPECT_EQ(KeyFrames(mateTrack), (Frames{0, 10}));
    EXPECT_EQ(actor->afterLoads, 1 + 3);
    EXPECT_EQ(mate->afterLoads, 1);
    EXPECT_EQ(KeyFrames(propTrack), (Frames{0, 10}));  // not in the figure

    // Without a current actor only the figure's parts lose keys.
    GetActorState().CurrentActor = nullptr;
    movie->SetCurrentFrame(10.0f, 0, false);
    movie->DeleteKeysAtCurrentFrame(true);
    EXPECT_EQ(KeyFrames(mateTrack), (Frames{0}));
}

TEST_F(MovieKeysTest, DeleteKeysInRangeClampsToTheMovieAndReturns) {
    Build({3, 5, 12, 29}, {7, 29}, {10});
    movie->SetCurrentFrame(2.5f, 0, false);
    owner.sceneMessages.clear();
    movie->DeleteKeysInRange(5, 1000);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 3}));
    EXPECT_EQ(KeyFrames(mateTrack), (Frames{0}));
    EXPECT_EQ(KeyFrames(propTrack), (Frames{0, 10}));  // not in the figure
    EXPECT_EQ(movie->GetCurrentFrame(), 2.0f);         // back, truncated
    EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{kMessageKeysChanged}));
    EXPECT_EQ(mate->afterLoads, 1);

    // Needs a current figure as well as a current actor.
    actorTrack->SetKey(8, 1.0f);
    scene.currentFigure = nullptr;
    movie->DeleteKeysInRange(0, 29);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 3, 8}));
    scene.currentFigure = figure;
    GetActorState().CurrentActor = nullptr;
    movie->DeleteKeysInRange(0, 29);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 3, 8}));
    // An empty range deletes nothing.
    GetActorState().CurrentActor = actor;
    movie->DeleteKeysInRange(9, 4);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 3, 8}));
}

TEST_F(MovieKeysTest, RetimeKeysRefusesAReversedRange) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    Build({10, 20}, {10, 20}, {});
    TextSink sink;
    SetMessageSink(&sink);
    const struct {
        const char* label;
        int32_t a, b, c, d;
    } cases[] = {{"source reversed", 10, 0, 0, 20}, {"target reversed", 0, 10, 20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sink.texts.clear();
        movie->RetimeKeys(c.a, c.b, c.c, c.d);
        ASSERT_EQ(sink.texts.size(), 1u);
        EXPECT_EQ(sink.texts[0], "The frame ranges are reversed: each range must start at or before its end.");
        EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 10, 20}));
        EXPECT_EQ(KeyFrames(mateTrack), (Frames{0, 10, 20}));
    }
    GetActorState().CurrentActor = nullptr;  // no actor: not even the message
    sink.texts.clear();
    movie->RetimeKeys(10, 0, 0, 20);
    EXPECT_TRUE(sink.texts.empty());
    RemoveMessageSink();
}

// Keys 10 and 20 onto 10..15: 20 is copied to trunc(10 + 5 x 1 + 0.49) =
// 15 (the source key, outside 10..15, stays). Re-timing the same track a
// second time would add 15 -> trunc(10 + 5 x 0.5 + 0.49) = 12.
TEST_F(MovieKeysTest, RetimeKeysMovesASharedTrackOnce) {
    Build({10, 20}, {10, 20}, {10, 20});
    auto* second = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
    ASSERT_TRUE(second->Init("ya", 1, 3, actor, 0));
    actor->AddChannel(second, 0);
    second->SetKeyTrack(actorTrack);
    ASSERT_EQ(second->keyTrack, actorTrack);
    movie->RetimeKeys(10, 20, 10, 15);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 10, 15, 20}));
    EXPECT_EQ(KeyFrames(mateTrack), (Frames{0, 10, 15, 20}));
    EXPECT_EQ(KeyFrames(propTrack), (Frames{0, 10, 20}));  // not in the figure
    EXPECT_EQ(mate->afterLoads, 1);
    EXPECT_EQ(actor->afterLoads, 2);  // as a part and as the current actor

    // A current actor in no figure: only its own tracks.
    GetActorState().CurrentActor = prop;
    movie->RetimeKeys(10, 20, 10, 15);
    EXPECT_EQ(KeyFrames(propTrack), (Frames{0, 10, 15, 20}));
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 10, 15, 20}));
    EXPECT_EQ(mate->afterLoads, 1);
}

TEST_F(MovieKeysTest, EvaluateActorKeys) {
    Build({}, {}, {});
    movie->SetCurrentFrame(12.0f, 0, false);
    movie->EvaluateActorKeys(nullptr, true);
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 12}));
    EXPECT_EQ(KeyFrames(mateTrack), (Frames{0, 12}));
    EXPECT_EQ(KeyFrames(propTrack), (Frames{0}));
    movie->SetCurrentFrame(14.0f, 0, false);
    movie->EvaluateActorKeys(prop, false);
    EXPECT_EQ(KeyFrames(propTrack), (Frames{0, 14}));
    EXPECT_EQ(KeyFrames(actorTrack), (Frames{0, 12}));
}

TEST_F(MovieKeysTest, CurrentKeyTrack) {
    Build({}, {}, {});
    // The actor's own (summary) track; without it, its first channel's.
    Actor plain(kPropCode, &scene, nullptr);
    Actor* part = &plain;
    Channel* first = AddKeyedChannel(part, "first", {});
    AddKeyedChannel(part, "second", {});
    GetActorState().CurrentActor = part;
    KeyTrack* own = part->keyTrack;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(movie->CurrentKeyTrack(), own);
    part->keyTrack = nullptr;
    EXPECT_EQ(movie->CurrentKeyTrack(), first->keyTrack);
    // No channels and no own track: none.
    Actor bare(kPropCode, &scene, nullptr);
    ASSERT_EQ(bare.channels->Count(), 0);
    KeyTrack* bareOwn = bare.keyTrack;
    bare.keyTrack = nullptr;
    GetActorState().CurrentActor = &bare;
    EXPECT_EQ(movie->CurrentKeyTrack(), nullptr);
    bare.keyTrack = bareOwn;
    part->keyTrack = own;
    GetActorState().CurrentActor = nullptr;
    EXPECT_EQ(movie->CurrentKeyTrack(), nullptr);
}

}  // namespace
