#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/ChannelClasses.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneLookupsTest : public ModelTest {
protected:
    StandardNames names_;
};

std::vector<std::string> Names(const ObjList* list) {
    std::vector<std::string> out;
    for (int32_t i = 1; list && i <= list->Count(); ++i) out.push_back(static_cast<SceneObject*>(list->GetAt(i))->internalName);
    return out;
}

TEST(NameMatchesIgnoringSuffix, Table) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    } const cases[] = {
        {"lHand", "lHand:1", true},   {"lHand:1", "lHand:27", true}, {"Figure 1:2", "Figure 1:7", true},
        {"a:b:3", "a:b:7", true},     {"a:b:3", "a:b", false},       {"a:b", "a", true},
        {"cam:x", "cam", true},       {"", "", true},                {":1", "", true},
        {"lHand", "rHand", false},    {"lHand", "lHan", false},      {"hip", "hip2", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameMatchesIgnoringSuffix(c.a, c.b), c.match) << c.a << " / " << c.b;
        EXPECT_EQ(NameMatchesIgnoringSuffix(c.b, c.a), c.match) << c.b << " / " << c.a;
    }
    // Names longer than any fixed buffer compare the same way.
    const std::string longA(1000, 'x'), longB = longA + ":4";
    EXPECT_TRUE(NameMatchesIgnoringSuffix(longA.c_str(), longB.c_str()));
    EXPECT_FALSE(NameMatchesIgnoringSuffix(longA.c_str(), (longA + "y").c_str()));
}

TEST_F(SceneLookupsTest, FindActorByNameSearchOrder) {
    Scene scene(nullptr, nullptr);
    EXPECT_EQ(scene.FindActorByName("hip"), nullptr);
    Figure* first = AddFigure(scene, "Figure 1");
    Figure* second = AddFigure(scene, "Figure 2");
    Actor* hip1 = AddPart(first, "hip:1");
    Actor* hip2 = AddPart(second, "hip:2");
    Actor* chest2 = AddPart(second, "chest:2", "Chest");
    // No current figure: figure-list order.
    EXPECT_EQ(scene.FindActorByName("hip"), hip1);
    EXPECT_EQ(scene.FindActorByName("chest:9"), chest2);
    // The current figure comes before the other figures.
    scene.currentFigure = second;
    EXPECT_EQ(scene.FindActorByName("hip"), hip2);
    // Universe-level actors come first.
    Actor* prop = AddUniverseActor(scene, "hip:5");
    EXPECT_EQ(scene.FindActorByName("hip:3"), prop);
    EXPECT_EQ(scene.FindActorByName("lHand"), nullptr);
}

TEST_F(SceneLookupsTest, FindActorByDisplayNameOnlyUniverseAndCurrentFigure) {
    Scene scene(nullptr, nullptr);
    Figure* first = AddFigure(scene, "Figure 1");
    Figure* second = AddFigure(scene, "Figure 2");
    Actor* a = AddPart(first, "hip:1", "Hip");
    AddPart(second, "head:2", "Head");
    Actor* ball = AddUniverseActor(scene, "ball:1", "Ball");
    EXPECT_EQ(scene.FindActorByDisplayName("Ball"), ball);
    EXPECT_EQ(scene.FindActorByDisplayName("Ball:1"), nullptr);  // no suffix stripping
    EXPECT_EQ(scene.FindActorByDisplayName("Hip"), nullptr);     // no current figure
    scene.currentFigure = first;
    EXPECT_EQ(scene.FindActorByDisplayName("Hip"), a);
    EXPECT_EQ(scene.FindActorByDisplayName("Head"), nullptr);  // other figures are not searched
    EXPECT_EQ(scene.FindActorByDisplayName("hip"), nullptr);   // case-sensitive
}

TEST_F(SceneLookupsTest, AddActorPlacement) {
    struct Case {
        const char* label;
        std::vector<char> before;  // p prop, c camera, l light
        std::vector<std::string> expected;
    } const cases[] = {
        {"after the last prop", {'p', 'c', 'l'}, {"p1", "new", "c2", "l3"}},
        {"front when only cameras and lights", {'c', 'l'}, {"new", "c1", "l2"}},
        {"end of props", {'p', 'p'}, {"p1", "p2", "new"}},
        {"empty list", {}, {"new"}},
    };
    for (const Case& c : cases) {
        Scene scene(nullptr, nullptr);
        int n = 0;
        for (char kind : c.before) {
            const std::string name = std::string(1, kind) + std::to_string(++n);
            if (kind == 'p') AddUniverseActor(scene, name.c_str());
            if (kind == 'c') AddUniverseActor<Camera>(scene, name.c_str());
            if (kind == 'l') AddUniverseActor<Light>(scene, name.c_str());
        }
        auto* added = Named(new Prop(kPropCode, &scene, nullptr), "new");
        scene.flags = 0;
        scene.AddActor(added, 1, false);
        scene.AddActor(added, 1, false);  // never twice
        EXPECT_EQ(Names(scene.actors), c.expected) << c.label;
        EXPECT_TRUE(scene.flags & kSceneActorAdded) << c.label;
    }
}

TEST_F(SceneLookupsTest, AddActorToFigureAndLights) {
    Scene scene(nullptr, nullptr);
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart(figure, "hip");
    scene.currentFigure = figure;
    auto* part = Named(new BodyPartActor(&scene, nullptr), "chest");
    scene.AddActor(part, 1, true);
    EXPECT_EQ(Names(figure->actors), (std::vector<std::string>{"chest", "hip"}));
    EXPECT_EQ(part->figure, figure);
    EXPECT_EQ(scene.actors->Count(), 0);

    auto* light = Named(new Light(&scene, nullptr), "light");
    scene.AddActor(light, 1, false);
    scene.AddActor(light, 1, false);
    scene.AddActorLast(light, 1, false);
    EXPECT_EQ(scene.LightCount(), 1);
    EXPECT_EQ(scene.GetLight(0), light);
    EXPECT_EQ(scene.GetLight(1), nullptr);
    EXPECT_EQ(scene.GetLight(-1), nullptr);
    scene.UnregisterLight(light);
    scene.UnregisterLight(light);
    EXPECT_EQ(scene.LightCount(), 0);
}

TEST_F(SceneLookupsTest, AddActorLastMovesPropIntoCurrentFigure) {
    Scene scene(nullptr, nullptr);
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart(figure, "hip");
    Prop* prop = AddUniverseActor(scene, "hat");
    scene.currentFigure = figure;
    scene.AddActorLast(prop, 1, true);
    EXPECT_EQ(Names(figure->actors), (std::vector<std::string>{"hip", "hat"}));
    EXPECT_FALSE(scene.actors->Contains(prop));
    // Without a current figure it goes to the end of the universe list, once.
    scene.currentFigure = nullptr;
    auto* other = Named(new Prop(kPropCode, &scene, nullptr), "box");
    AddUniverseActor<Camera>(scene, "cam");
    scene.AddActorLast(other, 1, true);
    scene.AddActorLast(other, 1, false);
    EXPECT_EQ(Names(scene.actors), (std::vector<std::string>{"cam", "box"}));
}

TEST_F(SceneLookupsTest, SetFigureParentUniverseLabelAndReordering) {
    Scene scene(nullptr, nullptr);
    Actor* universe = AddUniverseActor<BodyPartActor>(scene, "UNIVERSE");
    scene.rootActor = universe;
    Figure* first = AddFigure(scene, "Figure 1");
    Figure* second = AddFigure(scene, "Figure 2");
    Actor* hip1 = AddPart(first, "hip:1", "Hip");
    AddPart(second, "hip:2", "Hip");
    Actor* hand2 = AddPart(second, "rHand:2", "Right Hand");

    // The universe label parents the current figure's root to "UNIVERSE".
    scene.currentFigure = first;
    hip1->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    scene.SetFigureParent("Universe", nullptr);
    EXPECT_EQ(hip1->parent, universe);

    // Parented to a part of a later figure: the current figure moves behind it.
    scene.SetFigureParent("Figure 2", "Right Hand");
    EXPECT_EQ(hip1->parent, hand2);
    EXPECT_EQ(scene.currentFigure, first);
    EXPECT_EQ(Names(scene.figures), (std::vector<std::string>{"Figure 2", "Figure 1"}));

    // A name that finds nothing falls back to "UNIVERSE".
    scene.SetFigureParent("nobody", nullptr);
    EXPECT_EQ(hip1->parent, universe);
}

TEST_F(SceneLookupsTest, SetUseLimitsClampsEveryChannelAndKeepsTheCopy) {
    Scene scene(nullptr, nullptr);
    Prop* prop = AddUniverseActor(scene, "ball");
    auto* channel = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, &scene, nullptr));
    ASSERT_NE(channel, nullptr);
    channel->Init("xTran", 1, 0, prop, 0);
    prop->AddChannel(channel, 1);
    channel->minValue = -1.0f;
    channel->maxValue = 1.0f;
    channel->SetValueAtAllKeys(5.0f);
    channel->SetForceLimits(true);
    prop->ClearChangeFlags();
    scene.SetUseLimits(0);
    EXPECT_FALSE(prop->flags & kActorDirty);  // off: nothing clamped, nothing marked
    scene.SetUseLimits(1);
    EXPECT_TRUE(prop->flags & kActorDirty);
    EXPECT_EQ(GetSceneState().UseLimits, 1);
    EXPECT_EQ(scene.display.useLimits, 1);
    float value = 0.0f;
    channel->UpdateValueFromKeys();
    channel->GetValue(&value);
    EXPECT_LE(value, 1.0f);
}

}  // namespace
