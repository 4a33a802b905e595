#include "engine/scenefile/KeysBlockReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/actors/ActorRecipes.h"
#include "engine/scene/TypeCode.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"

namespace {

class KeysBlockTest : public ChannelFileTest {
protected:
    // A section for actor a with one rotateX block "r" holding the keys.
    static std::string Keys(const std::string& lines, const char* name = "r", const char* keyword = "rotateX") {
        return Section("actor", "a", Block(keyword, name, "\t\t\tkeys\n\t\t\t\t{\n" + lines + "\n\t\t\t\t}"));
    }
    // Reads the keys block into a body part "a" that already has the channel.
    int32_t ReadInto(const std::string& lines, uint32_t options, const char* name = "r") {
        return Read(Keys(lines, name), options | 0x1 | 0x4);
    }
    void SetUp() override {
        ChannelFileTest::SetUp();
        actor_ = AddUniverseActor<BodyPartActor>(*scene_, "a");
        channel_ = AddRecipeChannel(actor_, ChannelRecipe{kRotateXChannelCode, "r", 1});
        ASSERT_NE(channel_, nullptr);
    }
    struct Key {
        int32_t frame;
        float value;
        uint32_t flags;
        float sl;
    };
    std::vector<Key> KeysOf(const Channel* c) const {
        std::vector<Key> out;
        for (int32_t i = 0; i < c->keyTrack->KeyCount(); ++i) {
            const KeyFrame* k = c->keyTrack->KeyAt(i);
            out.push_back({k->frame, k->value, k->flags, k->sl});
        }
        return out;
    }
    static void ExpectSame(const std::vector<Key>& a, const std::vector<Key>& b, const char* label) {
        ASSERT_EQ(a.size(), b.size()) << label;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].frame, b[i].frame) << label << " key " << i;
            EXPECT_EQ(a[i].value, b[i].value) << label << " key " << i;
            EXPECT_EQ(a[i].flags, b[i].flags) << label << " key " << i;
            EXPECT_EQ(a[i].sl, b[i].sl) << label << " key " << i;
        }
    }

    BodyPartActor* actor_ = nullptr;
    Channel* channel_ = nullptr;
};

TEST_F(KeysBlockTest, KeysAndTheirShapingLines) {
    ASSERT_EQ(ReadInto("static 0\nk 0 0.5\nsl 0.3\nlin\nsm\nk 5 1.5\nspl\nbr\nk 9 2\nsl 2\ncon\nk 12 -1\nsl 0.7\nspl\n"
                       "br\nsm",
                       0),
              0);
    const std::vector<Key> expected = {
        {0, 0.5f, kKeyLinear, 0.3f},
        {5, 1.5f, kKeySpline | kKeyBreak, 0.3f},  // a new key starts from the key before it
        {9, 2.0f, kKeyConstant, 2.0f},
        {12, -1.0f, kKeySpline, 0.7f},
    };
    ExpectSame(KeysOf(channel_), expected, "keys");
    EXPECT_EQ(GetFileIoState().ReadFrameLow, 0);
    EXPECT_EQ(GetFileIoState().ReadFrameHigh, 12);
}

TEST_F(KeysBlockTest, StaticFlagByItsLowByte) {
    ASSERT_EQ(ReadInto("static 1", 0), 0);
    EXPECT_TRUE(channel_->keyTrack->GetFlag0());
    ASSERT_EQ(ReadInto("static 256", 0), 0);
    EXPECT_FALSE(channel_->keyTrack->GetFlag0());
    // A static track still takes the block's keys and stays static.
    ASSERT_EQ(ReadInto("static 1\nk 4 3", 0), 0);
    EXPECT_TRUE(channel_->keyTrack->GetFlag0());
    EXPECT_EQ(channel_->keyTrack->IndexOfFrame(4), 1);
}

// The shaping lines act only on the key the block's own last stored "k"
// line made.
TEST_F(KeysBlockTest, ShapingLinesFollowTheBlocksStoredKey) {
    ASSERT_EQ(ReadInto("k 0 1\nk 10 2\nk 20 3", 0), 0);
    const std::vector<Key> before = KeysOf(channel_);
    struct Case {
        const char* label;
        const char* lines;
    } cases[] = {
        {"before any key of the block", "sl 9\nspl\nbr\ncon\nlin\nsm"},
        {"after a frame past the movie", "k 60 4\nsl 9\ncon\nbr"},
        {"after a negative frame", "k -3 4\nsl 9\ncon"},
        {"after a frame that cannot be read", "k x 4\nsl 9\ncon"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ReadInto(c.lines, 0), 0) << c.label;
        ExpectSame(KeysOf(channel_), before, c.label);
    }
    // Another channel's block does not reach this channel's keys either.
    ASSERT_EQ(Read(Section("actor", "a", Block("rotateX", "r", "\t\t\tkeys\n{\nk 10 2\n}") +
                                             Block("rotateY", "y", "\t\t\tkeys\n{\nsl 5\ncon\n}")),
                   0x4000035),
              0);
    ExpectSame(KeysOf(channel_), before, "other channel");
}

TEST_F(KeysBlockTest, LockedTrackOrActorStoresNothing) {
    ASSERT_EQ(ReadInto("k 0 1\nk 10 2", 0), 0);
    const std::vector<Key> before = KeysOf(channel_);
    channel_->keyTrack->SetLocked(true);
    ASSERT_EQ(ReadInto("k 10 5\nsl 9\nsm\nk 15 1\nsl 3", 0), 0);
    ExpectSame(KeysOf(channel_), before, "locked track");
    channel_->keyTrack->SetLocked(false);
    actor_->SetLocked(true);
    ASSERT_EQ(ReadInto("k 10 5\nsl 9", 0), 0);
    ExpectSame(KeysOf(channel_), before, "locked actor");
}

TEST_F(KeysBlockTest, FramesFromTheCurrentFrame) {
    for (uint32_t bit : {0x10u, 0x400u}) {
        SCOPED_TRACE(bit);
        scene_->movieInfo->SetCurrentFrame(12.7f, 0, false);
        ASSERT_EQ(ReadInto("k 3 2\nsl 0.25", bit), 0);
        const int32_t at = channel_->keyTrack->IndexOfFrame(15);
        ASSERT_GE(at, 0);
        EXPECT_EQ(channel_->keyTrack->KeyAt(at)->value, 2.0f);
        EXPECT_EQ(channel_->keyTrack->KeyAt(at)->sl, 0.25f);
        EXPECT_EQ(GetFileIoState().ReadFrameHigh, 15);
        // Sums outside the movie, or past the range of frames, store nothing.
        const std::vector<Key> before = KeysOf(channel_);
        ASSERT_EQ(ReadInto("k 2147483647 4\nsl 8\nk -13 4\nsl 8\nk 48 4\nsl 8", bit), 0);
        ExpectSame(KeysOf(channel_), before, "outside");
        scene_->movieInfo->SetCurrentFrame(0.0f, 0, false);
    }
}

TEST_F(KeysBlockTest, KeysOnlyIntoChannelsTheBlockMade) {
    ASSERT_EQ(ReadInto("k 0 1\nk 10 2", 0), 0);
    const std::vector<Key> before = KeysOf(channel_);
    // 0x8 alone: the whole block is read and changes nothing.
    ASSERT_EQ(ReadInto("static 1\nk 10 7\nk 20 7\nsl 3\nspl", 0x8), 0);
    ExpectSame(KeysOf(channel_), before, "0x8 on a found channel");
    // 0x8 with a channel the block made: only the "k" lines apply.
    ASSERT_EQ(Read(Keys("static 1\nk 0 1\nk 10 7\nsl 3\ncon", "new", "taperX"), 0x400000D), 0);
    Channel* made = actor_->FindChannelByName("new");
    ASSERT_NE(made, nullptr);
    const std::vector<Key> expected = {{0, 1.0f, kKeySpline, 1.0f}, {10, 7.0f, kKeySpline, 1.0f}};
    ExpectSame(KeysOf(made), expected, "0x8 with 0x80");
    EXPECT_FALSE(made->keyTrack->GetFlag0());
}

TEST_F(KeysBlockTest, ValueAtEveryKey) {
    ASSERT_EQ(ReadInto("k 0 1\nk 10 2\nk 20 3\nspl", 0), 0);
    ASSERT_EQ(ReadInto("k 55 9\ncon", 0x40), 0);
    // The block stored no key of its own, so "con" has no key to act on.
    const std::vector<Key> expected = {
        {0, 9.0f, kKeySpline, 1.0f}, {10, 9.0f, kKeySpline, 1.0f}, {20, 9.0f, kKeySpline, 1.0f}};
    ExpectSame(KeysOf(channel_), expected, "0x40");
}

TEST_F(KeysBlockTest, DriverChannelsStoreZero) {
    channel_->flags |= kChannelDriver;
    ASSERT_EQ(ReadInto("k 3 5\nk 0 2", 0), 0);
    EXPECT_EQ(channel_->keyTrack->KeyAt(channel_->keyTrack->IndexOfFrame(3))->value, 0.0f);
    EXPECT_EQ(channel_->keyTrack->KeyAt(0)->value, 0.0f);
}

TEST_F(KeysBlockTest, KeyClearRangeGoesByKeysNotFrames) {
    ASSERT_EQ(ReadInto("k 0 1\nk 5 2\nk 10 3\nk 40 4", 0), 0);
    // The range starts at the current frame (0) and is two billion frames wide.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Read("clearFigureKeys 2000000000\n" + Keys("k 7 6"), 0x35), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const std::vector<Key> expected = {{0, 1.0f, kKeySpline, 1.0f}, {7, 6.0f, kKeySpline, 1.0f}};
    ExpectSame(KeysOf(channel_), expected, "cleared, then read");
    // A range that ends at frame 0 clears nothing.
    ASSERT_EQ(Read("clearFigureKeys 1\n" + Keys("k 9 1"), 0x35), 0);
    EXPECT_EQ(channel_->keyTrack->KeyCount(), 3);
}

}  // namespace
