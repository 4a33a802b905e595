/*
 * Reads one actor, prop or helper prop section of a scene or library file into an object.
 * ReadActorSection finds or creates the object, makes it the current object of a nested reader and
 * lets the keyword table drive the block; each handler gets the object back through SectionActor.
 * Most handlers are templates that read a line's value and pass it to a small Apply function. The
 * options in the shared file state decide whether a section creates, updates or skips. Names of
 * other objects are resolved through the scene reader's cache, so what a line can refer to depends
 * on what was read before it.
 */
#include "engine/scenefile/ActorSectionReader.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/channels/SplineCurve.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Prop.h"
#include "engine/figures/ZoneProps.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ChannelsBlockReader.h"
#include "engine/scenefile/MaterialBlockReader.h"
#include "engine/scenefile/NestedReader.h"

namespace {

constexpr int32_t kNameFieldBytes = 32;  // object names of the prop lines: 31 characters

uint32_t Options() { return GetFileIoState().SceneFileOptions; }

Scene* ReaderScene(const KeywordReader* reader) { return reader ? reader->scene : nullptr; }

// Changes only the bits given in flag and leaves the others of the actor's flags alone.
void SetFlag(Actor* actor, uint32_t flag, bool on) {
    if (on)
        actor->flags |= flag;
    else
        actor->flags &= ~flag;
}

// The section keywords whose objects FindSceneObjectByName tries, in order.
constexpr const char* kObjectSections[] = {"actor",          "light",           "prop",
                                           "curveProp",      "baseProp",        "magnetDeformerProp",
                                           "waveDeformerProp", "sphereZoneProp", "camera"};

// "parent", "inkyParent", "nonInkyParent", "conformingTarget".
Actor* ParentLookup(const Scene* scene, const char* name) {
    if (!scene) return nullptr;
    if (SceneObject* found = FindSceneObjectByName(scene, name)) return static_cast<Actor*>(found);
    // Objects read from sections come first. The scene's own actors are searched only under this
    // option, by internal name before display name.
    if (Options() & kOptionParentByActorNames) {
        if (Actor* found = scene->FindActorByName(name)) return found;
        if (Actor* found = scene->FindActorByDisplayName(name)) return found;
    }
    // The universe can be named as a parent even without the option above.
    if (std::strcmp(name, "UNIVERSE") == 0) return scene->FindActorByName("UNIVERSE");
    return nullptr;
}

Actor* SmartParentLookup(const Scene* scene, const char* name) {
    if (!scene) return nullptr;
    // Unlike ParentLookup, this tries the scene's actor names whatever the options are, and falls
    // back to the universe where ParentLookup gives null.
    if (SceneObject* found = FindSceneObjectByName(scene, name)) return static_cast<Actor*>(found);
    if (Actor* found = scene->FindActorByName(name)) return found;
    if (Actor* found = scene->FindActorByDisplayName(name)) return found;
    return scene->FindActorByName("UNIVERSE");
}

// Reads a rest-of-line value; false when the line gives nothing.
bool ReadLine(FileStream* stream, char* buffer, int32_t size) {
    // Emptied first, so the buffer holds a terminated string even if the read fails. Callers that
    // ignore the result, such as DisplayNameLine, rely on this.
    buffer[0] = '\0';
    return stream->ReadRestOfLine(buffer, size) >= 0 && buffer[0] != '\0';
}

bool ReadVec3(FileStream* stream, Vec3* v) {
    // Stops at the first missing number, which may leave v partly filled; on false the callers
    // throw it away.
    return stream->ReadFloat(&v->x) && stream->ReadFloat(&v->y) && stream->ReadFloat(&v->z);
}

// Reads an object name of a prop line, cut to 31 characters.
bool ReadObjectName(FileStream* stream, char* out) {
    // The whole line is read into the large buffer and only then cut, so a long name leaves no
    // rest on the stream. The lookups that follow compare with the cut name.
    char line[kRestOfLineBytes];
    if (!ReadLine(stream, line, sizeof line)) return false;
    CopyToField(out, kNameFieldBytes, line);
    return true;
}

// --- the keyword handlers ---

void* OnOff(FileStream*, KeywordReader* reader, const char* keyword, const char*, void*) {
    Actor* actor = SectionActor(reader);
    if (!actor) {
        SinkShowText(kNoActorWarning);
        return nullptr;
    }
    // One handler serves both keywords and tells them apart by the keyword's own text: "on" gives
    // true, "off" gives false.
    actor->SetOn(std::strcmp(keyword, "on") == 0);
    return nullptr;
}

void* DisplayNameLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    ReadLine(stream, name, sizeof name);
    Actor* actor = SectionActor(reader);
    if (!actor) {
        SinkShowText(kNoActorWarning);
        return nullptr;
    }
    // Translated in place before it is set, so the display name is the local form while the
    // internal name is left untouched.
    CanonicalToLocalName(name, sizeof name);
    actor->SetDisplayName(name, 0);
    return nullptr;
}

// Handlers of one integer.
template <void (*Apply)(Actor*, int32_t)>
void* IntegerLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // The value is read before the actor is looked up, so a section without an object still
    // consumes its lines in step. The templates below follow the same order.
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    if (Actor* actor = SectionActor(reader)) Apply(actor, value);
    return nullptr;
}

// Handlers of three floats.
template <void (*Apply)(Actor*, const Vec3&)>
void* PointLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Vec3 v;
    if (!ReadVec3(stream, &v)) return nullptr;
    if (Actor* actor = SectionActor(reader)) Apply(actor, v);
    return nullptr;
}

// Handlers of a rest-of-line name.
template <void (*Apply)(Actor*, const char*, const Scene*)>
void* NameLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    if (!ReadLine(stream, name, sizeof name)) return nullptr;
    if (Actor* actor = SectionActor(reader)) Apply(actor, name, ReaderScene(reader));
    return nullptr;
}

// Handlers of a prop line naming an object (cut to 31 characters).
template <void (*Apply)(Actor*, const char*, const Scene*)>
void* ObjectLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kNameFieldBytes];
    if (!ReadObjectName(stream, name)) return nullptr;
    if (Actor* actor = SectionActor(reader)) Apply(actor, name, ReaderScene(reader));
    return nullptr;
}

// A cached "vertex" object of the scene's file reader.
const Vec3* CachedVertex(const KeywordReader* reader, FileStream* stream) {
    char token[kSectionTokenBytes];
    // The token is read before the scene is checked, so it is consumed in any case. The vertex is
    // looked up in the scene's own file reader, not in the nested reader of this block.
    if (!stream->ReadToken(token, sizeof token)) return nullptr;
    const Scene* scene = ReaderScene(reader);
    if (!scene || !scene->keywordReader) return nullptr;
    return static_cast<const Vec3*>(scene->keywordReader->LookupCache("vertex", token));
}

void* EndPointVertex(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const Vec3* vertex = CachedVertex(reader, stream);
    Actor* actor = SectionActor(reader);
    if (vertex && actor) actor->SetEndPoint(*vertex);
    return nullptr;
}

void* SetOffsetVertex(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const Vec3* vertex = CachedVertex(reader, stream);
    Actor* actor = SectionActor(reader);
    if (!vertex || !actor) return nullptr;
    // Does the same as ApplyOrigin with a cached vertex: the live origin and the copy kept as
    // fileOrigin are set together.
    actor->SetOriginCopy(*vertex, true);
    actor->fileOrigin = *vertex;
    return nullptr;
}

void* SmartParentLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    if (!ReadLine(stream, name, sizeof name)) return nullptr;
    // The name has already been read, so under this option the line is passed over cleanly.
    if (Options() & kOptionIgnoreSmartParent) return nullptr;
    if (Actor* actor = SectionActor(reader))
        actor->SetParent(SmartParentLookup(ReaderScene(reader), name), 0, 0, 1, nullptr, 0, 0);
    return nullptr;
}

// Reads and drops n floats ("KaColor" and the other material lines).
template <int N>
void* IgnoredFloats(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    float value = 0.0f;
    // The read in the loop condition does the work: it stops after N floats or at the first one
    // missing.
    for (int i = 0; i < N && stream->ReadFloat(&value); ++i) {
    }
    return nullptr;
}

void* IgnoredLong(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    int32_t value = 0;
    stream->ReadLong(&value);
    return nullptr;
}

void* DefaultGeomName(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kRestOfLineBytes];
    if (!ReadLine(stream, name, sizeof name)) return nullptr;
    if (Actor* actor = SectionActor(reader)) CopyToField(actor->defaultGeomName, sizeof actor->defaultGeomName, name);
    return nullptr;
}

void* NumControlPts(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // The count is read but not used; the line's effect is to empty the point list. It must
    // therefore come before the "pt" lines, which append to that list, and "calcCurve" after them.
    int32_t unused = 0;
    if (!stream->ReadLong(&unused)) return nullptr;
    Actor* actor = SectionActor(reader);
    if (IsOfFamily(actor, kCurvePropFamily)) static_cast<CurveProp*>(actor)->ClearControlPoints();
    return nullptr;
}

void* ControlPoint(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Vec3 v;
    if (!ReadVec3(stream, &v)) return nullptr;
    Actor* actor = SectionActor(reader);
    // The family check guards the cast: "pt" is registered for every kind of section, and an actor
    // that is no curve prop has no control points to add to.
    if (IsOfFamily(actor, kCurvePropFamily)) static_cast<CurveProp*>(actor)->AddControlPoint(v.x, v.y, v.z);
    return nullptr;
}

void* CalcCurve(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t unused = 0;
    if (!stream->ReadLong(&unused)) return nullptr;
    Actor* actor = SectionActor(reader);
    if (IsOfFamily(actor, kCurvePropFamily)) static_cast<CurveProp*>(actor)->CalcCurve();
    return nullptr;
}

// Gives null for an actor outside the zone family, so the handlers below do nothing when their
// keyword stands in another kind of section.
ZoneProp* AsZone(Actor* actor) {
    return IsOfFamily(actor, kZonePropFamily) ? static_cast<ZoneProp*>(actor) : nullptr;
}

void* BuildSphere(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    if (ZoneProp* zone = AsZone(SectionActor(reader))) zone->BuildSphere();
    return nullptr;
}

void* NewFalloffCurve(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    ZoneProp* zone = AsZone(SectionActor(reader));
    if (!zone || !zone->falloffCurve) return nullptr;
    // Key numbers start at 1. Deleting from the last one down keeps the remaining numbers valid:
    // with three keys it removes 3, 2 and 1.
    for (int16_t i = zone->falloffCurve->GetKeyCount(); i >= 1; --i) zone->falloffCurve->DeleteKey(i);
    return nullptr;
}

void* FalloffPoint(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float x = 0.0f, y = 0.0f;
    if (!stream->ReadFloat(&x) || !stream->ReadFloat(&y)) return nullptr;
    ZoneProp* zone = AsZone(SectionActor(reader));
    // Points are only inserted here; the curve is recomputed once, by "endFalloffCurve", after the
    // last of them. "newFalloffCurve" has to come first, or the points join the keys already
    // there.
    if (zone && zone->falloffCurve) zone->falloffCurve->InsertKey(x, y, false);
    return nullptr;
}

void* EndFalloffCurve(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    ZoneProp* zone = AsZone(SectionActor(reader));
    if (zone && zone->falloffCurve) zone->falloffCurve->Recompute();
    return nullptr;
}

void* ZoneGroups(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kRestOfLineBytes];
    if (!ReadLine(stream, line, sizeof line)) return nullptr;
    ZoneProp* zone = AsZone(SectionActor(reader));
    if (!zone) return nullptr;
    constexpr char kSeparators[] = " \t\r\n";
    // Splits the line at blanks: "head neck chest" adds three groups. The loop starts past leading
    // blanks and steps over the blanks after each name, so it ends at the terminator without
    // adding an empty name.
    for (size_t at = std::strspn(line, kSeparators); line[at] != '\0'; at += std::strspn(line + at, kSeparators)) {
        const size_t length = std::strcspn(line + at, kSeparators);
        // As large as the line buffer, so even a line of one single name fits with its terminator.
        char group[kRestOfLineBytes];
        std::memcpy(group, line + at, length);
        group[length] = '\0';
        // A refused group ends the line early: the groups added before it stay, and zoneGroupsOn
        // is not touched.
        if (!zone->AddZoneGroup(group)) return nullptr;
        at += length;
    }
    zone->zoneGroupsOn = 1;
    return nullptr;
}

// --- the effects of the simple lines ---

void ApplyDynamicsLock(Actor* a, int32_t v) { a->dynamicsLock = static_cast<uint8_t>(v & 0xFF); }
void ApplyHidden(Actor* a, int32_t v) { SetFlag(a, kActorHidden, v != 0); }
void ApplyCustomMaterial(Actor* a, int32_t v) {
    // A 0 clears the flag on anything but a prop. A prop that already has the flag keeps it, so
    // there the line can only switch it on.
    if (v != 0 || !a->IsKind(kPropFamily)) SetFlag(a, kActorCustomMaterial, v != 0);
}
// Takes the value and drops it, so that the keyword is known and its number is consumed.
void ApplyAddToMenu(Actor*, int32_t) {}
void ApplyDepthCue(Actor* a, int32_t v) { a->SetIncludeInDepthCue(v != 0 ? 1 : 0); }
void ApplyDisplayOrigin(Actor* a, int32_t v) {
    // Plain body parts ignore the line. The test is for the exact type, so props still take the
    // value.
    if (!IsExactType(a, kBodyPartCode)) a->SetDisplayOrigin(static_cast<uint8_t>(v), false);
}
void ApplyBend(Actor* a, int32_t v) { SetFlag(a, kActorBend, v != 0); }
void ApplyLocked(Actor* a, int32_t v) { a->SetLocked(v != 0); }
void ApplyCastsShadow(Actor* a, int32_t v) { SetFlag(a, kActorCastsShadow, v != 0); }
void ApplyWaveType(Actor* a, int32_t v) {
    // waveType exists only in this class, so the exact type is checked before the cast; on other
    // objects the line has no effect.
    if (IsExactType(a, kWaveDeformerPropCode)) static_cast<WaveDeformerProp*>(a)->waveType = v;
}
void ApplyTransformPerVertex(Actor* a, int32_t v) {
    if (IsExactType(a, kMagnetDeformerPropCode))
        static_cast<MagnetDeformerProp*>(a)->transformPerVertex = static_cast<uint8_t>(v & 0xFF);
}

void ApplyOrigin(Actor* a, const Vec3& p) {
    // Sets the live origin as well as the value remembered from the file. ApplyEndPoint does the
    // same for the end point.
    a->SetOriginCopy(p, true);
    a->fileOrigin = p;
}
void ApplyEndPoint(Actor* a, const Vec3& p) {
    a->SetEndPoint(p);
    a->fileEndPoint = p;
}
void ApplyOrientation(Actor* a, const Vec3& p) { a->SetOrientation(p.x, p.y, p.z, false); }
void IgnorePoint(Actor*, const Vec3&) {}

void ApplyParent(Actor* a, const char* name, const Scene* scene) {
    // A name that resolves to nothing leaves the present parent in place, whereas SmartParentLine
    // passes on whatever its lookup gave. It also passes 1 where this call has its third 0.
    if (Actor* found = ParentLookup(scene, name)) a->SetParent(found, 0, 0, 0, nullptr, 0, 0);
}
void ApplyInkyParent(Actor* a, const char* name, const Scene* scene) {
    // Stored directly in the field, with no setter in between; an unknown name keeps the old
    // value.
    if (Actor* found = ParentLookup(scene, name)) a->inkyParent = found;
}
void ApplyNonInkyParent(Actor* a, const char* name, const Scene* scene) {
    if (Actor* found = ParentLookup(scene, name)) a->nonInkyParent = found;
}
void ApplyConformingTarget(Actor* a, const char* name, const Scene* scene) {
    if (Actor* found = ParentLookup(scene, name)) a->SetConformingTarget(found, false);
}

// The partner lines go through the props' checked setters, which refuse
// objects of the wrong kind.
void ApplyDeformerPartner(Actor* a, const char* name, const Scene* scene) {
    SceneObject* found = FindSceneObjectByName(scene, name);
    if (!found) return;
    // The line works from either side of the pair: in a base prop's section it names the deformer,
    // in a deformer's section it names the base prop.
    if (IsExactType(a, kBasePropCode))
        static_cast<BaseProp*>(a)->SetDeformerProp(found);
    else if (IsOfFamily(a, kDeformerPropFamily))
        static_cast<DeformerProp*>(a)->SetBaseProp(found);  // refuses anything but a base prop
}
void ApplyBasePartner(Actor* a, const char* name, const Scene* scene) {
    SceneObject* found = FindSceneObjectByName(scene, name);
    if (found && IsOfFamily(a, kDeformerPropFamily)) static_cast<DeformerProp*>(a)->SetBaseProp(found);
}
void ApplyAddZone(Actor* a, const char* name, const Scene* scene) {
    SceneObject* found = FindSceneObjectByName(scene, name);
    if (found && IsOfFamily(a, kDeformerPropFamily)) static_cast<DeformerProp*>(a)->AddZone(found);
}
void ApplyDeformTarget(Actor* a, const char* name, const Scene* scene) {
    // The scene is checked here because it is used directly below. The other partner lines only
    // pass it to FindSceneObjectByName, which accepts null.
    if (!IsOfFamily(a, kDeformerPropFamily) || !scene) return;
    SceneObject* found = FindSceneObjectByName(scene, name);
    // A target may be an actor of the scene that no section cached, so the scene's internal names
    // and then its display names are tried as well.
    if (!found) found = scene->FindActorByName(name);
    if (!found) found = scene->FindActorByDisplayName(name);
    if (found) static_cast<DeformerProp*>(a)->DeformActor(found);
}

// A null handler: the block or line is skipped until its reader exists.
using SectionKeyword = KeywordRegistration;

// The common actor body, in its order.
const SectionKeyword kSectionKeywords[] = {
    {"off", OnOff, 0},
    {"on", OnOff, 0},
    {"name", DisplayNameLine, 0},
    {"dynamicsLock", IntegerLine<ApplyDynamicsLock>, 0},
    {"hidden", IntegerLine<ApplyHidden>, 0},
    {"customMaterial", IntegerLine<ApplyCustomMaterial>, 0},
    {"addToMenu", IntegerLine<ApplyAddToMenu>, 0},
    {"origin", PointLine<ApplyOrigin>, 0},
    {"endPoint", PointLine<ApplyEndPoint>, 0},
    {"channels", ReadChannelsBlock, 0},
    {"ikchannels", ReadChannelsBlock, 0},
    {"geomResource", ReadGeomResourceLine, 0},
    {"includeInDepthCue", IntegerLine<ApplyDepthCue>, 0},
    {"parent", NameLine<ApplyParent>, 0},
    {"smartparent", SmartParentLine, 0},
    {"color", PointLine<IgnorePoint>, 0},
    {"endPointVertex", EndPointVertex, 0},
    {"setOffsetVertex", SetOffsetVertex, 0},
    {"geomHandlerGeom", ReadGeomHandlerGeomLine, 0},
    {"geomGroupFromFile", ReadGeomGroupFromFileLine, 0},
    {"objFileGeom", ReadObjFileGeomLine, 0},
    {"inkyParent", NameLine<ApplyInkyParent>, 0},
    {"nonInkyParent", NameLine<ApplyNonInkyParent>, 0},
    {"conformingTarget", NameLine<ApplyConformingTarget>, 0},
    {"displayOrigin", IntegerLine<ApplyDisplayOrigin>, 0},
    {"bend", IntegerLine<ApplyBend>, 0},
    {"geomCustom", ReadGeomCustomKeyword, 0},
    {"storageOffset", ReadStorageOffsetLine, 0},
    {"alternateGeom", ReadAlternateGeomBlock, 1},
    {"KaColor", IgnoredFloats<4>, 0},
    {"KdColor", IgnoredFloats<4>, 0},
    {"KsColor", IgnoredFloats<4>, 0},
    {"TextureColor", IgnoredFloats<4>, 0},
    {"NsExponent", IgnoredFloats<1>, 0},
    {"bumpStrength", IgnoredFloats<1>, 0},
    {"textureIndex", IgnoredLong, 0},
    {"bumpIndex", IgnoredLong, 0},
    {"ksIgnoreTexture", IgnoredLong, 0},
    {"displayMode", ParseDisplayMode, 0},
    {"material", ReadMaterialBlock, 1},
    {"presetMaterial", SkipPresetMaterial, 1},
    {"defaultGeomName", DefaultGeomName, 0},
    {"orientation", PointLine<ApplyOrientation>, 0},
    {"locked", IntegerLine<ApplyLocked>, 0},
    {"castsShadow", IntegerLine<ApplyCastsShadow>, 0},
    {"numControlPts", NumControlPts, 0},
    {"pt", ControlPoint, 0},
    {"calcCurve", CalcCurve, 0},
    {"deformerProp", ObjectLine<ApplyDeformerPartner>, 0},
    {"baseProp", ObjectLine<ApplyBasePartner>, 0},
    {"addZone", ObjectLine<ApplyAddZone>, 0},
    {"waveType", IntegerLine<ApplyWaveType>, 0},
    {"transformPerVertex", IntegerLine<ApplyTransformPerVertex>, 0},
    {"buildSphere", BuildSphere, 0},
    {"newFalloffCurve", NewFalloffCurve, 0},
    {"falloffCpt", FalloffPoint, 0},
    {"endFalloffCurve", EndFalloffCurve, 0},
    {"zoneGroups", ZoneGroups, 0},
    {"deformTarget", ObjectLine<ApplyDeformTarget>, 0},
};

struct DisplayModeWord {
    const char* word;
    int32_t mode;
};
// Several words may share a mode: WIREFRAME and BACKFACE are both 1, SHADED and SMOOTHSHADE both
// 5.
constexpr DisplayModeWord kDisplayModes[] = {
    {"WIREFRAME", 1},      {"BACKFACE", 1},       {"EDGESONLY", 2},    {"SILHOUETTE", 3},
    {"HIDLINE", 4},        {"SKETCHSHADED", 7},   {"TEXTURESHADED", 10}, {"FLATSHADED", 8},
    {"SHADED", 5},         {"SHADEDOUTLINE", 6},  {"SMOOTHSHADE", 5},  {"SMOOTHLINED", 14},
    {"FLATLINED", 15},     {"CARTOONNOLINE", 16}, {"USEPARENT", 9},
};

struct SectionKind {
    const char* keyword;
    TypeCode code;
};
// Keywords that make objects of their own kind, each started by its class's
// InitDefaults (the magnet's InitMagnet, the base prop's InitBaseProp, the
// zones' InitZones and so on); any other keyword makes a body part, which
// gets no start-up.
constexpr SectionKind kSectionKinds[] = {
    {"sphereZoneProp", kSphereZonePropCode},
    {"baseProp", kBasePropCode},
    {"magnetDeformerProp", kMagnetDeformerPropCode},
    {"waveDeformerProp", kWaveDeformerPropCode},
    {"prop", kPropCode},
    {"curveProp", kCurvePropFamily},
};

// Accepts a null keyword, which matches nothing.
bool Is(const char* keyword, const char* word) { return keyword && std::strcmp(keyword, word) == 0; }

Actor* CreateSectionObject(Scene* scene, const char* keyword, const char* name) {
    // A keyword missing from the table keeps these defaults, so "actor" gives a body part without
    // InitDefaults, while "prop" gives a prop that has run it.
    TypeCode code = kBodyPartCode;
    bool startUp = false;
    for (const SectionKind& kind : kSectionKinds) {
        if (Is(keyword, kind.keyword)) {
            code = kind.code;
            startUp = true;
        }
    }
    std::unique_ptr<Actor> actor(static_cast<Actor*>(CreateObjectByType(code, scene, scene ? scene->owner : nullptr)));
    if (!actor) return nullptr;
    if (startUp) actor->InitDefaults();
    // The names come after InitDefaults, so the section's name is the one that stays. Both start
    // out equal; a "name" line in the block may later change the display name.
    actor->SetInternalName(name, 0);
    actor->SetDisplayName(name, 0);
    // A section lists its object nowhere: the document's "addActor" lines
    // and the figure blocks do. Until then, and for good when none does,
    // the scene holds it outside its lists.
    if (scene && !scene->unlisted.Keep(actor.get())) {
        // If the scene could not take the object, the unique_ptr still owns it and frees it on
        // return.
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    // The scene's unlisted holder now owns the object when there is a scene, so the pointer given
    // out is a borrowed one.
    return actor.release();
}

// The scene path applies outside library reads, and in a library read to
// sections that make new objects under their option.
bool TakesScenePath(const char* keyword, uint32_t options) {
    // Outside a library read every section goes this way. Within one, a "prop" needs
    // kOptionLibraryNewProps, and the four helper keywords below need
    // kOptionLibraryNewHelperProps. "waveDeformerProp" is not among them, so in a library read it
    // takes the lookup path.
    if (!(options & kOptionLibraryRead)) return true;
    if (Is(keyword, "prop") && (options & kOptionLibraryNewProps)) return true;
    return (options & kOptionLibraryNewHelperProps) &&
           (Is(keyword, "curveProp") || Is(keyword, "baseProp") || Is(keyword, "magnetDeformerProp") ||
            Is(keyword, "sphereZoneProp"));
}

// The section's object; *skip is set when the section applies to nothing.
Actor* FindSectionObject(Scene* scene, const char* keyword, const char* name, void* cached, bool* skip) {
    *skip = false;
    // The cached pointer was handed out as a SceneObject by ReadActorSection, so it is cast back
    // to that type first and only then to Actor.
    if (cached) return static_cast<Actor*>(static_cast<SceneObject*>(cached));
    const uint32_t options = Options();
    if (TakesScenePath(keyword, options)) {
        // Only the universe and the ground are reused. For any other name a new object is made,
        // even if the scene already has an actor of that name.
        Actor* found = scene ? scene->FindActorByName(name) : nullptr;
        if (found && (std::strcmp(found->internalName, "UNIVERSE") == 0 ||
                      std::strcmp(found->internalName, "GROUND") == 0))
            return found;
        return CreateSectionObject(scene, keyword, name);
    }
    // A library's prop applies only to a prop of the current figure. If the figure has none of
    // that name, or there is no figure, the section is skipped and nothing is created.
    if ((Is(keyword, "prop") || Is(keyword, "curveProp")) && (options & kOptionLibraryFile)) {
        Figure* figure = scene ? scene->currentFigure : nullptr;
        if (figure && figure->actors) {
            // ObjList positions are 1-based, so the loop runs from 1 to Count inclusive.
            for (int32_t i = 1; i <= figure->actors->Count(); ++i) {
                auto* actor = static_cast<Actor*>(figure->actors->GetAt(i));
                if (actor && ActorNameMatches(actor, name)) return actor;
            }
        }
        *skip = true;
        return nullptr;
    }
    // With the mirror option the lookup uses the mirrored hand part name, so the data lands on the
    // other hand. The name itself is not changed, and an object created below still gets the name
    // from the file.
    char lookup[kObjectNameBytes];
    if (options & kOptionMirrorHands)
        MirrorHandPartName(name, lookup, sizeof lookup);
    else
        CopyToField(lookup, sizeof lookup, name);
    if (Actor* found = scene ? scene->FindActorByName(lookup) : nullptr) return found;
    // A library file never adds what the scene lacks on this path: an unknown name skips the
    // section.
    if (options & kOptionLibraryFile) {
        *skip = true;
        return nullptr;
    }
    return CreateSectionObject(scene, keyword, name);
}

bool PassesIkGate(const Actor* actor) {
    // The gate matters only while IK channels are being read. The actor then needs at least one
    // chain, and each chain it has must be on: with one on and the other off, the section is
    // skipped.
    if (!(Options() & kOptionIkChannelsRead)) return true;
    if (!actor || (!actor->ikChain && !actor->ikChain2)) return false;
    if (actor->ikChain && !actor->ikChain->IsOn()) return false;
    if (actor->ikChain2 && !actor->ikChain2->IsOn()) return false;
    return true;
}

void FlattenToGround(Geometry* mesh) {
    if (!mesh || !mesh->vertices) return;
    // Only the heights change; x and z stay, so the mesh keeps its outline seen from above.
    for (int32_t i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].y = 0.0f;
}

// "GROUND" stays at height 0: its mesh flat, its translateY last and pinned.
void PinGround(Actor* ground) {
    // Other props may share the mesh of the ground's file: it flattens a
    // mesh of its own.
    if (ground->OwnGeometry()) FlattenToGround(ground->geometry);
    FlattenToGround(ground->trackingBox);
    Channel* ty = ground->FindChannelByKind(kTranslateYKind);
    if (!ty || !ground->channels) return;
    // Removing and then appending moves the channel behind all the others without making a new
    // one.
    ground->channels->Remove(ty);
    ground->channels->Append(ty);
    // Both limits and every key get the same level, so neither the range nor the animation read
    // from the file leaves the ground another height.
    ty->SetMin(kGroundLevel);
    ty->SetMax(kGroundLevel);
    ty->SetValueAtAllKeys(kGroundLevel);
}

}  // namespace

Actor* SectionActor(const KeywordReader* reader) {
    // Goes through SceneObject because that is the type ReadActorSection stores in the reader. A
    // reader holding another type, such as the one for alternate geometry, must not be passed in.
    return reader ? static_cast<Actor*>(static_cast<SceneObject*>(reader->currentObject)) : nullptr;
}

BlockHandler ActorSectionHandler(const char* keyword) {
    // Compares with the whole table in turn and gives null for a keyword it does not have. The
    // keyword itself must not be null.
    for (const SectionKeyword& k : kSectionKeywords)
        if (std::strcmp(k.keyword, keyword) == 0) return k.handler;
    return nullptr;
}

SceneObject* FindSceneObjectByName(const Scene* scene, const char* name) {
    if (!scene || !scene->keywordReader || !name) return nullptr;
    // The order decides between equal names: if an "actor" and a "prop" section were both called
    // Box, the actor is found.
    for (const char* keyword : kObjectSections)
        if (void* found = scene->keywordReader->LookupCache(keyword, name)) return static_cast<SceneObject*>(found);
    return nullptr;
}

void* ParseDisplayMode(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char token[kSectionTokenBytes];
    // The token is read before the actor is checked, so it is consumed either way.
    if (!stream->ReadToken(token, sizeof token)) return nullptr;
    Actor* actor = SectionActor(reader);
    if (!actor) return nullptr;
    actor->displayMode = DisplayModeOfWord(token);
    return nullptr;
}

int32_t DisplayModeOfWord(const char* token) {
    for (const DisplayModeWord& word : kDisplayModes)
        if (std::strcmp(token, word.word) == 0) return word.mode;
    // An unknown word falls back to 1, the same mode as WIREFRAME.
    return 1;
}

void* ReadActorSection(FileStream* stream, KeywordReader* outer, const char* keyword, const char* name,
                       void* cached) {
    Scene* scene = outer ? outer->scene : nullptr;
    if (!name || name[0] == '\0') {
        SinkShowText(kNoNameWarning);
        name = kActorWithNoName;
    }
    bool skip = false;
    Actor* actor = FindSectionObject(scene, keyword, name, cached, &skip);
    // A skipped section still has to be consumed, or its inner lines would be taken for keywords
    // of the enclosing block. A null result tells the caller that no object came of it.
    if (skip || !PassesIkGate(actor)) {
        SkipBlock(stream);
        return nullptr;
    }
    // Built on the first call and shared by all later ones. It is given the file's constant
    // keyword array, which lasts as long as the program.
    static const KeywordTable kSectionTable(kSectionKeywords, static_cast<int32_t>(std::size(kSectionKeywords)));
    {
        const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer, kSectionTable);
        if (!reader) return actor;
        reader->SetName(name);
        // Stored as a SceneObject, the type SectionActor casts back from. The actor can be null
        // here when creation failed: the block is then still read to its end, and the handlers
        // check for null themselves.
        reader->SetCurrentObject(static_cast<SceneObject*>(actor));
        reader->ReadBlock(stream);
    }
    if (!actor) return nullptr;
    // Done after the block, when the channels and keys it brought are in place. PinGround also has
    // to wait until now, since it needs the mesh and the translateY channel that the block may
    // have set.
    actor->RefreshKeyCaches();
    if (std::strcmp(actor->internalName, "GROUND") == 0) PinGround(actor);
    // Converted before it becomes a void pointer, because FindSceneObjectByName and the cached
    // case of FindSectionObject read it back as a SceneObject.
    return static_cast<SceneObject*>(actor);
}
