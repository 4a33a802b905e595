/*
 * Checks how GetRotationOrder derives an actor's rotation order from the places its channels of
 * kinds 1, 2 and 3 take in the channel list. Each table row gives a list and the order expected
 * from it; the loop builds a new scene and actor per row, adds the channels in that order, then
 * compares both the order and the three channel pointers handed back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ActorRotationOrderTest : public ModelTest {};

// The order follows the list positions of the rotation channels; a missing
// channel counts as position 0, and among equal positions z comes before y
// before x.
TEST_F(ActorRotationOrderTest, OrderByListPosition) {
    struct Case {
        const char* label;
        std::vector<int32_t> kinds;  // channels in list order (0: another channel)
        int32_t order[3];
    };
    const Case cases[] = {
        {"x y z", {1, 2, 3}, {0, 1, 2}},
        {"z x y", {3, 1, 2}, {2, 0, 1}},
        {"other channels between", {4, 2, 5, 3, 1}, {1, 2, 0}},
        {"z missing", {1, 2}, {2, 0, 1}},
        {"none", {4}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        auto* actor = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, &scene, nullptr));
        scene.actors->Append(actor);
        Channel* byKind[4] = {};
        for (int32_t kindNumber : c.kinds) {
            // All channels are made with the translate-x type and differ only in the kind number
            // given to Init, so the order has to come from the kind.
            auto* channel = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
            ASSERT_TRUE(channel->Init("c", 1, kindNumber, actor, 0));
            actor->AddChannel(channel, 0);
            if (kindNumber >= 1 && kindNumber <= 3) byKind[kindNumber] = channel;
        }
        int32_t order[3] = {-1, -1, -1};
        Channel* rot[3] = {};
        actor->GetRotationOrder(order, &rot[0], &rot[1], &rot[2]);
        EXPECT_EQ(order[0], c.order[0]);
        EXPECT_EQ(order[1], c.order[1]);
        EXPECT_EQ(order[2], c.order[2]);
        // An axis without a channel stays null in byKind, and null is then expected back.
        for (int32_t axis = 0; axis < 3; ++axis) EXPECT_EQ(rot[axis], byKind[axis + 1]);
    }
}

}  // namespace
