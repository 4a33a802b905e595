// Scene operations that the scene reader and writer call: hiding the
// figures' genitals and storing the startup-script reference.
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int32_t kGeomChannelKind = 43;

// The actor of that internal name (instance suffix ignored) among the
// figure's own actors.
Actor* FigureActorNamed(const Figure* figure, const char* name) {
    const ObjList* list = figure->actors;
    if (!list) return nullptr;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        auto* actor = static_cast<Actor*>(list->GetAt(i));
        if (ActorNameMatches(actor, name)) return actor;
    }
    return nullptr;
}

}  // namespace

// Setting the flag hides the parts at once. Clearing it just stores the value; the parts come back
// through ApplyDisableGenitals(true).
void Scene::SetDisableGenitals(uint8_t flag) {
    disableGenitals = flag;
    if (flag) ApplyDisableGenitals(false);
}

void Scene::ApplyDisableGenitals(bool show) {
    Figure* const previous = currentFigure;
    if (figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure) continue;
            // Each figure is made current while its channels and actors are edited; the figure
            // found at the start is put back after the loop.
            currentFigure = figure;
            if (Actor* hip = FigureActorNamed(figure, "hip")) {
                Channel* geometry = hip->FindChannelByKind(kGeomChannelKind);
                // A figure whose hip lacks this channel is left here, so its other part keeps its
                // on-state too.
                if (!geometry) continue;
                // The channel works the opposite way to show: 1 hides, 0 shows. The value is
                // written to the keys and to the initial value alike, so both agree.
                const float value = show ? 0.0f : 1.0f;
                geometry->SetValueAtAllKeys(value);
                geometry->SetInitValue(value);
                geometry->ValueEditedHook();
            }
            if (Actor* genital = FigureActorNamed(figure, "genital")) genital->SetOn(show);
        }
    }
    currentFigure = previous;
    NotifyOwner(kFrameMessage, 0);
}

void Scene::SetStartupScript(int32_t wordA, int32_t wordB, const char* text, int16_t volume, int32_t directory,
                             const char* path) {
    startupScript.wordA = wordA;
    startupScript.wordB = wordB;
    CopyFixedText(startupScript.text, text);
    // A path that is null, empty or exactly two quote characters counts as none, and null is
    // passed on in its place.
    const bool usable = path && path[0] != '\0' && std::strcmp(path, "\"\"") != 0;
    // CopyFixedText keeps the first 255 characters and terminates them.
    CopyFixedText(startupScript.path, usable ? path : nullptr);
    startupScript.volume = volume;
    startupScript.directory = directory;
}
