// Figure materials: random default colours (from the scene's generator), the figure's chain of records
// kept in step with its actors' meshes, and the default material.
#include "engine/figures/FigureMaterials.h"

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/RandomNumbers.h"
#include "engine/scene/Scene.h"
#include "platform/crt/CrtRand.h"

namespace {

// Gives the meshes of a figure their material records and holds the access to the colours of its
// default material. SyncMaterials walks the entries of an actor's geometry and then of its
// trackingBox: an entry whose name the figure already knows takes that record, while a new name
// goes through CreateMaterial, which adds a record and colours it at random. The draws use a
// generator state of their own, so creating materials does not disturb other users of the
// process's random numbers.
constexpr double kSpecularMax = 0.2;

void SetColour(float* colour, float red, float green, float blue) {
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
    colour[3] = 1.0f;
}

// Each component is multiplied by the fourth one: a stored (0.5, 1, 0) with a fourth component of
// 0.5 reads as 0.25, 0.5 and 0. Colours written by SetColour come back as given, since it stores 1
// there.
void GetColour(const float* colour, float* red, float* green, float* blue) {
    if (red) *red = colour[0] * colour[3];
    if (green) *green = colour[1] * colour[3];
    if (blue) *blue = colour[2] * colour[3];
}

float RandomComponent(double high) { return static_cast<float>(RandomInRange(0.0, high)); }

void SyncGeometryMaterials(Figure& figure, Geometry* geometry) {
    if (!geometry || !geometry->materials) return;
    for (int32_t k = 0; k < geometry->materialCount; ++k) {
        GeometryMaterialEntry& entry = geometry->materials[k];
        MaterialRecord* found = nullptr;
        if (figure.FindMaterial(entry.name, &found))
            entry.record = found;
        else
            figure.CreateMaterial(&entry);
    }
}

}  // namespace

void RandomizeMaterialColours(MaterialRecord* record, Scene* scene) {
    if (!record) return;
    // The draws go to the scene's generator; the process's is put back.
    CrtRandState* const process = SetCrtRandState(scene ? &scene->materialColours : &GetFiguresState().materialColours);
    // The calls run in this order: red, green, blue of Kd, then of Ks.
    const float kdRed = RandomComponent(1.0);
    const float kdGreen = RandomComponent(1.0);
    const float kdBlue = RandomComponent(1.0);
    // The draws are held in locals because C++ leaves the evaluation order of function arguments
    // open; drawn inside this call, one generator state could give different colours.
    SetColour(record->KdColor, kdRed, kdGreen, kdBlue);
    SetColour(record->KaColor, 0.0f, 0.0f, 0.0f);
    const float ksRed = RandomComponent(kSpecularMax);
    const float ksGreen = RandomComponent(kSpecularMax);
    const float ksBlue = RandomComponent(kSpecularMax);
    SetColour(record->KsColor, ksRed, ksGreen, ksBlue);
    // Every path after the swap must reach this line, or the process would go on drawing from the
    // material generator.
    SetCrtRandState(process);
}

void Figure::CreateMaterial(GeometryMaterialEntry* entry) {
    if (!entry) return;
    MaterialRecord* record = AddMaterial(entry->name);
    if (!record) return;
    RandomizeMaterialColours(record, scene);
    entry->record = record;
}

void Figure::SyncMaterials(Actor* actor) {
    // A geometry without material entries ends the call here, so its trackingBox is not synced
    // either.
    if (!actor || !actor->geometry || actor->geometry->materialCount < 1 || !actor->geometry->materials) return;
    SyncGeometryMaterials(*this, actor->geometry);
    SyncGeometryMaterials(*this, actor->trackingBox);
}

void Figure::SetDefaultKdColor(float red, float green, float blue) {
    SetColour(defaultMaterial.KdColor, red, green, blue);
}
void Figure::SetDefaultKsColor(float red, float green, float blue) {
    SetColour(defaultMaterial.KsColor, red, green, blue);
}
void Figure::SetDefaultTextureColor(float red, float green, float blue) {
    SetColour(defaultMaterial.TextureColor, red, green, blue);
}
void Figure::GetDefaultKdColor(float* red, float* green, float* blue) const {
    GetColour(defaultMaterial.KdColor, red, green, blue);
}
void Figure::GetDefaultKsColor(float* red, float* green, float* blue) const {
    GetColour(defaultMaterial.KsColor, red, green, blue);
}
void Figure::GetDefaultTextureColor(float* red, float* green, float* blue) const {
    GetColour(defaultMaterial.TextureColor, red, green, blue);
}

void Figure::CopyDefaultMaterial(MaterialRecord* out) const {
    if (out) CopyMaterialRecord(out, &defaultMaterial);
}
