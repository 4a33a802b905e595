// The inline geometry block and the "geomCustom" line of the actor section.
#include "engine/scenefile/InlineGeometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "base/FixedField.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/ObjReader.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/DynArray.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/NestedReader.h"

namespace ga = geometry_arrays;

namespace {

// A line of n characters holds at most (n + 1) / 2 tokens.
constexpr int32_t kMaxLineCorners = kInlineGeometryLineBytes / 2;
constexpr int32_t kGroupSetWords = kObjMaxGroups / kGroupsPerWord;
constexpr int32_t kMaxMaterialIndex = 0xFFFF;  // a polygon's material field is 16 bits
constexpr int32_t kInvalidCorner = -1;

// The reader of one block; its current object is the mesh, and the current
// material, smoothing group and group set belong to the block.
class GeometryBlockReader : public KeywordReader {
public:
    Geometry* geometry = nullptr;
    int32_t material = 0;
    uint32_t smoothing = 0;
    uint32_t groupSet[kGroupSetWords] = {};
    int32_t groupsNamed = 0;
    bool badTextureIndex = false;
    // The mesh's material entries by name as stored (cut to the entry's
    // field), the first entry of a name in table order: a "usemtl" line finds
    // its entry without a walk of the table.
    std::unordered_map<std::string, int32_t> materialEntries;

    // Indexes the entries the mesh holds already.
    bool IndexMaterials() {
        try {
            for (int32_t i = 0; i < geometry->materialCount; ++i)
                materialEntries.try_emplace(geometry->materials[i].name, i);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // The entry of a material name, appended when the mesh has none of that
    // name (as FindOrAddGeometryMaterial does); kNoGeometryMaterial when it
    // cannot be added.
    int32_t MaterialEntry(const char* materialName) {
        GeometryMaterialEntry entry;
        CopyToField(entry.name, materialName);
        if (const auto found = materialEntries.find(entry.name); found != materialEntries.end()) return found->second;
        const int32_t index = geometry->materialCount;
        try {
            materialEntries.emplace(entry.name, index);
        } catch (const std::bad_alloc&) {
            return kNoGeometryMaterial;
        }
        if (AppendGeometryMaterial(geometry, entry.name) != index) {
            materialEntries.erase(entry.name);
            return kNoGeometryMaterial;
        }
        return index;
    }
};

GeometryBlockReader* BlockOf(KeywordReader* reader) { return static_cast<GeometryBlockReader*>(reader); }

void ReadLine(FileStream* stream, char* line) {
    line[0] = '\0';
    stream->ReadRestOfLine(line, kInlineGeometryLineBytes);
}

// "%f" values from the start of text; missing ones stay 0.
void ParseFloats(const char* text, float* values, int32_t count) {
    NumberSyntax syntax;
    syntax.scanfStrict = true;
    const char* at = text;
    const char* const end = text + std::strlen(text);
    for (int32_t i = 0; i < count; ++i) values[i] = 0.0f;
    for (int32_t i = 0; i < count && at; ++i) at = ParseFloat(at, end, values[i], syntax);
}

// A count line's value: false for none, a negative or an overflowing one.
bool ParseCount(const char* text, int32_t* count) {
    int64_t value = 0;
    if (!ParseInteger(text, value) || value < 0 || value > INT32_MAX) return false;
    *count = static_cast<int32_t>(value);
    return true;
}

// Room for n + 1 elements (as far as the read budget lets a count reserve)
// beside those held already.
// A hint: a reservation that cannot be had leaves the array and the
// engine's failure flag as they were.
template <typename T>
void ReserveHint(T*& array, int32_t count) {
    if (!array) return;
    const int64_t wanted = ReservationForCount(int64_t{count} + 1, int64_t{sizeof(T)});
    const int64_t target = DynArray::Count(array) + wanted;
    if (target <= DynArray::Capacity(array) || target > INT32_MAX) return;
    const uint8_t failedBefore = OutOfMemoryFlag();
    if (void* grown = DynArray::Reserve(array, static_cast<int32_t>(target))) array = static_cast<T*>(grown);
    OutOfMemoryFlag() = failedBefore;
}

// The mesh's texture data, made when missing; polygons read before it get
// empty texture polygons, so texture polygon i stays polygon i's.
GeometryTextureData* EnsureTextureData(Geometry* g) {
    if (g->textureData) return g->textureData;
    GeometryTextureData* t = NewGeometryTextureData();
    if (!t) return nullptr;
    g->textureData = t;
    if (ga::AppendZeros(t->texturePolygons, g->polygonCount)) t->texturePolygonCount = g->polygonCount;
    return t;
}

// A 1-based element number as a 0-based index; kInvalidCorner when it
// does not fit.
int32_t ToIndex(int64_t number) {
    // Compared before the subtraction: a number read as the smallest
    // 64-bit value has no predecessor.
    if (number <= int64_t{INT32_MIN} || number > int64_t{INT32_MAX} + 1) return kInvalidCorner;
    return static_cast<int32_t>(number - 1);
}

int64_t LeadingNumber(const char* text) {
    // Plain digits, the usual corner, add up here; blanks, a sign or a run
    // of more than eighteen digits go the general way.
    constexpr std::ptrdiff_t kPlainDigits = 18;
    int64_t value = 0;
    const char* p = text;
    for (; p - text < kPlainDigits && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    if (p != text && !(*p >= '0' && *p <= '9')) return value;
    value = 0;
    return ParseInteger(text, value) ? value : 0;
}

// --- the keyword handlers ---

void* VertexLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    Geometry* g = BlockOf(reader)->geometry;
    float xyz[3];
    ParseFloats(line, xyz, 3);
    const Vec3 v{xyz[0], xyz[1], xyz[2]};
    if (ga::Append(g->vertices, &v, 1)) g->vertexCount = DynArray::Count(g->vertices);
    return nullptr;
}

void* TextureVertexLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    GeometryTextureData* t = EnsureTextureData(BlockOf(reader)->geometry);
    if (!t) return nullptr;
    float uv[2];
    ParseFloats(line, uv, 2);
    const TextureVertex vertex{uv[0], uv[1]};
    if (ga::Append(t->textureVertices, &vertex, 1)) t->textureVertexCount = DynArray::Count(t->textureVertices);
    return nullptr;
}

// What the count lines reserve. "numbTVerts" and "numbTSets" other than 0
// also make the texture data.
void ReserveVertices(Geometry* g, int32_t n) { ReserveHint(g->vertices, n); }

void ReserveTextureVertices(Geometry* g, int32_t n) {
    if (n == 0) return;
    if (GeometryTextureData* t = EnsureTextureData(g)) ReserveHint(t->textureVertices, n);
}

void ReservePolygons(Geometry* g, int32_t n) {
    ReserveHint(g->polygons, n);
    ReserveHint(g->polygonNormals, n);
    if (g->textureData) ReserveHint(g->textureData->texturePolygons, n);
}

void ReserveCorners(Geometry* g, int32_t n) {
    ReserveHint(g->cornerVertexIndices, n);
    ReserveHint(g->cornerNormalIndices, n);
}

void ReserveTextureCorners(Geometry* g, int32_t n) {
    if (n == 0) return;
    if (GeometryTextureData* t = EnsureTextureData(g)) ReserveHint(t->textureCornerIndices, n);
}

template <void (*Reserve)(Geometry*, int32_t)>
void* CountLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    int32_t n = 0;
    if (ParseCount(line, &n)) Reserve(BlockOf(reader)->geometry, n);
    return nullptr;
}

uint8_t PolygonKind(const char* keyword) {
    if (std::strcmp(keyword, "l") == 0) return kPolygonLine;
    if (std::strcmp(keyword, "p") == 0) return kPolygonPoints;
    if (std::strcmp(keyword, "fo") == 0) return kPolygonFaceOutline;
    return kPolygonFace;
}

bool IsTokenSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next token of a line (terminated in place), or null at its end;
// *slash (when given) receives its first '/', or null.
char* NextToken(char** at, const char** slash = nullptr) {
    char* p = *at;
    while (IsTokenSeparator(*p)) ++p;
    if (*p == '\0') return nullptr;
    char* token = p;
    const char* first = nullptr;
    for (; *p != '\0' && !IsTokenSeparator(*p); ++p)
        if (*p == '/' && !first) first = p;
    if (*p != '\0') *p++ = '\0';
    *at = p;
    if (slash) *slash = first;
    return token;
}

// "f", "fo", "l" and "p": one polygon of v, v/t, v/t/n or v//n corners.
void* PolygonLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    GeometryBlockReader* block = BlockOf(reader);
    int32_t corners[kMaxLineCorners];
    int32_t textureCorners[kMaxLineCorners];
    int32_t cornerCount = 0, textureCount = 0;
    char* at = line;
    while (cornerCount < kMaxLineCorners) {
        const char* slash = nullptr;
        char* token = NextToken(&at, &slash);
        if (!token) break;
        if (slash && slash[1] != '/') {
            const int32_t index = ToIndex(LeadingNumber(slash + 1));
            if (index < 0) block->badTextureIndex = true;
            textureCorners[textureCount++] = index < 0 ? 0 : index;
        }
        corners[cornerCount++] = ToIndex(LeadingNumber(token));
    }
    if (cornerCount == 0) return nullptr;
    AddGeometryPolygon(block->geometry, corners, cornerCount, textureCorners, textureCount, PolygonKind(keyword),
                       block->groupSet, block->material, nullptr, block->smoothing);
    return nullptr;
}

// A material the polygon field cannot number, or one that cannot be added,
// keeps the current material.
void* MaterialLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    GeometryBlockReader* block = BlockOf(reader);
    const int32_t index = block->MaterialEntry(line);
    if (index >= 0 && index <= kMaxMaterialIndex) block->material = index;
    return nullptr;
}

void* SmoothingLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    GeometryBlockReader* block = BlockOf(reader);
    int64_t value = 0;
    if (std::strcmp(line, "off") == 0 || std::strcmp(line, "OFF") == 0)
        block->smoothing = 0;
    else if (ParseInteger(line, value))
        block->smoothing = static_cast<uint32_t>(value);
    return nullptr;
}

// "g": the groups named on the line become the current set. A mesh has at
// most kObjMaxGroups groups; further new names are left out.
void* GroupLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    GeometryBlockReader* block = BlockOf(reader);
    Geometry* g = block->geometry;
    std::memset(block->groupSet, 0, sizeof block->groupSet);
    char* at = line;
    while (!OutOfMemoryFlag()) {
        char* token = NextToken(&at);
        if (!token) break;
        char name[kGroupNameBytes];
        NormalizeGroupName(token, name);
        if (name[0] == '\0') continue;
        int32_t word = 0;
        const bool known = FindGeometryGroup(g, name, &word) != 0;
        if (!known && block->groupsNamed >= kObjMaxGroups) continue;
        const uint32_t mask = FindOrAddGeometryGroup(g, name, &word);
        if (mask == 0) break;  // the first group that cannot be added ends the line
        if (!known) ++block->groupsNamed;
        if (word < kGroupSetWords) block->groupSet[word] |= mask;
    }
    return nullptr;
}

void* IgnoredLine(FileStream* stream, KeywordReader*, const char*, const char*, void*) {
    char line[kInlineGeometryLineBytes];
    ReadLine(stream, line);
    return nullptr;
}

struct BlockKeyword {
    const char* keyword;
    BlockHandler handler;
};

constexpr BlockKeyword kBlockKeywords[] = {
    {"v", VertexLine},
    {"vt", TextureVertexLine},
    {"numbVerts", CountLine<ReserveVertices>},
    {"numbTVerts", CountLine<ReserveTextureVertices>},
    {"numbElems", CountLine<ReservePolygons>},
    {"numbSets", CountLine<ReserveCorners>},
    {"numbTSets", CountLine<ReserveTextureCorners>},
    {"f", PolygonLine},
    {"fo", PolygonLine},
    {"l", PolygonLine},
    {"p", PolygonLine},
    {"usemtl", MaterialLine},
    {"s", SmoothingLine},
    {"g", GroupLine},
    {"#", IgnoredLine},
    {"c_interp", IgnoredLine},
    {"d_interp", IgnoredLine},
    {"bevel", IgnoredLine},
    {"shadow_obj", IgnoredLine},
    {"o", IgnoredLine},
    {"mtllib", IgnoredLine},
    {"maplib", IgnoredLine},
    {"usemap", IgnoredLine},
};

// True when a texture corner names no texture vertex.
bool HasBadTextureCorner(const GeometryTextureData* t) {
    for (int32_t i = 0; i < t->textureCornerCount; ++i)
        if (t->textureCornerIndices[i] < 0 || t->textureCornerIndices[i] >= t->textureVertexCount) return true;
    return false;
}

void FinishBlock(Geometry* g, bool badTextureIndex) {
    if (GeometryTextureData* t = g->textureData) {
        if (t->textureVertexCount == 0 || badTextureIndex || HasBadTextureCorner(t)) {
            ShowListMessage(kReaderMessageList, kInlineTextureMessage, nullptr);
            FreeGeometryTextureData(g);
        } else if (t->texturePolygonCount != g->polygonCount) {
            FreeGeometryTextureData(g);  // an append failed part way
        }
    }
    ValidateGeometry(g);
    EnsureGeometryNormalArrays(g);
}

}  // namespace

Geometry* ReadGeometryBlock(FileStream* stream, Scene* scene) {
    const std::unique_ptr<GeometryBlockReader> reader = NewNestedReader<GeometryBlockReader>(nullptr);
    if (!reader) return nullptr;
    // Freed unless the block is read to its end.
    struct Free {
        void operator()(Geometry* mesh) const { FreeGeometry(mesh); }
    };
    std::unique_ptr<Geometry, Free> g(NewDefaultGeometry());
    if (!g) return nullptr;
    AddPreviewMaterial(g.get());
    reader->geometry = g.get();
    if (!reader->IndexMaterials()) return nullptr;
    reader->scene = scene;
    reader->SetCurrentObject(g.get());
    for (const BlockKeyword& k : kBlockKeywords) reader->AddKeyword(k.keyword, k.handler, 0);
    reader->ReadBlock(stream);
    const bool badTextureIndex = reader->badTextureIndex;
    FinishBlock(g.get(), badTextureIndex);
    return g.release();
}

void* ReadGeomCustomKeyword(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Actor* actor = SectionActor(reader);
    if (!actor) {
        SkipBlock(stream);  // its lines are no keywords of the section
        return nullptr;
    }
    Geometry* mesh = ReadGeometryBlock(stream, reader->scene);
    if (!mesh) return nullptr;
    const Vec3 zero{};
    actor->SetGeometry(mesh, &zero, true);
    actor->SetGeometrySource(kGeometrySourceCustom, 0, nullptr, 0, 0, nullptr);
    return nullptr;
}
