/*
 * Checks three things an actor answers about its own shape: whether it bends, in which order its
 * rotations apply, and which matrices it starts with. Actors come from CreateObjectByType, as
 * plain objects or attached to a local scene and figure. Bends() combines the actor's type and
 * flags, its figure, the scene's flags and an option in the shared scene state, so the first test
 * sets all of these for each row.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ActorBendingTest : public ModelTest {};

TEST_F(ActorBendingTest, Bends) {
    Scene scene(nullptr, nullptr);
    Figure figure(nullptr, nullptr);
    struct Case {
        const char* label;
        TypeCode code;
        uint32_t actorFlags;
        bool hasFigure;
        uint32_t figureFlags;
        uint8_t bendBodies;
        uint32_t sceneFlags;
        bool bends;
    };
    // The first row meets every condition, and the rows that expect false each spoil one part of
    // it. The bone mesh flag and bones mode prevent bending only together, so each also appears
    // alone with bending still expected.
    const Case cases[] = {
        {"all hold", kBodyPartCode, kActorBend, true, 0x1, 1, 0, true},
        {"bendBodies off", kBodyPartCode, kActorBend, true, 0x1, 0, 0, false},
        {"no bend flag", kBodyPartCode, 0, true, 0x1, 1, 0, false},
        {"no figure", kBodyPartCode, kActorBend, false, 0x1, 1, 0, false},
        {"figure forbids", kBodyPartCode, kActorBend, true, 0x8, 1, 0, false},
        {"a camera", kCameraCode, kActorBend, true, 0x1, 1, 0, false},
        {"bone mesh in bones mode", kBodyPartCode, kActorBend | kActorBoneMesh, true, 0x1, 1, kSceneBonesMode, false},
        {"bone mesh outside bones mode", kBodyPartCode, kActorBend | kActorBoneMesh, true, 0x1, 1, 0, true},
        {"bones mode, ordinary mesh", kBodyPartCode, kActorBend, true, 0x1, 1, kSceneBonesMode, true},
    };
    for (const Case& k : cases) {
        std::unique_ptr<Actor> a(static_cast<Actor*>(CreateObjectByType(k.code, &scene, nullptr)));
        ASSERT_NE(a, nullptr);
        a->flags = k.actorFlags;
        a->figure = k.hasFigure ? &figure : nullptr;
        figure.figureFlags = k.figureFlags;
        GetSceneState().options.bendBodies = k.bendBodies;
        scene.flags = k.sceneFlags;
        EXPECT_EQ(a->Bends(), k.bends) << k.label;
        // Detaches the figure, which lives on the stack, before the unique_ptr destroys the actor.
        a->figure = nullptr;
    }
    // The rows overwrote the flags of the figure above, so the default is read from a new one.
    EXPECT_EQ(Figure(nullptr, nullptr).figureFlags, kFigureAllowsBending) << "a new figure allows bending";
}

TEST_F(ActorBendingTest, RotationOrderFromTheChannelList) {
    struct Case {
        const char* label;
        std::vector<int32_t> kinds;  // rotation kinds in list order
        int32_t order[3];
    };
    // Kinds 1, 2, 3 are x, y, z and the expected axes are 0, 1, 2, so kinds 2, 1, 3 give 1, 0, 2.
    // Axes without a channel come first, in the order z, y, x.
    const Case cases[] = {
        {"y, x, z", {2, 1, 3}, {1, 0, 2}},
        {"z, x, y", {3, 1, 2}, {2, 0, 1}},
        {"none: z, y, x", {}, {2, 1, 0}},
        {"only x: the missing first, z before y", {1}, {2, 1, 0}},
        {"x and y: z first", {2, 1}, {2, 1, 0}},
    };
    for (const Case& k : cases) {
        std::unique_ptr<Actor> a(static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr)));
        Channel* made[3] = {};
        for (int32_t kindNumber : k.kinds) {
            // Adds kind - 1 to the code for x, which relies on the codes for the three rotation
            // channels being consecutive.
            auto* c = static_cast<Channel*>(CreateObjectByType(kRotateXChannelCode + static_cast<TypeCode>(kindNumber - 1), nullptr, nullptr));
            c->Init("r", 1, kindNumber, a.get(), 0);
            a->AddChannel(c, 0);
            made[kindNumber - 1] = c;
        }
        int32_t order[3];
        Channel* r[3];
        a->GetRotationOrder(order, &r[0], &r[1], &r[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(order[i], k.order[i]) << k.label << " " << i;
            // The returned channels are indexed by axis, not by place in the order, and an axis
            // without a channel must come back null.
            EXPECT_EQ(r[i], made[i]) << k.label;
        }
    }
}

TEST_F(ActorBendingTest, VertexMatricesStartAsIdentity) {
    std::unique_ptr<Actor> a(static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr)));
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
        const float one = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(a->vertexWorldMatrix[i], one);
        EXPECT_EQ(a->inverseVertexWorldMatrix[i], one);
    }
    EXPECT_EQ(a->nonInkyParent, nullptr);
}

}  // namespace
