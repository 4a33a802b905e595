/*
 * Fills one material record of a figure or actor from a block of keyword lines in a scene file.
 * ReadMaterialBlock finds or appends the record by name, makes it the current object of a nested
 * reader, registers the line handlers there and runs the block. The handlers get the record back
 * from that reader and choose the member to store into by comparing keywords, so the current
 * object must be set before the block is read. Afterwards the record is marked settled and, for
 * some file versions, copied over the figure's other materials.
 */
#include "engine/scenefile/MaterialBlockReader.h"

#include <cfloat>
#include <cstring>
#include <memory>
#include <new>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "engine/scenefile/NestedReader.h"
#include "engine/scenefile/SceneReader.h"
#include "engine/scenefile/TextureMapLines.h"

namespace {

using ColorField = float (MaterialRecord::*)[4];
using ValueField = float MaterialRecord::*;

// The block's keywords, in registration order.
constexpr KeywordRegistration kMaterialKeywords[] = {
    {"KaColor", ReadMaterialColor},       {"KdColor", ReadMaterialColor},
    {"KsColor", ReadMaterialColor},       {"TextureColor", ReadMaterialColor},
    {"ReflectionColor", ReadMaterialColor}, {"NsExponent", ReadMaterialValue},
    {"bumpStrength", ReadMaterialValue},  {"reflectionStrength", ReadMaterialValue},
    {"tMin", ReadMaterialValue},          {"tMax", ReadMaterialValue},
    {"tExpo", ReadMaterialValue},         {"ksIgnoreTexture", ReadMaterialSwitch},
    {"reflectThruLights", ReadMaterialSwitch}, {"reflectThruKd", ReadMaterialSwitch},
    {"textureMap", ReadMaterialMap},      {"reflectionMap", ReadMaterialMap},
    {"bumpMap", ReadMaterialMap},         {"transparencyMap", ReadMaterialMap},
    {"textureIndex", ReadMaterialSwitch}, {"bumpIndex", ReadMaterialSwitch},
};
// A new colour, value or switch keyword needs a row in kMaterialKeywords and another in the table
// its handler searches; with the first alone, its numbers are read and then dropped.
static_assert(std::size(kMaterialKeywords) == 20);

constexpr struct {
    const char* keyword;
    ValueField field;
} kValueFields[] = {
    {"NsExponent", &MaterialRecord::NsExponent}, {"bumpStrength", &MaterialRecord::bumpStrength},
    {"reflectionStrength", &MaterialRecord::reflectionStrength}, {"tMin", &MaterialRecord::tMin},
    {"tMax", &MaterialRecord::tMax}, {"tExpo", &MaterialRecord::tExpo},
};

constexpr struct {
    const char* keyword;
    uint32_t bit;
} kSwitchBits[] = {
    {"ksIgnoreTexture", kMaterialKsIgnoreTexture},
    {"reflectThruLights", kMaterialReflectThruLights},
    {"reflectThruKd", kMaterialReflectThruKd},
};

// The cast is unchecked, so the handlers may only run on a reader whose current object is a
// MaterialRecord or null. A missing reader gives null too, and callers treat both cases alike.
MaterialRecord* ReaderMaterial(const KeywordReader* reader) {
    return reader ? static_cast<MaterialRecord*>(reader->currentObject) : nullptr;
}

// The owner's material that a block names, appended with the defaults of a
// new material (through add) when the list has none; null when it cannot be
// made. A block without a name is the owner's material with an empty name
// (a mesh's "usemtl" line naming nothing makes it, and its block is written
// so), made like any other when the list has none: a nameless material that
// no face uses any more is still written, and reads back as itself rather
// than over "Preview".
template <class Owner>
MaterialRecord* OwnerMaterial(Owner* owner, const char* name, void (Owner::*add)(GeometryMaterialEntry*)) {
    MaterialRecord* found = nullptr;
    if (owner->FindMaterial(name, &found)) return found;
    GeometryMaterialEntry entry;
    CopyToField(entry.name, name);
    (owner->*add)(&entry);
    // The record is taken from entry without a second lookup, so add has to write it back through
    // the pointer it is given.
    return entry.record;
}

// Every material of the chain takes the settings of source, keeping its name.
void PropagateMaterial(MaterialRecord* chain, const MaterialRecord* source) {
    // m->next is read after the copy into m, so the walk relies on Material::Copy leaving the
    // target's link as it was.
    for (MaterialRecord* m = chain; m; m = m->next)
        if (m != source) CopyMaterialKeepingName(source, m);
}

}  // namespace

void CopyMaterialKeepingName(const MaterialRecord* source, MaterialRecord* target) {
    // The name is saved before the copy and put back after it, so later lookups by name still find
    // the target.
    char own[kMaterialNameBytes];
    CopyToField(own, target->name);
    Material::Copy(source, target);
    CopyToField(target->name, own);
}

float* MaterialColorOf(MaterialRecord* material, const char* keyword) {
    constexpr struct {
        const char* keyword;
        ColorField field;
    } kColorFields[] = {
        {"KaColor", &MaterialRecord::KaColor},           {"KdColor", &MaterialRecord::KdColor},
        {"KsColor", &MaterialRecord::KsColor},           {"TextureColor", &MaterialRecord::TextureColor},
        {"ReflectionColor", &MaterialRecord::ReflectionColor},
    };
    if (!material) return nullptr;
    for (const auto& c : kColorFields)
        if (IsKeyword(keyword, c.keyword)) return material->*c.field;
    return nullptr;
}

bool ReadMaterialColorValues(FileStream* stream, float rgba[4]) {
    for (int i = 0; i < 4; ++i)
        if (!stream->ReadFloat(&rgba[i])) return false;
    return true;
}

void* ReadMaterialColor(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float rgba[4];
    // The values go to a local array first: if the third number does not read, the material keeps
    // its whole old colour rather than two new components beside two old ones.
    if (!ReadMaterialColorValues(stream, rgba)) return nullptr;
    if (float* colour = MaterialColorOf(ReaderMaterial(reader), keyword)) std::memcpy(colour, rgba, sizeof rgba);
    return nullptr;
}

void* ReadMaterialValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    double value = 0.0;
    if (!stream->ReadDouble(&value)) return nullptr;
    // Only normal, finite, positive single-precision values are kept.
    if (!(value > static_cast<double>(FLT_MIN) && value < static_cast<double>(FLT_MAX))) value = 0.0;
    MaterialRecord* material = ReaderMaterial(reader);
    if (!material) return nullptr;
    for (const auto& v : kValueFields) {
        if (IsKeyword(keyword, v.keyword)) {
            // NaN fails the range test above and has become 0, as have -0.5 and 1e39, so this
            // narrowing never meets a value outside the range of float.
            material->*v.field = static_cast<float>(value);
            break;
        }
    }
    return nullptr;
}

void* ReadMaterialSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    MaterialRecord* material = ReaderMaterial(reader);
    if (!material) return nullptr;
    // Indices are stored as read; every use goes through the library's
    // checked lookups.
    if (IsKeyword(keyword, "textureIndex")) {
        // This is the same member a "textureMap" line sets, so whichever of the two lines is read
        // later decides the index.
        material->textureMap = value;
        return nullptr;
    }
    if (IsKeyword(keyword, "bumpIndex")) {
        material->bumpMap = value;
        return nullptr;
    }
    for (const auto& s : kSwitchBits) {
        if (!IsKeyword(keyword, s.keyword)) continue;
        // Any nonzero number sets the bit, 2 and -1 included; 0 clears it. The other flags in the
        // word stay as they are.
        if (value != 0)
            material->materialFlags |= s.bit;
        else
            material->materialFlags &= ~s.bit;
        break;
    }
    return nullptr;
}

void* ReadMaterialMap(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                      void* cached) {
    MaterialRecord* material = ReaderMaterial(reader);
    if (!material) return nullptr;
    // This has to come before the flag and the library's last indices are read, because they are
    // used as the result of this call.
    FindMapFile(stream, reader, keyword, name, cached);  // sets MapFoundFlag when it registers the map
    const ImageMapLibrary* library = GetSceneState().ImageMaps;
    if (!library) return nullptr;
    const bool bump = IsKeyword(keyword, "bumpMap");
    // Bump maps have a last index of their own, while texture, reflection and transparency maps
    // share lastImageIndex. When the flag is not set, 1 is stored in place of the member's earlier
    // index.
    const int32_t index =
        GetFileIoState().MapFoundFlag ? (bump ? library->lastBumpIndex : library->lastImageIndex) : 1;
    if (bump)
        material->bumpMap = index;
    else if (IsKeyword(keyword, "textureMap"))
        material->textureMap = index;
    else if (IsKeyword(keyword, "reflectionMap"))
        material->reflectionMap = index;
    else if (IsKeyword(keyword, "transparencyMap"))
        material->transparencyMap = index;
    return nullptr;
}

void RegisterMaterialKeywords(KeywordReader* reader) {
    if (!reader) return;
    for (const KeywordRegistration& k : kMaterialKeywords) reader->AddKeyword(k.keyword, k.handler, k.named);
}

void* SkipPresetMaterial(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    if (reader) SkipBlock(stream);
    return nullptr;
}

void* ReadMaterialBlock(FileStream* stream, KeywordReader* outer, const char*, const char* name, void*) {
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer);
    if (!reader) return nullptr;
    if (outer) reader->SetName(outer->name);

    char materialName[kMaterialNameBytes];
    CopyToField(materialName, name ? name : "");

    auto* owner = outer ? static_cast<SceneObject*>(outer->currentObject) : nullptr;
    MaterialRecord* material = nullptr;
    Figure* propagateIn = nullptr;
    if (owner && owner->IsKind(kFigureFamily)) {
        auto* figure = static_cast<Figure*>(owner);
        material = OwnerMaterial(figure, materialName, &Figure::CreateMaterial);
        const float version = GetFileIoState().SceneFileVersion;
        // The upper bound is excluded: versions 2.0 and 2.5 propagate, 3.0 does not. Actors never
        // propagate.
        if (version >= kPropagatedMaterialVersionLow && version < kPropagatedMaterialVersionHigh) propagateIn = figure;
    } else if (owner && owner->IsKind(kActorFamily)) {
        material = OwnerMaterial(static_cast<Actor*>(owner), materialName, &Actor::AddMaterial);
    }

    // A null material is passed on too: the block is still read, which moves the stream past it,
    // and the handlers store nothing.
    reader->SetCurrentObject(material);
    RegisterMaterialKeywords(reader.get());
    reader->ReadBlock(stream);
    if (material) {
        material->materialFlags |= kMaterialSettled;
        // Copying waits until the block has been read, since the handlers change only this one
        // record. Each such block overwrites the whole chain again, so with several blocks the
        // settings of the last one end up in every material.
        if (propagateIn) PropagateMaterial(propagateIn->materials, material);
    }
    return nullptr;
}
