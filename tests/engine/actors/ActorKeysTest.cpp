/*
 * Checks what an actor does with the keys of its channels as a group: summing them up in its own
 * track, locking them, restyling, thinning, resampling, keying at the current frame, caching
 * values and fitting them after a load. A test builds channels through ChannelWithKeys, runs an
 * actor operation and reads the tracks back, mostly as frame lists from Frames. ChannelWithKeys
 * attaches to whatever actor_ points at, so tests with several actors reassign actor_ before they
 * build channels. The movie has 60 frames, so 59 is the last frame a fitted key can have.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

struct Key {
    int32_t frame;
    float value;
};

class ActorKeysTest : public ActorModelTest {
protected:
    // The base set-up has to run first, because the next lines already use scene_ and create an
    // actor in it.
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->movieInfo->SetFrameCount(60, 0, false);
        actor_ = NewActor("hip");
    }
    // A channel whose track holds exactly these keys (spline, sl 1).
    Channel* ChannelWithKeys(TypeCode code, const char* name, int32_t kind, const std::vector<Key>& keys) {
        // The cast is unchecked, so code must be the type code of a channel.
        auto* c = static_cast<Channel*>(CreateObjectByType(code, scene_.get(), nullptr));
        c->Init(name, 1, kind, actor_, 0);
        actor_->AddChannel(c, 1);
        for (const Key& key : keys) c->keyTrack->SetKey(key.frame, key.value);
        return c;
    }
    // Lists the frames in track order, so comparing with an ascending list checks the order as
    // well as the set of keys.
    static std::vector<int32_t> Frames(const KeyTrack* track) {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < track->KeyCount(); ++i) frames.push_back(track->KeyAt(i)->frame);
        return frames;
    }
    Actor* actor_ = nullptr;
};

TEST_F(ActorKeysTest, ChangeMarksAndCommit) {
    Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {12, 1.0f}});
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    actor_->SetFigure(figure);
    // Building the channel and setting the figure may leave marks behind. They are cleared here,
    // and the scene flags below, so that later checks see only what the calls under test set.
    actor_->flags &= ~(kActorDirty | kActorChanged | kActorCurrentChannelMark);
    scene_->flags = 0;

    // Unchanged: answers 0 and leaves the summary, the scene and the figure.
    EXPECT_EQ(actor_->CommitChanges(), 0u);
    // The summary still has one key although the channel has two: without a change mark the commit
    // does not gather the key at 12.
    EXPECT_EQ(actor_->keyTrack->KeyCount(), 1);
    EXPECT_EQ(scene_->flags, 0u);
    EXPECT_EQ(figure->figureFlags & kFigureKeysStale, 0u);

    actor_->MarkDirty();
    EXPECT_TRUE(actor_->IsDirty());
    actor_->MarkChanged();
    // An exact comparison: after both marking calls kSceneChanged is the only bit in the scene
    // flags.
    EXPECT_EQ(scene_->flags, kSceneChanged);
    // Reset so that the next check proves CommitChanges raises the scene bit itself and does not
    // merely find the one from MarkChanged.
    scene_->flags = 0;
    EXPECT_EQ(actor_->CommitChanges(), kActorChanged);
    EXPECT_EQ(Frames(actor_->keyTrack), (std::vector<int32_t>{0, 12}));
    EXPECT_EQ(scene_->flags, kSceneChanged);
    EXPECT_NE(figure->figureFlags & kFigureKeysStale, 0u);
    EXPECT_EQ(actor_->CommitChanges(), kActorChanged) << "the mark stays until cleared";

    EXPECT_EQ(actor_->HasCurrentChannelMark(), 1);  // a current channel was chosen
    EXPECT_EQ(actor_->GetCurrentChannel(), c);
    // Clears the three bits together. With kActorChanged gone, the commit below answers 0 again.
    actor_->ClearChangeFlags();
    EXPECT_EQ(actor_->flags & (kActorDirty | kActorChanged | kActorCurrentChannelMark), 0u);
    EXPECT_EQ(actor_->HasCurrentChannelMark(), 0);  // the channel is current already
    EXPECT_EQ(actor_->CommitChanges(), 0u);

    // The test deletes the figure itself, so the actor must let go of it first or it would keep a
    // pointer to freed memory.
    actor_->SetFigure(nullptr);
    delete figure;
}

TEST_F(ActorKeysTest, LockingFollowsTheFigure) {
    Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}});
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
    actor_->SetFigure(figure);
    scene_->flags = 0;
    // One call on the actor has to reach the track of its channel and the actor's own summary
    // track.
    actor_->SetLocked(true);
    EXPECT_TRUE(actor_->IsLocked());
    EXPECT_TRUE(c->keyTrack->IsLocked());
    EXPECT_TRUE(actor_->keyTrack->IsLocked());
    EXPECT_EQ(scene_->flags, kSceneDirtyBit8);
    // Locked tracks refuse key edits.
    c->SetValue(4.0f);
    // The edit is dropped without an error: SetValue(4) returns normally and the key keeps its 0.
    EXPECT_EQ(c->keyTrack->KeyAt(0)->value, 0.0f);

    // The figure's lock overrules the actor: while it is set, unlocking changes neither the actor
    // nor its tracks. Once the bit is cleared, the same call goes through.
    figure->figureFlags |= kFigureLocked;
    actor_->SetLocked(false);  // refused: the figure is locked
    EXPECT_TRUE(actor_->IsLocked());
    EXPECT_TRUE(c->keyTrack->IsLocked());
    figure->figureFlags &= ~kFigureLocked;
    actor_->SetLocked(false);
    EXPECT_FALSE(actor_->IsLocked());
    EXPECT_FALSE(c->keyTrack->IsLocked());
    EXPECT_FALSE(actor_->keyTrack->IsLocked());

    actor_->SetFigure(nullptr);
    delete figure;
}

// The first two channels give 0, 12, 30 and 0, 12, 40, which merge to 0, 12, 30, 40. Frame 20
// exists only in the hidden channel and frame 25 only in the driver, so neither may appear.
TEST_F(ActorKeysTest, KeySummaryCollectsVisibleKeys) {
    Channel* a = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {12, 1.0f}, {30, 2.0f}});
    Channel* b = ChannelWithKeys(kTranslateYChannelCode, "ytran", 5, {{0, 0.0f}, {12, 1.0f}, {40, 2.0f}});
    Channel* hidden = ChannelWithKeys(kTranslateZChannelCode, "ztran", 6, {{0, 0.0f}, {20, 1.0f}});
    hidden->SetHidden(true);
    Channel* driver = ChannelWithKeys(kRotateXChannelCode, "xrot", 1, {{0, 0.0f}, {25, 1.0f}});
    driver->flags |= kChannelDriver;
    // Index 1 is the key at frame 12 in both tracks. Giving the two keys different styles and sl
    // values shows which channel the summary follows.
    a->keyTrack->SetKeyInterp(1, kKeyLinear);
    a->keyTrack->SetKeySl(1, 0.5f);
    b->keyTrack->SetKeyInterp(1, kKeyConstant);
    b->keyTrack->SetKeySl(1, 2.0f);
    // A stale summary key goes.
    actor_->keyTrack->SetKey(50, 1.0f);

    actor_->RefreshKeyCaches();
    // The pointer is read again after the second refresh, so the test relies on the refresh
    // editing this track in place, not replacing it.
    const KeyTrack* summary = actor_->keyTrack;
    EXPECT_EQ(Frames(summary), (std::vector<int32_t>{0, 12, 30, 40}));
    // Frame 12: the later channel's bits and sl win.
    EXPECT_EQ(summary->KeyAt(1)->flags & kKeyInterpolationMask, kKeyConstant);
    EXPECT_EQ(summary->KeyAt(1)->sl, 2.0f);

    // A track whose style is locked adds its frames but not its style.
    b->keyTrack->flags |= kTrackInterpStyleLocked;
    actor_->RefreshKeyCaches();
    EXPECT_EQ(Frames(summary), (std::vector<int32_t>{0, 12, 30, 40}));
    EXPECT_EQ(summary->KeyAt(1)->flags & kKeyInterpolationMask, kKeyLinear);
    EXPECT_EQ(summary->KeyAt(1)->sl, 0.5f);
}

TEST_F(ActorKeysTest, KeySummaryFitsChannelKeysAndLeavesALockedSummary) {
    // A 60-frame movie: of the keys at 70 and 80 the one at 80 goes and the
    // one at 70 moves to 59, the last movie frame, in the channel and in the
    // summary. The summary's new keys take its own value there: 0.
    Channel* a = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {20, 1.0f}, {70, 2.0f}, {80, 3.0f}});
    // Index 2 is the key at frame 70. Its linear style must travel with it to 59 and show up in
    // the summary there.
    a->keyTrack->SetKeyInterp(2, kKeyLinear);
    actor_->RefreshKeyCaches();
    const KeyTrack* summary = actor_->keyTrack;
    EXPECT_EQ(Frames(a->keyTrack), (std::vector<int32_t>{0, 20, 59}));
    EXPECT_EQ(Frames(summary), (std::vector<int32_t>{0, 20, 59}));
    EXPECT_EQ(summary->KeyAt(2)->flags & kKeyInterpolationMask, kKeyLinear);
    // The channel's values 1 and 2 at frames 20 and 59 do not reach the summary, which takes over
    // frames and styles only.
    for (int32_t i = 0; i < summary->KeyCount(); ++i) EXPECT_EQ(summary->KeyAt(i)->value, 0.0f) << i;

    // A locked summary neither drops its stale key nor takes new keys or
    // styles.
    actor_->keyTrack->SetKey(50, 1.0f);
    // Index 1 is frame 20, where the channel's key is a spline. An unlocked refresh would replace
    // the constant style.
    actor_->keyTrack->SetKeyInterp(1, kKeyConstant);
    // Brings frame 30, which the locked summary must not pick up.
    ChannelWithKeys(kTranslateYChannelCode, "ytran", 5, {{0, 0.0f}, {30, 1.0f}});
    // The lock comes last because a locked track refuses key edits, and the stale key and the
    // style above have to get in first.
    actor_->keyTrack->SetLocked(true);
    actor_->RefreshKeyCaches();
    EXPECT_EQ(Frames(summary), (std::vector<int32_t>{0, 20, 50, 59}));
    EXPECT_EQ(summary->KeyAt(1)->flags & kKeyInterpolationMask, kKeyConstant);
}

// A range call changes the keys from first to last inclusive and leaves the others alone. For 5 to
// 25 over keys 0, 10, 20, 30 it adds keys at 5 and 25, makes 5, 10, 20 and 25 linear, and keeps 0
// and 30 as splines.
TEST_F(ActorKeysTest, FrameRangeOperations) {
    struct Case {
        const char* label;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*run)(Actor*);
        std::vector<int32_t> frames;
        // Compared as whole flag words, so a stray extra bit fails the case too.
        std::vector<uint32_t> flags;  // of every key
    };
    const Case cases[] = {
        {"linear 10..30", [](Actor* a) { a->SetKeysLinearInRange(10, 30); }, {0, 10, 20, 30},
         {kKeySpline, kKeyLinear, kKeyLinear, kKeyLinear}},
        {"linear adds its end keys", [](Actor* a) { a->SetKeysLinearInRange(5, 25); }, {0, 5, 10, 20, 25, 30},
         {kKeySpline, kKeyLinear, kKeyLinear, kKeyLinear, kKeyLinear, kKeySpline}},
        {"constant 0..20", [](Actor* a) { a->SetKeysConstantInRange(0, 20); }, {0, 10, 20, 30},
         {kKeyConstant, kKeyConstant, kKeyConstant, kKeySpline}},
        {"spline after linear",
         [](Actor* a) {
             a->SetKeysLinearInRange(0, 30);
             // The later call wins where the ranges overlap: 10 and 20 become splines, 0 and 30
             // stay linear.
             a->SetKeysSplineInRange(10, 20);
         },
         {0, 10, 20, 30}, {kKeyLinear, kKeySpline, kKeySpline, kKeyLinear}},
        {"break on", [](Actor* a) { a->SetBreakAtFrame(10, true); }, {0, 10, 20, 30},
         {kKeySpline, kKeySpline | kKeyBreak, kKeySpline, kKeySpline}},
        {"break on twice stays on",
         [](Actor* a) {
             a->SetBreakAtFrame(10, true);
             // Repeating the call shows that the argument sets the break and does not toggle it.
             a->SetBreakAtFrame(10, true);
         },
         {0, 10, 20, 30}, {kKeySpline, kKeySpline | kKeyBreak, kKeySpline, kKeySpline}},
        {"break off",
         [](Actor* a) {
             a->SetBreakAtFrame(10, true);
             a->SetBreakAtFrame(10, false);
         },
         {0, 10, 20, 30}, {kKeySpline, kKeySpline, kKeySpline, kKeySpline}},
        {"break off on a key without one", [](Actor* a) { a->SetBreakAtFrame(20, false); }, {0, 10, 20, 30},
         {kKeySpline, kKeySpline, kKeySpline, kKeySpline}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // A new actor for each case, so that keys and styles of an earlier case do not carry over.
        Actor* a = NewActor("part");
        actor_ = a;
        Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {10, 1.0f}, {20, 2.0f}, {30, 3.0f}});
        // Cleared after the set-up, so that the last check proves the operation itself marks the
        // actor.
        a->flags &= ~kActorChanged;
        test.run(a);
        EXPECT_EQ(Frames(c->keyTrack), test.frames);
        std::vector<uint32_t> flags;
        for (int32_t i = 0; i < c->keyTrack->KeyCount(); ++i) flags.push_back(c->keyTrack->KeyAt(i)->flags);
        EXPECT_EQ(flags, test.flags);
        // Holds even where no key changes, as when a break that was never there is switched off at
        // frame 20.
        EXPECT_TRUE(a->flags & kActorChanged);
    }
}

// A middle key goes when the key after it lies on the line through the last kept key and itself.
// With values 0, 1, 2, 3, 4 the line through 0 and 10 meets key 20, so 10 goes, and then 20 and 30
// in the same way. With 5 at frame 20 that line gives 2 there, so 10 stays.
TEST_F(ActorKeysTest, ReduceKeysInRange) {
    struct Case {
        const char* label;
        std::vector<Key> keys;
        int32_t first, last;
        std::vector<int32_t> kept;
    };
    // For 5 to 25 key 10 goes, but 20 stays although 30 is on the same line, because 30 is outside
    // the range. For 12 to 25 only key 20 lies inside and nothing goes.
    const Case cases[] = {
        {"a straight line keeps its ends", {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}, 0, 40, {0, 40}},
        {"every key leaves the line", {{0, 0}, {10, 1}, {20, 5}, {30, 3}, {40, 4}}, 0, 40, {0, 10, 20, 30, 40}},
        {"a range over two keys", {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}, 12, 25, {0, 10, 20, 30, 40}},
        {"the range bounds the thinning", {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}, 5, 25, {0, 20, 30, 40}},
        {"two keys are left alone", {{0, 0}, {10, 1}}, 0, 40, {0, 10}},
        {"a range past the last key", {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}, 45, 60, {0, 10, 20, 30, 40}},
        {"a range starting at the last key", {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}, 40, 60, {0, 10, 20, 30, 40}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        actor_ = NewActor("part");
        Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, test.keys);
        actor_->ReduceKeysInRange(test.first, test.last);
        EXPECT_EQ(Frames(c->keyTrack), test.kept);
    }
}

TEST_F(ActorKeysTest, ReduceComparesTheStepWithTheSquaredDistance) {
    Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {10, 1.0f}, {20, 2.0f}});
    const double step = c->StepSize();
    // Key 20 lies off the line through keys 0 and 10 by more than the step
    // size, but its squared distance is below it: key 10 goes.
    const double distance = 0.9 * std::sqrt(step);
    // Holds only while the step is below 0.81. Otherwise the plain distance would also be within
    // the step and the test could not tell the two comparisons apart.
    ASSERT_GT(distance, step);
    // The distance is measured at right angles to a line that rises 1 in 10 frames, so the
    // vertical lift is larger by sqrt(101) / 10.
    const float lift = static_cast<float>(distance * std::sqrt(101.0) / 10.0);
    c->keyTrack->SetKey(20, 2.0f + lift);
    c->keyTrack->SetKey(30, 10.0f);  // far off the line: the walk moves on
    actor_->ReduceKeysInRange(0, 30);
    EXPECT_EQ(Frames(c->keyTrack), (std::vector<int32_t>{0, 20, 30}));
}

// The slope that counts is that of the segment leaving the key: 0.1 after frame 0, 99 after frame
// 10 and 10 after frame 11. The last two exceed 7.5, but only a spline key gets the break.
TEST_F(ActorKeysTest, ReduceBreaksSteepSplineKeys) {
    // Rotation step 0.15: a slope above 7.5 per frame is steep.
    Channel* c = ChannelWithKeys(kRotateXChannelCode, "xrot", 1, {{0, 0.0f}, {10, 1.0f}, {11, 100.0f}, {12, 110.0f}});
    // Index 2 is the key at frame 11, steep but linear, which must keep its flags as they are.
    c->keyTrack->SetKeyInterp(2, kKeyLinear);
    actor_->ReduceKeysInRange(0, 12);
    // An assertion, because the index checks below mean nothing if thinning has removed a key.
    ASSERT_EQ(Frames(c->keyTrack), (std::vector<int32_t>{0, 10, 11, 12}));
    EXPECT_EQ(c->keyTrack->KeyAt(0)->flags, kKeySpline);              // gentle
    EXPECT_EQ(c->keyTrack->KeyAt(1)->flags, kKeySpline | kKeyBreak);  // steep spline
    EXPECT_EQ(c->keyTrack->KeyAt(2)->flags, kKeyLinear);              // steep, not a spline
}

TEST_F(ActorKeysTest, KeyingAndDeletingAtTheCurrentFrame) {
    Channel* x = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {20, 2.0f}});
    Channel* scale = ChannelWithKeys(kScaleChannelCode, "scale", 10, {{0, 1.0f}, {20, 3.0f}});
    // Frame 10 lies between the keys at 0 and 20, so a key there can only come from the calls
    // below.
    scene_->movieInfo->SetCurrentFrame(10.0f, 0, false);
    actor_->flags &= ~kActorChanged;
    actor_->KeyTransformChannelsAtCurrentFrame();
    EXPECT_EQ(Frames(x->keyTrack), (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(Frames(scale->keyTrack), (std::vector<int32_t>{0, 20})) << "not a transform key channel";
    EXPECT_TRUE(actor_->flags & kActorChanged);

    // Unlike the transform call above, this one reaches the scale channel.
    actor_->KeyChannelsAtCurrentFrame(false);
    EXPECT_EQ(Frames(scale->keyTrack), (std::vector<int32_t>{0, 10, 20}));

    actor_->DeleteKeysAtCurrentFrame(false);
    EXPECT_EQ(Frames(x->keyTrack), (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(Frames(scale->keyTrack), (std::vector<int32_t>{0, 20}));
    scene_->movieInfo->SetCurrentFrame(0.0f, 0, false);
    actor_->DeleteKeysAtCurrentFrame(false);  // frame 0 stays
    EXPECT_EQ(Frames(x->keyTrack), (std::vector<int32_t>{0, 20}));
}

// The parents run from actor_ through plain, link and locked to top. The starting actor is keyed,
// plain is passed over without ending the walk, and link is keyed as part of the chain. The walk
// ends at locked before keying it, so top is not reached although its inChain is set.
TEST_F(ActorKeysTest, KeyActorAndChainWalksUpToTheDynamicsLock) {
    Actor* top = NewActor("top");
    Actor* locked = NewActor("locked");
    Actor* link = NewActor("link");
    Actor* plain = NewActor("plain");
    locked->SetParent(top, 0, 0, 0, nullptr, 0, 0);
    link->SetParent(locked, 0, 0, 0, nullptr, 0, 0);
    plain->SetParent(link, 0, 0, 0, nullptr, 0, 0);
    actor_->SetParent(plain, 0, 0, 0, nullptr, 0, 0);
    top->inChain = 1;
    locked->inChain = 1;
    locked->dynamicsLock = 1;
    link->inChain = 1;
    std::vector<Channel*> channels;
    // The braced list copies the pointers before the loop starts, so overwriting actor_ inside it
    // is harmless. The order has to match keyed below.
    for (Actor* a : {actor_, plain, link, locked, top}) {
        actor_ = a;
        channels.push_back(ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {20, 2.0f}}));
    }
    // The first channel was built on the original actor_, so its owner brings that pointer back
    // after the loop.
    actor_ = channels[0]->ownerActor;
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    actor_->KeyActorAndChainAtCurrentFrame();
    const bool keyed[] = {true, false, true, false, false};  // self, plain, link, locked, top
    for (size_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(channels[i]->keyTrack->IndexOfFrame(5) >= 0, keyed[i]) << channels[i]->ownerActor->internalName;
}

// Steps of 5 from 0 give keys at 0, 5 and 10, since 15 is past the end at 12. The old keys at 3
// and 7 go, and the one at 20 is outside the range and stays.
TEST_F(ActorKeysTest, ResampleKeysInRange) {
    Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {3, 3.0f}, {7, 7.0f}, {20, 20.0f}});
    actor_->ResampleKeysInRange(0, 12, 5);
    EXPECT_EQ(Frames(c->keyTrack), (std::vector<int32_t>{0, 5, 10, 20}));
    EXPECT_FLOAT_EQ(c->keyTrack->KeyAt(1)->value, c->keyTrack->ValueAt(5.0f));
}

TEST_F(ActorKeysTest, ValueCaches) {
    Channel* c = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {10, 10.0f}});
    ASSERT_TRUE(actor_->AllocFrameCaches());
    ASSERT_NE(c->frameCache, nullptr);
    // One slot per frame of the 60-frame movie.
    EXPECT_EQ(DynArray::Count(c->frameCache), 60);
    scene_->movieInfo->SetCurrentFrame(4.0f, 0, false);
    actor_->CacheChannelValues();
    float expected = 0.0f;
    // Read before the key is edited, so this is the live value that the cache took at frame 4.
    c->GetValue(&expected);
    c->keyTrack->SetKey(4, 99.0f);  // the cache keeps what it took
    // Caching stores values but does not make GetValue use them. That takes the flags, and
    // clearing them returns to the live track, which now gives 99.
    actor_->SetChannelCacheFlags();
    float v = 0.0f;
    c->GetValue(&v);
    EXPECT_EQ(v, expected);
    actor_->ClearChannelCacheFlags();
    c->GetValue(&v);
    EXPECT_EQ(v, 99.0f);
    actor_->FreeFrameCaches();
    EXPECT_EQ(c->frameCache, nullptr);

    // Without per-frame caches the single cached value serves.
    actor_->CacheChannelValues();
    // The value cached just before was 99, so reading 99 and not 5 shows that it comes from the
    // cache.
    c->keyTrack->SetKey(4, 5.0f);
    actor_->SetChannelCacheFlags();
    c->GetValue(&v);
    EXPECT_EQ(v, 99.0f);
    actor_->ClearChannelCacheFlags();
}

// Two keys are not enough: some key value has to differ, as with 2, 2, 3. In the last case the
// first channel moves from 1 to 2, yet the static track on the second makes the whole actor answer
// false.
TEST_F(ActorKeysTest, IsAnimated) {
    struct Case {
        const char* label;
        std::vector<Key> a, b;
        bool staticTrack;
        bool animated;
    };
    const Case cases[] = {
        {"single keys", {{0, 1}}, {{0, 2}}, false, false},
        {"equal keys", {{0, 1}, {10, 1}}, {{0, 2}}, false, false},
        {"a second channel moves", {{0, 1}, {10, 1}}, {{0, 2}, {5, 2}, {9, 3}}, false, true},
        {"a static track stops it", {{0, 1}, {10, 2}}, {{0, 2}}, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        actor_ = NewActor("part");
        ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, test.a);
        Channel* b = ChannelWithKeys(kTranslateYChannelCode, "ytran", 5, test.b);
        if (test.staticTrack) b->keyTrack->SetStatic(true);
        EXPECT_EQ(actor_->IsAnimated(), test.animated);
    }
}

TEST_F(ActorKeysTest, AfterLoadPreparesQuaternionKeysFirst) {
    Channel* rot[3];
    const TypeCode codes[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};
    const char* names[3] = {"xrot", "yrot", "zrot"};
    // The key at 70 is past the end of the movie, so loading has to move it to 59 as well as mark
    // the track.
    for (int k = 0; k < 3; ++k) rot[k] = ChannelWithKeys(codes[k], names[k], k + 1, {{0, 0.0f}, {70, 1.0f}});
    actor_->flags |= kActorQuaternionKeys;
    actor_->AfterLoad();
    for (Channel* c : rot) {
        EXPECT_EQ(Frames(c->keyTrack), (std::vector<int32_t>{0, 59}));
        EXPECT_TRUE(c->keyTrack->flags & kTrackQuaternion);
    }
    actor_->SetQuaternionInterpolation(0);
    // Setting the bit directly bypasses SetQuaternionInterpolation, which leaves it to AfterLoad2
    // to see that the rotation tracks carry their mark.
    actor_->flags |= kActorQuaternionKeys;  // as a new actor under "quatInterpolation"
    // Added after AfterLoad has run, so its key at 70 is still unfitted when AfterLoad2 starts.
    Channel* x = ChannelWithKeys(kTranslateXChannelCode, "xtran", 4, {{0, 0.0f}, {70, 1.0f}});
    // Zeroed so that the final check shows the move from 70 to 59 being recorded as a change.
    x->keyTrack->changed = 0;
    actor_->AfterLoad2();
    for (Channel* c : rot) EXPECT_TRUE(c->keyTrack->flags & kTrackQuaternion);
    EXPECT_EQ(Frames(x->keyTrack), (std::vector<int32_t>{0, 59}));
    EXPECT_EQ(x->keyTrack->changed, 1);
}

}  // namespace
