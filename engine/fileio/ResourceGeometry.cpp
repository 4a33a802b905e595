#include "engine/fileio/ResourceGeometry.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/fileio/FileIoState.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryMaterials.h"

namespace ga = geometry_arrays;

namespace {

constexpr int32_t kLegacyGroupCapacity = 32;
constexpr int32_t kFormat2PolygonBytes = 30;
constexpr int32_t kFormat3PolygonBytes = 18;
constexpr int32_t kGroupWordPolygonBytes = 14;  // formats 4, 6 and 7 before the group words
constexpr int32_t kMaterialEntryPadding = kActrMaterialEntryBytes - kMaterialNameBytes;
constexpr uint32_t kMaterialIndexMask = 0xFFFF;
constexpr Vec3 kPolygonNormal{0.0f, 0.0f, 1.0f};

uint32_t LoadU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

// Copies n little-endian 32-bit words to out (ints or floats).
void LoadWords(const uint8_t* p, void* out, int32_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n > 0) std::memcpy(out, p, static_cast<size_t>(n) * 4);
    } else {
        auto* words = static_cast<uint32_t*>(out);
        for (int32_t i = 0; i < n; ++i) words[i] = LoadU32(p + 4 * static_cast<size_t>(i));
    }
}

bool IsFormat(int32_t format) { return format >= kActrFirstFormat && format <= kActrLastFormat; }

int32_t PolygonRecordBytes(int32_t format, int32_t groupWords) {
    switch (format) {
    case 2: return kFormat2PolygonBytes;
    case 3: return kFormat3PolygonBytes;
    case 5: return kPolygonFixedBytes + 4 * groupWords;
    default: return kGroupWordPolygonBytes + 4 * groupWords;
    }
}

// The parts of one record, every range checked against the block.
struct EncodedRecord {
    int32_t groupCapacity = kLegacyGroupCapacity;
    const uint8_t* name = nullptr;
    int32_t vertexCount = 0;
    const uint8_t* vertices = nullptr;
    int32_t cornerCount = 0;
    const uint8_t* corners = nullptr;
    int32_t polygonCount = 0;
    int32_t polygonBytes = 0;
    const uint8_t* polygons = nullptr;
    bool textured = false;
    int32_t textureVertexCount = 0;
    const uint8_t* textureVertices = nullptr;
    int32_t textureCornerCount = 0;
    const uint8_t* textureCorners = nullptr;
    int32_t texturePolygonCount = 0;
    const uint8_t* texturePolygons = nullptr;
    int32_t materialCount = 0;
    const uint8_t* materials = nullptr;
    const uint8_t* polygonMaterials = nullptr;  // format 6
};

bool Corrupt(ActrCursor& cursor) {
    if (cursor.status == kGeometryResourceOk) cursor.status = kGeometryResourceCorrupt;
    return false;
}

// A count followed by count elements of elementBytes each.
bool TakeArray(ActrCursor& cursor, uint64_t elementBytes, int32_t* count, const uint8_t** bytes) {
    *count = cursor.ReadInt32();
    if (cursor.status != kGeometryResourceOk || *count < 0) return Corrupt(cursor);
    *bytes = cursor.Take(elementBytes * static_cast<uint64_t>(*count));
    return *bytes != nullptr;
}

bool ParseRecord(ActrCursor& cursor, int32_t format, EncodedRecord& r) {
    if (!IsFormat(format)) return Corrupt(cursor);
    if (format >= 4) {
        r.groupCapacity = cursor.ReadInt32();
        if (cursor.status != kGeometryResourceOk || r.groupCapacity < 0 ||
            r.groupCapacity % kGroupsPerWord != 0 || r.groupCapacity > kActrMaxGroupCapacity)
            return Corrupt(cursor);
    }
    const int32_t groupWords = r.groupCapacity / kGroupsPerWord;
    r.name = cursor.Take(kActrNameBytes);
    if (!r.name) return false;
    if (!TakeArray(cursor, sizeof(float) * 3, &r.vertexCount, &r.vertices)) return false;
    if (!TakeArray(cursor, sizeof(int32_t), &r.cornerCount, &r.corners)) return false;
    r.polygonBytes = PolygonRecordBytes(format, groupWords);
    if (!TakeArray(cursor, static_cast<uint64_t>(r.polygonBytes), &r.polygonCount, &r.polygons)) return false;
    const int32_t textureFlag = cursor.ReadInt32();
    if (cursor.status != kGeometryResourceOk) return false;
    r.textured = textureFlag != 0;
    if (r.textured) {
        if (!TakeArray(cursor, sizeof(float) * 2, &r.textureVertexCount, &r.textureVertices)) return false;
        if (!TakeArray(cursor, sizeof(int32_t), &r.textureCornerCount, &r.textureCorners)) return false;
        if (!TakeArray(cursor, sizeof(int32_t) * 2, &r.texturePolygonCount, &r.texturePolygons)) return false;
        // Texture polygon i belongs to polygon i; passes index them by polygon.
        if (r.texturePolygonCount != r.polygonCount) return Corrupt(cursor);
    }
    if (format >= 3 && !TakeArray(cursor, kActrMaterialEntryBytes, &r.materialCount, &r.materials)) return false;
    if (format == 6) {
        r.polygonMaterials = cursor.Take(sizeof(uint32_t) * static_cast<uint64_t>(r.polygonCount));
        if (!r.polygonMaterials) return false;
    }
    return true;
}

void DecodePolygon(const uint8_t* in, int32_t format, int32_t groupWords, GeometryPolygon* out) {
    if (format == 5) {
        std::memcpy(out, in, static_cast<size_t>(kPolygonFixedBytes) + 4 * static_cast<size_t>(groupWords));
        if constexpr (std::endian::native != std::endian::little) {
            out->firstCorner = LoadI32(in);
            out->cornerCount = LoadI32(in + 4);
            out->flags = LoadU32(in + 8);
            out->material = static_cast<uint16_t>(in[13] | (in[14] << 8));
            for (int32_t w = 0; w < groupWords; ++w) SetPolygonGroupWord(out, w, LoadU32(in + 19 + 4 * w));
        }
        return;
    }
    out->firstCorner = LoadI32(in);
    out->cornerCount = LoadI32(in + 4);
    out->smoothing = 0;
    switch (format) {
    case 2:
        out->kind = in[8];
        out->flags = LoadU32(in + 10);
        out->material = 0;
        SetPolygonGroupWord(out, 0, LoadU32(in + 14));
        break;
    case 3:
        out->flags = LoadU32(in + 8);
        SetPolygonGroupWord(out, 0, LoadU32(in + 12));
        out->kind = in[16];
        out->material = in[17];
        break;
    default:
        out->flags = LoadU32(in + 8);
        out->kind = in[12];
        out->material = in[13];
        for (int32_t w = 0; w < groupWords; ++w)
            SetPolygonGroupWord(out, w, LoadU32(in + kGroupWordPolygonBytes + 4 * w));
        break;
    }
}

void ClampMaterialIndices(Geometry* g) {
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->material >= g->materialCount) p->material = 0;
    }
}

Geometry* Fail(Geometry* g, ActrCursor& cursor, int32_t status) {
    FreeGeometry(g);
    if (cursor.status == kGeometryResourceOk) cursor.status = status;
    return nullptr;
}

Geometry* DecodeRecord(ActrCursor& cursor, char* name, int32_t format, bool addOffset) {
    EncodedRecord r;
    if (!ParseRecord(cursor, format, r)) return nullptr;
    if (name) {
        std::memcpy(name, r.name, kActrNameBytes);
        name[kActrNameBytes - 1] = 0;
    }
    Geometry* g = NewGeometry(r.groupCapacity);
    if (!g) return Fail(g, cursor, kGeometryResourceNoMemory);
    const int32_t groupWords = GeometryGroupWordCount(g);

    if (!ga::AppendZeros(g->vertices, r.vertexCount)) return Fail(g, cursor, kGeometryResourceNoMemory);
    LoadWords(r.vertices, g->vertices, r.vertexCount * 3);
    g->vertexCount = r.vertexCount;
    if (addOffset) {
        const Vec3 offset = GetFileIoState().decodeOffset;
        for (int32_t i = 0; i < r.vertexCount; ++i) {
            g->vertices[i].x += offset.x;
            g->vertices[i].y += offset.y;
            g->vertices[i].z += offset.z;
        }
    }

    if (!ga::AppendZeros(g->cornerVertexIndices, r.cornerCount) ||
        !ga::AppendZeros(g->cornerNormalIndices, r.cornerCount))
        return Fail(g, cursor, kGeometryResourceNoMemory);
    LoadWords(r.corners, g->cornerVertexIndices, r.cornerCount);
    g->cornerCount = r.cornerCount;

    void* polygons = g->polygons;
    const bool grown = ga::AppendZerosRaw(polygons, GeometryPolygonSize(g->groupCapacity), r.polygonCount);
    g->polygons = static_cast<uint8_t*>(polygons);
    if (!grown || !ga::AppendZeros(g->polygonNormals, r.polygonCount))
        return Fail(g, cursor, kGeometryResourceNoMemory);
    g->polygonCount = r.polygonCount;
    for (int32_t i = 0; i < r.polygonCount; ++i) {
        DecodePolygon(r.polygons + static_cast<size_t>(i) * r.polygonBytes, format, groupWords,
                      GeometryPolygonAt(g, i));
        g->polygonNormals[i] = kPolygonNormal;
    }

    if (r.textured) {
        g->textureData = NewGeometryTextureData();
        GeometryTextureData* t = g->textureData;
        if (!t || !ga::AppendZeros(t->textureVertices, r.textureVertexCount) ||
            !ga::AppendZeros(t->textureCornerIndices, r.textureCornerCount) ||
            !ga::AppendZeros(t->texturePolygons, r.texturePolygonCount))
            return Fail(g, cursor, kGeometryResourceNoMemory);
        LoadWords(r.textureVertices, t->textureVertices, r.textureVertexCount * 2);
        LoadWords(r.textureCorners, t->textureCornerIndices, r.textureCornerCount);
        LoadWords(r.texturePolygons, t->texturePolygons, r.texturePolygonCount * 2);
        t->textureVertexCount = r.textureVertexCount;
        t->textureCornerCount = r.textureCornerCount;
        t->texturePolygonCount = r.texturePolygonCount;
    }

    if (format >= 3) {
        if (!ga::AppendZeros(g->materials, r.materialCount)) return Fail(g, cursor, kGeometryResourceNoMemory);
        for (int32_t i = 0; i < r.materialCount; ++i) {
            GeometryMaterialEntry& entry = g->materials[i];
            std::memcpy(entry.name, r.materials + static_cast<size_t>(i) * kActrMaterialEntryBytes,
                        kMaterialNameBytes);
            entry.name[kMaterialNameBytes - 1] = 0;
            entry.record = nullptr;
            entry.reserved = 0;
        }
        g->materialCount = r.materialCount;
        if (format == 6) {
            for (int32_t i = 0; i < r.polygonCount; ++i)
                GeometryPolygonAt(g, i)->material =
                    static_cast<uint16_t>(LoadU32(r.polygonMaterials + 4 * static_cast<size_t>(i)) &
                                          kMaterialIndexMask);
        }
        ClampMaterialIndices(g);
    }
    if (g->materialCount == 0 && AddPreviewMaterial(g) < 0) return Fail(g, cursor, kGeometryResourceNoMemory);
    ClampMaterialIndices(g);
    // Indices inside the block are outside input: hide what names no element.
    if (ValidateGeometry(g) < 0) return Fail(g, cursor, kGeometryResourceCorrupt);
    return g;
}

// A bounded writer; with no buffer it only counts.
struct ActrWriter {
    uint8_t* out = nullptr;
    size_t capacity = 0;
    size_t position = 0;
    bool overflow = false;

    void Bytes(const void* source, size_t n) {
        if (out) {
            if (n > capacity - std::min(capacity, position)) {
                overflow = true;
            } else if (n > 0) {
                if (source)
                    std::memcpy(out + position, source, n);
                else
                    std::memset(out + position, 0, n);
            }
        }
        position += n;
    }
    void U32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        Bytes(b, 4);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Zeros(size_t n) { Bytes(nullptr, n); }
    void Words(const void* source, int32_t n) {
        if (n <= 0) return;
        if constexpr (std::endian::native == std::endian::little) {
            Bytes(source, static_cast<size_t>(n) * 4);
        } else {
            const auto* words = static_cast<const uint32_t*>(source);
            for (int32_t i = 0; i < n; ++i) U32(words[i]);
        }
    }
};

uint16_t MaterialOf(const Geometry* g, const GeometryPolygon* p) {
    return p->material < g->materialCount ? p->material : 0;
}

void EncodePolygon(ActrWriter& w, const Geometry* g, int32_t index, int32_t format) {
    const GeometryPolygon* p = GeometryPolygonAt(g, index);
    const int32_t words = GeometryGroupWordCount(g);
    const uint32_t word0 = words > 0 ? GetPolygonGroupWord(p, 0) : 0;
    const uint8_t lowMaterial = static_cast<uint8_t>(p->material & 0xFF);
    w.I32(p->firstCorner);
    w.I32(p->cornerCount);
    switch (format) {
    case 2:
        w.U8(p->kind);
        w.Zeros(1);
        w.U32(p->flags);
        w.U32(word0);
        w.Zeros(kFormat2PolygonBytes - 18);
        break;
    case 3:
        w.U32(p->flags);
        w.U32(word0);
        w.U8(p->kind);
        w.U8(lowMaterial);
        break;
    case 5:
        w.U32(p->flags);
        w.U8(p->kind);
        w.U16(p->material);
        w.U32(p->smoothing);
        for (int32_t i = 0; i < words; ++i) w.U32(GetPolygonGroupWord(p, i));
        break;
    default:
        w.U32(p->flags);
        w.U8(p->kind);
        w.U8(lowMaterial);
        for (int32_t i = 0; i < words; ++i) w.U32(GetPolygonGroupWord(p, i));
        break;
    }
}

void EncodeRecord(ActrWriter& w, const Geometry* g, const char* name, int32_t format) {
    if (format >= 4) w.I32(g->groupCapacity);
    char fixedName[kActrNameBytes] = {};
    if (name) std::memcpy(fixedName, name, strnlen(name, kActrNameBytes - 1));
    w.Bytes(fixedName, kActrNameBytes);
    w.I32(g->vertexCount);
    w.Words(g->vertices, g->vertexCount * 3);
    w.I32(g->cornerCount);
    w.Words(g->cornerVertexIndices, g->cornerCount);
    w.I32(g->polygonCount);
    for (int32_t i = 0; i < g->polygonCount; ++i) EncodePolygon(w, g, i, format);
    const GeometryTextureData* t = g->textureData;
    w.I32(t ? 1 : 0);
    if (t) {
        w.I32(t->textureVertexCount);
        w.Words(t->textureVertices, t->textureVertexCount * 2);
        w.I32(t->textureCornerCount);
        w.Words(t->textureCornerIndices, t->textureCornerCount);
        w.I32(t->texturePolygonCount);
        w.Words(t->texturePolygons, t->texturePolygonCount * 2);
    }
    if (format >= 3) {
        w.I32(g->materialCount);
        for (int32_t i = 0; i < g->materialCount; ++i) {
            char materialName[kMaterialNameBytes] = {};
            std::memcpy(materialName, g->materials[i].name, strnlen(g->materials[i].name, kMaterialNameBytes - 1));
            w.Bytes(materialName, kMaterialNameBytes);
            w.Zeros(kMaterialEntryPadding);
        }
    }
    if (format == 6) {
        for (int32_t i = 0; i < g->polygonCount; ++i) w.U32(GeometryPolygonAt(g, i)->material);
    }
}

}  // namespace

bool ActrCursor::Need(uint64_t count) {
    if (status != kGeometryResourceOk) return false;
    if (count > size - std::min(size, position)) return Corrupt(*this);
    return true;
}

int32_t ActrCursor::ReadInt32() {
    if (!Need(4)) return 0;
    const int32_t value = LoadI32(data + position);
    position += 4;
    return value;
}

const uint8_t* ActrCursor::Take(uint64_t count) {
    if (!Need(count)) return nullptr;
    const uint8_t* bytes = data + position;
    position += static_cast<size_t>(count);
    return bytes;
}

bool ReadActrHeader(ActrCursor& cursor, int32_t* recordCount, int32_t* format) {
    const int32_t first = cursor.ReadInt32();
    if (cursor.status != kGeometryResourceOk) return false;
    int32_t count = first;
    int32_t f = kActrFirstFormat;
    if (first < 0) {
        // -INT32_MIN has no 32-bit value.
        if (first == INT32_MIN) return Corrupt(cursor);
        count = -first;
        f = cursor.ReadInt32();
        if (cursor.status != kGeometryResourceOk) return false;
    }
    if (!IsFormat(f)) return Corrupt(cursor);
    if (recordCount) *recordCount = count;
    if (format) *format = f;
    return true;
}

Geometry* DecodeEncodedGeometry(ActrCursor& cursor, char* name, int32_t format) {
    return DecodeRecord(cursor, name, format, true);
}

bool SkipEncodedGeometry(ActrCursor& cursor, int32_t format) {
    EncodedRecord r;
    return ParseRecord(cursor, format, r);
}

bool ReadPolygonMaterials(Geometry* geometry, ActrCursor& cursor) {
    int32_t count = 0;
    const uint8_t* words = nullptr;
    if (!TakeArray(cursor, sizeof(uint32_t), &count, &words)) return false;
    if (!geometry) return true;
    if (count == geometry->polygonCount) {
        for (int32_t i = 0; i < count; ++i) {
            const auto material = static_cast<uint16_t>(LoadU32(words + 4 * static_cast<size_t>(i)) &
                                                        kMaterialIndexMask);
            GeometryPolygonAt(geometry, i)->material = material < geometry->materialCount ? material : 0;
        }
    }
    PruneUnusedMaterials(geometry);
    return true;
}

Geometry* DecodeGeometryBlock(const void* data, size_t size, int32_t* status) {
    ActrCursor cursor;
    cursor.data = static_cast<const uint8_t*>(data);
    cursor.size = data ? size : 0;
    int32_t count = 0, format = 0;
    Geometry* g = nullptr;
    if (ReadActrHeader(cursor, &count, &format)) {
        if (count < 1) {
            cursor.status = kGeometryResourceNotFound;
        } else {
            g = DecodeRecord(cursor, nullptr, format, false);
        }
    }
    if (g && format >= 7) {
        bool ok = true;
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

size_t EncodeGeometryBlock(const Geometry* const* meshes, const char* const* names, int32_t count, int32_t format,
                           uint8_t* out, size_t capacity) {
    if (!meshes || count < 0 || !IsFormat(format)) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!meshes[i]) return 0;
        if (format <= 3 && meshes[i]->groupCapacity > kLegacyGroupCapacity) return 0;
    }
    ActrWriter w;
    w.out = out;
    w.capacity = capacity;
    w.I32(-count);
    w.I32(format);
    for (int32_t i = 0; i < count; ++i) EncodeRecord(w, meshes[i], names ? names[i] : nullptr, format);
    if (format >= 7) {
        for (int32_t i = 0; i < count; ++i) {
            const Geometry* g = meshes[i];
            w.I32(g->polygonCount);
            for (int32_t p = 0; p < g->polygonCount; ++p) w.U32(MaterialOf(g, GeometryPolygonAt(g, p)));
        }
    }
    if (w.overflow) return 0;
    return w.position;
}
