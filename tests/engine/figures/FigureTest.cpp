/*
 * Checks how a figure behaves as part of a scene: its defaults and names, the actors it owns, its
 * ties to other figures, and the messages and flags that changes leave behind. Two fixtures serve
 * this. The first builds a bare scene with a recording owner; the second takes the shared one,
 * with a universe root and helpers that hang named parts into figures. Many tests zero the scene's
 * flags just before a call, so that the bits read afterwards come from that call. Figures put in
 * the scene's list are not deleted by the tests, while an actor taken out of its figure is.
 */
#include "engine/figures/Figure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/channels/KeyTrack.h"
#include "engine/math/WorkingCopy.h"
#include "tests/engine/figures/FigureTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class FigureTest : public ModelTest {
protected:
    // Declared ahead of the scene, which is given its address: members are destroyed in reverse
    // order, so the owner still exists while the scene goes down.
    RecordingOwner owner_;
    std::unique_ptr<Scene> scene_ = std::make_unique<Scene>(nullptr, &owner_);
};

TEST_F(FigureTest, InitAndNotify) {
    auto* figure = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), &owner_));
    scene_->figures->Append(figure);
    figure->Init("Figure 1");
    EXPECT_STREQ(figure->displayName, "Figure 1");
    EXPECT_STREQ(figure->internalName, "Figure 1");
    EXPECT_EQ(figure->setting, 1136);
    EXPECT_TRUE(figure->IsDisplayOn());
    figure->SetDisplayOn(false);
    EXPECT_FALSE(figure->IsDisplayOn());
    figure->SetFigureType(4);
    EXPECT_EQ(figure->figureType, 4);
    // The call hands back whatever the owner answers, and the owner's log keeps the pair of sender
    // and message number.
    EXPECT_EQ(figure->NotifyOwner(1288, 0), owner_.answer);
    ASSERT_EQ(owner_.figureMessages.size(), 1u);
    EXPECT_EQ(owner_.figureMessages[0].first, figure);
    EXPECT_EQ(owner_.figureMessages[0].second, 1288);
}

TEST_F(FigureTest, ActorsJoinOnceAndLeave) {
    auto* figure = new Figure(scene_.get(), nullptr);
    scene_->figures->Append(figure);
    auto* hip = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    auto* head = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    // Cleared because the comparison below is exact: a further bit raised by one of the three adds
    // would fail it.
    scene_->flags = 0;
    EXPECT_TRUE(figure->AddActor(hip));
    EXPECT_TRUE(figure->AddActor(hip));
    EXPECT_TRUE(figure->AddActorFirst(head));
    EXPECT_EQ(figure->actors->Count(), 2);
    // List positions count from 1. The actor added in front stands at 1, ahead of hip, whose
    // second add returned true without making another entry.
    EXPECT_EQ(figure->actors->GetAt(1), head);
    EXPECT_EQ(hip->figure, figure);
    EXPECT_EQ(scene_->flags, kSceneActorAdded);

    // Drops what the adds have logged, so that the list below holds the message of the removal
    // alone.
    owner_.sceneMessages.clear();
    figure->RemoveActor(head);
    EXPECT_EQ(figure->actors->Count(), 1);
    EXPECT_EQ(owner_.SceneMessageNumbers(), std::vector<int32_t>{1094});
    delete head;  // no longer the figure's
    // An actor deleted on its own leaves the figure's list.
    delete hip;
    EXPECT_EQ(figure->actors->Count(), 0);
}

TEST_F(FigureTest, MaterialsAreFoundByExactName) {
    Figure figure(scene_.get(), nullptr);
    MaterialRecord* skin = figure.AddMaterial("skin");
    MaterialRecord* eyes = figure.AddMaterial("eyes");
    ASSERT_NE(skin, nullptr);
    // Materials form a chain through next, in the order in which they were added.
    EXPECT_EQ(skin->next, eyes);
    MaterialRecord* found = nullptr;
    EXPECT_TRUE(figure.FindMaterial("eyes", &found));
    EXPECT_EQ(found, eyes);
    // The search is case-sensitive, and a miss also writes null. The pointer still held eyes from
    // the search before, so the next check proves that write.
    EXPECT_FALSE(figure.FindMaterial("Eyes", &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(skin->NsExponent, 30.0f);
}

TEST_F(FigureTest, DeletingAFigureDeletesItsActors) {
    auto* figure = new Figure(scene_.get(), nullptr);
    auto* hip = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    auto* chest = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    figure->AddActor(hip);
    figure->AddActor(chest);
    // Gives the two actors a parent link between them, so the figure has to delete a parent and
    // its child from one list.
    chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    // Stands outside the figure and holds a reference to one of its actors. The count of 0 after
    // the delete shows that a dying actor withdraws from the reference lists that name it.
    SceneObject watcher(0x80008, nullptr, nullptr);
    watcher.AddReference(chest);
    delete figure;
    EXPECT_EQ(watcher.References()->Count(), 0);
}


class FigureObjectTest : public FigureModelTest {};

TEST_F(FigureObjectTest, InitGivesTheDefaults) {
    Figure* f = NewFigure("Figure 1");
    struct Case {
        const char* field;
        double value;
        // Integers and floats share one double column. A float field needs its expected value
        // written as a float too: 0.2f widened to double differs from 0.2 by about 3e-9, far more
        // than EXPECT_DOUBLE_EQ allows.
        double expected;
    } cases[] = {
        {"origFigureType", double(f->origFigureType), 1078},  {"savedFigureType", double(f->savedFigureType), 1078},
        {"figureIdA", double(f->figureIdA), 1236},            {"figureIdB", double(f->figureIdB), 1241},
        {"savedIdA", double(f->savedIdA), 1236},              {"savedIdB", double(f->savedIdB), 1241},
        {"figureType", double(f->figureType), 0},             {"canonType", double(f->canonType), 8.0},
        {"displayOn", double(f->displayOn), 1},               {"flags", double(f->figureFlags), 0x1},
        {"displayMode", double(f->displayMode), 9},           {"chainsStale", double(f->chainsStale), 1},
        {"facingPoint.y", double(f->facingPoint.y), 0.2f},    {"worldCentre.x", double(f->worldCentre.x), 0},
        {"figureResId", double(f->figureResId), -1},          {"chains", double(f->InkyChainCount()), 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.field;
    EXPECT_EQ(f->rootActor, nullptr);
    EXPECT_EQ(f->defaultPick, nullptr);
    EXPECT_STREQ(f->figureResFile, "");
    ASSERT_NE(f->keySummaryProp, nullptr);
    EXPECT_EQ(f->keySummaryProp->parent, nullptr);
    EXPECT_NE(f->guideBoxGeometry, nullptr);
    EXPECT_NE(f->guideBoxCopy, nullptr);
    EXPECT_NE(f->headGuideGeometry, nullptr);
    EXPECT_NE(f->headGuideCopy, nullptr);
    EXPECT_EQ(f->hipMarkGeometry, nullptr);
}

TEST_F(FigureObjectTest, NamesAreCutCopiesAndLeaveTheCallersTextAlone) {
    Figure* f = NewFigure("Figure 1");
    const std::string name28(28, 'a');
    // The letters change exactly where the cut falls: 31 of the 40 characters are kept, so the
    // stored name is all b, and a single c would show a cut made too late.
    const std::string name40 = std::string(31, 'b') + std::string(9, 'c');
    struct Case {
        const std::string& text;
        std::string stored;
    } cases[] = {{name28, name28}, {name40, name40.substr(0, 31)}};
    for (const Case& c : cases) {
        // Room for the 40 characters and a terminator. It is a writable buffer, so a setter that
        // shortened the text in place would be caught by the comparison with the original.
        char caller[41] = {};
        std::memcpy(caller, c.text.c_str(), c.text.size());
        scene_->flags = 0;
        f->SetName(caller, false);
        EXPECT_EQ(std::string(f->displayName), c.stored);
        EXPECT_EQ(std::string(caller), c.text) << "the caller's text is not written";
        EXPECT_TRUE(scene_->flags & kSceneNamesOrHierarchyChanged);
        // Cleared again between the two setters: a new display name marks the scene, a new
        // internal name must not, and the bit of the first would hide that.
        scene_->flags = 0;
        f->SetInternalName(caller, false);
        EXPECT_EQ(std::string(f->internalName), c.stored);
        EXPECT_EQ(std::string(caller), c.text);
        EXPECT_EQ(scene_->flags & kSceneNamesOrHierarchyChanged, 0u);
    }
}

TEST_F(FigureObjectTest, DisplayModeFallsBackToTheScene) {
    Figure* f = NewFigure("Figure 1");
    // Init leaves the figure's own mode at 9, which defers to the scene, so 5 comes back; an own
    // mode of 3 then wins over the scene's.
    scene_->displayMode = 5;
    EXPECT_EQ(f->DisplayMode(), 5);
    f->displayMode = 3;
    EXPECT_EQ(f->DisplayMode(), 3);
    // With no scene to ask, a figure that defers gets mode 1.
    Figure loose(nullptr, nullptr);
    loose.displayMode = kFigureDisplayUseParent;
    EXPECT_EQ(loose.DisplayMode(), 1);
}

TEST_F(FigureObjectTest, AddActorTwiceKeepsOneEntryAndMarksBothTimes) {
    Figure* f = NewFigure("Figure 1");
    // The helper has already added hip to the figure, so both rounds below are repeats. The flag
    // is raised each time even though the list does not change.
    Actor* hip = NewPart(f, "hip", nullptr);
    for (int round = 0; round < 2; ++round) {
        scene_->flags = 0;
        EXPECT_TRUE(f->AddActor(hip));
        EXPECT_EQ(scene_->flags & kSceneActorAdded, kSceneActorAdded) << round;
    }
    EXPECT_EQ(f->actors->Count(), 1);
}

TEST_F(FigureObjectTest, RemoveActorTakesItOutOfEveryChain) {
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    Actor* thigh = NewPart(f, "lThigh", root);
    Actor* shin = NewPart(f, "lShin", thigh);
    // The first pointer is taken before the second chain is added and used afterwards, so adding a
    // chain must not move the ones that exist.
    InkyChain* legs[2] = {f->GetInkyChain(f->AddInkyChain()), f->GetInkyChain(f->AddInkyChain())};
    for (InkyChain* chain : legs) {
        f->AddActorToInkyChain(chain, thigh, false);
        f->AddActorToInkyChain(chain, shin, false);
    }
    scene_->flags = 0;
    f->RemoveActor(shin);
    for (InkyChain* chain : legs) {
        EXPECT_EQ(chain->FindLinkByActor(shin), kInkyNoLink);
        EXPECT_EQ(chain->LinkCount(), 1);
    }
    // The actor's own pointer to a chain has to be cleared along with the links, or it would still
    // name a chain that no longer holds it.
    EXPECT_EQ(shin->ikChain, nullptr);
    EXPECT_FALSE(f->actors->Contains(shin));
    EXPECT_TRUE(scene_->flags & kSceneStructureChanged);
    // Once removed, the part is not deleted with the figure, so the test has to do it.
    delete shin;
}

TEST_F(FigureObjectTest, BoundingBoxOfAFigureWithoutActors) {
    Figure* f = NewFigure("Figure 1");
    f->UpdateBoundingBox();
    for (int k = 0; k < 3; ++k) {
        // With nothing to measure, the box falls back to a cube from -0.4 to 0.4 around the
        // origin. Its extent of 0.8 gives the size 0.8 * 20 / 37, about 0.432.
        EXPECT_FLOAT_EQ(f->bounds[k], -0.4f);
        EXPECT_FLOAT_EQ(f->bounds[3 + k], 0.4f);
    }
    EXPECT_FLOAT_EQ(f->centre.x, 0.0f);
    EXPECT_FLOAT_EQ(f->centre.y, 0.0f);
    EXPECT_FLOAT_EQ(f->size, 0.8f * 20.0f / 37.0f);
}

TEST_F(FigureObjectTest, BoundingBoxSpansTheMeshesAndSkipsActorsWithout) {
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);  // no mesh
    Actor* hip = NewPart(f, "hip", root);
    // Two opposite corners are enough to fix the box. The root has no mesh and must add nothing:
    // counted as a point at its origin, it would pull the lower y from 0.5 down to 0.
    hip->SetGeometry(PointMesh({{-0.1f, 0.5f, 0.0f}, {0.2f, 1.5f, 0.1f}}), nullptr, false);
    f->UpdateBoundingBox();
    const float expected[6] = {-0.1f, 0.5f, 0.0f, 0.2f, 1.5f, 0.1f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(f->bounds[k], expected[k]) << k;
    // Halfway between 0.5 and 1.5. The size below comes from the same y extent of 1.0, which is
    // also the largest of the three.
    EXPECT_FLOAT_EQ(f->centre.y, 1.0f);
    EXPECT_FLOAT_EQ(f->size, 1.0f * 20.0f / 37.0f);
}

TEST_F(FigureObjectTest, LowestPoint) {
    Figure* f = NewFigure("Figure 1");
    float y = 0.0f;
    f->LowestPoint(&y);
    // The starting value of a search for a minimum, handed back unchanged when no actor has a
    // mesh. Callers have to expect it from an empty figure.
    EXPECT_FLOAT_EQ(y, 100000.0f);
    Actor* root = NewRoot(f);
    Actor* foot = NewPart(f, "lFoot", root);
    foot->SetGeometry(PointMesh({{0.0f, 0.3f, 0.0f}, {0.0f, 0.9f, 0.0f}}), nullptr, false);
    foot->worldMatrix = foot->vertexWorldMatrix = Translation(0.0f, -0.25f, 0.0f);
    f->chainsStale = 0;
    f->LowestPoint(&y);
    // The lower vertex at 0.3, moved down by 0.25 through the matrices set above.
    EXPECT_FLOAT_EQ(y, 0.05f);
}

TEST_F(FigureObjectTest, DependsOnAndConformsTo) {
    Figure* a = NewFigure("A");
    Actor* aRoot = NewRoot(a);
    Actor* aHip = NewPart(a, "hip", aRoot);
    Figure* b = NewFigure("B");  // hangs below a's hip
    NewPart(b, "BODY", aHip);
    // The part just added is the first in the list, and positions count from 1.
    b->rootActor = static_cast<Actor*>(b->actors->GetAt(1));
    Figure* c = NewFigure("C");  // conformed to a
    Actor* cRoot = NewRoot(c);
    Actor* cHip = NewPart(c, "hip", cRoot);
    c->SetConformTarget(a);
    Figure* d = NewFigure("D");  // hangs below c's hip
    Actor* dRoot = NewPart(d, "BODY", cHip);
    d->rootActor = dRoot;
    Figure* loose = NewFigure("E");
    NewRoot(loose);

    // Dependence follows both actor parents and conform targets, and passes through other figures:
    // d hangs below c, and c conforms to a, so d depends on a. Conforming is the narrower relation
    // and is not inherited that way, so d does not conform to a. Neither holds for a figure and
    // itself, nor in the reverse direction.
    struct Case {
        const char* label;
        const Figure* self;
        const Figure* other;
        bool dependsOn;
        bool conformsTo;
    } cases[] = {
        {"itself", a, a, false, false},     {"null", a, nullptr, false, false},
        {"hanging below", b, a, true, false}, {"its parent figure", a, b, false, false},
        {"conformed", c, a, true, true},    {"target of conformed", a, c, false, false},
        {"below a conformed figure", d, a, true, false}, {"unrelated", loose, a, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.self->DependsOn(k.other), k.dependsOn) << k.label;
        EXPECT_EQ(k.self->ConformsTo(k.other), k.conformsTo) << k.label;
    }
}

TEST_F(FigureObjectTest, ThighLength) {
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    EXPECT_FLOAT_EQ(f->ThighLength(), 0.0f);
    // The suffix after the colon does not keep the part from being recognised as the thigh.
    Actor* thigh = NewPart(f, "lThigh:1", root, {0.1f, 0.9f, 0.0f});
    EXPECT_FLOAT_EQ(f->ThighLength(), 0.0f);  // no shin yet
    NewPart(f, "lShin:1", thigh, {0.1f, 0.5f, 0.0f});
    // The length is the distance between the two joint origins: from y 0.9 to y 0.5 at the same x
    // and z.
    EXPECT_FLOAT_EQ(f->ThighLength(), 0.4f);
}

TEST_F(FigureObjectTest, StartupScript) {
    Figure* f = NewFigure("Figure 1");
    // A missing path, an empty one and a bare pair of quotes are all stored as empty text, while
    // quotes around a name are kept as part of it. The flag only changes in the row that passes
    // false, which clears it.
    struct Case {
        const char* label;
        const char* path;
        bool keepFlag;
        const char* stored;
        uint8_t flag;
    } cases[] = {
        {"a path", "scripts:start.py", true, "scripts:start.py", 1},
        {"empty", "", true, "", 1},
        {"two quotes", "\"\"", true, "", 1},
        {"none", nullptr, true, "", 1},
        {"quoted name", "\"a\"", false, "\"a\"", 0},
    };
    for (const Case& c : cases) {
        f->startupFlag = 1;
        f->SetStartupScript(3, 4, c.keepFlag, 7, 9, c.path);
        EXPECT_STREQ(f->startupScriptPath, c.stored) << c.label;
        EXPECT_EQ(f->startupFlag, c.flag) << c.label;
        EXPECT_EQ(f->startupNumber1, 3);
        EXPECT_EQ(f->startupNumber2, 4);
        EXPECT_EQ(f->startupVolume, 7);
        EXPECT_EQ(f->startupFolderId, 9);
    }
    const std::string longPath(300, 'p');
    f->SetStartupScript(0, 0, false, 0, 0, longPath.c_str());
    // 255 characters are kept from the 300 given, and the rest is dropped without an error.
    EXPECT_EQ(std::string(f->startupScriptPath), longPath.substr(0, 255));
}

TEST_F(FigureObjectTest, ConformTargetResetsRotationsAndFindsPartners) {
    Figure* target = NewFigure("Target");
    Actor* tRoot = NewRoot(target);
    Actor* tHip = NewPart(target, "hip", tRoot);
    Actor* tChest = NewPart(target, "chest:2", tHip);
    // Now neither name equals the shirt's "chest" letter for letter: the display name differs in
    // case, the internal name by its suffix. The match has to ignore the suffix.
    CopyFixedText(tChest->displayName, "Chest");
    Figure* shirt = NewFigure("Shirt");
    Actor* sRoot = NewRoot(shirt);
    Actor* sHip = NewPart(shirt, "hip", sRoot);
    Actor* sChest = NewPart(shirt, "chest", sHip);  // display name differs: found by internal name
    Actor* sCollar = NewPart(shirt, "collar", sChest);
    sChest->CreateTransformChannels(nullptr);
    Channel* bend = sChest->FindChannelByKind(1);
    // A value other than zero, so that the reset by the conforming call can be seen.
    bend->SetValue(30.0f);

    // Puts the figures in the wrong order on purpose: the call must move the shirt behind the
    // figure it conforms to.
    scene_->figures->MoveTo(shirt, 1);  // the shirt stands before its target
    shirt->SetConformTarget(target);
    EXPECT_FLOAT_EQ(bend->value, 0.0f);
    EXPECT_EQ(sHip->conformTarget, tHip);
    EXPECT_EQ(sChest->conformTarget, tChest);
    // The target has no collar, so this part stays without a partner while the others are matched.
    EXPECT_EQ(sCollar->conformTarget, nullptr);
    EXPECT_EQ(shirt->conformFigure, target);
    EXPECT_TRUE(shirt->figureFlags & kFigureConforming);
    EXPECT_GT(scene_->figures->IndexOf(shirt), scene_->figures->IndexOf(target));

    // Twice in a row: each target still counts one use.
    shirt->SetConformTarget(target);
    EXPECT_EQ(tHip->conformUseCount, 1);
    EXPECT_EQ(tChest->conformUseCount, 1);

    shirt->SetConformTarget(nullptr);
    EXPECT_EQ(sHip->conformTarget, nullptr);
    EXPECT_EQ(tHip->conformUseCount, 0);
    EXPECT_FALSE(shirt->figureFlags & kFigureConforming);
    EXPECT_EQ(shirt->conformFigure, nullptr);
}

TEST_F(FigureObjectTest, DeletedConformingTargetIsDropped) {
    Figure* target = NewFigure("Target");
    Actor* tRoot = NewRoot(target);
    Actor* tHip = NewPart(target, "hip", tRoot);
    Figure* shirt = NewFigure("Shirt");
    Actor* sRoot = NewRoot(shirt);
    Actor* sHip = NewPart(shirt, "hip", sRoot);
    shirt->SetConformTarget(target);
    ASSERT_EQ(sHip->conformTarget, tHip);
    // Deleted while the shirt's hip still points to it. The pointer must be cleared, and the shirt
    // loses its conforming flag as well.
    delete tHip;
    EXPECT_EQ(sHip->conformTarget, nullptr);
    EXPECT_FALSE(shirt->figureFlags & kFigureConforming);
    // Deleting the conformed actor gives its target's use back.
    Actor* tChest = NewPart(target, "chest", tRoot);
    Actor* sChest = NewPart(shirt, "chest", sRoot);
    sChest->SetConformingTarget(tChest, false);
    EXPECT_EQ(tChest->conformUseCount, 1);
    delete sChest;
    EXPECT_EQ(tChest->conformUseCount, 0);
}

// Needs the joint set-up work's MoveToPoints (it only reports itself today).
TEST_F(FigureObjectTest, ConformingPartFollowsItsTargetsJointPoints) {
    Figure* target = NewFigure("Target");
    Actor* tRoot = NewRoot(target);
    Actor* tHip = NewPart(target, "hip", tRoot, {0.0f, 1.0f, 0.0f}, {0.0f, 1.2f, 0.0f});
    Figure* shirt = NewFigure("Shirt");
    Actor* sRoot = NewRoot(shirt);
    Actor* sHip = NewPart(shirt, "hip", sRoot, {0.0f, 0.5f, 0.0f}, {0.0f, 0.7f, 0.0f});
    shirt->SetConformTarget(target);
    // Moves the target's joint origin from (0, 1, 0) to (0.3, 1, 0) in world space, which is the
    // point compared below.
    tHip->worldMatrix = tHip->vertexWorldMatrix = Translation(0.3f, 0.0f, 0.0f);
    shirt->UpdateConformingTransforms();
    const Vec3 o = WorldPoint(sHip->origin, sHip->vertexWorldMatrix);
    EXPECT_NEAR(o.x, 0.3f, 1e-5f);
    EXPECT_NEAR(o.y, 1.0f, 1e-5f);
}

}  // namespace
