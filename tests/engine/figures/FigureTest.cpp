#include "engine/figures/Figure.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/Actor.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class FigureTest : public ModelTest {
protected:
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
    scene_->flags = 0;
    EXPECT_TRUE(figure->AddActor(hip));
    EXPECT_TRUE(figure->AddActor(hip));
    EXPECT_TRUE(figure->AddActorFirst(head));
    EXPECT_EQ(figure->actors->Count(), 2);
    EXPECT_EQ(figure->actors->GetAt(1), head);
    EXPECT_EQ(hip->figure, figure);
    EXPECT_EQ(scene_->flags, kSceneActorAdded);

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
    EXPECT_EQ(skin->next, eyes);
    MaterialRecord* found = nullptr;
    EXPECT_TRUE(figure.FindMaterial("eyes", &found));
    EXPECT_EQ(found, eyes);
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
    chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    SceneObject watcher(0x80008, nullptr, nullptr);
    watcher.AddReference(chest);
    delete figure;
    EXPECT_EQ(watcher.References()->Count(), 0);
}

}  // namespace
