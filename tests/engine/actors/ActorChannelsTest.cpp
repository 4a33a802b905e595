/*
 * Exercises the channel list of an actor: where new channels are placed, how they are found by
 * name or kind, which one becomes current after a removal, and how whole groups are made for
 * transforms, origins, materials and morphs. Most tests build channels with Make, add them to the
 * fixture's actor and compare list order or single fields. Lookup by kind gets the closest
 * attention: it must name the first such channel in list order even when the list or a kind
 * changes without the actor's own methods, and a plain walk serves as the reference. The last test
 * loads morph targets from files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "tests/engine/actors/ActorFilesTestSupport.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/ActorTestSupport.h"

namespace {

class ActorChannelsTest : public ActorModelTest {
protected:
    // Names, Value and Make all work through this pointer, so a test that points it at another
    // actor moves all three along.
    Actor* actor_ = nullptr;
    void SetUp() override {
        ActorModelTest::SetUp();
        actor_ = NewActor("lForeArm");
    }
    // The channel is initialised for the current actor but not yet in its list. The caller has to
    // add it.
    Channel* Make(TypeCode code, const char* name, int32_t kind) {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, scene_.get(), nullptr));
        c->Init(name, 1, kind, actor_, 0);
        return c;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= actor_->channels->Count(); ++i)
            out.emplace_back(static_cast<Channel*>(actor_->channels->GetAt(i))->internalName);
        return out;
    }
    // A name that is not found leaves the output untouched, so a miss shows up as -999.
    float Value(const char* name) {
        float v = -999.0f;
        actor_->GetChannelValueByName(name, &v);
        return v;
    }
};

TEST_F(ActorChannelsTest, DeformersAndMorphsGoFirstNewestFirst) {
    // Cleared so that the bit found below must come from adding channels.
    scene_->flags = 0;
    actor_->AddChannel(Make(kDeformerPropChannelCode, "D1", 0), 0);
    actor_->AddChannel(Make(kTargetGeomChannelCode, "M1", 42), 0);
    actor_->AddChannel(Make(kRotateXChannelCode, "R", 1), 0);
    actor_->AddChannel(Make(kTargetGeomChannelCode, "M2", 42), 0);
    actor_->AddChannel(Make(kDeformerPropChannelCode, "D2", 0), 0);
    // Deformers form the first group and morphs the second, each with the newest in front. M2
    // therefore goes behind D1 but ahead of M1, and D2 goes ahead of D1. The rotation stays last
    // although it was added before M2 and D2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"D2", "D1", "M2", "M1", "R"}));
    EXPECT_TRUE(scene_->flags & kSceneChannelAddedBit);
    // plain appends a morph like any channel.
    actor_->AddChannel(Make(kTargetGeomChannelCode, "M3", 42), 1);
    EXPECT_EQ(Names().back(), "M3");
    EXPECT_TRUE(actor_->HasMorphTargetChannel());
    // A morph without deformer-prop channels goes first.
    Actor* other = NewActor("rForeArm");
    other->AddChannel(Make(kRotateXChannelCode, "R", 1), 0);
    Channel* m = Make(kTargetGeomChannelCode, "M", 42);
    other->AddChannel(m, 0);
    EXPECT_EQ(other->channels->GetAt(1), m);
}

TEST_F(ActorChannelsTest, FindingByNamesAndKind) {
    NamesStateScope names;
    Channel* x = Make(kRotateXChannelCode, "xrot", 1);
    Channel* y = Make(kRotateYChannelCode, "yrot", 2);
    actor_->AddChannel(x, 0);
    actor_->AddChannel(y, 0);
    // Changes the display name only. The channel is still called yrot internally, so "Bend" is
    // found by the display lookup and not by FindChannelByName.
    y->SetName("Bend");
    // Both lookups ignore letter case, here and with "bend" below.
    EXPECT_EQ(actor_->FindChannelByName("XROT"), x);
    EXPECT_EQ(actor_->FindChannelByName("Bend"), nullptr);
    EXPECT_EQ(actor_->FindChannelByDisplayName("bend"), y);
    EXPECT_EQ(actor_->FindChannelByKind(2), y);
    EXPECT_EQ(actor_->FindChannelByKind(3), nullptr);
    // A localised name finds the channel named with its file form; the
    // caller's text is not translated in place.
    SetLocalizedNameForTesting(1028, 9, "xDrehung");
    // A writable array, so a translation made in place would show in the comparison that follows.
    char asked[] = "xDrehung";
    EXPECT_EQ(actor_->FindChannelByName(asked), x);
    EXPECT_STREQ(asked, "xDrehung");
    EXPECT_EQ(actor_->FindChannelByName("zDrehung"), nullptr);
}

TEST_F(ActorChannelsTest, ByNameOperations) {
    actor_->CreateTransformChannels(nullptr);
    actor_->SetChannelValueByName("xrot", 12.0f);
    EXPECT_EQ(Value("xrot"), 12.0f);
    actor_->SetChannelInitValueByName("xrot", 3.0f);
    // The last argument ends up in the clamp field of that limit, as checked below.
    actor_->SetChannelMinByName("xtran", -1.0f, 0);
    actor_->SetChannelMaxByName("xtran", 2.0f, 0);
    Channel* t = actor_->FindChannelByName("xtran");
    EXPECT_EQ(t->minValue, -1.0f);
    EXPECT_EQ(t->maxValue, 2.0f);
    EXPECT_EQ(t->clampMin, 0);
    EXPECT_EQ(t->clampMax, 0);
    float v = 5.0f;
    // A miss answers -1 and leaves the caller's variable as it was. The helper Value relies on
    // this.
    EXPECT_EQ(actor_->GetChannelValueByName("nothing", &v), -1);
    EXPECT_EQ(v, 5.0f);
    actor_->SetChannelValueByName("nothing", 1.0f);  // nothing happens
    actor_->ResetChannelValues();
    // The reset goes back to the initial value set above, 3, and not to 0.
    EXPECT_EQ(Value("xrot"), 3.0f);
}

TEST_F(ActorChannelsTest, RemovingTheCurrentChannelChoosesAnotherSelectable) {
    Channel* hidden = Make(kRotateXChannelCode, "hidden", 1);
    Channel* a = Make(kRotateYChannelCode, "a", 2);
    Channel* b = Make(kRotateZChannelCode, "b", 3);
    // Stands first in the list but cannot be chosen, so Select has to pass over it and take a.
    hidden->SetHidden(true);
    actor_->AddChannel(hidden, 0);
    actor_->AddChannel(a, 0);
    actor_->AddChannel(b, 0);
    actor_->Select();
    EXPECT_EQ(actor_->selected, 1);
    EXPECT_EQ(actor_->GetCurrentChannel(), a);
    EXPECT_TRUE(actor_->flags & kActorCurrentChannelMark);
    scene_->flags = 0;
    actor_->RemoveChannel(a);
    // Of the two channels left, hidden comes first in the list, yet b is taken because it is the
    // one that can be selected.
    EXPECT_EQ(actor_->GetCurrentChannel(), b);
    EXPECT_TRUE(scene_->flags & kSceneChannelRemovedBit);
    // A channel of another actor is not taken.
    Actor* other = NewActor("other");
    auto* foreign = static_cast<Channel*>(CreateObjectByType(kRotateXChannelCode, scene_.get(), nullptr));
    // Belongs to the other actor. Asking this actor to make it current changes nothing, and b
    // stays.
    foreign->Init("f", 1, 1, other, 0);
    other->AddChannel(foreign, 0);
    actor_->SetCurrentChannel(foreign);
    EXPECT_EQ(actor_->GetCurrentChannel(), b);
}

TEST_F(ActorChannelsTest, TransformChannelsFollowTheOrderString) {
    // Only the rotations follow the string. The scales and translations come after them in a fixed
    // order. A letter without an axis, such as q, is passed over, and a null string gives x, y, z.
    const struct {
        const char* order;
        std::vector<std::string> names;
    } cases[] = {
        {"zxy", {"zrot", "xrot", "yrot", "scale", "xScale", "yScale", "zScale", "xtran", "ytran", "ztran"}},
        {"zq", {"zrot", "scale", "xScale", "yScale", "zScale", "xtran", "ytran", "ztran"}},
        {nullptr, {"xrot", "yrot", "zrot", "scale", "xScale", "yScale", "zScale", "xtran", "ytran", "ztran"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.order ? k.order : "none");
        Actor* a = NewActor("part");
        // Names reads the fixture's actor, so the new one has to take its place. After the loop
        // this is the actor made with the null order, which the checks below examine.
        actor_ = a;
        a->CreateTransformChannels(k.order);
        EXPECT_EQ(Names(), k.names);
    }
    Channel* s = actor_->FindChannelByName("yScale");
    EXPECT_EQ(s->kind, 8);
    EXPECT_EQ(s->minValue, 0.001f);
    EXPECT_EQ(Value("yScale"), 1.0f);
    EXPECT_EQ(s->trackingScale, 0.004f);
    EXPECT_EQ(actor_->FindChannelByName("ztran")->trackingScale, 0.002f);
    int32_t order[3];
    actor_->GetRotationOrder(order, nullptr, nullptr, nullptr);
    // The last case used the order x, y, z, so axis 0 comes first.
    EXPECT_EQ(order[0], 0);
}

TEST_F(ActorChannelsTest, OriginChannelsAroundTheList) {
    actor_->AddChannel(Make(kRotateXChannelCode, "xrot", 1), 0);
    actor_->CreateOriginChannels(Vec3{1, 2, 3});
    // One set of three goes ahead of the channels already there and the other behind them, so the
    // rotation ends up between the two.
    EXPECT_EQ(Names(), (std::vector<std::string>{"xOffsetA", "yOffsetA", "zOffsetA", "xrot", "xOffB", "yOffB", "zOffB"}));
    // The two values have opposite signs: kind 19 holds y as given, 2, while kind 22 holds z
    // negated, -3.
    EXPECT_EQ(actor_->FindChannelByKind(19)->value, 2.0f);
    EXPECT_EQ(actor_->FindChannelByKind(22)->value, -3.0f);
    EXPECT_EQ(actor_->FindChannelByKind(17)->trackingScale, 0.004f);
    // The same point is kept in three fields of the actor, and one coordinate of each is checked.
    EXPECT_EQ(actor_->origin.z, 3.0f);
    EXPECT_EQ(actor_->originCopy.x, 1.0f);
    EXPECT_EQ(actor_->fileOrigin.y, 2.0f);
}

TEST_F(ActorChannelsTest, OriginFromTheBoundsOfAFlatMesh) {
    // The end point lies at the far end of the longest side of the bounds and midway along the
    // other two. A box of 4 by 0 by 1 gives (4, 0, 0.5), and one of 2 by 3 by 0 gives (1, 3, 0).
    const struct {
        const char* label;
        Vec3 corners[4];
        Vec3 endPoint;
    } cases[] = {
        {"wide in x", {{0, 0, 0}, {4, 0, 0}, {4, 0, 1}, {0, 0, 1}}, {4, 0, 0.5f}},
        {"deep in z", {{0, 0, 0}, {1, 0, 0}, {1, 0, 4}, {0, 0, 4}}, {0.5f, 0, 4}},
        {"standing", {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, {1, 3, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        Actor* a = NewActor("plane", kPropCode);
        a->CreateOriginFromBounds();  // no mesh: nothing
        EXPECT_EQ(a->channels->Count(), 0);
        a->geometry = NewGeometry(32);
        AddPolygonWithVertices(a->geometry, k.corners, 0, 4, kPolygonFace, nullptr);
        a->CreateOriginFromBounds();
        // Two sets of three origin channels, as in the test before.
        EXPECT_EQ(a->channels->Count(), 6);
        EXPECT_EQ(a->endPoint.x, k.endPoint.x);
        EXPECT_EQ(a->endPoint.y, k.endPoint.y);
        EXPECT_EQ(a->endPoint.z, k.endPoint.z);
    }
}

TEST_F(ActorChannelsTest, MaterialChannelsAreNamedFromTheMaterial) {
    MaterialRecord* shirt = CreateMaterialRecord();
    std::strcpy(shirt->name, "Shirtfront");
    shirt->KdColor[0] = 0.5f;
    shirt->KdColor[3] = 0.8f;  // multiplier
    shirt->NsExponent = 12.0f;
    actor_->materials = shirt;
    actor_->flags |= kActorCustomMaterial;
    // The current frame is 6, so frame 3, asked about below, lies within the stretch the new keys
    // cover.
    scene_->movieInfo->SetCurrentFrame(6.0f, 0, false);
    EXPECT_EQ(actor_->CreateMaterialChannels(shirt, true), 0);
    const std::vector<std::string> names = Names();
    // Stops the test on a wrong count, since a fixed index into the names follows.
    ASSERT_EQ(names.size(), 21u);
    // The prefix is the first five letters of the material's name. The whole name is kept in the
    // channel, as checked below.
    EXPECT_EQ(names.front(), "Shirt_KdR");
    EXPECT_EQ(names[15], "Shirt_Ns");
    EXPECT_EQ(names.back(), "Shirt_TExpo");
    auto* first = static_cast<MaterialChannel*>(actor_->channels->GetAt(1));
    EXPECT_EQ(first->kind, 69);
    EXPECT_EQ(first->GetTypeCode(), kFirstMaterialChannelCode);
    EXPECT_STREQ(first->materialName, "Shirtfront");
    EXPECT_EQ(first->material, shirt);
    EXPECT_EQ(first->trackingScale, 0.01f);
    // The material's value (colour x multiplier) at every key and as initial
    // value, linear from frame 0 to the current frame.
    EXPECT_FLOAT_EQ(first->value, 0.4f);
    EXPECT_FLOAT_EQ(first->initValue, 0.4f);
    EXPECT_TRUE(first->keyTrack->IsLinearAt(3));
    // Position 16 in the list is index 15 in the names, the Ns channel.
    auto* ns = static_cast<MaterialChannel*>(actor_->channels->GetAt(16));
    EXPECT_FLOAT_EQ(ns->initValue, 12.0f);
    // A refresh reloads the value from the record.
    shirt->NsExponent = 20.0f;
    actor_->RefreshMaterialChannels(shirt);
    float v = 0.0f;
    ns->GetValue(&v);
    EXPECT_FLOAT_EQ(v, 20.0f);
    // Hiding keeps the channels; showing again makes no new ones.
    EXPECT_EQ(actor_->CreateMaterialChannels(shirt, false), 0);
    EXPECT_TRUE(first->IsHidden());
    actor_->CreateMaterialChannels(shirt, true);
    EXPECT_FALSE(first->IsHidden());
    EXPECT_EQ(actor_->channels->Count(), 21);
}

// A morph that adds its value along y.
TEST_F(ActorChannelsTest, TheFirstSmoothScaleChannelIsPrimary) {
    auto* first = static_cast<SmoothScaleChannel*>(Make(kSmoothScaleChannelCode, "smoothScaleX", 36));
    auto* second = static_cast<SmoothScaleChannel*>(Make(kSmoothScaleChannelCode, "smoothScaleY", 36));
    // Making and initialising the channels does not mark the actor. That happens when the first
    // one is added.
    EXPECT_EQ(actor_->hasSmoothScale, 0);
    ASSERT_TRUE(actor_->AddChannel(first, 0));
    // The second channel goes to the head of the list, yet the first stays primary: the order of
    // adding decides, not the place in the list.
    ASSERT_TRUE(actor_->AddChannelFirst(second));
    EXPECT_EQ(actor_->hasSmoothScale, 1);
    EXPECT_EQ(first->isPrimary, 1);
    EXPECT_EQ(second->isPrimary, 0);
}

// The first channel of the kind found by walking the list in order.
Channel* WalkForKind(const Actor* actor, int32_t kind) {
    // Asks the list itself at each step and keeps nothing between calls, so its answer is right
    // however the list was changed. The random test below measures FindChannelByKind against it.
    for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
        auto* c = static_cast<Channel*>(actor->channels->GetAt(i));
        if (c && c->kind == kind) return c;
    }
    return nullptr;
}

// Many smooth-scale channels after many others: each finds the primary one
// already there, and only the first is primary.
TEST_F(ActorChannelsTest, ManySmoothScaleChannelsAfterManyOthers) {
    // If each smooth-scale channel had to walk past the 40000 others, the second loop would take
    // at least 1.6 billion steps. At this size a slow lookup shows in the running time.
    constexpr int32_t kEach = 40000;
    for (int32_t i = 0; i < kEach; ++i) ASSERT_TRUE(actor_->AddChannel(Make(kRotateXChannelCode, "r", 1), 1));
    std::vector<SmoothScaleChannel*> smooth;
    for (int32_t i = 0; i < kEach; ++i) {
        smooth.push_back(static_cast<SmoothScaleChannel*>(Make(kSmoothScaleChannelCode, "s", 36)));
        ASSERT_TRUE(actor_->AddChannel(smooth.back(), 1));
    }
    EXPECT_EQ(smooth.front()->isPrimary, 1);
    // Adding up the marks catches a second primary anywhere among the 40000, not just at the
    // front.
    int32_t primaries = 0;
    for (const SmoothScaleChannel* c : smooth) primaries += c->isPrimary;
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(actor_->FindChannelByKind(36), smooth.front());
}

// Many alternate geometries of an actor whose geometry switch comes after
// many channels: each sets the switch's maximum to the count so far.
TEST_F(ActorChannelsTest, ManyAlternateGeometriesSetTheSwitchMaximum) {
    constexpr int32_t kEach = 40000;
    for (int32_t i = 0; i < kEach; ++i) ASSERT_TRUE(actor_->AddChannel(Make(kRotateXChannelCode, "r", 1), 1));
    Channel* geom = Make(kValueParmChannelCode, "geomChan", Actor::kGeomSwitchKind);
    ASSERT_TRUE(actor_->AddChannel(geom, 1));
    actor_->AddAlternateGeom(new AlternateGeom);
    EXPECT_EQ(geom->maxValue, 1.0f);
    // Starts at 1 because one geometry is already in. The final maximum of 40000 is exact in a
    // float, so it can be compared directly.
    for (int32_t i = 1; i < kEach; ++i) actor_->AddAlternateGeom(new AlternateGeom);
    EXPECT_EQ(actor_->AlternateGeomCount(), kEach);
    EXPECT_EQ(geom->maxValue, static_cast<float>(kEach));
}

// The first channel of a kind follows channels added ahead of it, its own
// removal and changes of kind.
TEST_F(ActorChannelsTest, FirstOfAKindFollowsTheList) {
    // The padding has kind 1, so it cannot answer for the kinds asked about below, and it puts a
    // far down the list.
    for (int32_t i = 0; i < 50; ++i) actor_->AddChannel(Make(kRotateXChannelCode, "pad", 1), 1);
    Channel* a = Make(kRotateYChannelCode, "a", 7);
    actor_->AddChannel(a, 1);
    EXPECT_EQ(actor_->FindChannelByKind(7), a);
    EXPECT_EQ(actor_->FindChannelByKind(8), nullptr);

    // Added after: the answer stays; added ahead: the new one.
    Channel* later = Make(kRotateYChannelCode, "later", 7);
    actor_->AddChannel(later, 1);
    EXPECT_EQ(actor_->FindChannelByKind(7), a);
    Channel* front = Make(kRotateYChannelCode, "front", 7);
    actor_->AddChannelFirst(front);
    EXPECT_EQ(actor_->FindChannelByKind(7), front);
    // A morph goes after the deformer-prop channel, ahead of a.
    actor_->AddChannelFirst(Make(kDeformerPropChannelCode, "deformer", 0));
    Channel* morph = Make(kTargetGeomChannelCode, "morph", 42);
    actor_->AddChannel(morph, 1);
    EXPECT_EQ(actor_->FindChannelByKind(42), morph);
    Channel* ahead = Make(kTargetGeomChannelCode, "ahead", 42);
    actor_->AddChannel(ahead, 0);
    // Place 2, directly behind the deformer-prop channel, although the other morph stands at the
    // end of the list.
    EXPECT_EQ(actor_->channels->GetAt(2), ahead);
    EXPECT_EQ(actor_->FindChannelByKind(42), ahead);

    // Removal hands the kind on to the next in list order.
    actor_->RemoveChannel(front);
    EXPECT_EQ(actor_->FindChannelByKind(7), a);
    actor_->RemoveChannel(ahead);
    EXPECT_EQ(actor_->FindChannelByKind(42), morph);

    // Changes of kind, through Init and through a copy.
    Channel* pad = static_cast<Channel*>(actor_->channels->GetAt(10));
    // The kind changes while the channel stays in the list, with no call on the actor. The lookup
    // still has to notice it.
    pad->Init("pad", 1, 7, actor_, 0);
    EXPECT_EQ(actor_->FindChannelByKind(7), pad);
    EXPECT_EQ(actor_->FindChannelByKind(8), nullptr);
    pad->Init("pad", 1, 8, actor_, 0);
    EXPECT_EQ(actor_->FindChannelByKind(7), a);
    EXPECT_EQ(actor_->FindChannelByKind(8), pad);
    a->CopyFrom(*morph);  // a, ahead of the appended morph, takes its kind
    // Now that a has the morph's kind, the next channel of kind 7 is the one right after it.
    EXPECT_EQ(actor_->FindChannelByKind(7), later);
    EXPECT_EQ(actor_->FindChannelByKind(42), a);
    // The list changed behind the actor's back.
    actor_->channels->MoveTo(pad, actor_->channels->Count());
    actor_->channels->MoveTo(actor_->FindChannelByKind(7), 1);
    EXPECT_EQ(actor_->FindChannelByKind(8), pad);
    EXPECT_EQ(actor_->FindChannelByKind(7), actor_->channels->GetAt(1));
}

// One script of changes, on a short list (walked) and a long one; after each
// step every kind gives what the walk gives.
TEST_F(ActorChannelsTest, FirstOfAKindAgreesWithTheWalk) {
    for (int32_t padding : {0, 60}) {
        Actor* actor = NewActor(padding ? "long" : "short");
        auto make = [&](TypeCode code, int32_t kind) {
            auto* c = static_cast<Channel*>(CreateObjectByType(code, scene_.get(), nullptr));
            c->Init("c", 1, kind, actor, 0);
            return c;
        };
        for (int32_t i = 0; i < padding; ++i) actor->AddChannel(make(kRotateXChannelCode, 1), 1);
        // A fixed seed, and a plain remainder in place of a library distribution, give the same
        // script on each run, so a failing step can be reached again.
        std::mt19937 random(36);
        auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        auto any = [&]() { return static_cast<Channel*>(actor->channels->GetAt(1 + pick(actor->channels->Count()))); };
        const TypeCode codes[] = {kRotateXChannelCode, kTargetGeomChannelCode, kDeformerPropChannelCode};
        std::vector<Channel*> outside;  // taken out by the list itself, still alive
        for (int32_t step = 0; step < 3000; ++step) {
            // Kinds 2 to 6 are given out and 1 belongs to the padding. The check below also asks
            // for 7, which no step sets, so a miss is covered as well.
            const int32_t kind = 2 + pick(5);
            const int32_t count = actor->channels->Count();
            switch (pick(8)) {
                case 0: actor->AddChannel(make(codes[pick(3)], kind), pick(2)); break;
                case 1: actor->AddChannelFirst(make(kRotateYChannelCode, kind)); break;
                case 2:
                    // Removal needs more than five channels above the padding, so the long list
                    // stays long for the whole script.
                    if (count > padding + 5) actor->RemoveChannel(any());
                    break;
                case 3: any()->Init("c", 1, kind, actor, 0); break;
                case 4:
                    // Both picks may be the same channel, so copying a channel onto itself is
                    // among the steps.
                    if (count > 0) any()->CopyFrom(*any());
                    break;
                case 5:
                    if (count > 0) actor->channels->MoveTo(any(), 1 + pick(count));
                    break;
                case 6:
                    if (count > padding + 5) {
                        Channel* c = any();
                        // Taken out through the list and not the actor, which leaves the channel
                        // alive. It must be kept in outside, or nothing would put it back or
                        // delete it.
                        actor->channels->Remove(c);
                        outside.push_back(c);
                    } else if (!outside.empty()) {
                        actor->AddChannel(outside.back(), 1);
                        outside.pop_back();
                    }
                    break;
                default:
                    if (!outside.empty()) {
                        // The kind changes while the channel is in no list, so whatever was known
                        // of it before its removal no longer holds when it is added again.
                        outside.back()->Init("c", 1, kind, actor, 0);
                        actor->AddChannel(outside.back(), pick(2));
                        outside.pop_back();
                    }
            }
            for (int32_t asked = 1; asked <= 7; ++asked) {
                ASSERT_EQ(actor->FindChannelByKind(asked), WalkForKind(actor, asked))
                    << "padding " << padding << ", step " << step << ", kind " << asked;
            }
        }
        // These channels are in no list at the end, so they are deleted here.
        for (Channel* c : outside) delete c;
    }
}

TEST_F(ActorChannelsTest, MorphFromGeometry) {
    const Vec3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    actor_->geometry = NewGeometry(32);
    AddPolygonWithVertices(actor_->geometry, corners, 0, 3, kPolygonFace, nullptr);
    Geometry* target = NewGeometry(32);
    // Only the second corner differs, raised by 0.25 in y. That is why the morph is expected to
    // hold a single delta.
    const Vec3 moved[3] = {{0, 0, 0}, {1, 0.25f, 0}, {0, 0, 1}};
    AddPolygonWithVertices(target, moved, 0, 3, kPolygonFace, nullptr);

    Channel* morph = actor_->CreateMorphFromGeometry(target, "Smile");
    ASSERT_NE(morph, nullptr);
    EXPECT_STREQ(morph->internalName, "Smile");
    EXPECT_EQ(morph->kind, 42);
    EXPECT_EQ(morph->trackingScale, 0.01f);
    EXPECT_EQ(morph->secondScale, 0.01f);
    EXPECT_EQ(actor_->FindChannelByName("Smile"), morph);
    EXPECT_EQ(static_cast<TargetGeomChannel*>(morph)->deltaCount, 1);

    // No target: nothing is added.
    EXPECT_EQ(actor_->CreateMorphFromGeometry(nullptr, "Frown"), nullptr);
    EXPECT_EQ(actor_->FindChannelByName("Frown"), nullptr);
    // The morph does not take the target over, so the test frees it.
    FreeGeometry(target);
}

TEST_F(ActorChannelsTest, ConstantMorphsBakeIntoTheMesh) {
    const Vec3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    actor_->geometry = NewGeometry(32);
    AddPolygonWithVertices(actor_->geometry, corners, 0, 3, kPolygonFace, nullptr);
    // The mesh is there but no morph yet, so there is nothing to bake.
    EXPECT_FALSE(actor_->BakeConstantMorphs());
    auto add = [&](const char* name) {
        auto* m = new LiftMorph;
        m->Init(name, 1, 42, actor_, 0);
        actor_->AddChannel(m, 1);
        return m;
    };
    add("zero");  // all keys 0: left alone
    LiftMorph* varying = add("varying");
    // Values 1 at frame 0 and 2 at frame 5 make this morph change over time, which keeps it out of
    // the mesh.
    varying->SetValueAtFrame(1.0f, 0);
    varying->SetValueAtFrame(2.0f, 5);
    EXPECT_FALSE(actor_->BakeConstantMorphs());
    LiftMorph* constant = add("constant");
    constant->SetValue(0.5f);
    EXPECT_TRUE(actor_->BakeConstantMorphs());
    // Exactly the 0.5 of the constant morph. The varying one, with 1 or 2, has added nothing.
    EXPECT_EQ(actor_->geometry->vertices[1].y, 0.5f);
}


using ActorMorphFilesTest = ActorFilesTest;

TEST_F(ActorMorphFilesTest, MorphTargetsFromFiles) {
    Actor* a = NewProp("card");
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    const std::string lifted = VorizFile("lifted.obj", kLiftedSquareObj);
    // Emptied before each load, so the numbers compared afterwards belong to that load alone.
    owner_.sceneMessages.clear();
    Channel* morph = a->LoadMorphTarget(lifted.c_str(), "lift", 0, 0);
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->kind, Actor::kMorphTargetKind);
    auto* target = static_cast<TargetGeomChannel*>(morph);
    // The lifted square differs from the actor's in one vertex, so one delta is kept, with its
    // index and an offset of 0.5 in z.
    ASSERT_EQ(target->deltaCount, 1);
    EXPECT_EQ(target->deltaIndices[0], 2);
    EXPECT_EQ(target->deltas[0].z, 0.5f);
    // A load that works sends 1117 and then 1119. The two failing loads below stop after 1117, so
    // the second number marks success.
    EXPECT_EQ(owner_.SceneMessageNumbers(), (std::vector<int32_t>{1117, 1119}));

    owner_.sceneMessages.clear();
    EXPECT_EQ(a->LoadMorphTarget("T:\\Voriz\\none.obj", "none", 0, 0), nullptr);
    EXPECT_EQ(owner_.SceneMessageNumbers(), (std::vector<int32_t>{1117}));
    EXPECT_EQ(sink_.texts.size(), 1u);
    // A target of another vertex count makes no morph.
    const std::string tri = VorizFile("tri.obj", kTriangleObj);
    owner_.sceneMessages.clear();
    EXPECT_EQ(a->LoadMorphTarget(tri.c_str(), "tri", 0, 0), nullptr);
    EXPECT_EQ(owner_.SceneMessageNumbers(), (std::vector<int32_t>{1117}));
}

}  // namespace
