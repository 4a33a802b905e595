// Scenes built in code for the scene-pass tests: props, cameras and lights
// at universe level, figures with body parts, and the localised standard
// names the passes compare against.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/scene/Scene.h"

template <class T>
T* Named(T* object, const char* internal, const char* display = nullptr) {
    std::strncpy(object->internalName, internal, sizeof object->internalName - 1);
    std::strncpy(object->displayName, display ? display : internal, sizeof object->displayName - 1);
    return object;
}

// A universe-level actor of the given class, appended to the scene's list.
template <class T = Prop>
T* AddUniverseActor(Scene& scene, const char* internal, const char* display = nullptr) {
    T* actor;
    if constexpr (std::is_base_of_v<Prop, T>)
        actor = new T(kPropCode, &scene, nullptr);
    else
        actor = new T(&scene, nullptr);
    Named(actor, internal, display);
    scene.actors->Append(actor);
    if (actor->GetTypeCode() == kLightCode) scene.RegisterLight(actor);
    return actor;
}

// A universe-level prop of a class built from (scene, owner).
template <class T>
T* AddOwnProp(Scene& scene, const char* name) {
    T* actor = Named(new T(&scene, nullptr), name);
    scene.actors->Append(actor);
    return actor;
}

inline Figure* AddFigure(Scene& scene, const char* name) {
    auto* figure = new Figure(&scene, nullptr);
    figure->Init(name);
    scene.figures->Append(figure);
    return figure;
}

// A body part of the figure; the first part becomes the figure's root.
template <class T = BodyPartActor>
T* AddPart(Figure* figure, const char* internal, const char* display = nullptr) {
    auto* part = new T(figure->scene, nullptr);
    Named(part, internal, display);
    figure->AddActor(part);
    if (!figure->rootActor) figure->rootActor = part;
    return part;
}

// Fresh name buffers with the canonical standard part names and the
// default names of list 1030.
class StandardNames {
public:
    StandardNames() {
        static const char* const kParts[] = {"BODY",   "head",     "neck",  "chest", "abdomen", "hip",
                                             "lThigh", "lShin",    "lFoot", "rThigh", "rShin",  "rFoot",
                                             "lShldr", "lForeArm", "lHand", "rShldr", "rForeArm", "rHand"};
        for (int16_t i = 0; i < 18; ++i) SetLocalizedNameForTesting(1024, static_cast<int16_t>(i + 1), kParts[i]);
        SetLocalizedNameForTesting(1030, 1, "Figure");
        SetLocalizedNameForTesting(1030, 4, "Universe");
    }

private:
    NamesStateScope names_;
};
