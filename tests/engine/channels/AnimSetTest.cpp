#include "engine/channels/AnimSet.h"

#include <gtest/gtest.h>

#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class AnimSetTest : public ModelTest {};

TEST_F(AnimSetTest, EntriesFollowTheirTargets) {
    auto* target = new SceneObject(0x80008, nullptr, nullptr);
    SceneObject kept(0x80009, nullptr, nullptr);
    {
        AnimSet set(nullptr);
        AnimSetEntry* gone = set.AddEntry(target);
        AnimSetEntry* stays = set.AddEntry(&kept);
        ASSERT_EQ(set.EntryCount(), 2);
        EXPECT_EQ(set.EntryAt(1), gone);
        EXPECT_TRUE(target->HasDependant(gone));
        delete target;
        EXPECT_EQ(gone->target, nullptr);
        EXPECT_EQ(stays->target, &kept);
    }
    // The set's entries are gone, and so are their links.
    EXPECT_EQ(kept.Dependants()->Count(), 0);
}

}  // namespace
