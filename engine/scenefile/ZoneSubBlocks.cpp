// The zone lines of a channel block: joint angles, centre, falloff spheres,
// bulges, smooth zones, twist range and the actors a zone refers to. Every
// handler reads its arguments first and then acts only on the channel
// classes its line is for; a line whose numbers cannot all be read changes
// nothing.
#include <cstring>
#include <iterator>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/ChannelSubKeywords.h"
#include "engine/scenefile/MatrixVertexBlocks.h"
#include "engine/scenefile/NestedBlockReader.h"

namespace {

constexpr TypeCode kJointFamily = 0x580000;
constexpr int32_t kZoneWordBytes = 32;  // vertex and matrix names: at most 31 characters

ZoneChannel* AsZoneChannel(Channel* c) {
    return c && IsKindOf(c->typeCode, kZoneChannelFamily) ? static_cast<ZoneChannel*>(c) : nullptr;
}
JointChannel* AsJoint(Channel* c) {
    return c && IsKindOf(c->typeCode, kJointFamily) ? static_cast<JointChannel*>(c) : nullptr;
}
SmoothScaleChannel* AsSmoothScale(Channel* c) {
    return c && IsKindOf(c->typeCode, kSmoothScaleFamily) ? static_cast<SmoothScaleChannel*>(c) : nullptr;
}
PointAtChannel* AsPointAt(Channel* c) {
    return c && c->typeCode == kPointAtChannelCode ? static_cast<PointAtChannel*>(c) : nullptr;
}
// A joint channel of the twist kinds.
JointChannel* AsTwist(Channel* c) {
    JointChannel* joint = AsJoint(c);
    return joint && joint->IsTwist() ? joint : nullptr;
}

// The "vertex" or "matrix" object a word of the line names in the current
// read; a line without the word takes nothing of the next line.
const Vec3* ReadVertexName(FileStream* stream, const KeywordReader* reader) {
    char word[kZoneWordBytes];
    if (!ReadWordOnLine(stream, word, sizeof word)) return nullptr;
    return FindSceneVertex(reader->scene, word);
}
const Matrix4* ReadMatrixName(FileStream* stream, const KeywordReader* reader) {
    char word[kZoneWordBytes];
    if (!ReadWordOnLine(stream, word, sizeof word)) return nullptr;
    return FindSceneMatrix(reader->scene, word);
}

// The actor a name refers to: an object block of the current read, and
// while light library files are read, any actor of the scene by identifier
// or display name.
Actor* FindReferencedActor(const Scene* scene, const char* name) {
    if (SceneObject* found = FindSceneObjectByName(scene, name)) return static_cast<Actor*>(found);
    if (!scene || !(GetFileIoState().SceneFileOptions & kOptionParentByActorNames)) return nullptr;
    if (Actor* actor = scene->FindActorByName(name)) return actor;
    return scene->FindActorByDisplayName(name);
}

// The zone channel hears when an actor it keeps goes.
void KeepActor(ZoneChannel* zone, Actor*& slot, Actor* actor) {
    slot = actor;
    if (actor) actor->AddReference(zone);
}

// "otherActor", "matrixActor" and "pointAtTarget": rest of line, a name.
void* ActorReferenceLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    char name[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(name, sizeof name);
    Channel* channel = ReaderChannel(reader);
    if (!channel) return nullptr;
    Actor* actor = FindReferencedActor(reader->scene, name);
    if (std::strcmp(keyword, "matrixActor") == 0) {
        // A name that finds nothing ("NULL" among them) clears it.
        if (JointChannel* joint = AsJoint(channel)) KeepActor(joint, joint->matrixActor, actor);
    } else if (std::strcmp(keyword, "pointAtTarget") == 0) {
        if (PointAtChannel* pointAt = AsPointAt(channel); pointAt && actor) pointAt->SetTarget(actor);
    } else if (actor) {
        ZoneChannel* zone = AsJoint(channel);
        if (!zone) zone = AsSmoothScale(channel);
        if (zone) KeepActor(zone, zone->otherActor, actor);
    }
    return nullptr;
}

void* AnglesLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float a[4];
    if (!ReadFloatList(stream, a, 4)) return nullptr;
    if (JointChannel* joint = AsJoint(ReaderChannel(reader))) joint->SetAngles(a[0], a[1], a[2], a[3]);
    return nullptr;
}

void* CenterLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float c[3];
    if (!ReadFloatList(stream, c, 3)) return nullptr;
    if (ZoneChannel* zone = AsZoneChannel(ReaderChannel(reader))) zone->center = Vec3{c[0], c[1], c[2]};
    return nullptr;
}

void* CenterVertexLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const Vec3* vertex = ReadVertexName(stream, reader);
    ZoneChannel* zone = AsZoneChannel(ReaderChannel(reader));
    if (vertex && zone) zone->center = *vertex;
    return nullptr;
}

// "startPt" and "endPt".
void* TwistPointLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (JointChannel* joint = AsJoint(ReaderChannel(reader)))
        (keyword[0] == 's' ? joint->twistStart : joint->twistEnd) = value;
    return nullptr;
}

// "startVertex" and "endVertex": the named vertex's coordinate on the
// twist's own axis.
void* TwistVertexLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    const Vec3* vertex = ReadVertexName(stream, reader);
    JointChannel* twist = AsTwist(ReaderChannel(reader));
    if (!vertex || !twist) return nullptr;
    const int32_t axis = twist->Axis();
    const float value = axis == 0 ? vertex->x : axis == 1 ? vertex->y : vertex->z;
    (keyword[0] == 's' ? twist->twistStart : twist->twistEnd) = value;
    return nullptr;
}

void* FlippedLine(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    if (Channel* channel = ReaderChannel(reader)) channel->flags |= kChannelFlipped;
    return nullptr;
}

// Weights from the owner's mesh as it is now. When the mesh was set or
// replaced after the channel was made, the per-vertex tables are sized for
// it first, so they always match the mesh they are applied to.
void* CalcWeightsLine(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    Channel* channel = ReaderChannel(reader);
    if (!channel || !channel->ownerActor) return nullptr;
    Geometry* mesh = channel->ownerActor->geometry;
    if (!mesh) return nullptr;
    if (JointChannel* joint = AsJoint(channel)) {
        if (joint->vertexCount != mesh->vertexCount)
            joint->OnGeometryChanged(mesh);
        else
            joint->ComputeWeights(mesh);
    } else if (SmoothScaleChannel* smooth = AsSmoothScale(channel)) {
        if (!smooth->otherActor) return nullptr;
        if (smooth->vertexCount != mesh->vertexCount)
            smooth->OnGeometryChanged(mesh);
        else
            smooth->ComputeWeights(mesh);
    }
    return nullptr;
}

void* SmoothZonesLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float z[4];
    if (!ReadFloatList(stream, z, 4)) return nullptr;
    if (SmoothScaleChannel* smooth = AsSmoothScale(ReaderChannel(reader))) smooth->SetBand(z[0], z[1], z[2], z[3]);
    return nullptr;
}

void* SphereFactorsLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const Matrix4* inner = ReadMatrixName(stream, reader);
    const Matrix4* outer = ReadMatrixName(stream, reader);
    ZoneChannel* zone = AsZoneChannel(ReaderChannel(reader));
    if (inner && outer && zone) zone->SetSphereMats(*inner, *outer, 1);
    return nullptr;
}

void* SphereMatsRawLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Matrix4 inner, outer;
    if (!ReadFloatList(stream, inner.m, 16) || !ReadFloatList(stream, outer.m, 16)) return nullptr;
    if (ZoneChannel* zone = AsZoneChannel(ReaderChannel(reader))) zone->SetSphereMats(inner, outer, 1);
    return nullptr;
}

void* NullZoneSphereLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const Matrix4* matrix = ReadMatrixName(stream, reader);
    ZoneChannel* zone = AsZoneChannel(ReaderChannel(reader));
    if (matrix && zone) zone->SetNullSphere(*matrix, 1);
    return nullptr;
}

void* NullZoneSphereRawLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Matrix4 matrix;
    if (!ReadFloatList(stream, matrix.m, 16)) return nullptr;
    if (ZoneChannel* zone = AsZoneChannel(ReaderChannel(reader))) zone->SetNullSphere(matrix, 1);
    return nullptr;
}

void* DoBulgeLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value)) return nullptr;
    if (JointChannel* joint = AsJoint(ReaderChannel(reader))) joint->SetDoBulge(LowByteOf(value));
    return nullptr;
}

// The bulge amounts and "jointMult": one number into a joint field.
void* JointNumberLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    JointChannel* joint = AsJoint(ReaderChannel(reader));
    if (!joint) return nullptr;
    if (std::strcmp(keyword, "posBulgeLeft") == 0)
        joint->SetPosBulgeLeft(value);
    else if (std::strcmp(keyword, "posBulgeRight") == 0)
        joint->SetPosBulgeRight(value);
    else if (std::strcmp(keyword, "negBulgeLeft") == 0)
        joint->SetNegBulgeLeft(value);
    else if (std::strcmp(keyword, "negBulgeRight") == 0)
        joint->SetNegBulgeRight(value);
    else
        joint->SetJointMult(value);
    return nullptr;
}

constexpr KeywordRegistration kZoneLines[] = {
    {"angles", AnglesLine},
    {"otherActor", ActorReferenceLine},
    {"matrixActor", ActorReferenceLine},
    {"pointAtTarget", ActorReferenceLine},
    {"center", CenterLine},
    {"centerVertex", CenterVertexLine},
    {"startPt", TwistPointLine},
    {"endPt", TwistPointLine},
    {"startVertex", TwistVertexLine},
    {"endVertex", TwistVertexLine},
    {"flipped", FlippedLine},
    {"calcWeights", CalcWeightsLine},
    {"smoothZones", SmoothZonesLine},
    {"sphereFactors", SphereFactorsLine},
    {"sphereMatsRaw", SphereMatsRawLine},
    {"nullZoneSphere", NullZoneSphereLine},
    {"nullZoneSphereRaw", NullZoneSphereRawLine},
    {"doBulge", DoBulgeLine},
    {"posBulgeLeft", JointNumberLine},
    {"posBulgeRight", JointNumberLine},
    {"negBulgeLeft", JointNumberLine},
    {"negBulgeRight", JointNumberLine},
    {"jointMult", JointNumberLine},
};
static_assert(std::size(kZoneLines) == 23);

}  // namespace

BlockHandler ZoneSubKeywordHandler(const char* keyword) {
    if (!keyword) return nullptr;
    for (const KeywordRegistration& line : kZoneLines)
        if (std::strcmp(line.keyword, keyword) == 0) return line.handler;
    return nullptr;
}
