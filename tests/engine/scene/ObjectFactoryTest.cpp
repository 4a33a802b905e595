/*
 * Builds an object for each type code the factory accepts and checks its class, stored code and
 * default fields, then probes the factory's other paths: refused codes, a null scene, the hook and
 * class-specific set-up. AllCodes holds the expected mapping; the first test walks it through
 * CreateObjectByType and ties its size to kAcceptedTypeCodes and to the two production tables, so
 * a code added on one side alone fails. Results come back as raw pointers and go into unique_ptr,
 * except where the hook's answer belongs to the test.
 */
#include "engine/scene/ObjectFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <typeinfo>

#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ValueOperation.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ObjectFactoryTest : public ModelTest {};

// Picks which default fields the first test checks, since the families differ in whether the
// factory hands them the scene and the owner.
enum class Family { Figure, Actor, Channel, ValueOp };

// One row of the expected mapping. code and made differ just for the two family codes, which are
// answered with a concrete one: kPropFamily gives kPropCode.
struct CodeCase {
    TypeCode code;
    TypeCode made;  // the code of the object made
    Family family;
    // A plain function pointer is enough, because the instances of Is and Exactly share one
    // signature whatever class they test for.
    bool (*isClass)(SceneObject*);
};

// Passes for T and for its subclasses, so it suits codes whose exact class the table does not
// spell out. Null gives false, as dynamic_cast of null is null.
template <class T>
bool Is(SceneObject* o) {
    return dynamic_cast<T*>(o) != nullptr;
}

// Exactly this class, not a subclass.
template <class T>
bool Exactly(SceneObject* o) {
    // The null test must come first: typeid of a dereferenced null pointer to a polymorphic class
    // throws std::bad_typeid instead of giving false.
    return o && typeid(*o) == typeid(T);
}

// Lists 105 codes: 43 rows spelled out, 41 from plain and 21 from the material range. A new
// accepted code needs a row here as well as in the factory's tables, and the class total at the
// end of the first test must move with it unless the code makes a class already counted.
std::vector<CodeCase> AllCodes() {
    std::vector<CodeCase> cases = {
        {kFigureCode, kFigureCode, Family::Figure, Exactly<Figure>},
        {kBodyPartCode, kBodyPartCode, Family::Actor, Exactly<BodyPartActor>},
        {kCameraCode, kCameraCode, Family::Actor, Exactly<Camera>},
        {kLightCode, kLightCode, Family::Actor, Exactly<Light>},
        {kMirrorActorCode, kMirrorActorCode, Family::Actor, Exactly<MirrorActor>},
        {kPropFamily, kPropCode, Family::Actor, Exactly<Prop>},
        {kPropCode, kPropCode, Family::Actor, Exactly<Prop>},
        {kCurvePropFamily, kCurvePropCode, Family::Actor, Exactly<CurveProp>},
        {kCurvePropCode, kCurvePropCode, Family::Actor, Exactly<CurveProp>},
        {kBasePropCode, kBasePropCode, Family::Actor, Exactly<BaseProp>},
        {kMagnetDeformerPropCode, kMagnetDeformerPropCode, Family::Actor, Exactly<MagnetDeformerProp>},
        {kWaveDeformerPropCode, kWaveDeformerPropCode, Family::Actor, Exactly<WaveDeformerProp>},
        {kSphereZonePropCode, kSphereZonePropCode, Family::Actor, Exactly<SphereZoneProp>},
        {kSpheres2ZonePropCode, kSpheres2ZonePropCode, Family::Actor, Exactly<Spheres2ZoneProp>},
        {kPropagatingScaleChannelCode, kPropagatingScaleChannelCode, Family::Channel, Exactly<PropagatingScaleChannel>},
        {kScaleChannelCode, kScaleChannelCode, Family::Channel, Exactly<ScaleChannel>},
        {kRotateXChannelCode, kRotateXChannelCode, Family::Channel, Exactly<RotateXChannel>},
        {kRotateYChannelCode, kRotateYChannelCode, Family::Channel, Exactly<RotateYChannel>},
        {kRotateZChannelCode, kRotateZChannelCode, Family::Channel, Exactly<RotateZChannel>},
        {kScaleXChannelCode, kScaleXChannelCode, Family::Channel, Exactly<ScaleXChannel>},
        {kScaleYChannelCode, kScaleYChannelCode, Family::Channel, Exactly<ScaleYChannel>},
        {kScaleZChannelCode, kScaleZChannelCode, Family::Channel, Exactly<ScaleZChannel>},
        {kTranslateXChannelCode, kTranslateXChannelCode, Family::Channel, Exactly<TranslateXChannel>},
        {kTranslateYChannelCode, kTranslateYChannelCode, Family::Channel, Exactly<TranslateYChannel>},
        {kTranslateZChannelCode, kTranslateZChannelCode, Family::Channel, Exactly<TranslateZChannel>},
        {kTargetGeomChannelCode, kTargetGeomChannelCode, Family::Channel, Exactly<TargetGeomChannel>},
        {kHandGraspChannelCode, kHandGraspChannelCode, Family::Channel, Exactly<HandPoseChannel<kHandGraspChannelCode>>},
        {kThumbGraspChannelCode, kThumbGraspChannelCode, Family::Channel, Exactly<HandPoseChannel<kThumbGraspChannelCode>>},
        {kHandSpreadChannelCode, kHandSpreadChannelCode, Family::Channel, Exactly<HandPoseChannel<kHandSpreadChannelCode>>},
        {kDeformerPropChannelCode, kDeformerPropChannelCode, Family::Channel, Exactly<DeformerPropChannel>},
        {kValueParmChannelCode, kValueParmChannelCode, Family::Channel, Exactly<ValueParmChannel>},
        {kPointAtChannelCode, kPointAtChannelCode, Family::Channel, Exactly<PointAtChannel>},
        {kRuntimeLinkChannelCode, kRuntimeLinkChannelCode, Family::Channel, Exactly<RuntimeLinkChannel>},
        {kSmoothScaleChannelCode, kSmoothScaleChannelCode, Family::Channel, Exactly<SmoothScaleChannel>},
        {kJointChannelCode, kJointChannelCode, Family::Channel, Exactly<JointChannel>},
        {kUnnamedZoneChannelCode, kUnnamedZoneChannelCode, Family::Channel, Exactly<ZoneOriginChannel>},
        {kCurveChannelCode, kCurveChannelCode, Family::Channel, Exactly<CurveChannel>},
        {kValueOpPlusCode, kValueOpPlusCode, Family::ValueOp, Exactly<ValueOpPlus>},
        {kValueOpMinusCode, kValueOpMinusCode, Family::ValueOp, Exactly<ValueOpMinus>},
        {kValueOpTimesCode, kValueOpTimesCode, Family::ValueOp, Exactly<ValueOpTimes>},
        {kValueOpDivideByCode, kValueOpDivideByCode, Family::ValueOp, Exactly<ValueOpDivideBy>},
        {kValueOpDivideIntoCode, kValueOpDivideIntoCode, Family::ValueOp, Exactly<ValueOpDivideInto>},
        {kValueOpDeltaAddCode, kValueOpDeltaAddCode, Family::ValueOp, Exactly<ValueOpDeltaAdd>},
    };
    // For these codes Is<Channel> proves just the base class; the stored code and the count of
    // distinct classes, both checked in the first test, carry the rest.
    const TypeCode plain[] = {0x80008, 0x80009, 0x8000A, 0x8000B, 0x8000C, 0x8000D, 0x8000E, 0x8000F, 0x80010,
                              0x80011, 0x80012, 0x80013, 0x80014, 0x80015, 0x80016, 0x80017, 0x8001A, 0x8001B,
                              0x8001C, 0x8001E, 0x8001F, 0x80020, 0x80021, 0x80022, 0x80023, 0x80040, 0x80041,
                              0x80042, 0x80044, 0x80045, 0x80046, 0x80047, 0x80048, 0x80049, 0x8004A, 0x8004B,
                              0x8004C, 0x8004D, 0x8004E, 0x8004F, 0x8005C};
    for (TypeCode c : plain) cases.push_back({c, c, Family::Channel, Is<Channel>});
    // Both ends are included: 0x75 - 0x61 + 1 = 21 codes. The next one, 0x280076, is expected to
    // be refused further down.
    for (TypeCode c = 0x280061; c <= 0x280075; ++c) cases.push_back({c, c, Family::Channel, Is<MaterialChannel>});
    return cases;
}

TEST_F(ObjectFactoryTest, EveryAcceptedCodeConstructsItsClassWithDefaults) {
    RecordingOwner owner;
    Scene scene(nullptr, &owner);
    const std::vector<CodeCase> cases = AllCodes();
    // Checked before the loop, so a list out of step with the factory stops the test at once.
    // Equal sizes would not show equal codes; the loop adds that by building each one.
    ASSERT_EQ(cases.size(), static_cast<size_t>(kAcceptedTypeCodes));
    ASSERT_EQ(ObjectFactoryTable().size() + ChannelClassTable().size(), static_cast<size_t>(kAcceptedTypeCodes));

    std::set<std::string> classes;
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code);
        // The object dies at the end of its loop pass, while scene and owner outlive all of them.
        std::unique_ptr<SceneObject> o(CreateObjectByType(c.code, &scene, &owner));
        ASSERT_NE(o, nullptr);
        const SceneObject& made = *o;
        // typeid on a reference to a polymorphic object gives its dynamic class, so the set
        // collects the classes really made and not SceneObject.
        classes.insert(typeid(made).name());
        EXPECT_TRUE(c.isClass(o.get()));
        EXPECT_EQ(o->typeCode, c.made);
        EXPECT_TRUE(o->IsEngineObject());
        EXPECT_STREQ(o->internalName, "");
        EXPECT_EQ(o->References(), nullptr);
        switch (c.family) {
            case Family::Channel: {
                // Channels get neither the scene nor the owner.
                auto* ch = dynamic_cast<Channel*>(o.get());
                // A failed ASSERT leaves the test here, which is needed because the lines below
                // dereference the cast pointer.
                ASSERT_NE(ch, nullptr);
                EXPECT_EQ(ch->scene, nullptr);
                EXPECT_EQ(ch->owner, nullptr);
                EXPECT_EQ(ch->minValue, -100000.0f);
                EXPECT_EQ(ch->maxValue, 100000.0f);
                EXPECT_EQ(ch->trackingScale, 1.0f);
                EXPECT_EQ(ch->secondScale, 1.0f);
                EXPECT_EQ(ch->keyTrack, nullptr);
                EXPECT_EQ(ch->flags, 0u);
                EXPECT_TRUE(IsKindOf(ch->typeCode, kChannelFamily));
                break;
            }
            case Family::Actor: {
                auto* a = dynamic_cast<Actor*>(o.get());
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->scene, &scene);
                // The mirror actor is the one actor code made without the owner, though the same
                // owner was passed in; its scene is still set.
                EXPECT_EQ(a->owner, c.code == kMirrorActorCode ? nullptr : &owner);
                EXPECT_EQ(a->parent, nullptr);
                EXPECT_EQ(a->figure, nullptr);
                EXPECT_TRUE(IsKindOf(a->typeCode, kActorFamily));
                break;
            }
            case Family::ValueOp: {
                auto* op = dynamic_cast<ValueOperation*>(o.get());
                ASSERT_NE(op, nullptr);
                EXPECT_EQ(op->scene, &scene);
                EXPECT_EQ(op->owner, &owner);
                EXPECT_EQ(op->sourceChannel, nullptr);
                EXPECT_EQ(op->sourceActor, nullptr);
                EXPECT_STREQ(op->sourceFigureName, "");
                EXPECT_STREQ(op->sourceActorName, "");
                EXPECT_STREQ(op->sourceParmName, "");
                break;
            }
            case Family::Figure:
                EXPECT_EQ(o->scene, &scene);
                EXPECT_EQ(o->owner, &owner);
                break;
        }
    }
    // 105 codes make 103 classes, because kPropFamily shares Prop with kPropCode and
    // kCurvePropFamily shares CurveProp with kCurvePropCode. Two other codes sharing a class would
    // lower the total.
    EXPECT_EQ(classes.size(), 103u);
}

// Written with literal values where the first test uses the constants, so a constant changed
// together with its table row is still noticed.
TEST_F(ObjectFactoryTest, FamilyCodesMakeTheirConcreteClass) {
    std::unique_ptr<SceneObject> prop(CreateObjectByType(0xC0000, nullptr, nullptr));
    std::unique_ptr<SceneObject> curve(CreateObjectByType(0x1C0000, nullptr, nullptr));
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(prop->typeCode, 0xC0006u);
    EXPECT_EQ(curve->typeCode, 0x1C0036u);
}

TEST_F(ObjectFactoryTest, CodesOutsideTheTableMakeNothing) {
    // Some of these are near misses: 0x80043 lies between the accepted 0x80042 and 0x80044, and
    // 0x280076 is one past the last material code. A code is thus accepted by exact value, not for
    // falling in a range.
    for (TypeCode code : {0x4000055u, 0x80043u, 0x10001u, 0x8000057u, 0u, 0x40000u, 0x280076u})
        EXPECT_EQ(CreateObjectByType(code, nullptr, nullptr), nullptr) << std::hex << code;
}

TEST_F(ObjectFactoryTest, MissingSceneMeansTheCurrentScene) {
    // Has to be built before the Scene below, since constructing a Scene makes it the current one,
    // as the second half shows.
    std::unique_ptr<SceneObject> none(CreateObjectByType(kPropCode, nullptr, nullptr));
    EXPECT_EQ(none->scene, nullptr);  // no current scene
    Scene scene(nullptr, nullptr);
    // Declared after scene, so it is destroyed first and its scene pointer stays valid for its
    // whole life.
    std::unique_ptr<SceneObject> current(CreateObjectByType(kPropCode, nullptr, nullptr));
    EXPECT_EQ(current->scene, &scene);
}

// The answer and the call log live at namespace scope because RecordingHook is a free function and
// can reach no local of the test.
SceneObject* g_hookAnswer = nullptr;
std::vector<TypeCode> g_hookCalls;
SceneObject* RecordingHook(TypeCode code, Scene*, EngineOwner*) {
    g_hookCalls.push_back(code);
    // Answering one code and returning null for the rest shows both outcomes with a single hook.
    return code == kLightCode ? g_hookAnswer : nullptr;
}

TEST_F(ObjectFactoryTest, HookIsAskedFirstAndANullAnswerFallsThrough) {
    // Lives on the stack, so the pointer the factory returns for it must not go into a unique_ptr
    // as the other results do; it is just compared.
    SceneObject stand_in(kLightCode, nullptr, nullptr);
    g_hookAnswer = &stand_in;
    g_hookCalls.clear();
    GetSceneState().ObjectFactoryHook = RecordingHook;

    EXPECT_EQ(CreateObjectByType(kLightCode, nullptr, nullptr), &stand_in);
    std::unique_ptr<SceneObject> camera(CreateObjectByType(kCameraCode, nullptr, nullptr));
    EXPECT_NE(dynamic_cast<Camera*>(camera.get()), nullptr);
    // The hook is asked even about a code the factory itself refuses: null from both gives null,
    // and the call still appears in the log below.
    EXPECT_EQ(CreateObjectByType(0x4000055, nullptr, nullptr), nullptr);
    EXPECT_EQ(g_hookCalls, (std::vector<TypeCode>{kLightCode, kCameraCode, 0x4000055}));
}

TEST_F(ObjectFactoryTest, SetUpSteps) {
    std::unique_ptr<SceneObject> o(CreateObjectByType(kJointChannelCode, nullptr, nullptr));
    // The cast is unchecked; it holds because the first test requires this code to make exactly a
    // JointChannel.
    auto* joint = static_cast<JointChannel*>(o.get());
    EXPECT_EQ(joint->jointMult, 1.0f);
    EXPECT_EQ(joint->twistEnd, 0.1f);
    float a, b, c, d;
    joint->GetAngles(&a, &b, &c, &d);
    EXPECT_EQ(a, 270.0f);
    EXPECT_EQ(b, 180.0f);
    EXPECT_EQ(c, 90.0f);
    EXPECT_EQ(d, 0.0f);

    std::unique_ptr<SceneObject> delta(CreateObjectByType(kValueOpDeltaAddCode, nullptr, nullptr));
    EXPECT_EQ(static_cast<ValueOpDeltaAdd*>(delta.get())->delta, 0.0f);
}

// The scale differs by code: 10 for the first three, 100 for the next three and 1 for the rest
// tried here. Comparing floats exactly is sound, as these whole numbers have exact float forms.
TEST_F(ObjectFactoryTest, DisplayScale) {
    const struct {
        TypeCode code;
        float scale;
    } cases[] = {{0x8001B, 10.0f}, {0x8001A, 10.0f}, {0x8001C, 10.0f}, {0x80017, 100.0f}, {0x80021, 100.0f},
                 {0x80023, 100.0f}, {0x80010, 1.0f},  {0x80016, 1.0f},  {0x280061, 1.0f}, {kJointChannelCode, 1.0f}};
    for (const auto& c : cases) {
        std::unique_ptr<SceneObject> o(CreateObjectByType(c.code, nullptr, nullptr));
        EXPECT_EQ(static_cast<Channel*>(o.get())->DisplayScale(), c.scale) << std::hex << c.code;
    }
}

TEST_F(ObjectFactoryTest, HandPoseInitAddsTheDriverBit) {
    std::unique_ptr<SceneObject> o(CreateObjectByType(kThumbGraspChannelCode, nullptr, nullptr));
    auto* ch = static_cast<Channel*>(o.get());
    ASSERT_TRUE(ch->Init("thumbGrasp", 1, 36, nullptr, 0x1));
    // Init was given 0x1, so the other bit comes from the class itself: 0x1 | 0x8 = 0x9.
    EXPECT_EQ(ch->flags, 0x9u);
    EXPECT_TRUE(ch->IsHidden());
}

}  // namespace
