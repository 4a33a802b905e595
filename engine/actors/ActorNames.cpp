// Actor names: the display name and the internal name, each at most 31
// characters, kept unique in the scene.
#include "engine/actors/Actor.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

// The copy is cut to the field; the caller's text is never written.
void Actor::SetDisplayName(const char* name, int32_t announce) {
    CopyFixedText(displayName, name);
    if (internalName[0] == '\0') CopyFixedText(internalName, displayName);
    if (scene) {
        scene->NoteActorRenamed(this);
        scene->MakeActorNameUnique(this, announce != 0);
        scene->flags |= kSceneNamesOrHierarchyChanged;
    }
}

void Actor::SetInternalName(const char* name, int32_t announce) {
    CopyFixedText(internalName, name);
    if (scene) {
        scene->NoteActorRenamed(this);
        scene->MakeActorNameUnique(this, announce != 0);
    }
}
