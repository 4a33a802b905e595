// The morph-target lines of a channel block: "indexes", "numbDeltas", the
// "deltas" block of "d" lines (sparse: index and offset; dense: one offset
// per vertex, compacted to the sparse form after the block) and the lines
// that take the offsets from a pair of meshes.
//
// Counts come from files, so nothing is allocated ahead from them beyond
// what the read budget lets a count reserve (ReservationForCount): the
// arrays grow with the lines actually read, and the channel's deltaCount is
// always the number of entries its arrays hold.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/channels/MorphChannel.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GeometryResourceFile.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/PathLine.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ChannelSubKeywords.h"
#include "engine/scenefile/FileGroupLookup.h"
#include "engine/scenefile/InlineGeometry.h"
#include "engine/scenefile/MorphTargetSubBlocks.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "engine/scenefile/NestedReader.h"

namespace {

// An offset component below this in magnitude counts as zero.
constexpr float kSmallestDelta = kSmallestMorphDelta;
constexpr int32_t kFirstGrowth = 16;
constexpr int32_t kMeshPathBytes = 512;

TargetGeomChannel* AsMorph(void* object) {
    auto* channel = static_cast<Channel*>(static_cast<SceneObject*>(object));
    return channel && channel->typeCode == kTargetGeomChannelCode ? static_cast<TargetGeomChannel*>(channel) : nullptr;
}

float Cleaned(float v) { return std::fabs(v) < kSmallestDelta ? 0.0f : v; }
bool IsZeroDelta(const Vec3& d) { return d.x == 0.0f && d.y == 0.0f && d.z == 0.0f; }

Actor* MorphActor(const TargetGeomChannel* channel) {
    return channel->baseActor ? channel->baseActor : channel->ownerActor;
}

// A new empty array with room for room entries; null when memory is short.
template <class T>
T* EmptyArray(int32_t room) {
    return DynArray::CreateWithGrowStepOf<T>(0, room);
}

// Sets the array's used count to n, growing its room by doubling; the
// first entries stay. False (the array unchanged) when memory is short.
template <class T>
bool GrowTo(T*& array, int32_t n) {
    if (!array) {
        array = EmptyArray<T>(n > kFirstGrowth ? n : kFirstGrowth);
        if (!array) return false;
    }
    if (n > DynArray::Capacity(array)) {
        const int32_t room = DynArray::Capacity(array);
        DynArray::SetGrowStep(array, room > kFirstGrowth ? room : kFirstGrowth);
    }
    void* resized = DynArray::Resize(array, n);
    if (!resized || DynArray::Count(resized) != n) return false;
    array = static_cast<T*>(resized);
    return true;
}

template <class T>
void FreeArray(T*& array) {
    if (array) DynArray::Free(array);
    array = nullptr;
}

void DropAllDeltas(TargetGeomChannel* channel) {
    FreeArray(channel->deltas);
    FreeArray(channel->deltaIndices);
    channel->deltaCount = 0;
    channel->announcedCount = 0;
}

// Deltas that no block announced (made from a mesh, or copied) count as
// announced, so that the lines treat them as the file's own.
TargetGeomChannel* AdoptDeltas(TargetGeomChannel* channel) {
    if (channel && channel->announcedCount == 0) channel->announcedCount = channel->deltaCount;
    return channel;
}

// --- "indexes" and "numbDeltas" ----------------------------------------------

// A count of a line; false for none or a negative one (the line changes
// nothing).
bool ReadCount(FileStream* stream, int32_t* count) { return stream->ReadLong(count) && *count >= 0; }

int32_t Reserved(int32_t count) { return ReservationForCount(count, int64_t{sizeof(Vec3)}); }

void* IndexesLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t count = 0;
    if (!ReadCount(stream, &count)) return nullptr;
    TargetGeomChannel* channel = AsMorph(reader->currentObject);
    if (!channel) return nullptr;
    // The "d" lines of the block fill the entries from the first on.
    DropAllDeltas(channel);
    if (count == 0) return nullptr;
    channel->deltas = EmptyArray<Vec3>(Reserved(count));
    channel->deltaIndices = EmptyArray<int32_t>(Reserved(count));
    if (!channel->deltas || !channel->deltaIndices) {
        DropAllDeltas(channel);
        return nullptr;
    }
    channel->announcedCount = count;
    return nullptr;
}

void* NumbDeltasLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t count = 0;
    if (!ReadCount(stream, &count)) return nullptr;
    TargetGeomChannel* channel = AdoptDeltas(AsMorph(reader->currentObject));
    if (!channel) return nullptr;
    channel->vertexCount = count;
    if (channel->announcedCount == 0) {
        // Room for a dense block: one offset per vertex.
        DropAllDeltas(channel);
        channel->deltas = EmptyArray<Vec3>(Reserved(count));
    }
    const Actor* actor = MorphActor(channel);
    if (actor && actor->geometry && actor->geometry->vertexCount == count) channel->SetHidden(false);
    return nullptr;
}

// --- The "deltas" block --------------------------------------------------------

// The reader of one "deltas" block and what belongs to reading it.
class DeltaLinesReader : public KeywordReader {
public:
    int32_t stored = 0;  // lines stored so far
    bool dense = false;  // the form of the last line read
};

// Room for entry at in both arrays (deltaCount covers it). While the block
// reads, the arrays' used counts run ahead of deltaCount to the room they
// have, so a line seldom resizes them; the block's end cuts them back
// (TrimToEntries).
bool SparseEntry(TargetGeomChannel* channel, int32_t at) {
    if (at < channel->deltaCount) return true;
    Vec3*& deltas = channel->deltas;
    int32_t*& indices = channel->deltaIndices;
    if (!deltas || !indices || at >= std::min(DynArray::Count(deltas), DynArray::Count(indices))) {
        const int32_t room = deltas && indices ? std::min(DynArray::Capacity(deltas), DynArray::Capacity(indices)) : 0;
        const int32_t wanted = at < room ? room : at + 1;
        if (!GrowTo(deltas, wanted) || !GrowTo(indices, wanted)) return false;
    }
    channel->deltaCount = at + 1;
    return true;
}

// Both arrays' used counts back to deltaCount.
void TrimToEntries(TargetGeomChannel* channel) {
    const int32_t n = channel->deltaCount;
    if (channel->deltas && DynArray::Count(channel->deltas) != n) GrowTo(channel->deltas, n);
    if (channel->deltaIndices && DynArray::Count(channel->deltaIndices) != n) GrowTo(channel->deltaIndices, n);
}

void SparseLine(FileStream* stream, DeltaLinesReader* lines, TargetGeomChannel* channel) {
    lines->dense = false;
    int32_t index = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!stream->ReadLong(&index) || !stream->ReadFloat(&x) || !stream->ReadFloat(&y) || !stream->ReadFloat(&z)) return;
    const Vec3 delta{Cleaned(x), Cleaned(y), Cleaned(z)};
    // An index outside the mesh the offsets are for is dropped like a line
    // of zero offsets, so no deformation ever writes outside the mesh.
    const bool outside = index < 0 || (channel->vertexCount > 0 && index >= channel->vertexCount);
    if (IsZeroDelta(delta) || outside) {
        if (channel->announcedCount > 0) --channel->announcedCount;
        return;
    }
    if (lines->stored >= channel->announcedCount) return;
    if (!SparseEntry(channel, lines->stored)) return;
    channel->deltas[lines->stored] = delta;
    channel->deltaIndices[lines->stored] = index;
    ++lines->stored;
}

void DenseLine(FileStream* stream, DeltaLinesReader* lines, TargetGeomChannel* channel) {
    lines->dense = true;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!stream->ReadFloat(&x) || !stream->ReadFloat(&y) || !stream->ReadFloat(&z)) return;
    if (!channel->deltas || lines->stored >= channel->vertexCount) return;
    const int32_t at = lines->stored;
    // The entry goes into the offsets array only: deltaCount (the entries
    // with an index) does not grow.
    if (at >= DynArray::Count(channel->deltas) && !GrowTo(channel->deltas, at + 1)) return;
    channel->deltas[at] = Vec3{Cleaned(x), Cleaned(y), Cleaned(z)};
    ++lines->stored;
}

void* DeltaLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    auto* lines = static_cast<DeltaLinesReader*>(reader);
    TargetGeomChannel* channel = AsMorph(reader->currentObject);
    if (!channel) return nullptr;
    if (channel->announcedCount >= 1 && channel->deltas && channel->deltaIndices)
        SparseLine(stream, lines, channel);
    else
        DenseLine(stream, lines, channel);
    return nullptr;
}

// The dense offsets (entries 0 to filled - 1; the vertices without a line
// have none) as sparse entries of the vertices that move.
void CompactDenseOffsets(TargetGeomChannel* channel, int32_t filled) {
    int32_t n = channel->vertexCount < filled ? channel->vertexCount : filled;
    if (n > DynArray::Count(channel->deltas)) n = DynArray::Count(channel->deltas);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!IsZeroDelta(channel->deltas[i])) ++kept;
    auto* indices = DynArray::CreateWithGrowStepOf<int32_t>(kept, 0);
    auto* offsets = indices ? DynArray::CreateWithGrowStepOf<Vec3>(kept, 0) : nullptr;
    if (!indices || !offsets) {
        FreeArray(indices);
        DropAllDeltas(channel);
        channel->vertexCount = 0;
        return;
    }
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (IsZeroDelta(channel->deltas[i])) continue;
        indices[k] = i;
        offsets[k] = channel->deltas[i];
        ++k;
    }
    FreeArray(channel->deltas);
    FreeArray(channel->deltaIndices);
    channel->deltas = offsets;
    channel->deltaIndices = indices;
    channel->deltaCount = kept;
    channel->announcedCount = kept;
}

void* DeltasBlock(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    TargetGeomChannel* channel = AdoptDeltas(AsMorph(reader->currentObject));
    // On another channel the block is left to the channel reader, which
    // skips it.
    if (!channel) return nullptr;
    const std::unique_ptr<DeltaLinesReader> lines = NewNestedReader<DeltaLinesReader>(reader);
    if (!lines) return nullptr;
    lines->SetCurrentObject(static_cast<SceneObject*>(channel));
    lines->AddKeyword(kDeltaLineKeyword, DeltaLine, 0);
    lines->ReadBlock(stream);
    const int32_t stored = lines->stored;
    const bool dense = lines->dense;
    if (dense) {
        if (channel->deltas) CompactDenseOffsets(channel, stored);
        return nullptr;
    }
    // A sparse block keeps exactly the lines it stored.
    if (stored < channel->deltaCount) channel->deltaCount = stored;
    TrimToEntries(channel);
    channel->announcedCount = channel->deltaCount;
    return nullptr;
}

// --- Meshes ------------------------------------------------------------------

// The mesh becomes the actor's base mesh; a mesh no one takes is freed.
void UseAsBaseMesh(TargetGeomChannel* channel, Geometry* mesh) {
    Actor* actor = channel ? MorphActor(channel) : nullptr;
    if (!actor) {
        FreeGeometry(mesh);
        return;
    }
    const Vec3 origin{0.0f, 0.0f, 0.0f};
    actor->SetGeometry(mesh, &origin, true);
}

// The offsets from the actor's mesh to target; target is freed.
void UseAsTarget(TargetGeomChannel* channel, Geometry* target) {
    if (channel && channel->SetDeltasFromGeometry(target) == 0) channel->announcedCount = channel->deltaCount;
    FreeGeometry(target);
}

// "sourceGeom" and "destGeom": the inline mesh block is read whatever the
// channel, so that it is consumed; on another channel it is dropped.
void* SourceGeomBlock(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    if (Geometry* mesh = ReadGeometryBlock(stream, reader->scene)) UseAsBaseMesh(AsMorph(reader->currentObject), mesh);
    return nullptr;
}

void* DestGeomBlock(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    if (Geometry* target = ReadGeometryBlock(stream, reader->scene))
        UseAsTarget(AsMorph(reader->currentObject), target);
    return nullptr;
}

// A mesh file of a "sourceObjFile" or "destObjFile" line (an engine or
// Windows path, a relative one taken in the engine's current folder),
// through its companion resource file; null when the line is empty or names
// nothing loadable.
Geometry* LoadLineMesh(FileStream* stream, const TargetGeomChannel* channel) {
    char path[kRestOfLineBytes] = {};
    std::string tooLong;
    ReadPathLine(stream, path, sizeof path, &tooLong);
    if (!channel) return nullptr;
    if (ReportPathTooLong(tooLong)) return nullptr;
    if (path[0] == '\0') return nullptr;
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    char full[kMeshPathBytes];
    if (!JoinWindowsPath(path, volume, folder, full, sizeof full)) {
        if (JoinedPathTooLong(path, volume, folder)) ReportPathTooLong(path);
        return nullptr;
    }
    return LoadGeometryViaResourceCache(full, static_cast<uint32_t>(volume), static_cast<uint32_t>(folder));
}

void* SourceObjFileLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    TargetGeomChannel* channel = AsMorph(reader->currentObject);
    if (Geometry* mesh = LoadLineMesh(stream, channel)) UseAsBaseMesh(channel, mesh);
    return nullptr;
}

void* DestObjFileLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    TargetGeomChannel* channel = AsMorph(reader->currentObject);
    if (Geometry* target = LoadLineMesh(stream, channel)) UseAsTarget(channel, target);
    return nullptr;
}

// "d" is no line of the channel block: only the "deltas" block reads it.
constexpr KeywordRegistration kMorphLines[] = {
    {"indexes", IndexesLine},
    {"numbDeltas", NumbDeltasLine},
    {"deltas", DeltasBlock},
    {"sourceGeom", SourceGeomBlock},
    {"destGeom", DestGeomBlock},
    {"sourceObjFile", SourceObjFileLine},
    {"destObjFile", DestObjFileLine},
};

}  // namespace

BlockHandler MorphTargetSubKeywordHandler(const char* keyword) {
    if (!keyword) return nullptr;
    for (const KeywordRegistration& line : kMorphLines)
        if (std::strcmp(line.keyword, keyword) == 0) return line.handler;
    return nullptr;
}
