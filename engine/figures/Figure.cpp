#include "engine/figures/Figure.h"

#include <cstring>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

Figure::Figure(Scene* owningScene, EngineOwner* engineOwner) : SceneObject(kFigureCode, owningScene, engineOwner) {
    actors = new (std::nothrow) ObjList;
    if (!actors) OutOfMemoryFlag() = 1;
}

Figure::~Figure() {
    if (actors) {
        while (actors->Count() > 0) {
            auto* actor = static_cast<Actor*>(actors->PopFront());
            if (!actor) continue;
            actor->figure = nullptr;
            delete actor;
        }
        delete actors;
        actors = nullptr;
    }
    rootActor = nullptr;
    while (materials) {
        MaterialRecord* next = materials->next;
        FreeMaterialRecord(materials);
        materials = next;
    }
}

void Figure::Init(const char* name) {
    CopyFixedText(displayName, name);
    CopyFixedText(internalName, name);
    setting = kNewFigureSetting;
    visible = 1;
    displayOn = 1;
}

int32_t Figure::NotifyOwner(int32_t message, int32_t) { return owner ? owner->FigureNotify(this, message) : 0; }

bool Figure::AddActor(Actor* actor) {
    if (!actor || !actors) return false;
    if (!actors->Contains(actor)) {
        const int32_t before = actors->Count();
        if (actors->Append(actor) == before) return false;
    }
    actor->SetFigure(this);
    if (scene) scene->MarkActorAdded();
    return true;
}

bool Figure::AddActorFirst(Actor* actor) {
    if (!actor || !actors) return false;
    if (!actors->Contains(actor) && !actors->InsertAt(actor, 1)) return false;
    actor->SetFigure(this);
    if (scene) scene->MarkActorAdded();
    return true;
}

void Figure::RemoveActor(Actor* actor) {
    if (!actors || !actor) return;
    if (const int32_t at = actors->IndexOf(actor)) actors->RemoveAt(at);
    if (rootActor == actor) rootActor = nullptr;
    if (scene) scene->NotifyOwner(kMessageFigureEdited, 0);
}

MaterialRecord* Figure::AddMaterial(const char* name) {
    MaterialRecord* record = CreateMaterialRecord();
    if (!record) return nullptr;
    CopyFixedText(record->name, name);
    MaterialRecord** tail = &materials;
    while (*tail) tail = &(*tail)->next;
    *tail = record;
    return record;
}

bool Figure::FindMaterial(const char* name, MaterialRecord** out) const {
    *out = nullptr;
    if (!name) return false;
    for (MaterialRecord* m = materials; m; m = m->next) {
        if (std::strcmp(m->name, name) == 0) {
            *out = m;
            return true;
        }
    }
    return false;
}
