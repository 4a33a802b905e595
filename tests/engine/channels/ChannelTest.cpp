#include "engine/channels/Channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/figures/Figure.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ChannelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        actor_ = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        actor_->SetInternalName("lForeArm", 0);
        scene_->actors->Append(actor_);
    }
    Channel* NewChannel(const char* name, Actor* owner = nullptr) {
        auto* c = static_cast<Channel*>(CreateObjectByType(kTranslateXChannelCode, nullptr, nullptr));
        EXPECT_TRUE(c->Init(name, 1, 3, owner ? owner : actor_, 0));
        (owner ? owner : actor_)->AddChannel(c, 0);
        return c;
    }
    std::unique_ptr<Scene> scene_;
    Actor* actor_ = nullptr;
};

TEST_F(ChannelTest, InitSetsOwnerNamesAndOneKey) {
    Channel* c = NewChannel("xtran");
    EXPECT_EQ(c->ownerActor, actor_);
    EXPECT_EQ(c->scene, scene_.get());
    EXPECT_STREQ(c->internalName, "xtran");
    EXPECT_STREQ(c->displayName, "xtran");
    EXPECT_EQ(c->kind, 3);
    EXPECT_EQ(c->tag, 1);
    ASSERT_NE(c->keyTrack, nullptr);
    ASSERT_EQ(c->keyTrack->KeyCount(), 1);
    EXPECT_EQ(c->keyTrack->KeyAt(0)->frame, 0);
    EXPECT_EQ(c->keyTrack->KeyAt(0)->value, 0.0f);
    EXPECT_FALSE(c->IsHidden());

    c->SetName("Move X");
    EXPECT_STREQ(c->displayName, "Move X");
    EXPECT_STREQ(c->internalName, "xtran");
    c->SetHidden(true);
    EXPECT_TRUE(c->IsHidden());
    c->SetHidden(false);
    EXPECT_FALSE(c->IsHidden());
}

TEST_F(ChannelTest, LimitsClampOnlyWhenForced) {
    Channel* c = NewChannel("xtran");
    c->SetMin(-1.0f);
    c->SetMax(2.0f);
    c->SetValue(5.0f);
    EXPECT_EQ(c->value, 5.0f);
    c->SetForceLimits(true);
    c->SetValue(5.0f);
    EXPECT_EQ(c->value, 2.0f);
    c->SetValue(-3.0f);
    EXPECT_EQ(c->value, -1.0f);

    c->keyTrack->SetKey(10, 7.0f);
    actor_->ClearChangeFlags();
    c->ClampKeysToLimits();
    EXPECT_EQ(c->keyTrack->KeyAt(1)->value, 2.0f);
    EXPECT_TRUE(actor_->CommitChanges());
}

TEST_F(ChannelTest, ValuesFromKeysAndStaticValues) {
    Channel* c = NewChannel("xtran");
    c->keyTrack->SetKey(10, 10.0f);
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    c->UpdateValueFromKeys();
    EXPECT_FLOAT_EQ(c->value, 5.0f);

    c->staticValue = 42.0f;
    c->keyTrack->SetFlag0(true);
    c->UpdateValueFromKeys();
    EXPECT_EQ(c->value, 42.0f);

    c->value = 0.0f;
    c->ApplyStaticValue();  // flag 0x200 clear: nothing
    EXPECT_EQ(c->value, 0.0f);
    c->flags |= kChannelHasStaticValue;
    c->ApplyStaticValue();
    EXPECT_EQ(c->value, 42.0f);
    c->ClearStaticValue();
    EXPECT_EQ(c->flags & kChannelHasStaticValue, 0u);
}

TEST_F(ChannelTest, SetValueAtAllKeysAndStoreKey) {
    Channel* c = NewChannel("xtran");
    c->keyTrack->SetKey(10, 1.0f);
    c->keyTrack->SetKey(20, 2.0f);
    c->SetValueAtAllKeys(9.0f);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(c->keyTrack->KeyAt(i)->value, 9.0f);

    scene_->movieInfo->SetCurrentFrame(15.0f, 0, false);
    actor_->ClearChangeFlags();
    c->KeyCurrentFrame();
    EXPECT_EQ(c->keyTrack->KeyCount(), 4);
    EXPECT_EQ(c->keyTrack->FindKey(15), 2);
    EXPECT_TRUE(actor_->CommitChanges());
    EXPECT_TRUE(scene_->flags & kSceneChanged);
}

TEST_F(ChannelTest, ValueOperationsCombineAndRefuseDuplicates) {
    Channel* target = NewChannel("xtran");
    Channel* source = NewChannel("ytran");
    source->SetValue(3.0f);
    target->SetValue(10.0f);

    auto* plus = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    plus->SetSource(source);
    EXPECT_STREQ(plus->sourceParmName, "ytran");
    EXPECT_STREQ(plus->sourceActorName, "lForeArm");
    EXPECT_EQ(plus->sourceActor, actor_);
    EXPECT_TRUE(source->RefersTo(plus));
    ASSERT_TRUE(target->AddValueOperation(plus));
    float v = 0;
    target->GetValue(&v);
    EXPECT_EQ(v, 13.0f);

    // Same source, or same names: refused.
    auto* again = static_cast<ValueOperation*>(CreateObjectByType(kValueOpTimesCode, scene_.get(), nullptr));
    again->SetSource(source);
    EXPECT_FALSE(target->AddValueOperation(again));
    delete again;
    auto* byName = static_cast<ValueOpDeltaAdd*>(CreateObjectByType(kValueOpDeltaAddCode, scene_.get(), nullptr));
    std::strcpy(byName->sourceParmName, "ytran");
    std::strcpy(byName->sourceActorName, "lForeArm");
    EXPECT_FALSE(target->AddValueOperation(byName));
    std::strcpy(byName->sourceParmName, "ztran");
    byName->delta = 0.5f;
    EXPECT_TRUE(target->AddValueOperation(byName));  // no source yet: adds nothing
    target->GetValue(&v);
    EXPECT_EQ(v, 13.0f);

    // While the scene reads values for copying, operations are not applied.
    scene_->readingValues = 1;
    target->GetValue(&v);
    EXPECT_EQ(v, 10.0f);
}

TEST_F(ChannelTest, ValueOperationGoesWithItsSource) {
    Channel* target = NewChannel("xtran");
    Channel* source = NewChannel("ytran");
    auto* op = static_cast<ValueOperation*>(CreateObjectByType(kValueOpMinusCode, scene_.get(), nullptr));
    op->SetSource(source);
    ASSERT_TRUE(target->AddValueOperation(op));
    ASSERT_EQ(target->valueOperations->Count(), 1);

    actor_->RemoveChannel(source);
    delete source;  // the operation hears it and deletes itself
    EXPECT_EQ(target->valueOperations->Count(), 0);
    EXPECT_EQ(target->References()->Count(), 0);
    float v = -1;
    target->SetValue(4.0f);
    target->GetValue(&v);
    EXPECT_EQ(v, 4.0f);
}

TEST_F(ChannelTest, ValueOperationSourceCanBeReplaced) {
    Channel* a = NewChannel("a");
    Channel* b = NewChannel("b");
    auto* op = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    op->SetSource(a);
    op->SetSource(b);
    EXPECT_FALSE(a->RefersTo(op));
    EXPECT_TRUE(b->RefersTo(op));
    EXPECT_STREQ(op->sourceParmName, "b");
    delete op;
    EXPECT_EQ(b->References()->Count(), 0);
}

TEST_F(ChannelTest, OperationsSourcedFromEachOtherDoNotRecurse) {
    Channel* a = NewChannel("a");
    Channel* b = NewChannel("b");
    a->SetValue(1.0f);
    b->SetValue(2.0f);
    auto* ab = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    ab->SetSource(b);
    a->AddValueOperation(ab);
    auto* ba = static_cast<ValueOperation*>(CreateObjectByType(kValueOpPlusCode, scene_.get(), nullptr));
    ba->SetSource(a);
    b->AddValueOperation(ba);
    float v = 0;
    a->GetValue(&v);
    EXPECT_EQ(v, 1.0f + (2.0f + 1.0f));
}

TEST_F(ChannelTest, DivisionsKeepTheValueOnZero) {
    const ValueOpDivideBy by(kValueOpDivideByCode, nullptr, nullptr);
    const ValueOpDivideInto into(kValueOpDivideIntoCode, nullptr, nullptr);
    EXPECT_EQ(by.Combine(6.0f, 3.0f), 2.0f);
    EXPECT_EQ(by.Combine(6.0f, 0.0f), 6.0f);
    EXPECT_EQ(into.Combine(2.0f, 6.0f), 3.0f);
    EXPECT_EQ(into.Combine(0.0f, 6.0f), 0.0f);
}

TEST_F(ChannelTest, BaseChannelDeformsNothingAndUsesNoActor) {
    Channel* c = NewChannel("xtran");
    Vec3 v[2] = {{1, 2, 3}, {4, 5, 6}};
    c->Deform(v, 2, nullptr);
    EXPECT_EQ(v[1].z, 6.0f);
    EXPECT_FALSE(c->UsesActor(actor_));
}

}  // namespace
