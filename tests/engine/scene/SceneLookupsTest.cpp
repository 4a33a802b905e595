#include <gtest/gtest.h>

#include <cstring>
#include <random>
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

// As many lights as a file can add, each added twice: each is listed once,
// in the order of adding; one taken out and added again goes to the end.
TEST_F(SceneLookupsTest, ManyLightsRegisterOnceInOrder) {
    constexpr int32_t kCount = 100000;
    Scene scene(nullptr, nullptr);
    std::vector<Light*> lights;
    for (int32_t i = 0; i < kCount; ++i) {
        lights.push_back(new Light(&scene, nullptr));
        scene.AddActorLast(lights.back(), 1, false);
    }
    for (Light* light : lights) scene.RegisterLight(light);
    ASSERT_EQ(scene.LightCount(), kCount);
    ASSERT_EQ(scene.actors->Count(), kCount);
    int32_t misplaced = 0;
    for (int32_t i = 0; i < kCount; ++i) misplaced += scene.GetLight(i) == lights[static_cast<size_t>(i)] ? 0 : 1;
    EXPECT_EQ(misplaced, 0);
    Light* first = lights.front();
    scene.UnregisterLight(first);
    EXPECT_FALSE(scene.HoldsLight(first));
    EXPECT_TRUE(scene.HoldsLight(lights.back()));
    scene.RegisterLight(first);
    scene.RegisterLight(first);
    EXPECT_EQ(scene.LightCount(), kCount);
    EXPECT_EQ(scene.GetLight(0), lights[1]);
    EXPECT_EQ(scene.GetLight(kCount - 1), first);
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

// The lookups as walks of the lists in order, the reference for the
// indexes behind Scene::FindActorByName and Scene::FindActorByDisplayName.
Actor* WalkFind(const ObjList* list, const char* name, bool display) {
    for (int32_t i = 1; list && i <= list->Count(); ++i) {
        auto* actor = static_cast<Actor*>(list->GetAt(i));
        if (actor && (display ? DisplayNameEquals(actor, name) : ActorNameMatches(actor, name))) return actor;
    }
    return nullptr;
}

Actor* WalkFindByName(const Scene& scene, const char* name) {
    if (Actor* hit = WalkFind(scene.actors, name, false)) return hit;
    if (scene.currentFigure) {
        if (Actor* hit = WalkFind(scene.currentFigure->actors, name, false)) return hit;
    }
    for (int32_t i = 1; i <= scene.figures->Count(); ++i)
        if (Actor* hit = WalkFind(static_cast<Figure*>(scene.figures->GetAt(i))->actors, name, false)) return hit;
    return nullptr;
}

Actor* WalkFindByDisplayName(const Scene& scene, const char* name) {
    if (Actor* hit = WalkFind(scene.actors, name, true)) return hit;
    return scene.currentFigure ? WalkFind(scene.currentFigure->actors, name, true) : nullptr;
}

// Random changes through every path that adds, removes, renames or
// reorders actors (the scene's and the figures' own, and plain list
// operations that bypass them); after each, every probe name gives what the
// walks in list order give.
TEST_F(SceneLookupsTest, IndexedLookupsFollowEveryChangeOfListsAndNames) {
    Scene scene(nullptr, nullptr);
    Figure* figures[2] = {AddFigure(scene, "Figure 1"), AddFigure(scene, "Figure 2")};
    const char* const names[] = {"a", "a:1", "a:2", "b", "b:1", "hip", "hip:3", "a 1", "x:y:1", ""};
    const char* const probes[] = {"a", "a:7", "b", "hip", "hip:1", "a 1", "a 2", "x:y", "x", "", "zz"};
    std::mt19937 random(20261215);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto name = [&] { return names[pick(static_cast<int>(std::size(names)))]; };
    std::vector<Actor*> loose;  // taken out of every list: deleted at the end
    auto anyIn = [&](const ObjList* list) -> Actor* {
        return list->Count() > 0 ? static_cast<Actor*>(list->GetAt(pick(list->Count()) + 1)) : nullptr;
    };
    for (int step = 0; step < 2500; ++step) {
        const int op = pick(14);
        Figure* figure = figures[pick(2)];
        std::string label = "step " + std::to_string(step) + " op " + std::to_string(op);
        switch (op) {
            case 0: scene.AddActor(Named(new Prop(kPropCode, &scene, nullptr), name(), name()), 1, false); break;
            case 1: scene.AddActorLast(Named(new Prop(kPropCode, &scene, nullptr), name(), name()), 1, false); break;
            case 2: scene.AddActorLast(Named(new Camera(&scene, nullptr), name(), name()), 1, false); break;
            case 3: figure->AddActor(Named(new BodyPartActor(&scene, nullptr), name(), name())); break;
            case 4: figure->AddActorFirst(Named(new BodyPartActor(&scene, nullptr), name(), name())); break;
            case 5:
                if (Actor* a = anyIn(scene.actors)) {
                    scene.actors->RemoveAt(scene.actors->IndexOf(a));  // behind the scene's back
                    loose.push_back(a);
                }
                break;
            case 6:
                if (Actor* a = anyIn(figure->actors)) {
                    figure->RemoveActor(a);
                    a->figure = nullptr;
                    loose.push_back(a);
                }
                break;
            case 7:
                if (Actor* a = anyIn(pick(2) ? scene.actors : figure->actors)) a->SetInternalName(name(), 0);
                break;
            case 8:
                if (Actor* a = anyIn(pick(2) ? scene.actors : figure->actors)) a->SetDisplayName(name(), 0);
                break;
            case 9:
                if (Actor* a = anyIn(scene.actors)) scene.actors->MoveTo(a, pick(scene.actors->Count()) + 1);
                break;
            case 10: scene.currentFigure = pick(3) ? figure : nullptr; break;
            case 11:
                if (Actor* a = anyIn(figure->actors)) scene.MakeActorNameUnique(a, false);
                break;
            case 12:  // behind the scene's back: at the end, or in front
            case 13:
                if (!loose.empty() && loose.back()->figure == nullptr) {
                    Actor* a = loose.back();
                    loose.pop_back();
                    if (op == 12)
                        scene.actors->Append(a);
                    else
                        scene.actors->InsertAt(a, 1);
                }
                break;
        }
        for (const char* probe : probes) {
            ASSERT_EQ(scene.FindActorByName(probe), WalkFindByName(scene, probe)) << label << " probe " << probe;
            ASSERT_EQ(scene.FindActorByDisplayName(probe), WalkFindByDisplayName(scene, probe))
                << label << " probe " << probe;
            // Either name, the first in list order.
            for (Figure* f : figures) {
                Actor* first = nullptr;
                for (int32_t i = 1; !first && i <= f->actors->Count(); ++i) {
                    auto* a = static_cast<Actor*>(f->actors->GetAt(i));
                    if (a && (DisplayNameEquals(a, probe) || ActorNameMatches(a, probe))) first = a;
                }
                ASSERT_EQ(f->actorNames.FindByStemOrDisplayName(f->actors, probe), first)
                    << label << " probe " << probe;
            }
        }
    }
    for (Actor* a : loose) delete a;
}

}  // namespace
