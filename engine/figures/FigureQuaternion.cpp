// The figure-wide quaternion switch and the figure's key-change mark.
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"

// Passes the quaternion switch to each actor in the figure's list, and records key changes in the
// figure's flags and, if it has one, its scene.
void Figure::SetQuaternionInterpolation(uint8_t on) {
    if (!actors) return;
    for (int32_t i = 1; i <= actors->Count(); ++i)
        if (Actor* actor = ActorInList(actors, i)) actor->SetQuaternionInterpolation(on);
}

void Figure::MarkKeysChanged() {
    figureFlags |= kFigureKeysChanged;
    if (scene) scene->SetChangeFlag01();
}
