/*
 * Turns a type code into a newly allocated engine object through a static table of codes and small
 * maker functions. CreateObjectByType settles the scene, offers the request to the installed hook,
 * then scans the table and finally asks the channel class table. The makers share one signature so
 * that they fit the table; a maker drops the arguments that its class's constructor does not take,
 * and reports a failed allocation through the shared out-of-memory flag.
 */
#include "engine/scene/ObjectFactory.h"

#include <new>

#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ValueOperation.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"

namespace {

// A null result alone does not tell a failed allocation from an unknown code; the flag raised here
// marks the former.
SceneObject* Made(SceneObject* object) {
    if (!object) OutOfMemoryFlag() = 1;
    return object;
}

SceneObject* MakeFigure(TypeCode, Scene* scene, EngineOwner* owner) {
    return Made(new (std::nothrow) Figure(scene, owner));
}

SceneObject* MakeBodyPart(TypeCode, Scene* scene, EngineOwner* owner) {
    // The nothrow form gives null rather than an exception, so the defaults are set only on a real
    // object.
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
    {kValueOpPlusCode, MakeValueOperation<ValueOpPlus>},
    {kValueOpMinusCode, MakeValueOperation<ValueOpMinus>},
    {kValueOpTimesCode, MakeValueOperation<ValueOpTimes>},
    {kValueOpDivideByCode, MakeValueOperation<ValueOpDivideBy>},
    {kValueOpDivideIntoCode, MakeValueOperation<ValueOpDivideInto>},
    {kValueOpDeltaAddCode, MakeValueOperation<ValueOpDeltaAdd>},
};

}  // namespace

std::span<const ObjectFactoryRow> ObjectFactoryTable() { return kFactoryTable; }

// 20 rows and 85 channel classes give 105. A row added without raising the count stops the build;
// a duplicated code does not by itself, and the scan then uses the first such row.
static_assert(std::size(kFactoryTable) + kChannelClassCount == kAcceptedTypeCodes);

SceneObject* CreateObjectByType(TypeCode code, Scene* scene, EngineOwner* owner) {
    // Done before the hook is asked, so that the hook and the makers get the same scene.
    if (!scene) scene = CurrentScene();
    if (ObjectFactoryHookFn hook = GetSceneState().ObjectFactoryHook) {
        if (SceneObject* object = hook(code, scene, owner)) return object;
    }
    for (const ObjectFactoryRow& row : kFactoryTable) {
        if (row.code == code) return row.make(code, scene, owner);
    }
    if (const ChannelClassInfo* channel = FindChannelClass(code)) return channel->make(code, scene, owner);
    return nullptr;
}
