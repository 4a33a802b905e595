#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/port/MessageSink.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneNamesTest : public ModelTest {
protected:
    StandardNames names_;
};

std::string Bumped(const char* name) {
    char field[kObjectNameBytes] = {};
    std::strncpy(field, name, sizeof field - 1);
    BumpNameSuffix(field, sizeof field);
    return field;
}

TEST(BumpNameSuffix, Table) {
    const std::string n31(31, 'n');
    const std::string d31(31, '7');
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"hip", "hip 1"},
        {"hip 1", "hip 2"},
        {"hip_9", "hip_10"},
        {"left hand", "left hand 1"},
        {"a_b", "a_b_1"},
        {"Figure 2:5", "Figure 3:5"},
        {"", " 1"},
        {"x", "x 1"},
        {"ball 99", "ball 100"},
        {"cam:x", "cam 1:0"},
        {"123", "123 1"},                          // digits only: no separator
        {"a 2147483647", "a 2147483647 1"},        // the number does not fit: new suffix
        {n31, n31.substr(0, 29) + " 1"},           // 31 characters: stem shortened
        {n31.substr(0, 29) + " 9", n31.substr(0, 28) + " 10"},
        {d31, d31.substr(0, 29) + " 1"},
        {n31.substr(0, 26) + ":1234", n31.substr(0, 24) + " 1:1234"},
    };
    for (const Case& c : cases) {
        const std::string got = Bumped(c.in.c_str());
        EXPECT_EQ(got, c.out) << '"' << c.in << '"';
        EXPECT_NE(got, c.in);
        EXPECT_LE(got.size(), 31u);
    }
}

TEST(BumpNameSuffix, RepeatedBumpsOfLongNamesAlwaysChange) {
    char field[kObjectNameBytes];
    std::memset(field, 'z', 31);
    field[31] = '\0';
    std::string previous = field;
    for (int i = 0; i < 2000; ++i) {
        BumpNameSuffix(field, sizeof field);
        ASSERT_NE(previous, field);
        ASSERT_LE(std::strlen(field), 31u);
        previous = field;
    }
}

TEST_F(SceneNamesTest, IsNotStandardPartName) {
    EXPECT_FALSE(IsNotStandardPartName("head:2"));
    EXPECT_FALSE(IsNotStandardPartName("lHand"));
    EXPECT_FALSE(IsNotStandardPartName("rFoot:1:2"));
    EXPECT_TRUE(IsNotStandardPartName("Head"));
    EXPECT_TRUE(IsNotStandardPartName("chest2"));
    EXPECT_TRUE(IsNotStandardPartName("BODY"));  // not one of the seventeen
    EXPECT_TRUE(IsNotStandardPartName(""));
}

TEST_F(SceneNamesTest, ClashingPropsAreRenamedUntilStable) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "ball");
    AddUniverseActor(scene, "ball 1");
    Prop* second = AddUniverseActor(scene, "ball");
    AnsweringSink sink(1);
    SetMessageSink(&sink);
    scene.MakeActorNameUnique(second, true);
    EXPECT_STREQ(second->displayName, "ball 2");
    EXPECT_STREQ(second->internalName, "ball 2");
    EXPECT_EQ(sink.alerts.size(), 0u);
}

TEST_F(SceneNamesTest, BodyPartsClashOnlyWithinOneFigure) {
    Scene scene(nullptr, nullptr);
    Figure* first = AddFigure(scene, "Figure 1");
    Figure* second = AddFigure(scene, "Figure 2");
    AddPart(first, "hip");
    Actor* other = AddPart(second, "hip");
    scene.MakeActorNameUnique(other, false);
    EXPECT_STREQ(other->internalName, "hip");
    Actor* same = AddPart(first, "hip");
    scene.MakeActorNameUnique(same, false);
    EXPECT_STREQ(same->internalName, "hip 1");
    // A prop clashes with a body part of any figure.
    Prop* prop = AddUniverseActor(scene, "hip");
    scene.MakeActorNameUnique(prop, false);
    EXPECT_STREQ(prop->internalName, "hip 2");
}

TEST_F(SceneNamesTest, LongClashingNamesEnd) {
    Scene scene(nullptr, nullptr);
    const std::string name(31, 'q');
    for (int i = 0; i < 30; ++i) AddUniverseActor(scene, name.c_str());
    scene.MakeAllActorNamesUnique();
    for (int32_t i = 1; i <= scene.actors->Count(); ++i) {
        auto* a = static_cast<Actor*>(scene.actors->GetAt(i));
        for (int32_t j = i + 1; j <= scene.actors->Count(); ++j)
            EXPECT_STRNE(a->internalName, static_cast<Actor*>(scene.actors->GetAt(j))->internalName);
    }
}

TEST_F(SceneNamesTest, MakeAllActorNamesUniqueAndFigures) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "box");
    AddUniverseActor(scene, "box");
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart(figure, "hip");
    Actor* hip = AddPart(figure, "hip");
    scene.MakeAllActorNamesUnique();
    EXPECT_STREQ(static_cast<Actor*>(scene.actors->GetAt(1))->internalName, "box 1");
    EXPECT_STREQ(static_cast<Actor*>(scene.actors->GetAt(2))->internalName, "box");
    EXPECT_STREQ(hip->internalName, "hip");  // the first hip was renamed
    Figure* twin = AddFigure(scene, "Figure 1");
    scene.MakeFigureNameUnique(twin, false);
    EXPECT_STREQ(twin->displayName, "Figure 2");
    EXPECT_STREQ(twin->internalName, "Figure 2");
}

TEST_F(SceneNamesTest, NewFiguresAreNumberedAndCurrent) {
    Scene scene(nullptr, nullptr);
    GetSceneState().CurrentFigureType = 4;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(scene.NewFigure(), 1);
    ASSERT_NE(scene.currentFigure, nullptr);
    EXPECT_STREQ(scene.currentFigure->displayName, "Figure 3");
    EXPECT_EQ(scene.currentFigure->number, 3);
    EXPECT_EQ(scene.currentFigure->figureType, 4);
    EXPECT_EQ(scene.currentFigure->setting, 1136);
    EXPECT_EQ(scene.FindFigureByDisplayName("Figure 2"), scene.figures->GetAt(2));
    EXPECT_EQ(scene.FindFigureByIdentifier("Figure 1"), scene.figures->GetAt(1));
    EXPECT_EQ(scene.FindFigureByIdentifier("Figure"), nullptr);

    // A localised word of 95 characters stays within the field.
    SetLocalizedNameForTesting(1030, 1, std::string(95, 'W').c_str());
    ASSERT_EQ(scene.NewFigure(), 1);
    EXPECT_EQ(std::strlen(scene.currentFigure->displayName), 31u);
}

TEST_F(SceneNamesTest, SetCurrentFigureMovesTheAttachedCamera) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    Figure* first = AddFigure(scene, "Figure 1");
    Figure* second = AddFigure(scene, "Figure 2");
    first->setting = 11;
    first->figureType = 3;
    AddPart(first, "hip:1");
    Actor* head2 = AddPart(second, "head:2");
    auto* face = Named(new Camera(&scene, nullptr), "FACE_CAMERA");
    scene.actors->Append(face);
    scene.cameras[kFaceCamera] = face;
    scene.currentCamera = face;

    scene.SetCurrentFigure(first);
    EXPECT_EQ(GetSceneState().CurrentFigureSetting, 11);
    EXPECT_EQ(GetSceneState().CurrentFigureType, 3);
    scene.SetCurrentFigure(nullptr);  // no current figure: detached
    EXPECT_EQ(face->parent, nullptr);
    EXPECT_EQ(face->target, nullptr);

    scene.SetCurrentFigure(second);
    EXPECT_EQ(face->parent, head2);
    EXPECT_EQ(face->target, head2);
    const size_t messages = owner.sceneMessages.size();
    EXPECT_EQ(owner.SceneMessageNumbers().back(), 1072);
    scene.SetCurrentFigure(second);  // already current: nothing
    EXPECT_EQ(owner.sceneMessages.size(), messages);
}

#ifdef VORIZ_PORT_RESOURCE_FILE
TEST_F(SceneNamesTest, RenamingMessageIsShown) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    struct TextSink : AnsweringSink {
        TextSink() : AnsweringSink(1) {}
        int32_t AlertText(int16_t, int16_t, const char* text) override {
            texts.push_back(text);
            return 1;
        }
        std::vector<std::string> texts;
    } sink;
    SetMessageSink(&sink);
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "ball");
    Prop* second = AddUniverseActor(scene, "ball");
    scene.MakeActorNameUnique(second, true);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_FALSE(sink.texts[0].empty());
    // Without a display-name change no message.
    Prop* third = AddUniverseActor(scene, "cube", "");
    scene.MakeActorNameUnique(third, true);
    EXPECT_EQ(sink.texts.size(), 1u);
}
#endif

// The clash passes as first written: every figure's actors, then the
// universe-level actors, run again until a pass changes nothing; the
// reference for the indexed Scene::MakeActorNameUnique.
bool Loose(const Actor* a) {
    return a->IsKind(kPropFamily) || a->GetTypeCode() == kCameraCode || a->GetTypeCode() == kLightCode;
}

// One clash pass of object over list: each other named object it is
// compared with makes it bump the name they share.
template <class Compared>
void ClashPass(const ObjList* list, SceneObject* object, Compared&& compared) {
    for (int32_t i = 1; list && i <= list->Count(); ++i) {
        auto* other = static_cast<SceneObject*>(list->GetAt(i));
        if (!other || other == object || !other->internalName[0] || !object->internalName[0] || !compared(other))
            continue;
        if (other->displayName[0] && object->displayName[0] &&
            std::strcmp(other->displayName, object->displayName) == 0)
            BumpNameSuffix(object->displayName, sizeof object->displayName);
        if (std::strcmp(other->internalName, object->internalName) == 0)
            BumpNameSuffix(object->internalName, sizeof object->internalName);
    }
}

void ClashPass(const ObjList* list, Actor* actor) {
    ClashPass(list, actor, [actor](const SceneObject* object) {
        const auto* other = static_cast<const Actor*>(object);
        return Loose(other) || Loose(actor) || other->figure == actor->figure;
    });
}

void ReferenceMakeUnique(Scene& scene, Actor* actor) {
    for (;;) {
        const std::string display = actor->displayName, internal = actor->internalName;
        for (int32_t f = 1; f <= scene.figures->Count(); ++f)
            ClashPass(static_cast<Figure*>(scene.figures->GetAt(f))->actors, actor);
        ClashPass(scene.actors, actor);
        if (display == actor->displayName && internal == actor->internalName) return;
    }
}

std::vector<Actor*> AllActors(const Scene& scene) {
    std::vector<Actor*> all;
    for (int32_t i = 1; i <= scene.actors->Count(); ++i) all.push_back(static_cast<Actor*>(scene.actors->GetAt(i)));
    for (int32_t f = 1; f <= scene.figures->Count(); ++f) {
        const ObjList* list = static_cast<Figure*>(scene.figures->GetAt(f))->actors;
        for (int32_t i = 1; i <= list->Count(); ++i) all.push_back(static_cast<Actor*>(list->GetAt(i)));
    }
    return all;
}

// Random scenes full of clashes (props, cameras and body parts of two
// figures, names that bump into each other's sequences, an actor in two
// lists, empty names): MakeAllActorNamesUnique renames every actor exactly
// as the passes over the lists do.
TEST_F(SceneNamesTest, MakeAllActorNamesUniqueRenamesAsTheClashPassesDo) {
    const char* const names[] = {"a", "a 1", "a 2", "a_1", "a:1", "a 1:1", "hip", "hip 1", "", "b"};
    std::mt19937 random(49);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 60; ++round) {
        Scene scene(nullptr, nullptr);
        Figure* figures[2] = {AddFigure(scene, "Figure 1"), AddFigure(scene, "Figure 2")};
        const int actors = 5 + pick(40);
        for (int i = 0; i < actors; ++i) {
            const char* internal = names[pick(static_cast<int>(std::size(names)))];
            const char* display = names[pick(static_cast<int>(std::size(names)))];
            switch (pick(4)) {
                case 0: AddUniverseActor(scene, internal, display); break;
                case 1: AddUniverseActor<Camera>(scene, internal, display); break;
                default: AddPart(figures[pick(2)], internal, display); break;
            }
        }
        // A body part listed at universe level as well.
        if (figures[0]->actors->Count() > 0) scene.actors->Append(figures[0]->actors->GetAt(1));
        std::vector<Actor*> all = AllActors(scene);
        std::vector<std::pair<std::string, std::string>> before;
        for (Actor* a : all) before.emplace_back(a->internalName, a->displayName);

        for (Actor* a : all) ReferenceMakeUnique(scene, a);
        std::vector<std::pair<std::string, std::string>> expected;
        for (Actor* a : all) expected.emplace_back(a->internalName, a->displayName);

        for (size_t i = 0; i < all.size(); ++i) {
            std::strcpy(all[i]->internalName, before[i].first.c_str());
            std::strcpy(all[i]->displayName, before[i].second.c_str());
        }
        // Written behind the scene's back: the indexes start again.
        scene.actorNames.Reset();
        for (Figure* f : figures) f->actorNames.Reset();
        scene.MakeAllActorNamesUnique();
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->internalName, expected[i].first) << "round " << round << " actor " << i;
            EXPECT_EQ(all[i]->displayName, expected[i].second) << "round " << round << " actor " << i;
        }
        scene.actors->RemoveAt(scene.actors->IndexOf(figures[0]->actors->GetAt(1)));
    }
}

// Random scenes of many figures growing actor by actor (props, cameras and
// lights at universe level and in figures, body parts named alike across
// figures), with actors renamed, moved to another figure, taken out, parts
// naming no figure or a figure whose list does not hold them, and whole
// figures taken out on the way: each actor added
// or renamed gets exactly the names the passes over the lists give it.
TEST_F(SceneNamesTest, ActorNamesAreMadeUniqueAsTheClashPassesDo) {
    const char* const names[] = {"hip", "hip 1", "hip 2", "chest", "chest_1", "a", "a 1", "a:1", "ball", ""};
    std::mt19937 random(11);
    auto pick = [&random](size_t n) { return static_cast<size_t>(random() % static_cast<unsigned>(n)); };
    auto name = [&] { return names[pick(std::size(names))]; };
    for (int round = 0; round < 30; ++round) {
        Scene scene(nullptr, nullptr);
        std::vector<Figure*> figures;
        for (int i = 0; i < 6; ++i) figures.push_back(AddFigure(scene, ("Figure " + std::to_string(i)).c_str()));
        std::vector<Actor*> universe;  // props at universe level that may be taken out
        auto check = [&](Actor* actor, int step) {
            const std::string display = actor->displayName, internal = actor->internalName;
            ReferenceMakeUnique(scene, actor);
            const std::string wantDisplay = actor->displayName, wantInternal = actor->internalName;
            std::strcpy(actor->displayName, display.c_str());
            std::strcpy(actor->internalName, internal.c_str());
            scene.MakeActorNameUnique(actor, false);
            ASSERT_EQ(actor->displayName, wantDisplay) << "round " << round << " step " << step;
            ASSERT_EQ(actor->internalName, wantInternal) << "round " << round << " step " << step;
        };
        for (int step = 0; step < 80; ++step) {
            Figure* figure = figures.empty() ? nullptr : figures[pick(figures.size())];
            const size_t what = pick(13);
            Actor* actor = nullptr;
            if (what == 0) {
                actor = AddUniverseActor(scene, name(), name());
                universe.push_back(actor);
            } else if (what == 1) {
                actor = AddUniverseActor<Camera>(scene, name(), name());
            } else if (what == 2) {
                actor = AddUniverseActor<Light>(scene, name(), name());
            } else if (what == 3 && figure) {
                auto* prop = Named(new Prop(kPropCode, &scene, nullptr), name(), name());
                figure->AddActor(prop);
                actor = prop;
            } else if (what == 4 && figure) {
                actor = AddPart<Camera>(figure, name(), name());
            } else if (what == 5 && figure && figure->actors->Count() > 0) {
                // Renamed in place and reported, then made unique.
                actor = static_cast<Actor*>(figure->actors->GetAt(
                    1 + static_cast<int32_t>(pick(static_cast<size_t>(figure->actors->Count())))));
                std::strcpy(actor->internalName, name());
                std::strcpy(actor->displayName, name());
                scene.NoteActorRenamed(actor);
            } else if (what == 6 && figure && figures.size() > 1 && figure->actors->Count() > 0) {
                // A part moved to another figure keeps its names unless they clash there.
                actor = static_cast<Actor*>(figure->actors->GetAt(figure->actors->Count()));
                Figure* to = figures[pick(figures.size())];
                if (to != figure) {
                    to->AddActor(actor);
                    figure->RemoveActor(actor);
                }
            } else if (what == 7 && figure && figure->actors->Count() > 0) {
                auto* gone = static_cast<Actor*>(figure->actors->GetAt(1));
                figure->RemoveActor(gone);
                delete gone;
            } else if (what == 8 && !universe.empty()) {
                const size_t at = pick(universe.size());
                scene.actors->Remove(universe[at]);
                delete universe[at];
                universe.erase(universe.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (what == 9 && figure && pick(4) == 0) {
                // Parts of other figures naming it are told so as it goes.
                scene.figures->Remove(figure);
                delete figure;
                figures.erase(std::find(figures.begin(), figures.end(), figure));
            } else if (what == 10 && figure) {
                // A part naming no figure, in a figure's list.
                actor = AddPart(figure, name(), name());
                actor->figure = nullptr;
            } else if (what == 11 && figure && figures.size() > 1 && figure->actors->Count() > 0) {
                // Added to another figure and taken out of it again: still in
                // its first figure's list, naming the other figure.
                auto* stray = static_cast<Actor*>(figure->actors->GetAt(1));
                Figure* to = figures[pick(figures.size())];
                if (to != figure) {
                    to->AddActor(stray);
                    to->RemoveActor(stray);
                    actor = AddPart(to, stray->internalName, name());
                }
            } else if (figure) {
                actor = AddPart(figure, name(), name());
            }
            if (actor) check(actor, step);
        }
    }
}

// Parts added to a figure and taken out of it again while another figure's
// list holds them still name it; when it goes they name none (an actor's
// deletion reads its figure). A part taken out of the other list behind its
// back and deleted is not reached.
TEST_F(SceneNamesTest, PartsNamingAFigureThatGoesNameNone) {
    Scene scene(nullptr, nullptr);
    Figure* kept = AddFigure(scene, "Kept");
    Figure* gone = AddFigure(scene, "Gone");
    Figure* third = AddFigure(scene, "Third");
    Actor* own = AddPart(kept, "hip");
    Actor* strays[] = {AddPart(kept, "chest"), AddPart(third, "neck"), AddPart(third, "head")};
    Actor* unlisted = AddPart(kept, "abdomen");
    Actor* goneOwn = AddPart(gone, "hip");
    for (Actor* stray : strays) {
        gone->AddActor(stray);
        gone->RemoveActor(stray);
    }
    gone->AddActor(unlisted);
    gone->RemoveActor(unlisted);
    // Moved on to another figure afterwards: names that one.
    third->AddActor(strays[2]);
    ASSERT_EQ(strays[0]->figure, gone);
    ASSERT_EQ(strays[1]->figure, gone);
    ASSERT_EQ(unlisted->figure, gone);
    kept->actors->Remove(unlisted);
    delete unlisted;
    EXPECT_EQ(goneOwn->figure, gone);

    scene.figures->Remove(gone);
    delete gone;
    EXPECT_EQ(own->figure, kept);
    EXPECT_EQ(strays[0]->figure, nullptr);
    EXPECT_EQ(strays[1]->figure, nullptr);
    EXPECT_EQ(strays[2]->figure, third);
    // Deleted with their lists' figures at the end: nothing reads the gone one.
    scene.MakeAllActorNamesUnique();
    EXPECT_STREQ(strays[0]->internalName, "chest");
}

// The figure clash passes as first written: the figures, the universe-level
// actors, then every figure's actors, run again until a pass changes
// nothing; the reference for the indexed Scene::MakeFigureNameUnique.
void FigureClashPass(const ObjList* list, Figure* figure) {
    ClashPass(list, figure, [](const SceneObject*) { return true; });
}

void ReferenceMakeFigureUnique(Scene& scene, Figure* figure) {
    for (;;) {
        const std::string display = figure->displayName, internal = figure->internalName;
        FigureClashPass(scene.figures, figure);
        FigureClashPass(scene.actors, figure);
        for (int32_t f = 1; f <= scene.figures->Count(); ++f)
            FigureClashPass(static_cast<Figure*>(scene.figures->GetAt(f))->actors, figure);
        if (display == figure->displayName && internal == figure->internalName) return;
    }
}

// Random scenes growing figure by figure among props and body parts whose
// names sit in the figures' name sequences, with listed figures renamed and
// figures taken out on the way: every figure is named exactly as the passes
// over the lists name it, listed or not yet listed.
TEST_F(SceneNamesTest, FigureNamesAreMadeUniqueAsTheClashPassesDo) {
    const char* const names[] = {"Figure",     "Figure 1", "Figure 2", "Figure 3", "Figure_1",
                                 "Figure 2:1", "Guy",      "Guy 1",    ""};
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto name = [&] { return names[pick(static_cast<int>(std::size(names)))]; };
    for (int round = 0; round < 40; ++round) {
        Scene scene(nullptr, nullptr);
        std::vector<Figure*> listed;
        for (int step = 0; step < 40; ++step) {
            const int what = pick(10);
            if (what == 0) {
                AddUniverseActor(scene, name(), name());
            } else if (what == 1 && !listed.empty()) {
                AddPart(listed[static_cast<size_t>(pick(static_cast<int>(listed.size())))], name(), name());
            } else if (what == 2 && !listed.empty()) {
                const size_t at = static_cast<size_t>(pick(static_cast<int>(listed.size())));
                scene.figures->Remove(listed[at]);
                delete listed[at];
                listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                // A new figure (or a listed one renamed): the reference's
                // names first, then the scene's from the same start.
                const bool rename = what == 3 && !listed.empty();
                Figure* figure = rename ? listed[static_cast<size_t>(pick(static_cast<int>(listed.size())))]
                                        : new Figure(&scene, nullptr);
                const std::string display = name(), internal = rename ? name() : display;
                auto start = [&] {
                    std::strcpy(figure->displayName, display.c_str());
                    std::strcpy(figure->internalName, internal.c_str());
                };
                start();
                ReferenceMakeFigureUnique(scene, figure);
                const std::string wantDisplay = figure->displayName, wantInternal = figure->internalName;
                start();
                scene.MakeFigureNameUnique(figure, false);
                ASSERT_EQ(figure->displayName, wantDisplay) << "round " << round << " step " << step;
                ASSERT_EQ(figure->internalName, wantInternal) << "round " << round << " step " << step;
                if (!rename) {
                    scene.figures->Append(figure);
                    listed.push_back(figure);
                }
            }
        }
        // The finds by name answer the first listed figure, as a walk does.
        for (Figure* f : listed) {
            Figure* byDisplay = nullptr;
            Figure* byInternal = nullptr;
            for (int32_t i = scene.figures->Count(); i >= 1; --i) {
                auto* other = static_cast<Figure*>(scene.figures->GetAt(i));
                if (std::strcmp(other->displayName, f->displayName) == 0) byDisplay = other;
                if (std::strcmp(other->internalName, f->internalName) == 0) byInternal = other;
            }
            EXPECT_EQ(scene.FindFigureByDisplayName(f->displayName), byDisplay);
            EXPECT_EQ(scene.FindFigureByIdentifier(f->internalName), byInternal);
        }
    }
}

// Thousands of figures of one name, then of the localised default name:
// numbered in order as the names come, past the names props and body parts
// already hold, and a name given up is taken by the next figure.
TEST_F(SceneNamesTest, ThousandsOfFiguresAreNamedInOrder) {
    constexpr int kFigures = 6000;
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "Guy 10");
    Figure* first = AddFigure(scene, "Guy");
    AddPart(first, "Guy 20", "part");
    AddPart(first, "part", "Guy 30");
    std::vector<Figure*> guys{first};
    for (int i = 1; i < kFigures; ++i) guys.push_back(AddFigure(scene, "Guy"));
    auto guy = [](int n) { return n == 0 ? std::string("Guy") : "Guy " + std::to_string(n); };
    // Display names skip 10 (a prop) and 30 (a part's display name); internal
    // names skip 10 and 20 (a part's internal name).
    int display = 0, internal = 0;
    for (int i = 0; i < kFigures; ++i, ++display, ++internal) {
        if (display == 10 || display == 30) ++display;
        if (internal == 10 || internal == 20) ++internal;
        ASSERT_EQ(guys[static_cast<size_t>(i)]->displayName, guy(display)) << i;
        ASSERT_EQ(guys[static_cast<size_t>(i)]->internalName, guy(internal)) << i;
    }
    EXPECT_EQ(scene.FindFigureByDisplayName("Guy 4000"), guys[3998]);

    // A figure taken out and one renamed give their names back.
    Figure* gone = guys[100];
    const std::string goneName = gone->internalName;
    scene.figures->Remove(gone);
    delete gone;
    Figure* renamed = guys[200];
    const std::string renamedName = renamed->displayName;
    renamed->SetName("Other", false);
    EXPECT_STREQ(AddFigure(scene, "Guy")->internalName, goneName.c_str());
    EXPECT_STREQ(AddFigure(scene, "Guy")->displayName, renamedName.c_str());
    EXPECT_EQ(AddFigure(scene, "Guy")->displayName, guy(display));

    // New figures carry on the numbering by the localised word.
    for (int i = 0; i < kFigures; ++i) ASSERT_EQ(scene.NewFigure(), 1);
    EXPECT_STREQ(scene.currentFigure->displayName, ("Figure " + std::to_string(kFigures)).c_str());
    EXPECT_EQ(scene.currentFigure->number, kFigures);
}

// Thousands of props of one name, one in each of thousands of figures:
// numbered in order as they come, past the names other actors hold; a name
// given up is taken by the next prop, and a body part's rename does not
// stop the numbering.
TEST_F(SceneNamesTest, ThousandsOfPropsOfOneNameAreNamedInOrder) {
    constexpr int kProps = 6000;
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "ball 10");
    std::vector<Actor*> balls;
    auto addBall = [&](Figure* figure) {
        auto* prop = Named(new Prop(kPropCode, &scene, nullptr), "ball", "ball");
        figure->AddActor(prop);
        scene.MakeActorNameUnique(prop, false);
        return prop;
    };
    for (int i = 0; i < kProps; ++i) {
        Figure* figure = AddFigure(scene, "Guy");
        if (i == 5) AddPart(figure, "ball 20", "part");
        // Parts renamed as they join (their first names are held).
        Actor* part = AddPart(figure, "hip", "hip");
        scene.MakeActorNameUnique(AddPart(figure, "hip", "hip"), false);
        EXPECT_EQ(part->figure, figure);
        balls.push_back(addBall(figure));
    }
    auto ball = [](int n) { return n == 0 ? std::string("ball") : "ball " + std::to_string(n); };
    // Display names skip 10 (a prop); internal names skip 10 and 20 (a part).
    int display = 0, internal = 0;
    for (int i = 0; i < kProps; ++i, ++display, ++internal) {
        if (display == 10) ++display;
        if (internal == 10 || internal == 20) ++internal;
        ASSERT_EQ(balls[static_cast<size_t>(i)]->displayName, ball(display)) << i;
        ASSERT_EQ(balls[static_cast<size_t>(i)]->internalName, ball(internal)) << i;
    }

    // A prop taken out gives its names back to the next one.
    Actor* gone = balls[100];
    const std::string goneInternal = gone->internalName, goneDisplay = gone->displayName;
    Figure* figure = gone->figure;
    figure->RemoveActor(gone);
    delete gone;
    Actor* next = addBall(figure);
    EXPECT_EQ(next->internalName, goneInternal);
    EXPECT_EQ(next->displayName, goneDisplay);
    EXPECT_EQ(addBall(figure)->internalName, ball(internal));
}

}  // namespace
