/*
 * Converts geometry blocks to Geometry objects and back. Decoding moves one ActrCursor through the
 * block in order: the header gives the record count and format, ParseRecord checks a record's
 * layout before DecodeRecord copies its parts, and in some formats sections of polygon materials
 * follow the last record. The cursor keeps its first failure, and later reads on it return at
 * once, so a caller may test the status after several calls. Encoding walks the table of record
 * parts for the chosen format and learns only at the end whether the output fitted.
 */
#include "engine/fileio/ResourceGeometry.h"

#include <algorithm>

#include "base/ByteCursor.h"
#include "base/FixedField.h"

#include "engine/fileio/FileIoState.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryScratch.h"

namespace ga = geometry_arrays;

namespace {

constexpr uint32_t kMaterialIndexMask = 0xFFFF;
constexpr Vec3 kPolygonNormal{0.0f, 0.0f, 1.0f};

// Keeps an earlier failure rather than replacing it, and returns false so that a check can record
// the fault and leave in one statement.
bool Corrupt(ActrCursor& cursor) {
    if (cursor.status == kGeometryResourceOk) cursor.status = kGeometryResourceCorrupt;
    return false;
}

// One record's layout, with the decoder's checks on top of the layout's: a
// group capacity that is a multiple of 32 no larger than the maximum, and one
// texture polygon per polygon (passes index them by polygon).
bool ParseRecord(ActrCursor& cursor, int32_t format, ActrRecordView& r) {
    if (cursor.status != kGeometryResourceOk) return false;
    if (!ReadActrRecord(cursor.bytes, format, r)) return Corrupt(cursor);
    if (r.groupCapacity % kGroupsPerWord != 0 || r.groupCapacity > kActrMaxGroupCapacity) return Corrupt(cursor);
    if (r.textured && r[ActrPart::TexturePolygons].value != r[ActrPart::Polygons].value) return Corrupt(cursor);
    return true;
}

// The bytes of a part the layout has checked, read little-endian.
ByteCursor PartBytes(const ActrCursor& cursor, const ActrPartView& part) {
    return ByteCursor(cursor.bytes.Data() + part.at, static_cast<size_t>(part.bytes), ByteOrder::Little);
}

// Converts one polygon record field by field into polygon `index` of g; the
// group words are read into words (groupWords of them) and give the
// polygon's group set. Corrupt for a kind outside the four polygon kinds,
// NoMemory when the set cannot be added.
int32_t DecodePolygon(const uint8_t* in, uint64_t recordBytes, const ActrPolygonLayout& layout, int32_t groupWords,
                      uint32_t* words, Geometry* g, int32_t index) {
    GeometryPolygon* out = GeometryPolygonAt(g, index);
    bool hasWords = false;
    ByteCursor record(in, static_cast<size_t>(recordBytes), ByteOrder::Little);
    for (uint8_t f = 0; f < layout.fieldCount; ++f) {
        const ActrPolygonFieldSpec& field = layout.fields[f];
        switch (field.field) {
        case ActrPolygonField::FirstCorner: out->firstCorner = record.I32At(field.offset); break;
        case ActrPolygonField::CornerCount: out->cornerCount = record.I32At(field.offset); break;
        case ActrPolygonField::Flags: out->flags = record.U32At(field.offset); break;
        case ActrPolygonField::Kind: out->kind = record.U8At(field.offset); break;
        case ActrPolygonField::Material:
            out->material = field.bytes == 2 ? record.U16At(field.offset) : record.U8At(field.offset);
            break;
        case ActrPolygonField::Smoothing: out->smoothing = record.U32At(field.offset); break;
        case ActrPolygonField::GroupWords: {
            // A layout may store fewer words than the mesh's group capacity asks for. The rest are
            // set to 0, since words is one buffer shared by all polygons and would otherwise carry
            // over groups of the polygon decoded before.
            const auto stored = static_cast<int32_t>(ActrPolygonGroupWords(layout, groupWords));
            for (int32_t w = 0; w < groupWords; ++w)
                words[w] = w < stored ? record.U32At(field.offset + 4 * static_cast<size_t>(w)) : 0;
            hasWords = true;
            break;
        }
        }
    }
    // Tested before the group set is looked up, so a polygon of an unknown kind adds no set to the
    // mesh.
    if (out->kind > kPolygonPoints) return kGeometryResourceCorrupt;
    if (hasWords) {
        const int64_t set = FindOrAddGeometryGroupSetOfWords(g, words, groupWords);
        if (set < 0) return kGeometryResourceNoMemory;
        GeometryPolygonAt(g, index)->groupSet = static_cast<uint32_t>(set);
    }
    return kGeometryResourceOk;
}

// Points polygons whose index names no material at material 0: with three materials, 0 to 2 stay
// and 3 becomes 0. With no materials every index becomes 0.
void ClampMaterialIndices(Geometry* g) {
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->material >= g->materialCount) p->material = 0;
    }
}

// The failure exit of DecodeRecord once it has begun to build: frees the partial mesh, stores
// status unless the cursor already holds an earlier failure, and returns null so the caller can
// return the result directly.
Geometry* Fail(Geometry* g, ActrCursor& cursor, int32_t status) {
    FreeGeometry(g);
    if (cursor.status == kGeometryResourceOk) cursor.status = status;
    return nullptr;
}

// Builds one mesh from the record at the cursor. Each array is grown with zeros before its count
// is set, so the counts never run ahead of the room, and a failure at any step drops the whole
// mesh. addOffset moves the vertices by the decodeOffset of the FileIoState; DecodeEncodedGeometry
// asks for that, DecodeGeometryBlock does not.
Geometry* DecodeRecord(ActrCursor& cursor, char* name, int32_t format, bool addOffset) {
    ActrRecordView r;
    if (!ParseRecord(cursor, format, r)) return nullptr;
    if (name) {
        const ActrPartView& part = r[ActrPart::Name];
        // name needs room for kActrNameBytes. The source is bounded by the same size, because the
        // stored field need not contain a terminator.
        CopyToField(name, kActrNameBytes, reinterpret_cast<const char*>(cursor.bytes.Data() + part.at), kActrNameBytes);
    }
    Geometry* g = NewGeometry(r.groupCapacity);
    if (!g) return Fail(g, cursor, kGeometryResourceNoMemory);
    const int32_t groupWords = GeometryGroupWordCount(g);

    const int32_t vertexCount = r[ActrPart::Vertices].value;
    if (!ga::AppendZeros(g->vertices, vertexCount)) return Fail(g, cursor, kGeometryResourceNoMemory);
    // A vertex is three 32-bit words, so 100 vertices take 300. The count is widened before the
    // multiplication so that a large one cannot overflow 32 bits.
    PartBytes(cursor, r[ActrPart::Vertices]).Words(g->vertices, 3 * static_cast<uint64_t>(vertexCount));
    g->vertexCount = vertexCount;
    if (addOffset) {
        const Vec3 offset = GetFileIoState().decodeOffset;
        for (int32_t i = 0; i < vertexCount; ++i) {
            g->vertices[i].x += offset.x;
            g->vertices[i].y += offset.y;
            g->vertices[i].z += offset.z;
        }
    }

    const int32_t cornerCount = r[ActrPart::Corners].value;
    // The record stores no normal indices; their array is grown alongside to keep one entry per
    // corner, and its entries stay 0.
    if (!ga::AppendZeros(g->cornerVertexIndices, cornerCount) || !ga::AppendZeros(g->cornerNormalIndices, cornerCount))
        return Fail(g, cursor, kGeometryResourceNoMemory);
    PartBytes(cursor, r[ActrPart::Corners]).Words(g->cornerVertexIndices, static_cast<uint64_t>(cornerCount));
    g->cornerCount = cornerCount;

    const ActrPartView& polygonPart = r[ActrPart::Polygons];
    const int32_t polygonCount = polygonPart.value;
    void* polygons = g->polygons;
    const bool grown = ga::AppendZerosRaw(polygons, kGeometryPolygonBytes, polygonCount);
    // Stored back before the result is tested, so that g holds the current pointer when Fail frees
    // the mesh.
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!grown || !ga::AppendZeros(g->polygonNormals, polygonCount)) return Fail(g, cursor, kGeometryResourceNoMemory);
    g->polygonCount = polygonCount;
    const ActrPolygonLayout& layout = ActrPolygonLayoutOf(format);
    const uint8_t* records = cursor.bytes.Data() + polygonPart.at;
    // One scratch buffer of group words serves all the polygons of the record; DecodePolygon
    // refills all of it for each polygon whose layout has group words.
    GeometryScratch<uint32_t> recordWords(groupWords);
    if (!recordWords.Ok()) return Fail(g, cursor, kGeometryResourceNoMemory);
    for (int32_t i = 0; i < polygonCount; ++i) {
        const int32_t decoded = DecodePolygon(records + static_cast<size_t>(r.polygonBytes) * static_cast<size_t>(i),
                                              r.polygonBytes, layout, groupWords, recordWords.get(), g, i);
        if (decoded != kGeometryResourceOk) return Fail(g, cursor, decoded);
        // The record has no polygon normals, so each polygon gets this fixed one in place of a
        // computed normal.
        g->polygonNormals[i] = kPolygonNormal;
    }

    if (r.textured) {
        // Attached to g before the first check, so that on a failure below the texture data goes
        // with the mesh.
        g->textureData = NewGeometryTextureData();
        GeometryTextureData* t = g->textureData;
        const ActrPartView& vertices = r[ActrPart::TextureVertices];
        const ActrPartView& corners = r[ActrPart::TextureCorners];
        const ActrPartView& texturePolygons = r[ActrPart::TexturePolygons];
        if (!t || !ga::AppendZeros(t->textureVertices, vertices.value) ||
            !ga::AppendZeros(t->textureCornerIndices, corners.value) ||
            !ga::AppendZeros(t->texturePolygons, texturePolygons.value))
            return Fail(g, cursor, kGeometryResourceNoMemory);
        PartBytes(cursor, vertices).Words(t->textureVertices, 2 * static_cast<uint64_t>(vertices.value));
        PartBytes(cursor, corners).Words(t->textureCornerIndices, static_cast<uint64_t>(corners.value));
        // A texture polygon is two words, as a texture vertex is: 50 texture polygons read 100
        // words. ParseRecord has made sure that there are as many of them as polygons.
        PartBytes(cursor, texturePolygons).Words(t->texturePolygons, 2 * static_cast<uint64_t>(texturePolygons.value));
        t->textureVertexCount = vertices.value;
        t->textureCornerCount = corners.value;
        t->texturePolygonCount = texturePolygons.value;
    }

    const ActrPartView& materials = r[ActrPart::Materials];
    if (materials.present) {
        if (!ga::AppendZeros(g->materials, materials.value)) return Fail(g, cursor, kGeometryResourceNoMemory);
        const auto* entries = reinterpret_cast<const char*>(cursor.bytes.Data() + materials.at);
        for (int32_t i = 0; i < materials.value; ++i) {
            GeometryMaterialEntry& entry = g->materials[i];
            // Entries lie kActrMaterialEntryBytes apart and only the name at the start of each is
            // used; the bytes after it are passed over, and EncodeMaterialEntries writes them as
            // zeros.
            CopyToField(entry.name, kMaterialNameBytes, entries + static_cast<size_t>(i) * kActrMaterialEntryBytes,
                        kActrMaterialNameBytes);
            entry.record = nullptr;
            entry.reserved = 0;
        }
        g->materialCount = materials.value;
        const ActrPartView& polygonMaterials = r[ActrPart::PolygonMaterials];
        if (polygonMaterials.present) {
            // These words replace the material read from each polygon record. Only the low 16 bits
            // count, so 0x00010002 is taken as 2, and the clamp below then tests that against the
            // material count.
            ByteCursor words = PartBytes(cursor, polygonMaterials);
            for (int32_t i = 0; i < polygonCount; ++i)
                GeometryPolygonAt(g, i)->material = static_cast<uint16_t>(words.U32() & kMaterialIndexMask);
        }
        ClampMaterialIndices(g);
    }
    if (g->materialCount == 0 && AddPreviewMaterial(g) < 0) return Fail(g, cursor, kGeometryResourceNoMemory);
    // Needed although the block above clamps too: a record without a materials part skips that
    // block, and its polygons still carry the indices read from their records.
    ClampMaterialIndices(g);
    // Indices inside the block are outside input: hide what names no element.
    if (ValidateGeometry(g) < 0) return Fail(g, cursor, kGeometryResourceCorrupt);
    return g;
}

// The encoder's form of the clamp: the mesh is const, so an index without a material is written as
// 0 while the polygon itself keeps it.
uint16_t MaterialOf(const Geometry* g, const GeometryPolygon* p) {
    return p->material < g->materialCount ? p->material : 0;
}

void EncodePolygon(ByteWriter& w, const Geometry* g, int32_t index, const ActrPolygonLayout& layout) {
    const GeometryPolygon* p = GeometryPolygonAt(g, index);
    const int32_t words = GeometryGroupWordCount(g);
    const size_t start = w.Position();
    // The whole record is written as zeros first and the fields are then set by offset. Bytes that
    // no field covers are therefore 0, and the writer already stands at the next record whatever
    // order the fields come in.
    w.Zeros(static_cast<size_t>(ActrPolygonBytes(layout, words)));
    for (uint8_t f = 0; f < layout.fieldCount; ++f) {
        const ActrPolygonFieldSpec& field = layout.fields[f];
        const size_t at = start + field.offset;
        switch (field.field) {
        case ActrPolygonField::FirstCorner: w.U32At(at, static_cast<uint32_t>(p->firstCorner)); break;
        case ActrPolygonField::CornerCount: w.U32At(at, static_cast<uint32_t>(p->cornerCount)); break;
        case ActrPolygonField::Flags: w.U32At(at, p->flags); break;
        case ActrPolygonField::Kind: w.U8At(at, p->kind); break;
        case ActrPolygonField::Material:
            // A one-byte field cannot hold an index above 255: material 300 is stored as 44.
            if (field.bytes == 2)
                w.U16At(at, p->material);
            else
                w.U8At(at, static_cast<uint8_t>(p->material & 0xFF));  // the low byte
            break;
        case ActrPolygonField::Smoothing: w.U32At(at, p->smoothing); break;
        case ActrPolygonField::GroupWords: {
            // The words of the polygon's set (the record was zeroed above).
            const int32_t n = layout.wordsByCapacity ? words : std::min(words, 1);
            const GroupSetSlots set = GetGeometryGroupSet(g, p->groupSet);
            // Gathers the slots of one word into a single value, which relies on slots of the same
            // word being neighbours; a second run for a word would overwrite the first. Slots 3, 5
            // and 40 give word 0 the value 0x28 and word 1 the value 0x100. Words from n on have
            // no room in the record and are left out.
            for (int32_t k = 0; k < set.count;) {
                const int32_t word = set.slots[k] / kGroupsPerWord;
                uint32_t value = 0;
                for (; k < set.count && set.slots[k] / kGroupsPerWord == word; ++k)
                    value |= 1u << (set.slots[k] % kGroupsPerWord);
                if (word < n) w.U32At(at + 4 * static_cast<size_t>(word), value);
            }
            break;
        }
        }
    }
}

void EncodeMaterialEntries(ByteWriter& w, const Geometry* g) {
    w.I32(g->materialCount);
    for (int32_t i = 0; i < g->materialCount; ++i) {
        char name[kActrMaterialNameBytes];
        CopyToField(name, g->materials[i].name);
        w.Bytes(name, sizeof name);
        w.Zeros(kActrMaterialEntryBytes - kActrMaterialNameBytes);
    }
}

// The table kActrRecordParts decides the order of the parts and which of them a format has, so the
// cases here only say how each is written. Parts marked textureOnly are skipped for a mesh without
// texture data, which is why their cases use t without a test.
void EncodeRecord(ByteWriter& w, const Geometry* g, const char* name, int32_t format) {
    const GeometryTextureData* t = g->textureData;
    const ActrPolygonLayout& layout = ActrPolygonLayoutOf(format);
    for (const ActrPartSpec& spec : kActrRecordParts) {
        if (!ActrPartIn(spec, format) || (spec.textureOnly && !t)) continue;
        switch (spec.part) {
        case ActrPart::GroupCapacity: w.I32(g->groupCapacity); break;
        case ActrPart::Name: {
            char fixedName[kActrNameBytes];
            CopyToField(fixedName, name);
            w.Bytes(fixedName, sizeof fixedName);
            break;
        }
        case ActrPart::Vertices:
            w.I32(g->vertexCount);
            w.Words(g->vertices, 3 * static_cast<size_t>(g->vertexCount));
            break;
        case ActrPart::Corners:
            w.I32(g->cornerCount);
            w.Words(g->cornerVertexIndices, static_cast<size_t>(g->cornerCount));
            break;
        case ActrPart::Polygons:
            w.I32(g->polygonCount);
            for (int32_t i = 0; i < g->polygonCount; ++i) EncodePolygon(w, g, i, layout);
            break;
        case ActrPart::TextureFlag: w.I32(t ? 1 : 0); break;
        case ActrPart::TextureVertices:
            w.I32(t->textureVertexCount);
            w.Words(t->textureVertices, 2 * static_cast<size_t>(t->textureVertexCount));
            break;
        case ActrPart::TextureCorners:
            w.I32(t->textureCornerCount);
            w.Words(t->textureCornerIndices, static_cast<size_t>(t->textureCornerCount));
            break;
        case ActrPart::TexturePolygons:
            w.I32(t->texturePolygonCount);
            w.Words(t->texturePolygons, 2 * static_cast<size_t>(t->texturePolygonCount));
            break;
        case ActrPart::Materials: EncodeMaterialEntries(w, g); break;
        case ActrPart::PolygonMaterials:
            for (int32_t i = 0; i < g->polygonCount; ++i) w.U32(GeometryPolygonAt(g, i)->material);
            break;
        case ActrPart::MaterialSection: break;  // after all records
        }
    }
}

}  // namespace

// Must be the first read on a cursor, since the records start right after the header. Either
// output may be null, and both are left alone on failure.
bool ReadActrHeader(ActrCursor& cursor, int32_t* recordCount, int32_t* format) {
    if (cursor.status != kGeometryResourceOk) return false;
    ActrHeader header;
    if (!ReadActrHeader(cursor.bytes, header)) return Corrupt(cursor);
    if (recordCount) *recordCount = header.recordCount;
    if (format) *format = header.format;
    return true;
}

// Repeated calls walk the records in order. The format has to be the one the header gave, because
// the layout of a record depends on it.
Geometry* DecodeEncodedGeometry(ActrCursor& cursor, char* name, int32_t format) {
    return DecodeRecord(cursor, name, format, true);
}

// Parsing alone moves the cursor past the record, so no mesh is built. The record still has to
// pass the same checks as a decoded one.
bool SkipEncodedGeometry(ActrCursor& cursor, int32_t format) {
    ActrRecordView r;
    return ParseRecord(cursor, format, r);
}

bool ReadPolygonMaterials(Geometry* geometry, ActrCursor& cursor) {
    if (cursor.status != kGeometryResourceOk) return false;
    ActrPartView section;
    if (!ReadActrMaterialSection(cursor.bytes, section)) return Corrupt(cursor);
    // With a null geometry the section has still been read, so a caller can step over the
    // materials of a mesh it does not want.
    if (!geometry) return true;
    // A section whose count differs from the polygon count cannot be matched to the polygons; it
    // is passed over and they keep the materials they had.
    if (section.value == geometry->polygonCount) {
        ByteCursor words = PartBytes(cursor, section);
        for (int32_t i = 0; i < section.value; ++i) {
            const auto material = static_cast<uint16_t>(words.U32() & kMaterialIndexMask);
            GeometryPolygonAt(geometry, i)->material = material < geometry->materialCount ? material : 0;
        }
    }
    // Comes after the new indices are stored, because they decide which materials are still in
    // use.
    PruneUnusedMaterials(geometry);
    return true;
}

// Gives the first mesh of a block and ignores the others, with the vertices exactly as stored.
// When status is given it is set on success and failure alike, and the result is null unless it is
// kGeometryResourceOk.
Geometry* DecodeGeometryBlock(const void* data, size_t size, int32_t* status) {
    ActrCursor cursor(data, size);
    int32_t count = 0, format = 0;
    Geometry* g = nullptr;
    if (ReadActrHeader(cursor, &count, &format)) {
        if (count < 1) {
            cursor.status = kGeometryResourceNotFound;
        } else {
            g = DecodeRecord(cursor, nullptr, format, false);
        }
    }
    if (g && ActrPartIn(kActrMaterialSection, format)) {
        bool ok = true;
        // The material sections start after the last record, and the first of them belongs to the
        // first mesh. In a block of three, records 1 and 2 must be stepped over to reach it.
        for (int32_t i = 1; ok && i < count; ++i) ok = SkipEncodedGeometry(cursor, format);
        if (ok) ok = ReadPolygonMaterials(g, cursor);
        if (!ok) {
            FreeGeometry(g);
            g = nullptr;
        } else {
            ClampMaterialIndices(g);
        }
    }
    if (g) {
        if (g->materialCount == 0 && AddPreviewMaterial(g) < 0) {
            FreeGeometry(g);
            g = nullptr;
            cursor.status = kGeometryResourceNoMemory;
        } else {
            PruneUnusedMaterials(g);
        }
    }
    if (status) *status = g ? kGeometryResourceOk : cursor.status;
    return g;
}

// Returns the number of bytes written, or 0 when the input is refused or out is too small; after a
// 0 the contents of out are not a usable block. names may be null, and the meshes are only read.
size_t EncodeGeometryBlock(const Geometry* const* meshes, const char* const* names, int32_t count, int32_t format,
                           uint8_t* out, size_t capacity) {
    if (!meshes || count < 0 || !IsActrFormat(format)) return 0;
    // All meshes are checked before the first byte is written, so a refused one leaves out
    // untouched.
    for (int32_t i = 0; i < count; ++i) {
        if (!meshes[i]) return 0;
        if (format <= 3 && meshes[i]->groupCapacity > kActrLegacyGroupCapacity) return 0;
    }
    ByteWriter w(out, capacity, ByteOrder::Little);
    // The count is stored negated, ahead of the format: two meshes begin with -2.
    w.I32(-count);
    w.I32(format);
    for (int32_t i = 0; i < count; ++i) EncodeRecord(w, meshes[i], names ? names[i] : nullptr, format);
    if (ActrPartIn(kActrMaterialSection, format)) {
        // One section per mesh, in the order of the records, each led by its polygon count, which
        // ReadPolygonMaterials compares with the mesh.
        for (int32_t i = 0; i < count; ++i) {
            const Geometry* g = meshes[i];
            w.I32(g->polygonCount);
            for (int32_t p = 0; p < g->polygonCount; ++p) w.U32(MaterialOf(g, GeometryPolygonAt(g, p)));
        }
    }
    // One test at the end covers every write above, as the writer remembers that it ran out of
    // room.
    if (w.Overflowed()) return 0;
    return w.Position();
}
