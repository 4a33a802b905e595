#include "engine/scene/ObjectFactory.h"

#include <new>

#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ValueOperation.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kJointFactorA = 1.0f;
constexpr float kJointFactorB = 0.1f;

SceneObject* Made(SceneObject* object) {
    if (!object) OutOfMemoryFlag() = 1;
    return object;
}

SceneObject* MakeFigure(TypeCode, Scene* scene, EngineOwner* owner) {
    return Made(new (std::nothrow) Figure(scene, owner));
}

SceneObject* MakeBodyPart(TypeCode, Scene* scene, EngineOwner* owner) {
    auto* actor = new (std::nothrow) BodyPartActor(scene, owner);
    if (actor) actor->InitDefaults();
    return Made(actor);
}

template <class T>
SceneObject* MakeActor(TypeCode, Scene* scene, EngineOwner* owner) {
    return Made(new (std::nothrow) T(scene, owner));
}

// The owner argument is not passed on to a mirror.
SceneObject* MakeMirror(TypeCode, Scene* scene, EngineOwner*) {
    return Made(new (std::nothrow) MirrorActor(scene));
}

// 0xC0000 and 0xC0006 both make a prop of code 0xC0006.
SceneObject* MakeProp(TypeCode, Scene* scene, EngineOwner* owner) {
    return Made(new (std::nothrow) Prop(kPropCode, scene, owner));
}

// Channels are made with no owner and no scene.
template <class T>
SceneObject* MakeChannel(TypeCode, Scene*, EngineOwner*) {
    return Made(new (std::nothrow) T);
}

SceneObject* MakeJointChannel(TypeCode, Scene*, EngineOwner*) {
    auto* joint = new (std::nothrow) JointChannel;
    if (joint) {
        joint->jointFactorA = kJointFactorA;
        joint->jointFactorB = kJointFactorB;
        joint->SetAngles(270.0f, 180.0f, 90.0f, 0.0f);
    }
    return Made(joint);
}

template <class T>
SceneObject* MakeValueOperation(TypeCode code, Scene* scene, EngineOwner* owner) {
    return Made(new (std::nothrow) T(code, scene, owner));
}

constexpr ObjectFactoryRow kFactoryTable[] = {
    {kFigureCode, MakeFigure},
    {kBodyPartCode, MakeBodyPart},
    {kCameraCode, MakeActor<Camera>},
    {kLightCode, MakeActor<Light>},
    {kMirrorActorCode, MakeMirror},
    {kPropFamily, MakeProp},
    {kPropCode, MakeProp},
    {kCurvePropFamily, MakeActor<CurveProp>},
    {kCurvePropCode, MakeActor<CurveProp>},
    {BaseProp::kCode, MakeActor<BaseProp>},
    {MagnetDeformerProp::kCode, MakeActor<MagnetDeformerProp>},
    {WaveDeformerProp::kCode, MakeActor<WaveDeformerProp>},
    {SphereZoneProp::kCode, MakeActor<SphereZoneProp>},
    {Spheres2ZoneProp::kCode, MakeActor<Spheres2ZoneProp>},
    {0x80008, MakeChannel<PlainChannel<0x80008>>},
    {0x80009, MakeChannel<PlainChannel<0x80009>>},
    {0x8000A, MakeChannel<PlainChannel<0x8000A>>},
    {0x8000B, MakeChannel<PlainChannel<0x8000B>>},
    {0x8000C, MakeChannel<PlainChannel<0x8000C>>},
    {0x8000D, MakeChannel<PlainChannel<0x8000D>>},
    {0x8000E, MakeChannel<PlainChannel<0x8000E>>},
    {0x8000F, MakeChannel<PlainChannel<0x8000F>>},
    {0x80010, MakeChannel<PlainChannel<0x80010>>},
    {0x80011, MakeChannel<PlainChannel<0x80011>>},
    {0x80012, MakeChannel<PlainChannel<0x80012>>},
    {0x80013, MakeChannel<PlainChannel<0x80013>>},
    {0x80014, MakeChannel<PlainChannel<0x80014>>},
    {0x80015, MakeChannel<PlainChannel<0x80015>>},
    {0x80016, MakeChannel<PlainChannel<0x80016>>},
    {0x80017, MakeChannel<PlainChannel<0x80017>>},
    {0x8001A, MakeChannel<PlainChannel<0x8001A>>},
    {0x8001B, MakeChannel<PlainChannel<0x8001B>>},
    {0x8001C, MakeChannel<PlainChannel<0x8001C>>},
    {0x8001E, MakeChannel<PlainChannel<0x8001E>>},
    {0x8001F, MakeChannel<PlainChannel<0x8001F>>},
    {0x80020, MakeChannel<PlainChannel<0x80020>>},
    {0x80021, MakeChannel<PlainChannel<0x80021>>},
    {0x80022, MakeChannel<PlainChannel<0x80022>>},
    {0x80023, MakeChannel<PlainChannel<0x80023>>},
    {0x80040, MakeChannel<PlainChannel<0x80040>>},
    {0x80041, MakeChannel<PlainChannel<0x80041>>},
    {0x80042, MakeChannel<PlainChannel<0x80042>>},
    {0x80044, MakeChannel<PlainChannel<0x80044>>},
    {0x80045, MakeChannel<PlainChannel<0x80045>>},
    {0x80046, MakeChannel<PlainChannel<0x80046>>},
    {0x80047, MakeChannel<PlainChannel<0x80047>>},
    {0x80048, MakeChannel<PlainChannel<0x80048>>},
    {0x80049, MakeChannel<PlainChannel<0x80049>>},
    {0x8004A, MakeChannel<PlainChannel<0x8004A>>},
    {0x8004B, MakeChannel<PlainChannel<0x8004B>>},
    {0x8004C, MakeChannel<PlainChannel<0x8004C>>},
    {0x8004D, MakeChannel<PlainChannel<0x8004D>>},
    {0x8004E, MakeChannel<PlainChannel<0x8004E>>},
    {0x8004F, MakeChannel<PlainChannel<0x8004F>>},
    {0x8005C, MakeChannel<PlainChannel<0x8005C>>},
    {PropagatingScaleChannel::kCode, MakeChannel<PropagatingScaleChannel>},
    {ScaleChannel::kCode, MakeChannel<ScaleChannel>},
    {RotateXChannel::kCode, MakeChannel<RotateXChannel>},
    {RotateYChannel::kCode, MakeChannel<RotateYChannel>},
    {RotateZChannel::kCode, MakeChannel<RotateZChannel>},
    {ScaleXChannel::kCode, MakeChannel<ScaleXChannel>},
    {ScaleYChannel::kCode, MakeChannel<ScaleYChannel>},
    {ScaleZChannel::kCode, MakeChannel<ScaleZChannel>},
    {TranslateXChannel::kCode, MakeChannel<TranslateXChannel>},
    {TranslateYChannel::kCode, MakeChannel<TranslateYChannel>},
    {TranslateZChannel::kCode, MakeChannel<TranslateZChannel>},
    {TargetGeomChannel::kCode, MakeChannel<TargetGeomChannel>},
    {DeformerPropChannel::kCode, MakeChannel<DeformerPropChannel>},
    {ValueParmChannel::kCode, MakeChannel<ValueParmChannel>},
    {PointAtChannel::kCode, MakeChannel<PointAtChannel>},
    {RuntimeLinkChannel::kCode, MakeChannel<RuntimeLinkChannel>},
    {SmoothScaleChannel::kCode, MakeChannel<SmoothScaleChannel>},
    {UnnamedZoneChannel::kCode, MakeChannel<UnnamedZoneChannel>},
    {CurveChannel::kCode, MakeChannel<CurveChannel>},
    {kJointChannelCode, MakeJointChannel},
    {kHandGraspChannelCode, MakeChannel<HandPoseChannel<kHandGraspChannelCode>>},
    {kThumbGraspChannelCode, MakeChannel<HandPoseChannel<kThumbGraspChannelCode>>},
    {kHandSpreadChannelCode, MakeChannel<HandPoseChannel<kHandSpreadChannelCode>>},
    {0x280061, MakeChannel<MaterialChannelOf<0x280061>>},
    {0x280062, MakeChannel<MaterialChannelOf<0x280062>>},
    {0x280063, MakeChannel<MaterialChannelOf<0x280063>>},
    {0x280064, MakeChannel<MaterialChannelOf<0x280064>>},
    {0x280065, MakeChannel<MaterialChannelOf<0x280065>>},
    {0x280066, MakeChannel<MaterialChannelOf<0x280066>>},
    {0x280067, MakeChannel<MaterialChannelOf<0x280067>>},
    {0x280068, MakeChannel<MaterialChannelOf<0x280068>>},
    {0x280069, MakeChannel<MaterialChannelOf<0x280069>>},
    {0x28006A, MakeChannel<MaterialChannelOf<0x28006A>>},
    {0x28006B, MakeChannel<MaterialChannelOf<0x28006B>>},
    {0x28006C, MakeChannel<MaterialChannelOf<0x28006C>>},
    {0x28006D, MakeChannel<MaterialChannelOf<0x28006D>>},
    {0x28006E, MakeChannel<MaterialChannelOf<0x28006E>>},
    {0x28006F, MakeChannel<MaterialChannelOf<0x28006F>>},
    {0x280070, MakeChannel<MaterialChannelOf<0x280070>>},
    {0x280071, MakeChannel<MaterialChannelOf<0x280071>>},
    {0x280072, MakeChannel<MaterialChannelOf<0x280072>>},
    {0x280073, MakeChannel<MaterialChannelOf<0x280073>>},
    {0x280074, MakeChannel<MaterialChannelOf<0x280074>>},
    {0x280075, MakeChannel<MaterialChannelOf<0x280075>>},
    {kValueOpPlusCode, MakeValueOperation<ValueOpPlus>},
    {kValueOpMinusCode, MakeValueOperation<ValueOpMinus>},
    {kValueOpTimesCode, MakeValueOperation<ValueOpTimes>},
    {kValueOpDivideByCode, MakeValueOperation<ValueOpDivideBy>},
    {kValueOpDivideIntoCode, MakeValueOperation<ValueOpDivideInto>},
    {kValueOpDeltaAddCode, MakeValueOperation<ValueOpDeltaAdd>},
};

}  // namespace

std::span<const ObjectFactoryRow> ObjectFactoryTable() { return kFactoryTable; }

SceneObject* CreateObjectByType(TypeCode code, Scene* scene, EngineOwner* owner) {
    if (!scene) scene = CurrentScene();
    if (ObjectFactoryHookFn hook = GetSceneState().ObjectFactoryHook) {
        if (SceneObject* object = hook(code, scene, owner)) return object;
    }
    for (const ObjectFactoryRow& row : kFactoryTable) {
        if (row.code == code) return row.make(code, scene, owner);
    }
    return nullptr;
}
