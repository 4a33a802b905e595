#include "engine/channels/KeyTrack.h"

#include <gtest/gtest.h>

#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class KeyTrackTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        track_ = KeyTrack::Create();
        ASSERT_NE(track_, nullptr);
        for (int32_t f : {20, 0, 10}) track_->SetKey(f, static_cast<float>(f) * 2.0f);
    }
    void TearDown() override {
        track_->Release();
        ModelTest::TearDown();
    }
    KeyTrack* track_ = nullptr;
};

TEST_F(KeyTrackTest, KeysStayOrderedOnePerFrame) {
    ASSERT_EQ(track_->KeyCount(), 3);
    EXPECT_EQ(track_->KeyAt(0)->frame, 0);
    EXPECT_EQ(track_->KeyAt(1)->frame, 10);
    EXPECT_EQ(track_->KeyAt(2)->frame, 20);
    EXPECT_TRUE(track_->SetKey(10, 1.0f));
    EXPECT_EQ(track_->KeyCount(), 3);
    EXPECT_EQ(track_->KeyAt(1)->value, 1.0f);
    EXPECT_EQ(track_->KeyAt(3), nullptr);
    EXPECT_EQ(track_->KeyAt(-1), nullptr);
    EXPECT_TRUE(track_->DeleteKey(0));
    EXPECT_FALSE(track_->DeleteKey(0));
    EXPECT_EQ(track_->KeyCount(), 2);
}

TEST_F(KeyTrackTest, ValueAt) {
    const struct {
        float frame, value;
    } cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {5.0f, 10.0f}, {10.0f, 20.0f}, {15.0f, 30.0f}, {25.0f, 40.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(track_->ValueAt(c.frame), c.value) << c.frame;
    track_->SetRangeInterp(10, 10, 4);  // constant from frame 10
    EXPECT_EQ(track_->ValueAt(15.0f), 20.0f);
}

TEST_F(KeyTrackTest, NextAndPreviousKeyFrames) {
    EXPECT_EQ(track_->NextKeyFrame(0), 10);
    EXPECT_EQ(track_->NextKeyFrame(12), 20);
    EXPECT_EQ(track_->NextKeyFrame(20), 20);
    EXPECT_EQ(track_->PreviousKeyFrame(20), 10);
    EXPECT_EQ(track_->PreviousKeyFrame(0), 0);
    EXPECT_EQ(track_->PreviousKeyFrame(100), 20);
}

TEST_F(KeyTrackTest, InterpolationBreaksAndLocking) {
    track_->SetBreakAtFrame(10);
    EXPECT_TRUE(track_->KeyAt(1)->flags & kKeyBreak);
    track_->SetRangeInterp(0, 10, 2);
    EXPECT_EQ(track_->KeyAt(0)->flags, kKeyLinear);
    EXPECT_EQ(track_->KeyAt(1)->flags, kKeyLinear | kKeyBreak);
    EXPECT_EQ(track_->KeyAt(2)->flags, kKeySpline);
    track_->SetRangeInterp(10, 20, 4);  // constant also clears breaks
    EXPECT_EQ(track_->KeyAt(1)->flags, kKeyConstant);
    track_->SetBreakAtFrame(20);
    track_->ClearBreakAtFrame(20);
    EXPECT_EQ(track_->KeyAt(2)->flags, kKeyConstant);

    track_->locked = 1;
    track_->SetRangeInterp(0, 20, 1);
    track_->SetValueAtFrame(0, 99.0f);
    EXPECT_EQ(track_->KeyAt(0)->flags, kKeyLinear);
    EXPECT_EQ(track_->KeyAt(0)->value, 0.0f);
    track_->locked = 0;
    track_->SetValueAtFrame(0, 99.0f);
    track_->SetValueAtFrame(5, 1.0f);  // no key there: nothing
    EXPECT_EQ(track_->KeyAt(0)->value, 99.0f);
    EXPECT_EQ(track_->KeyCount(), 3);
}

TEST_F(KeyTrackTest, Flags) {
    EXPECT_FALSE(track_->GetFlag0());
    track_->SetFlag0(true);
    EXPECT_TRUE(track_->GetFlag0());
    track_->flags |= kTrackRetimed;
    track_->ClearRetimedFlag();
    EXPECT_EQ(track_->flags, kTrackStatic);
    track_->SetFlag0(false);
    EXPECT_EQ(track_->flags, 0u);
}

TEST_F(KeyTrackTest, AKeyThatCannotBeStoredLeavesTheTrack) {
    for (int32_t f = 30; f < 30 + 16; ++f) track_->SetKey(f, 1.0f);  // use up the spare room
    const int32_t before = track_->KeyCount();
    {
        RefusingArrays refuse;
        bool stored = true;
        for (int32_t f = 100; f < 140 && stored; ++f) stored = track_->SetKey(f, 1.0f);
        EXPECT_FALSE(stored);
    }
    EXPECT_GE(track_->KeyCount(), before);
    for (int32_t i = 1; i < track_->KeyCount(); ++i)
        EXPECT_LT(track_->KeyAt(i - 1)->frame, track_->KeyAt(i)->frame);
}

TEST_F(KeyTrackTest, RetimeRange) {
    track_->RetimeRange(0, 10, 0, 25);  // 0, 10, 20 -> 0, 25, 20 -> ordered 0, 20, 25
    ASSERT_EQ(track_->KeyCount(), 3);
    EXPECT_EQ(track_->KeyAt(1)->frame, 20);
    EXPECT_EQ(track_->KeyAt(2)->frame, 25);
    EXPECT_EQ(track_->KeyAt(2)->value, 20.0f);
    EXPECT_TRUE(track_->flags & kTrackRetimed);
    track_->RetimeRange(0, 30, 0, 60);  // re-timed already: nothing
    EXPECT_EQ(track_->KeyAt(2)->frame, 25);

    track_->ClearRetimedFlag();
    track_->RetimeRange(20, 25, 3, 4);  // 20 -> 3.49 -> 3, 25 -> 4.49 -> 4
    EXPECT_EQ(track_->KeyAt(1)->frame, 3);
    EXPECT_EQ(track_->KeyAt(2)->frame, 4);
    track_->ClearRetimedFlag();
    track_->RetimeRange(0, 4, 7, 7);  // all onto one frame: the last in frame order (was 4) stays
    ASSERT_EQ(track_->KeyCount(), 1);
    EXPECT_EQ(track_->KeyAt(0)->frame, 7);
    EXPECT_EQ(track_->KeyAt(0)->value, 20.0f);

    track_->ClearRetimedFlag();
    track_->SetFlag0(true);
    track_->RetimeRange(0, 10, 50, 60);
    EXPECT_EQ(track_->KeyAt(0)->frame, 7);
}

TEST_F(KeyTrackTest, UseCount) {
    track_->Retain();
    EXPECT_EQ(track_->useCount, 2);
    track_->Release();
    EXPECT_EQ(track_->useCount, 1);
}

}  // namespace
