/*
 * Checks channels that write animated values into material records, lights and a depth camera, and
 * channels that hold on to actors or counted link objects. The fixture builds a 30-frame scene
 * with one figure, one actor and a material named skin. Most tests hang a channel on an actor,
 * give it a value with SetValue, call Apply by hand and read the driven object back. Material
 * channels find their record by name, through the actor or its figure. The last two tests look at
 * links instead: what happens when a target is deleted or a link slot changes.
 */
#include "engine/channels/MaterialChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MathStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class MaterialChannelsTest : public ModelTest {
public:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        figure_ = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
        figure_->Init("Figure 1");
        scene_->figures->Append(figure_);
        actor_ = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        actor_->SetInternalName("head", 0);
        figure_->AddActor(actor_);
        skin_ = figure_->AddMaterial("skin");
    }
    void TearDown() override {
        // MaterialLookup points this at a record on its own stack, which is gone by the time
        // TearDown runs, so the pointer is dropped before the scene is destroyed.
        actor_->materials = nullptr;
        ModelTest::TearDown();
    }
    template <class T = Channel>
    T* Make(TypeCode code, Actor* owner, const char* name = "c") {
        // The cast is unchecked: code must create an object that really is a T, or the calls below
        // go through the wrong type.
        auto* c = static_cast<T*>(CreateObjectByType(code, nullptr, nullptr));
        EXPECT_TRUE(c->Init(name, 1, 0, owner, 0));
        owner->AddChannel(c, 0);
        return c;
    }
    MaterialChannel* MakeMaterial(TypeCode code, const char* material = "skin") {
        auto* c = Make<MaterialChannel>(code, actor_);
        // The name is the only tie to the record. It is set before the first Apply, which is when
        // the tests expect the channel to look for it.
        std::strcpy(c->materialName, material);
        return c;
    }
    static float Value(Channel* c) {
        float v = 0;
        c->GetValue(&v);
        return v;
    }
    // Members are destroyed in reverse order, so both state scopes outlive scene_ and are still in
    // place while the scene is taken down.
    MathStateScope mathState_;
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
    Figure* figure_ = nullptr;
    Actor* actor_ = nullptr;
    MaterialRecord* skin_ = nullptr;
};

// Every material channel drives its own value of the record; colours reset
// their set's multiplier.
TEST_F(MaterialChannelsTest, EachChannelWritesItsValue) {
    // The accessors take the record as an argument, so one table row can address any record. A
    // null multiplier marks a plain scalar and also tells the loop below how many colour
    // components may change.
    struct Case {
        TypeCode code;
        float* (*field)(MaterialRecord&);
        float* (*multiplier)(MaterialRecord&);
    };
#define FIELD(expr) [](MaterialRecord& r) -> float* { return &(expr); }
#define NONE [](MaterialRecord&) -> float* { return nullptr; }
    const Case cases[] = {
        {0x280061, FIELD(r.KdColor[0]), FIELD(r.KdColor[3])},
        {0x280062, FIELD(r.KdColor[1]), FIELD(r.KdColor[3])},
        {0x280063, FIELD(r.KdColor[2]), FIELD(r.KdColor[3])},
        {0x280064, FIELD(r.KsColor[0]), FIELD(r.KsColor[3])},
        {0x280065, FIELD(r.KsColor[1]), FIELD(r.KsColor[3])},
        {0x280066, FIELD(r.KsColor[2]), FIELD(r.KsColor[3])},
        {0x280067, FIELD(r.KaColor[0]), FIELD(r.KaColor[3])},
        {0x280068, FIELD(r.KaColor[1]), FIELD(r.KaColor[3])},
        {0x280069, FIELD(r.KaColor[2]), FIELD(r.KaColor[3])},
        {0x28006A, FIELD(r.TextureColor[0]), FIELD(r.TextureColor[3])},
        {0x28006B, FIELD(r.TextureColor[1]), FIELD(r.TextureColor[3])},
        {0x28006C, FIELD(r.TextureColor[2]), FIELD(r.TextureColor[3])},
        {0x28006D, FIELD(r.ReflectionColor[0]), FIELD(r.ReflectionColor[3])},
        {0x28006E, FIELD(r.ReflectionColor[1]), FIELD(r.ReflectionColor[3])},
        {0x28006F, FIELD(r.ReflectionColor[2]), FIELD(r.ReflectionColor[3])},
        {0x280070, FIELD(r.NsExponent), NONE},
        {0x280071, FIELD(r.bumpStrength), NONE},
        {0x280072, FIELD(r.reflectionStrength), NONE},
        {0x280073, FIELD(r.tMin), NONE},
        {0x280074, FIELD(r.tMax), NONE},
        {0x280075, FIELD(r.tExpo), NONE},
    };
#undef FIELD
#undef NONE
    // Each pass saves the record, drives one channel and puts the record back, so no row sees the
    // values left by the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.code);
        MaterialRecord before;
        CopyMaterialRecord(&before, skin_);
        // The multipliers are set to 0.25 after the snapshot, so a channel that failed to reset
        // its own to 1 would be noticed.
        for (float* set : {skin_->KdColor, skin_->KsColor, skin_->KaColor, skin_->TextureColor,
                           skin_->ReflectionColor})
            set[3] = 0.25f;
        MaterialChannel* channel = MakeMaterial(c.code);
        channel->SetValue(0.75f);
        channel->Apply(1.0f);
        EXPECT_EQ(*c.field(*skin_), 0.75f);
        if (float* m = c.multiplier(*skin_)) {
            EXPECT_EQ(*m, 1.0f);
        }
        // Every other colour component stays.
        int changed = 0;
        // Only components 0 to 2 are compared, since the multipliers in slot 3 were changed by
        // hand. The count works because no driven component starts out at 0.75; one that did would
        // count as unchanged.
        const float* was[5] = {before.KdColor, before.KsColor, before.KaColor, before.TextureColor,
                               before.ReflectionColor};
        const float* now[5] = {skin_->KdColor, skin_->KsColor, skin_->KaColor, skin_->TextureColor,
                               skin_->ReflectionColor};
        for (int set = 0; set < 5; ++set)
            for (int i = 0; i < 3; ++i) changed += was[set][i] != now[set][i] ? 1 : 0;
        // A colour row must change exactly one of the 15 components and a scalar row none, which
        // catches a channel writing into a neighbouring component or set.
        EXPECT_EQ(changed, c.multiplier(*skin_) ? 1 : 0);
        actor_->RemoveChannel(channel);
        CopyMaterialRecord(skin_, &before);
    }
}

TEST_F(MaterialChannelsTest, ValuesAreAbsoluteAndLoadFoldsTheMultiplier) {
    MaterialChannel* red = MakeMaterial(0x280061);
    // A negative value is held at the lower limit of 0.
    red->SetValue(-0.5f);
    EXPECT_EQ(Value(red), 0.0f);
    red->SetValue(0.8f);
    red->Apply(1.0f);
    EXPECT_EQ(skin_->KdColor[0], 0.8f);
    EXPECT_EQ(skin_->KdColor[3], 1.0f);

    // Load then apply leaves the effective colour unchanged.
    skin_->KdColor[0] = 0.5f;
    // The colour 0.5 with multiplier 0.8 loads as 0.5 * 0.8 = 0.4. Apply then writes 0.4 and
    // resets the multiplier to 1, so the product stays 0.4 although both factors changed.
    skin_->KdColor[3] = 0.8f;
    red->LoadFromMaterial();
    EXPECT_FLOAT_EQ(Value(red), 0.4f);
    red->Apply(1.0f);
    EXPECT_FLOAT_EQ(skin_->KdColor[0] * skin_->KdColor[3], 0.5f * 0.8f);

    // The exponent has no multiplier, so it loads as it stands.
    MaterialChannel* ns = MakeMaterial(0x280070);
    skin_->NsExponent = 12.0f;
    ns->LoadFromMaterial();
    EXPECT_EQ(Value(ns), 12.0f);

    // Nothing under suppressApply.
    red->SetValue(0.1f);
    // The colour still holds 0.4 from the apply above, so a write of 0.1 would show.
    red->flags |= kChannelSuppressApply;
    red->Apply(1.0f);
    EXPECT_FLOAT_EQ(skin_->KdColor[0], 0.4f);
}

// The record is sought in the actor's own materials when it has them, else
// in its figure's; a missing one is sought again on every apply.
TEST_F(MaterialChannelsTest, MaterialLookup) {
    MaterialRecord own;
    std::strcpy(own.name, "skin");
    MaterialChannel* red = MakeMaterial(0x280061);
    actor_->materials = &own;
    // Both the pointer and this flag are set for the actor's own record to win. The figure's
    // record of the same name must then keep its 1.0.
    actor_->flags |= kActorCustomMaterial;
    red->SetValue(0.3f);
    red->Apply(1.0f);
    EXPECT_EQ(own.KdColor[0], 0.3f);
    EXPECT_EQ(skin_->KdColor[0], 1.0f);

    // Neither the actor's own record nor the figure has this name yet, so the first Apply leaves
    // the channel's record pointer null instead of failing.
    MaterialChannel* later = MakeMaterial(0x280062, "cloth");
    later->SetValue(0.6f);
    later->Apply(1.0f);  // not there yet: nothing
    EXPECT_EQ(later->material, nullptr);
    // With the flag off, the search reaches the figure, although the actor's materials pointer
    // still refers to own.
    actor_->flags &= ~kActorCustomMaterial;
    MaterialRecord* cloth = figure_->AddMaterial("cloth");
    later->Apply(1.0f);
    EXPECT_EQ(later->material, cloth);
    EXPECT_EQ(cloth->KdColor[1], 0.6f);

    // This channel never went through Init and has no actor, so there is nowhere to search.
    MaterialChannel loose(0x280061, nullptr);
    EXPECT_FALSE(loose.FindMaterial());
}

TEST_F(MaterialChannelsTest, LightConeWritesTheLight) {
    auto* light = static_cast<Light*>(CreateObjectByType(kLightCode, scene_.get(), nullptr));
    scene_->actors->Append(light);
    struct Case {
        TypeCode code;
        float value;
        float* field;
        float expected;
    };
    // Cone angles are full angles in degrees, stored as the cosine of half the angle: 60 gives cos
    // 30 = 0.866. For 200 the cosine of 100 is -0.1736, stored without its sign. The two distances
    // are written unchanged.
    const Case cases[] = {
        {0x8004B, 60.0f, &light->cosOuterAngle, 0.8660254f},
        {0x8004B, 200.0f, &light->cosOuterAngle, 0.17364818f},  // a magnitude
        {0x8004A, 0.0f, &light->cosInnerAngle, 1.0f},
        {0x8004A, 90.0f, &light->cosInnerAngle, 0.70710678f},
        {0x8004C, 3.5f, &light->distStart, 3.5f},
        {0x8005C, 7.0f, &light->distEnd, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.code << " " << c.value);
        Channel* channel = Make(c.code, light);
        channel->SetValue(c.value);
        channel->Apply(1.0f);
        EXPECT_NEAR(*c.field, c.expected, 1e-6);
    }
    // Another owner is ignored.
    Channel* onActor = Make(0x8004C, actor_);
    // The light's distStart is still 3.5 from the loop above, so a write of 9 from a channel on a
    // body part would be seen.
    onActor->SetValue(9.0f);
    onActor->Apply(1.0f);
    EXPECT_EQ(light->distStart, 3.5f);
}

TEST_F(MaterialChannelsTest, AutoFocalFramesTheLightCone) {
    auto* light = static_cast<Light*>(CreateObjectByType(kLightCode, scene_.get(), nullptr));
    scene_->actors->Append(light);
    auto* camera = static_cast<Camera*>(CreateObjectByType(kCameraCode, scene_.get(), nullptr));
    scene_->actors->Append(camera);
    camera->parent = light;
    camera->model = kCameraModelDepth;
    camera->aspect = 1.0f;
    camera->flags |= kActorHidden;
    // The automatic channel passes its result on to this one, so the camera needs both.
    Channel* focal = Make(0x80010, camera, "focal");
    auto* autoFocal = Make<AutoFocalChannel>(AutoFocalChannel::kCode, camera, "AutoFocal");
    // Setting a value at frame 10 puts a key there. Going back to frame 0 before Apply lets the
    // test see that keys away from the current frame are rewritten too.
    scene_->movieInfo->SetCurrentFrame(10.0f, 0, false);
    autoFocal->SetValue(5.0f);  // a second key
    scene_->movieInfo->SetCurrentFrame(0.0f, 0, false);

    light->lightType = 1;
    light->cosOuterAngle = std::cos(40.0f * 3.14159265f / 180.0f);
    autoFocal->Apply(1.0f);
    // The channels hold millimetres and the camera inches: 12.7 / 25.4 = 0.5. The same Apply also
    // clears the camera's hidden flag.
    EXPECT_NEAR(Value(autoFocal), 12.7f, 1e-4);
    EXPECT_NEAR(autoFocal->GetValueAtFrame(10), 12.7f, 1e-4);
    EXPECT_NEAR(Value(focal), 12.7f, 1e-4);
    EXPECT_NEAR(camera->focalInches, 0.5f, 1e-6);
    EXPECT_FALSE(camera->flags & kActorHidden);

    // Under an infinite light: 0 on every key (a parallel projection).
    light->lightType = 0;
    // Only the automatic channel drops to 0; the focal channel keeps its earlier 12.7.
    autoFocal->Apply(1.0f);
    EXPECT_EQ(Value(autoFocal), 0.0f);
    EXPECT_EQ(autoFocal->GetValueAtFrame(10), 0.0f);
    EXPECT_NEAR(Value(focal), 12.7f, 1e-4);

    // Only a depth camera under a light.
    light->lightType = 1;
    // The light would give 12.7 again for a depth camera, so the 0 left from the previous step
    // proves that Apply did nothing.
    camera->model = kCameraModelReal;
    autoFocal->Apply(1.0f);
    EXPECT_EQ(Value(autoFocal), 0.0f);
    // The parent was set by plain assignment, so it is undone the same way before teardown.
    camera->parent = nullptr;
}

TEST_F(MaterialChannelsTest, PointAtTargetClearedWhenItsActorGoes) {
    auto* target = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    auto* pointAt = Make<PointAtChannel>(PointAtChannel::kCode, actor_, "PointAt");
    // Having no target hides the channel; setting one shows it again.
    pointAt->SetTarget(nullptr);
    EXPECT_TRUE(pointAt->IsHidden());
    pointAt->SetTarget(target);
    EXPECT_FALSE(pointAt->IsHidden());
    EXPECT_TRUE(pointAt->UsesActor(target));
    EXPECT_FALSE(pointAt->UsesActor(actor_));
    EXPECT_TRUE(target->RefersTo(pointAt));  // the target tells the channel when it goes
    delete target;
    EXPECT_EQ(pointAt->target, nullptr);

    auto* second = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    auto* third = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
    pointAt->SetTarget(second);
    // Retargeting must also withdraw the channel from the old target. Otherwise deleting second
    // would clear a link that by now belongs to third.
    pointAt->SetTarget(third);
    EXPECT_FALSE(second->RefersTo(pointAt));
    delete second;
    EXPECT_EQ(pointAt->target, third);
    delete third;
}

struct CountedObject : RuntimeLinkObject {
    // Counts the call instead of freeing anything, so the objects can live on the stack and be
    // inspected afterwards.
    void Release() override { ++releases; }
    int releases = 0;
};

TEST_F(MaterialChannelsTest, LinkChannelsCountUses) {
    // Both objects are declared outside the inner block, so they outlive the channel and show what
    // its destructor did.
    CountedObject a, b;
    {
        RuntimeLinkChannel link;
        link.SetLink1(&a);
        // Uses are counted per slot, not per object: a sits in two slots and counts 2.
        link.SetLink2(&a);
        link.SetLink3(&b);
        EXPECT_EQ(a.useCount, 2);
        // Replacing slot 1 moves one use across: a goes from 2 to 1 and b from 1 to 2.
        link.SetLink1(&b);
        EXPECT_EQ(a.useCount, 1);
        EXPECT_EQ(b.useCount, 2);
        link.SetLink3(&b);  // the same object again: kept
        EXPECT_EQ(b.useCount, 2);
        EXPECT_EQ(b.releases, 0);
        // Slot 2 held the last use of a, so the count reaches 0 and Release is called once.
        link.SetLink2(nullptr);
        EXPECT_EQ(a.releases, 1);
        Vec3 v{1, 2, 3};
        // A link channel only holds references; neither Deform nor Apply moves the vertex.
        link.Deform(&v, 1, nullptr);
        link.Apply(1.0f);
        EXPECT_EQ(v.x, 1.0f);
    }
    // The destructor gave up slots 1 and 3, both holding b, yet Release came only once, at the
    // last use.
    EXPECT_EQ(b.useCount, 0);
    EXPECT_EQ(b.releases, 1);
}

}  // namespace
