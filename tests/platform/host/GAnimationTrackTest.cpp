/*
 * Tests tracks of double values keyed by frame. A key is made in two steps, apply_value to set the
 * current value and add_key to store it at a frame; go_to_frame then asks the interpolator for a
 * value and applies it. The track owns its interpolator, and a loop interpolator owns the one it
 * wraps. Reading a stored track must restore the same rule of one key per frame, in order.
 */
#include "platform/host/GAnimationTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host/GStream.h"

namespace {

// Adds nothing; it serves only as the object each track is attached to.
class Owner : public GAnimatableObject {};

// A track that counts what is applied to it.
class CountingTrack : public GDoubleAnimationTrack {
public:
    using GDoubleAnimationTrack::GDoubleAnimationTrack;
    // Records the value and then passes it on, so the track still behaves as a normal one.
    void apply_value(double value) override {
        applied.push_back(value);
        GDoubleAnimationTrack::apply_value(value);
    }
    std::vector<double> applied;
};

// Keys (frame, value): (2, 10), (4, 20), (8, 0).
void AddKeys(GDoubleAnimationTrack& track) {
    const double keys[][2] = {{4, 20}, {2, 10}, {8, 0}};  // out of order on purpose
    for (const auto& key : keys) {
        // The qualified call bypasses CountingTrack's override, so setting up keys leaves applied
        // empty and the tests count only what go_to_frame applies.
        track.GDoubleAnimationTrack::apply_value(key[1]);
        track.add_key(key[0]);
    }
}

TEST(GAnimationTrackTest, ATrackWithoutKeysDoesNothing) {
    Owner owner;
    CountingTrack track(owner);
    track.go_to_frame(3, GAnimationTrack::FirstField);
    track.go_to_frame(3, GAnimationTrack::SecondField);
    EXPECT_TRUE(track.applied.empty());
    EXPECT_EQ(track.current_value(), 0.0);
}

TEST(GAnimationTrackTest, ValuesAtBetweenAndBeyondKeys) {
    struct Case {
        const char* label;
        bool loop;
        long frame;
        GAnimationTrack::Field field;
        double value;
    };
    // Linear: between (2,10) and (4,20) the value rises by 5 a frame; between
    // (4,20) and (8,0) it falls by 5 a frame. Loop: the span is 2..8 (6
    // frames), so frame 11 is 2 + (9 mod 6) = 5 and frame 0 is 2 + (-2 mod 6)
    // = 6.
    const Case cases[] = {
        {"linear, at a key", false, 4, GAnimationTrack::FirstField, 20.0},
        {"linear, between", false, 3, GAnimationTrack::FirstField, 15.0},
        {"linear, second field is half a frame on", false, 3, GAnimationTrack::SecondField, 17.5},
        {"linear, falling", false, 6, GAnimationTrack::FirstField, 10.0},
        {"linear, before the first key", false, 0, GAnimationTrack::FirstField, 10.0},
        {"linear, after the last key", false, 30, GAnimationTrack::FirstField, 0.0},
        {"loop, inside the span", true, 3, GAnimationTrack::SecondField, 17.5},
        {"loop, after the span", true, 11, GAnimationTrack::FirstField, 15.0},
        {"loop, at the end of the span is its last key", true, 8, GAnimationTrack::FirstField, 0.0},
        {"loop, a whole span on is the first key", true, 14, GAnimationTrack::FirstField, 10.0},
        {"loop, before the span", true, 0, GAnimationTrack::FirstField, 10.0},
    };
    for (const Case& c : cases) {
        Owner owner;
        CountingTrack track(owner);
        AddKeys(track);
        // The track takes over the loop interpolator, which in turn takes over the linear one, so
        // neither is deleted here.
        if (c.loop) track.set_interpolator(new GDoubleLoopInterpolator(new GLinearDoubleInterpolator));
        track.go_to_frame(c.frame, c.field);
        ASSERT_EQ(track.applied.size(), 1u) << c.label;
        EXPECT_DOUBLE_EQ(track.applied[0], c.value) << c.label;
    }
}

TEST(GAnimationTrackTest, KeysStayOrderedOnePerFrame) {
    Owner owner;
    GDoubleAnimationTrack track(owner);
    AddKeys(track);
    // Becomes the value of the next key; add_key itself takes only a frame.
    track.apply_value(99.0);
    track.add_key(4.0);  // replaces the key at 4
    ASSERT_EQ(track.key_count(), 3u);
    EXPECT_EQ(track.keys()[0].frame, 2.0);
    EXPECT_EQ(track.keys()[1].value, 99.0);
    EXPECT_EQ(track.keys()[2].frame, 8.0);
    EXPECT_TRUE(track.interpolator()->isKindOf(&GLinearDoubleInterpolator::metaclass_));
}

TEST(GAnimationTrackTest, AStoredTrackReadsBackSortedWithTheLastOfEqualFrames) {
    // Keys stored as (5, 1), (1, 2), (5, 3): read as (1, 2), (5, 3).
    opstream out;
    // The stored form is a byte, the key count, and then for each key a byte followed by frame and
    // value as doubles.
    out.writeByte(0);
    out.writeDWord(3);
    const double keys[][2] = {{5, 1}, {1, 2}, {5, 3}};
    for (const auto& key : keys) {
        out.writeByte(0);
        out << key[0] << key[1];
    }
    ipstream in(out.bytes().data(), out.bytes().size());
    Owner owner;
    GDoubleAnimationTrack track(owner);
    in >> track;
    ASSERT_TRUE(in.good());
    ASSERT_EQ(track.key_count(), 2u);
    EXPECT_EQ(track.keys()[0].frame, 1.0);
    EXPECT_EQ(track.keys()[1].value, 3.0);

    // A frame that is not a number is refused.
    opstream bad;
    bad.writeByte(0);
    bad.writeDWord(1);
    bad.writeByte(0);
    // A NaN compares false with every number, so it could not be given a place among ordered keys.
    bad << std::nan("") << 1.0;
    ipstream badIn(bad.bytes().data(), bad.bytes().size());
    // Read into a track that already holds two keys: the failed read leaves it empty, not with the
    // old ones.
    badIn >> track;
    EXPECT_FALSE(badIn.good());
    EXPECT_EQ(track.key_count(), 0u);
}

TEST(GAnimationTrackTest, TheLoopInterpolatorOwnsItsInnerOne) {
    Owner owner;
    GDoubleAnimationTrack track(owner);
    auto* loop = new GDoubleLoopInterpolator(new GLinearDoubleInterpolator);
    track.set_interpolator(loop);
    EXPECT_EQ(track.interpolator()->cast_to_(GDoubleLoopInterpolator::gTypeInfo_), loop);
    ASSERT_NE(loop->inner(), nullptr);
    // Deleting the old interpolator without comparing pointers would destroy the one being set.
    track.set_interpolator(loop);  // the same one again: kept
    EXPECT_EQ(track.interpolator(), loop);
    track.set_interpolator(new GLinearDoubleInterpolator);  // the loop and its inner one go (leak check)
    EXPECT_EQ(track.interpolator()->cast_to_(GDoubleLoopInterpolator::gTypeInfo_), nullptr);
}

}  // namespace
