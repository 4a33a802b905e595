// Editing tools of the scene: the group-edit selection, the ground colour,
// key thinning, deformer display and the master morph.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ValueOperation.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Prop.h"
#include "engine/figures/ZoneProps.h"
#include "engine/fileio/ObjReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryExtract.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/IndexedString.h"
#include "engine/port/PathRoutines.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

// Carries out editing operations on the scene: choosing a mesh group, reading and writing the
// ground colour, thinning keys, showing deformers, and making master morphs, deformers and props.
// SelectGroupActor leaves its choice in groupActor, groupName and groupMask, and
// CreatePropFromGroup later cuts that group out, so the selection has to come first. The other
// mesh props go through NewMeshProp, then get an origin, and are added last, when they are
// complete. FindDrawnMaterial decides whether an actor's own records or its figure's apply, and
// the material copies build on it. Object lists are counted from 1 throughout.
constexpr char kGroundName[] = "GROUND";
constexpr int32_t kKeysThinnedMessage = 1288;
constexpr float kColourUnit = 1.5259022e-5f;  // 1 / 65535 in single precision
constexpr float kMorphThreshold = 1e-5f;
constexpr int32_t kMasterMorphKind = 65;
constexpr float kMasterMorphTracking = 0.004f;

void ClearGroup(Scene& scene) {
    scene.groupMask = 0;
    scene.groupWord = 0;
    std::memset(scene.groupName, 0, sizeof scene.groupName);
}

// The group's 16 bytes become the selection.
void TakeGroup(Scene& scene, const Geometry* mesh, const char* slot) {
    std::memcpy(scene.groupName, slot, sizeof scene.groupName);
    // A name that fills the whole field has no terminator, so the last byte is given up for one;
    // the lookup below needs a C string.
    scene.groupName[sizeof scene.groupName - 1] = '\0';
    scene.groupMask = FindGeometryGroup(mesh, scene.groupName, &scene.groupWord);
}

// The ground's colour is that of the record bound to the first material entry of its mesh. Null
// means there is no ground actor, no mesh or no material entry, and both colour methods cope with
// that.
MaterialRecord* GroundMaterial(const Scene& scene) {
    const Actor* ground = scene.FindActorByName(kGroundName);
    const Geometry* mesh = ground ? ground->geometry : nullptr;
    if (!mesh || mesh->materialCount < 1 || !mesh->materials) return nullptr;
    return ground->BoundRecord(mesh->materials[0]);
}

// Scales a 0 to 1 component, multiplied by the fourth value, to 16 bits. With a fourth value of 1,
// a component of 0.4 gives 26214. The range tests come before the cast because converting a float
// outside the range of uint16_t is undefined.
uint16_t ColourComponent(float fourth, float component) {
    // The conversion truncates toward zero once v is inside the range.
    const float v = fourth * component * 65535.0f;
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 65535.0f) return 65535;
    return static_cast<uint16_t>(v);
}

// The flag behind changed is only raised, never lowered, so one bool can gather the result of many
// calls. It is raised only when the bit really flips. A null actor is passed over, which lets
// callers hand in optional parts untested.
void SetOffBit(Actor* actor, bool off, bool* changed) {
    if (!actor) return;
    const uint32_t before = actor->flags;
    actor->flags = off ? (before | kActorOff) : (before & ~kActorOff);
    if (actor->flags != before && changed) *changed = true;
}

}  // namespace

// Makes the actor the target of group editing and picks one of its groups. Returns -1 when there
// is no mesh or the actor is a camera or light, 0 when a group is selected, and 1 when the actor
// is accepted but has no named group.
int32_t Scene::SelectGroupActor(Actor* actor) {
    if (!actor || !actor->geometry || actor->GetTypeCode() == kCameraCode || actor->GetTypeCode() == kLightCode) {
        groupActor = nullptr;
        ClearGroup(*this);
        return -1;
    }
    groupEditActive = 1;
    groupActor = actor;
    const Geometry* mesh = actor->geometry;
    // Slots may be empty, so the capacity bounds the walk and a slot counts only when its name is
    // not empty.
    const int32_t slots = mesh->groupNames ? mesh->groupCapacity : 0;
    // The group name already selected is tried first, so moving between actors that both have a
    // group of that name keeps the selection. The mask and word are still looked up again, as they
    // belong to the new mesh.
    for (int32_t i = 0; i < slots; ++i)
        if (std::strncmp(mesh->groupNames[i].name, groupName, sizeof groupName) == 0 && groupName[0] != '\0') {
            TakeGroup(*this, mesh, mesh->groupNames[i].name);
            return 0;
        }
    // With no match, the first named slot in mesh order is taken.
    for (int32_t i = 0; i < slots; ++i)
        if (mesh->groupNames[i].name[0] != '\0') {
            TakeGroup(*this, mesh, mesh->groupNames[i].name);
            return 0;
        }
    ClearGroup(*this);
    return 1;
}

uint32_t Scene::GetGroundColor(uint16_t* out) const {
    float colour[4] = {0.0f, 0.4f, 0.0f, 1.0f};
    if (const MaterialRecord* material = GroundMaterial(*this)) std::memcpy(colour, material->KdColor, sizeof colour);
    const uint16_t red = ColourComponent(colour[3], colour[0]);
    const uint16_t green = ColourComponent(colour[3], colour[1]);
    const uint16_t blue = ColourComponent(colour[3], colour[2]);
    if (out) out[0] = red, out[1] = green, out[2] = blue;
    return static_cast<uint32_t>(red >> 8) << 16 | static_cast<uint32_t>(green >> 8) << 8 |
           static_cast<uint32_t>(blue >> 8);
}

// Takes three 16-bit components and stores them as floats from 0 to about 1. Does nothing without
// a ground material.
void Scene::SetGroundColor(const uint16_t* colour) {
    MaterialRecord* material = GroundMaterial(*this);
    if (!material || !colour) return;
    for (int i = 0; i < 3; ++i) material->KdColor[i] = static_cast<float>(colour[i]) * kColourUnit;
    // GetGroundColor multiplies each component by this value, so it has to be 1 for the stored
    // colour to read back at full strength.
    material->KdColor[3] = 1.0f;
}

// Scope 1 is the current actor, 2 the current figure, and 3 the scene's actors and then its
// figures. Method 1 reduces keys and method 2 resamples them every step frames. With another
// method, scope 3 does nothing, while scopes 1 and 2 skip both key passes but still run AfterLoad
// or send the notice.
void Scene::ThinKeys(int32_t scope, int32_t method, int32_t step, int32_t firstFrame, int32_t lastFrame) {
    if (method == 2) {
        // Resampling walks every frame of the range: keep it to the movie's
        // frames, so a range of any size costs at most the frame count.
        const int32_t frameCount = movieInfo ? movieInfo->GetFrameCount() : 0;
        // In a movie of 120 frames, a range from -5 to 1000 becomes 0 to 120. Without movie info
        // the count is 0, so the last frame cannot lie above 0. Method 1 keeps the range as given.
        firstFrame = std::max(firstFrame, 0);
        lastFrame = std::min(lastFrame, frameCount);
    }
    auto thinActor = [&](Actor* actor) {
        if (method == 1) actor->ReduceKeysInRange(firstFrame, lastFrame);
        if (method == 2) actor->ResampleKeysInRange(firstFrame, lastFrame, step);
        actor->AfterLoad();
    };
    // The owner hears of each figure separately; thinning single actors sends no notice from here.
    auto thinFigure = [&](Figure* figure) {
        if (method == 1) figure->ReduceKeys(firstFrame, lastFrame);
        if (method == 2) figure->ResampleKeys(firstFrame, lastFrame, step);
        NotifyOwner(kKeysThinnedMessage, 0);
    };
    if (scope == 1) {
        if (Actor* actor = CurrentActor()) thinActor(actor);
    } else if (scope == 2) {
        if (currentFigure) thinFigure(currentFigure);
    } else if (scope == 3 && (method == 1 || method == 2)) {
        for (int32_t i = 1; actors && i <= actors->Count(); ++i)
            if (auto* actor = static_cast<Actor*>(actors->GetAt(i))) thinActor(actor);
        for (int32_t i = 1; figures && i <= figures->Count(); ++i)
            if (auto* figure = static_cast<Figure*>(figures->GetAt(i))) thinFigure(figure);
    }
}

// Mode 0 switches deformers on, mode 1 switches them off, and mode 2 leaves on only those for
// which DependsOnCurrentActor holds. The result can be true in mode 2 alone, when at least one off
// bit flipped; modes 0 and 1 pass no flag to SetOffBit and so return false.
bool Scene::SetDeformerDisplay(int32_t mode) {
    // The stored mode starts at 2 and takes the requested one only once a deformer has been
    // handled. In a scene without deformers, or with an unknown mode, it therefore stays 2.
    deformerDisplayMode = 2;
    ObjList* all = CollectAllActors();
    if (!all) return false;
    bool changed = false;
    for (int32_t i = 1; i <= all->Count(); ++i) {
        auto* actor = static_cast<Actor*>(all->GetAt(i));
        if (!actor || !actor->IsKind(kDeformerPropFamily)) continue;
        auto* deformer = static_cast<DeformerProp*>(actor);
        bool off;
        if (mode == 0 || mode == 1)
            off = mode == 1;
        else if (mode == 2)
            off = !deformer->DependsOnCurrentActor();
        else
            continue;
        bool* track = mode == 2 ? &changed : nullptr;
        // The base prop and the zones get the same state as their deformer, so its parts show or
        // hide together. A deformer without a base prop passes null here, which SetOffBit ignores.
        SetOffBit(deformer, off, track);
        SetOffBit(deformer->baseProp, off, track);
        for (int32_t z = 1; z <= deformer->ZoneCount(); ++z) SetOffBit(deformer->ZoneAt(z), off, track);
        deformerDisplayMode = mode;
    }
    // The collected list is this caller's to delete; the actors in it stay in the scene.
    delete all;
    return changed;
}

// Adds a value parameter to the current figure's root and ties it to the morphs that are set at
// the moment. Each target channel found on the active actors gets an operation whose source is the
// parameter and whose delta is the channel's present value: a morph at 0.5 gets a delta of 0.5.
// Null means there is no figure, no root or no parameter.
Channel* Scene::CreateMasterMorph(const char* name) {
    Actor* root = currentFigure ? currentFigure->rootActor : nullptr;
    if (!root) return nullptr;
    auto* parameter = static_cast<Channel*>(CreateObjectByType(kValueParmChannelCode, this, owner));
    if (!parameter) return nullptr;
    parameter->Init(name, 1, kMasterMorphKind, root, 0);
    parameter->SetValueAtAllKeys(0.0f);
    parameter->SetInitValue(0.0f);
    parameter->SetTrackingScale(kMasterMorphTracking);
    parameter->secondScale = kMasterMorphTracking;
    root->AddChannelFirst(parameter);

    ObjList* active = CollectActiveActors();
    // The parameter is already on the root by now, so it is returned even when there are no actors
    // to link.
    if (!active) return parameter;
    for (int32_t i = 1; i <= active->Count(); ++i) {
        const auto* actor = static_cast<const Actor*>(active->GetAt(i));
        const ObjList* channels = actor ? actor->channels : nullptr;
        for (int32_t c = 1; channels && c <= channels->Count(); ++c) {
            auto* morph = static_cast<Channel*>(channels->GetAt(c));
            if (!morph || morph->GetTypeCode() != kTargetGeomChannelCode) continue;
            float v = 0.0f;
            // The flag is shared by the whole scene, so it is up for this one read only and is
            // down again before the threshold test can leave the loop body.
            readingValues = 1;
            morph->GetValue(&v);
            readingValues = 0;
            // A value this near zero would give an operation with practically no effect: 0.000005
            // is passed over, while 0.01 and -0.2 are linked.
            if (v < kMorphThreshold && v > -kMorphThreshold) continue;
            auto* op = static_cast<ValueOpDeltaAdd*>(CreateObjectByType(kValueOpDeltaAddCode, this, owner));
            if (!op) continue;
            op->SetSource(parameter);
            op->delta = v;
            // An accepted operation belongs to the morph; a refused one has no owner and is
            // deleted here.
            if (!morph->AddValueOperation(op)) delete op;
        }
    }
    delete active;
    return parameter;
}

namespace {

constexpr int16_t kDeformerLabelList = 3017;
constexpr int16_t kBaseLabelEntry = 2;
constexpr int16_t kZoneLabelEntry = 5;
constexpr int32_t kDeformerCreatedMessage = 1094;
constexpr size_t kNameFieldBytes = sizeof(SceneObject::internalName);

// stem + tail into a name field: the tail (" Base 1:2", say) stays whole and
// the stem is shortened to make room; a tail that alone does not fit is cut.
void ComposeName(char (&out)[kNameFieldBytes], const char* stem, const std::string& tail) {
    // One byte is kept for the terminator. In a field of N bytes, a tail of 9 characters leaves N
    // - 10 for the stem.
    const size_t room = kNameFieldBytes - 1;
    const size_t stemLength = std::strlen(stem);
    std::string name;
    if (tail.size() >= room)
        name = tail.substr(0, room);
    else
        name = std::string(stem, std::min(stemLength, room - tail.size())) + tail;
    std::memcpy(out, name.c_str(), name.size() + 1);
}

// Names and membership of a new deformer part: internal name with the
// figure's instance suffix, display name without; parent the given actor;
// in the figure's list or the scene's.
void PlaceDeformerPart(Scene& scene, Actor* part, Actor* parent, Figure* figure, const char* stem,
                       const std::string& tail, int32_t instance) {
    char name[kNameFieldBytes];
    // For a part in a figure of instance 2, the stem "Left" and the tail " Base 1" give the
    // internal name "Left Base 1:2" and the display name "Left Base 1". Outside a figure both
    // names are "Left Base 1". The suffix is part of the tail, so shortening a long stem never
    // cuts it off.
    ComposeName(name, stem, figure ? tail + ":" + std::to_string(instance) : tail);
    part->SetInternalName(name, 0);
    part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
    part->figure = figure;
    // The part goes into one list only. The figure pointer set above has to agree with that
    // choice, as other code goes by it to tell which figure an actor belongs to.
    if (figure)
        figure->AddActor(part);
    else
        scene.AddActorLast(part, 1, false);
    ComposeName(name, stem, tail);
    part->SetDisplayName(name, 0);
}

std::string Label(int16_t entry) {
    // The buffer starts zeroed, so it holds an empty string until an entry is written into it.
    char text[256] = {};
    GetIndexedString(text, kDeformerLabelList, entry);
    return text;
}

}  // namespace

// Builds a magnet or wave deformer for the source actor, with a sphere zone if asked for. A magnet
// hangs on its base prop and the base on the source; a wave hangs on the source directly, and so
// does the zone. Null means nothing was added to the scene. A zone that cannot be made is left out
// and the deformer is still returned.
DeformerProp* Scene::CreateDeformer(Actor* source, const char* baseName, TypeCode kind, TypeCode zoneKind) {
    // Only magnets and waves are made; anything else is refused before an
    // object exists.
    if (!source || (kind != kMagnetDeformerPropCode && kind != kWaveDeformerPropCode)) return nullptr;
    const char* stem = baseName ? baseName : "";
    Figure* figure = source->figure;
    const int32_t instance = figure ? figure->instanceNumber : 0;
    // The two pieces put two spaces before the digit, so the stem "Nose" gives "Nose  1". The base
    // and zone tails have single spaces.
    const std::string oneTail = std::string(" ") + " 1";  // "%s %s" with " 1"

    DeformerProp* deformer = nullptr;
    if (kind == kMagnetDeformerPropCode) {
        auto* base = static_cast<BaseProp*>(CreateObjectByType(kBasePropCode, this, owner));
        auto* magnet = static_cast<MagnetDeformerProp*>(CreateObjectByType(kMagnetDeformerPropCode, this, owner));
        // Both objects are made before either is placed, so a failure leaves no half-built magnet
        // in the scene. Deleting the null one of the pair does no harm.
        if (!base || !magnet) {
            delete base;
            delete magnet;
            return nullptr;
        }
        base->InitBaseProp();
        base->dynamicsLock = 1;
        base->LoadGeometry();
        base->CreateDefaultChannels();
        PlaceDeformerPart(*this, base, source, figure, stem, " " + Label(kBaseLabelEntry) + " 1", instance);
        // Fitting works from the parent, which PlaceDeformerPart has just set, so it cannot come
        // earlier. The wave and the zone follow the same order.
        base->FitToParent();
        base->UpdateHierarchy();

        magnet->InitMagnet();
        magnet->dynamicsLock = 1;
        magnet->CreateDefaultChannels();
        PlaceDeformerPart(*this, magnet, base, figure, stem, oneTail, instance);
        magnet->UpdateHierarchy();
        magnet->SetBaseProp(base);
        deformer = magnet;
    } else {
        auto* wave = static_cast<WaveDeformerProp*>(CreateObjectByType(kWaveDeformerPropCode, this, owner));
        if (!wave) return nullptr;
        wave->InitDefaults();
        wave->dynamicsLock = 1;
        wave->CreateParameters();
        PlaceDeformerPart(*this, wave, source, figure, stem, oneTail, instance);
        wave->FitToParent();
        wave->UpdateHierarchy();
        deformer = wave;
    }

    // Sphere zones are the only kind made here; another zoneKind gives a deformer without a zone.
    if (zoneKind == kSphereZonePropCode) {
        if (auto* zone = static_cast<SphereZoneProp*>(CreateObjectByType(kSphereZonePropCode, this, owner))) {
            zone->InitDefaults();
            zone->dynamicsLock = 1;
            zone->BuildSphere();
            zone->CreateDefaultChannels();
            PlaceDeformerPart(*this, zone, source, figure, stem, " " + Label(kZoneLabelEntry) + " 1", instance);
            zone->FitToParent();
            zone->UpdateHierarchy();
            deformer->AddZone(zone);
        }
    }
    // The source is connected last, when the base prop and the zone are already in place.
    deformer->DeformActor(source);
    MarkDirtyBit8(0, 0);
    NotifyOwner(kDeformerCreatedMessage, 0);
    return deformer;
}

namespace {

constexpr int32_t kPropGeometrySource = 5;
constexpr int32_t kNamesChangedMessage = 1038;
constexpr int32_t kRedrawMessage = 1072;
constexpr int16_t kCreationNameList = 3011;
constexpr int16_t kCurvePropNameEntry = 1;
constexpr char kUniverseName[] = "UNIVERSE";

// The steps every new plain prop takes before its origin: defaults, the
// mesh, the display name, the universe as parent, on, the source kind and
// the transform channels.
// ownMaterials (a chain, or null) goes in front of the prop's own records
// before the mesh binds its entries.
Prop* NewMeshProp(Scene& scene, Geometry* mesh, const char* displayName, const char* sourcePath,
                  MaterialRecord* ownMaterials = nullptr) {
    auto* prop = static_cast<Prop*>(CreateObjectByType(kPropCode, &scene, scene.owner));
    // Nothing has been taken over yet at this point, so on null the caller still owns both the
    // mesh and the record chain and has to free them.
    if (!prop) return nullptr;
    prop->InitDefaults();
    if (ownMaterials) {
        MaterialRecord* last = ownMaterials;
        while (last->next) last = last->next;
        // Own records A and B in front of a prop record C give the chain A, B, C. The chain's
        // records are linked in as they are, not copied, and belong to the prop from here on.
        last->next = prop->materials;
        prop->materials = ownMaterials;
    }
    prop->SetGeometry(mesh, nullptr, true);
    if (displayName) prop->SetDisplayName(displayName, 0);
    prop->SetParentByName(kUniverseName);
    prop->SetOn(true);
    prop->SetGeometrySource(kPropGeometrySource, 0, nullptr, 0, 0, sourcePath);
    prop->CreateTransformChannels("yxz");
    return prop;
}

}  // namespace

// Takes the mesh itself, not a copy; on null it is still the caller's. Unlike the props that go
// through AddAnnouncedProp, this one is added without a notice to the owner and without selecting
// anything.
Prop* Scene::AddPropWithGeometry(Geometry* mesh, const char* propName) {
    if (!mesh) return nullptr;
    Prop* prop = NewMeshProp(*this, mesh, propName, nullptr);
    if (!prop) return nullptr;
    prop->CreateOriginFromBounds();
    prop->dynamicsLock = 1;
    prop->UpdateHierarchy();
    AddActor(prop, 1, false);
    return prop;
}

namespace {

// A made prop joins the scene: locked, its hierarchy updated, added, then
// the names notice, the select and the redraw notice.
void AddAnnouncedProp(Scene& scene, Prop* prop) {
    prop->dynamicsLock = 1;
    prop->UpdateHierarchy();
    scene.AddActor(prop, 1, false);
    scene.NotifyOwner(kNamesChangedMessage, 0);
    scene.MarkDirtyBit8(0, 0);
    scene.NotifyOwner(kRedrawMessage, 0);
}

void FreeRecordChain(MaterialRecord* head) {
    while (head) {
        // The next pointer is read before its record is freed.
        MaterialRecord* next = head->next;
        FreeMaterialRecord(head);
        head = next;
    }
}

// Records named after the mesh's material entries, in entry order, each a
// copy of its entry's record; null without entries or when one cannot be
// made (the ones made are freed).
MaterialRecord* RecordsOfEntries(const Geometry* mesh) {
    MaterialRecord* head = nullptr;
    // The link points at the place where the next record goes: head at first, then the next field
    // of the last record. The first record thus needs no case of its own, and the chain keeps the
    // order of the entries.
    MaterialRecord** link = &head;
    for (int32_t k = 0; mesh->materials && k < mesh->materialCount; ++k) {
        const GeometryMaterialEntry& entry = mesh->materials[k];
        MaterialRecord* record = CreateMaterialRecord();
        // A failed copy is treated like a failed creation. An entry without a record still gets a
        // new one, which carries just the entry's name.
        if (record && entry.record && !CopyMaterialRecord(record, entry.record)) {
            FreeMaterialRecord(record);
            record = nullptr;
        }
        if (!record) {
            // Each linked record had its next field set to null, so the partly built chain ends
            // properly and can be freed at any step.
            FreeRecordChain(head);
            return nullptr;
        }
        CopyFixedText(record->name, entry.name);
        record->next = nullptr;
        *link = record;
        link = &record->next;
    }
    return head;
}

}  // namespace

// Makes a prop from a copy of the mesh and its materials, so the caller keeps the original
// unchanged whatever the outcome.
Prop* Scene::CreatePropFromGeometry(const Geometry* mesh, const char* propName) {
    if (!mesh) return nullptr;
    Geometry* copy = CopyGeometryWithMaterials(mesh);
    if (!copy) return nullptr;
    // The records have to be copied out before the next line releases those held by the copy's
    // entries. A null chain is no failure: the prop is then made with the records it has itself.
    MaterialRecord* records = RecordsOfEntries(copy);
    ReleaseGeometryMaterialRecords(copy);
    Prop* prop = NewMeshProp(*this, copy, propName, nullptr, records);
    // No prop took them over, so the copy and the records are both freed here.
    if (!prop) {
        FreeRecordChain(records);
        FreeGeometry(copy);
        return nullptr;
    }
    prop->CreateOriginFromBounds();
    AddAnnouncedProp(*this, prop);
    return prop;
}

// Reads the mesh from an OBJ file and names the prop after the file. The path is also recorded as
// the prop's geometry source, which the props made from meshes in memory leave null. The progress
// callback is handed on to the reader.
Prop* Scene::CreatePropFromObjFile(const char* path, int32_t (*progress)(float fraction)) {
    if (!path) return nullptr;
    Geometry* mesh = LoadObjGeometry(path, progress);
    if (!mesh) return nullptr;
    char name[kNameFieldBytes] = {};
    GetBaseName(path, name, sizeof name);
    Prop* prop = NewMeshProp(*this, mesh, name, path);
    if (!prop) {
        FreeGeometry(mesh);
        return nullptr;
    }
    // The origin is put at zero and the end point 0.3 above it in y, where CreatePropFromGeometry
    // works its origin out from the bounds.
    prop->CreateOriginChannels(Vec3{0.0f, 0.0f, 0.0f});
    prop->SetEndPoint(Vec3{0.0f, 0.3f, 0.0f});
    AddAnnouncedProp(*this, prop);
    return prop;
}

// Makes a curve prop that has no mesh set here, names it from the string list, and leaves it under
// the universe actor.
CurveProp* Scene::CreateCurveProp() {
    auto* prop = static_cast<CurveProp*>(CreateObjectByType(kCurvePropFamily, this, owner));
    if (!prop) return nullptr;
    prop->InitDefaults();
    // A length-prefixed string has one length byte and at most 255 characters; as a C string it
    // has those characters and a terminator. Both fit 256 bytes.
    unsigned char listed[256] = {};
    char name[256] = {};
    ToolboxGetListString(listed, kCreationNameList, kCurvePropNameEntry);
    ToolboxLengthPrefixedToC(listed, name);
    prop->SetDisplayName(name, 0);
    prop->CreateDefaultChannels();
    prop->dynamicsLock = 1;
    prop->includeInDepthCue = 0;
    prop->SetParentByName(kUniverseName);
    prop->SetEndPoint(Vec3{0.0f, 0.0f, 1.0f});
    prop->SetOn(true);
    AddActorLast(prop, 1, false);
    prop->UpdateHierarchy();
    // The order of these two calls decides the final parent: when both actors are found, the prop
    // passes through the body and ends under the universe.
    if (Actor* body = FindActorByName(kBodyActorName)) prop->SetParent(body, 0, 0, 0, nullptr, 0, 0);
    if (Actor* universe = FindActorByName(kUniverseName)) prop->SetParent(universe, 1, 0, 0, nullptr, 0, 0);
    prop->SetKeyTracksStatic(true);
    MarkDirtyBit8(0, 0);
    NotifyOwner(kRedrawMessage, 0);
    return prop;
}

// Finds the record that applies to the actor under this name. An actor outside a figure, or one
// flagged kActorCustomMaterial, uses its own records; the others use their figure's. Null means no
// actor or no such record.
MaterialRecord* FindDrawnMaterial(const Actor* actor, const char* name) {
    if (!actor) return nullptr;
    // The name is cut to the size of a record's name field, so a longer name is compared in the
    // form in which a record can hold it.
    char bounded[sizeof MaterialRecord::name];
    CopyFixedText(bounded, name);
    MaterialRecord* found = nullptr;
    const bool own = !actor->figure || (actor->flags & kActorCustomMaterial);
    if (own ? actor->FindMaterial(bounded, &found) : actor->figure->FindMaterial(bounded, &found)) return found;
    return nullptr;
}

// Copies from the source's applicable records into the prop's records of the same name. Prop
// records without a counterpart stay as they are, and no record is added.
void CopyMatchingMaterials(const Actor* source, Actor* prop) {
    if (!source || !prop) return;
    for (MaterialRecord* record = prop->materials; record; record = record->next)
        if (MaterialRecord* found = FindDrawnMaterial(source, record->name)) Material::Copy(found, record);
}

namespace {

// Only these three kinds of channel take part in the posing below; others are skipped, such as
// those that merely move the actor.
bool DeformsGroupCut(const Channel* channel) {
    const TypeCode code = channel->GetTypeCode();
    return code == kDeformerPropChannelCode || code == kTargetGeomChannelCode || code == kRuntimeLinkChannelCode;
}

// The group cut out of the actor's mesh as its deforming channels pose it.
// The deformation works on a copy, so the actor's mesh is never touched.
Geometry* CutDeformedGroup(Actor& actor, const char* groupName) {
    Geometry* posed = CopyGeometry(actor.geometry, 0);
    if (!posed) return nullptr;
    const Vec3 pivot = actor.GetPivot();
    const ObjList* channels = actor.channels;
    // The channels work in list order, each on the vertices the one before it left behind, so the
    // order shapes the result.
    for (int32_t i = 1; channels && i <= channels->Count() && posed->vertices; ++i) {
        auto* channel = static_cast<Channel*>(channels->GetAt(i));
        // Deform gets a pointer to the pivot, so each channel is given a fresh copy and cannot
        // shift it for the next one.
        Vec3 at = pivot;
        if (channel && DeformsGroupCut(channel)) channel->Deform(posed->vertices, posed->vertexCount, &at);
    }
    Geometry* cut = ExtractGeometryGroup(posed, groupName, true);
    FreeGeometry(posed);
    // The cut may still list materials that only the rest of the mesh used; dropping them keeps
    // them off the new prop.
    if (cut) PruneUnusedMaterials(cut);
    return cut;
}

}  // namespace

// Turns the group selected through SelectGroupActor into a separate prop, shaped as the actor's
// channels deform it now. Null means there is no active group with a name and a mask, the cut has
// no vertices, or the prop could not be made. The prop goes to the scene without a notice to the
// owner.
Prop* Scene::CreatePropFromGroup(const char* propName) {
    if (!groupEditActive || groupMask == 0 || !groupActor || !groupActor->geometry || groupName[0] == '\0')
        return nullptr;
    Geometry* cut = CutDeformedGroup(*groupActor, groupName);
    // An empty cut counts as a failure, but it is still an allocated mesh and has to be freed.
    if (!cut || cut->vertexCount < 1) {
        if (cut) FreeGeometry(cut);
        return nullptr;
    }
    auto* prop = static_cast<Prop*>(CreateObjectByType(kPropCode, this, owner));
    if (!prop) {
        FreeGeometry(cut);
        return nullptr;
    }
    prop->InitDefaults();
    prop->SetGeometry(cut, nullptr, true);
    if (propName) prop->SetDisplayName(propName, 0);
    prop->SetParentByName(kUniverseName);
    prop->SetOn(true);
    prop->SetGeometrySource(kPropGeometrySource, 0, nullptr, 0, 0, nullptr);
    prop->CreateTransformChannels("yxz");
    // Origin at the centre of the bounds; the end point tops the prop, or
    // for a mesh flat in y lies along its wider side.
    prop->CreateOriginFromBounds();
    prop->SetDisplayOrigin(0, false);
    prop->dynamicsLock = 1;
    // This fills only records the prop already has, so it comes after the mesh is set. The prop
    // then looks as the group did on its actor, whether that drew with its own or its figure's
    // materials.
    CopyMatchingMaterials(groupActor, prop);
    prop->UpdateHierarchy();
    AddActor(prop, 1, false);
    return prop;
}
