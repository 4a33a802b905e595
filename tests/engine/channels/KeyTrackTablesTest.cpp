/*
 * Checks the KeyTrack methods that work on a per-frame value table owned by the caller. SetKeys
 * puts keys on the track, writes their values into a table and marks the other entries -99, so an
 * entry that was not computed shows up. The methods get a bare pointer, so the track's
 * tableFrameCount must match the table before they are called. Create takes no scene, yet the
 * results also hang on scene_: its frame count, current frame and loopInterpolation flag.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/channels/KeyTrack.h"
#include "engine/channels/SplineCurve.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

struct K {
    int32_t frame;
    float value;
    uint32_t flags;
};

class KeyTrackTablesTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        // 21 frames make 20 the last movie frame, which the Catmull-Rom test relies on for its end
        // segment.
        scene_->movieInfo->SetFrameCount(21, 0, false);
        track_ = KeyTrack::Create();
        ASSERT_NE(track_, nullptr);
    }
    void TearDown() override {
        // The track is counted, so it is released and not deleted. Tests that put a new track in
        // track_ must release the old one first, as this releases only the last.
        track_->Release();
        scene_.reset();
        ModelTest::TearDown();
    }
    // Keys, and a table of frames entries holding their values (the rest
    // marked -99).
    std::vector<float> SetKeys(std::initializer_list<K> keys, int32_t frames) {
        std::vector<float> table(static_cast<size_t>(frames), -99.0f);
        for (const K& k : keys) {
            track_->SetKey(k.frame, k.value);
            // SetKey takes no flags, so they are written into the stored key, replacing whatever
            // it had. A list without frame 0 leaves the default key there, and its table entry
            // stays -99.
            track_->keys[track_->IndexOfFrame(k.frame)].flags = k.flags;
            table[static_cast<size_t>(k.frame)] = k.value;
        }
        // The length of the table reaches the track only through this field; a larger number would
        // let it write past the vector's end.
        track_->tableFrameCount = frames;
        return table;
    }
    std::unique_ptr<Scene> scene_;
    KeyTrack* track_ = nullptr;
};

TEST_F(KeyTrackTablesTest, LinearConstantAndAfterTheLastKey) {
    std::vector<float> table = SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 20);
    track_->ComputeValueTable(table.data());
    for (int f = 0; f <= 10; ++f) EXPECT_FLOAT_EQ(table[static_cast<size_t>(f)], static_cast<float>(f)) << f;
    for (int f = 11; f < 20; ++f) EXPECT_EQ(table[static_cast<size_t>(f)], 10.0f) << f;

    track_->SetKeyInterp(0, kKeyConstant);
    // Refilled so that results of the linear pass cannot pass for constant ones.
    table.assign(20, -99.0f);
    // The track's own key at 0 still holds 0. Getting 3 in frames 0 to 9 shows that key values are
    // read from the table, not from the keys.
    table[0] = 3.0f;
    table[10] = 10.0f;
    track_->ComputeValueTable(table.data());
    for (int f = 0; f < 10; ++f) EXPECT_EQ(table[static_cast<size_t>(f)], 3.0f) << f;

    track_->SetKeyInterp(0, 0);  // no interpolation bit: untouched
    table.assign(20, -99.0f);
    table[0] = 3.0f;
    table[10] = 10.0f;
    track_->ComputeValueTable(table.data());
    EXPECT_EQ(table[5], -99.0f);
}

TEST_F(KeyTrackTablesTest, SplineRuns) {
    // Two spline keys whose ends cannot reach further: a straight line.
    std::vector<float> table = SetKeys({{0, 0, kKeySpline}, {10, 10, kKeySpline}}, 11);
    track_->ComputeValueTable(table.data());
    for (int f = 0; f <= 10; ++f) EXPECT_FLOAT_EQ(table[static_cast<size_t>(f)], static_cast<float>(f)) << f;

    // Three keys: the tension curve through them, tension sl (1).
    track_->Release();
    track_ = KeyTrack::Create();
    table = SetKeys({{0, 0, kKeySpline}, {10, 10, kKeySpline}, {20, 0, kKeySpline}}, 21);
    track_->ComputeValueTable(table.data());
    // The same three points given to SplineCurve directly: the two ends in the constructor, the
    // middle key inserted. Tension 1 matches the sl of new keys.
    SplineCurve reference(0.0f, 0.0f, 20.0f, 0.0f, 0.0f);
    reference.InsertKey(10.0f, 10.0f, true);
    for (int f = 1; f < 20; ++f) {
        EXPECT_FLOAT_EQ(table[static_cast<size_t>(f)], static_cast<float>(reference.EvaluateWithTension(static_cast<float>(f), 1.0f))) << f;
    }
    EXPECT_EQ(table[10], 10.0f);
    // The keys mirror each other around frame 10, so frames 5 and 15 must agree.
    EXPECT_FLOAT_EQ(table[5], table[15]);

    // A spline run after a linear run reaches one frame back into it.
    track_->Release();
    track_ = KeyTrack::Create();
    table = SetKeys({{0, 0, kKeyLinear}, {4, 4, kKeySpline}, {8, 0, kKeySpline}}, 9);
    track_->ComputeValueTable(table.data());
    EXPECT_FLOAT_EQ(table[3], 3.0f);
    // On the line from (0, 0) to (4, 4) frame 3 is worth 3. That point starts the curve, and the
    // key at 4 becomes an inner key, so the curve enters it with the slope of the line.
    SplineCurve joined(3.0f, 3.0f, 8.0f, 0.0f, 0.0f);
    joined.InsertKey(4.0f, 4.0f, true);
    EXPECT_FLOAT_EQ(table[6], static_cast<float>(joined.EvaluateWithTension(6.0f, 1.0f)));
}

TEST_F(KeyTrackTablesTest, LoopingWrapsTowardsTheFirstKey) {
    scene_->display.loopInterpolation = 1;
    std::vector<float> table = SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 20);
    track_->ComputeValueTable(table.data());
    EXPECT_FLOAT_EQ(table[5], 5.0f);
    // The way back runs from 10 at frame 10 to 0 at frame 20, one past the table: frame 15 is 5
    // and frame 19 is 1.
    EXPECT_FLOAT_EQ(table[15], 5.0f) << "on the way back to the first key";
    EXPECT_FLOAT_EQ(table[19], 1.0f);
    // The wrap must leave no trace: neither an added key nor a longer table may remain on the
    // track.
    EXPECT_EQ(track_->KeyCount(), 2);
    EXPECT_EQ(track_->tableFrameCount, 20);
}

TEST_F(KeyTrackTablesTest, WithoutMemoryTheLoopExtensionAndRetimingAreSkipped) {
    scene_->display.loopInterpolation = 1;
    std::vector<float> table = SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 20);
    {
        // Acts until the end of this block. The table and keys are made before it, so only the
        // arrays the calls below ask for are refused.
        RefusingArrays refuse;
        track_->ComputeValueTable(table.data());
        EXPECT_FLOAT_EQ(table[5], 5.0f);
        EXPECT_EQ(table[15], 10.0f) << "computed without the loop";
        const std::vector<float> before = table;
        track_->RetimeTable(table.data(), 0, 10, 0, 5);
        EXPECT_EQ(table, before);
        track_->RetimeKeys(0, 10, 0, 5);
        EXPECT_EQ(track_->GetKey(1).frame, 10);
        // A set flag would block the next retiming, so one that was skipped must leave it clear.
        EXPECT_FALSE(track_->flags & kTrackRetimed);
    }
}

TEST_F(KeyTrackTablesTest, BakeValuesClampsAndFitsTheKeys) {
    std::vector<float> table(10, 0.0f);
    track_->SetKey(4, 9.0f);
    track_->SetKey(12, 1.0f);
    // Makes the keys at 0 and 4 linear, so the frames between them have values to clamp at both
    // limits.
    track_->SetRangeLinear(0, 4);
    table[4] = 9.0f;
    track_->BakeValues(table.data(), 10, 1.0f, 5.0f, true, true);
    EXPECT_EQ(track_->tableFrameCount, 10);
    // The table has entries 0 to 9, so 12 lies outside it. The keys end as 0, 4 and 9.
    EXPECT_EQ(track_->GetKey(2).frame, 9) << "the key at 12 moved to the last frame";
    for (float v : table) {
        EXPECT_GE(v, 1.0f);
        EXPECT_LE(v, 5.0f);
    }
    // 9 is cut to the upper limit 5 and 0 is raised to the lower limit 1, at the key frames too.
    EXPECT_EQ(table[4], 5.0f);
    EXPECT_EQ(table[0], 1.0f);
}

TEST_F(KeyTrackTablesTest, RecomputeFrame) {
    std::vector<float> table = SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 15);
    track_->ComputeValueTable(table.data());
    table[5] = 99.0f;
    // Changes the key's value in the table only. Frame 5 then becomes 0 + (12 - 0) * 5 / 10 = 6,
    // and frame 13 holds 12, while the track's key still says 10.
    table[10] = 12.0f;
    track_->RecomputeFrame(table.data(), 10);  // a key frame: unchanged
    EXPECT_EQ(table[10], 12.0f);
    track_->RecomputeFrame(table.data(), 5);
    EXPECT_FLOAT_EQ(table[5], 6.0f);
    EXPECT_FLOAT_EQ(table[4], 4.0f) << "only the frame asked";
    track_->RecomputeFrame(table.data(), 13);
    EXPECT_EQ(table[13], 12.0f);
    track_->RecomputeFrame(table.data(), 15);  // outside the table: nothing
}

TEST_F(KeyTrackTablesTest, FillWithCurrentFrame) {
    std::vector<float> table = {0, 1, 2, 3, 4};
    // Set by hand, as this table is not made by SetKeys.
    track_->tableFrameCount = 5;
    scene_->movieInfo->SetCurrentFrame(3.0f, 0, false);
    // A last argument of 1 writes the current frame, 3, into entry 1 alone; -1 below writes it
    // into all five.
    track_->FillWithCurrentFrame(0, 0, table.data(), 1);
    EXPECT_EQ(table, (std::vector<float>{0, 3, 2, 3, 4}));
    track_->FillWithCurrentFrame(0, 0, table.data(), -1);
    EXPECT_EQ(table, (std::vector<float>{3, 3, 3, 3, 3}));
}

TEST_F(KeyTrackTablesTest, RetimeTable) {
    std::vector<float> table = SetKeys({{5, 5, kKeyLinear}, {10, 10, kKeyLinear}}, 21);
    table[0] = 1.0f;
    // Frames double: the value at 5 goes to 10 and the one at 10 goes to 20, while 0 maps onto
    // itself.
    track_->RetimeTable(table.data(), 0, 10, 0, 20);
    EXPECT_EQ(table[0], 1.0f);
    EXPECT_EQ(table[10], 5.0f);
    EXPECT_EQ(table[20], 10.0f);
    EXPECT_EQ(table[5], 5.0f) << "entries that receive nothing stay";

    const std::vector<float> before = table;
    // In turn: a source before 0, a target before 0, a reversed source, a reversed target, and a
    // target ending at 21 where the last entry is 20.
    const int32_t ranges[][4] = {{-1, 10, 0, 20}, {0, 10, -2, 5}, {10, 5, 0, 20}, {0, 10, 20, 5}, {0, 10, 0, 21}};
    for (const auto& r : ranges) {
        track_->RetimeTable(table.data(), r[0], r[1], r[2], r[3]);
        EXPECT_EQ(table, before) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
    }
}

TEST_F(KeyTrackTablesTest, CatmullRom) {
    std::vector<float> table = SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}, {20, 20, kKeyLinear}, {30, 30, kKeyLinear}}, 31);
    // The second argument is a key index. Key 1 stands at 10, so frame 15 is u = 0.5 between 10
    // and 20, with 0 and 30 as the outer points.
    track_->CatmullRomAt(table.data(), 1, 15, false);
    EXPECT_FLOAT_EQ(table[15], 15.0f) << "straight data stays straight";
    // Key 0 has none before it, so p0 becomes 2 * 0 - 10 = -10, which keeps the straight line
    // straight. Repeating p1 instead would bend it.
    track_->CatmullRomAt(table.data(), 0, 5, false);
    EXPECT_FLOAT_EQ(table[5], 5.0f) << "missing p0 mirrored";

    // To the end: keys 0 and 10 of a 21-frame movie, u = 0.5, p0 0, p1 =
    // p2 = p3 = 10: 0.5 (20 + 5 - 5 + 1.25).
    track_->Release();
    track_ = KeyTrack::Create();
    table = SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}}, 21);
    track_->CatmullRomAt(table.data(), 1, 15, true);
    EXPECT_FLOAT_EQ(table[15], 10.625f);

    // A last key at the last movie frame has no end segment.
    track_->Release();
    track_ = KeyTrack::Create();
    table = SetKeys({{0, 0, kKeyLinear}, {20, 10, kKeyLinear}}, 21);
    // From key 20 to movie frame 20 the segment has length 0, so no u can be formed, and the key's
    // value must stay.
    track_->CatmullRomAt(table.data(), 1, 20, true);
    EXPECT_EQ(table[20], 10.0f);
}

}  // namespace
