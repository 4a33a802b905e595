// RIB output of an actor: one attribute block holding the shading
// attributes, the surface shader of each material and one "Polygon"
// statement per triangle of the posed mesh, with world-space positions and
// normals and texture coordinates.
//
// Every number goes out through FileStream::Printf, which formats without
// the C locale, so a host with a decimal comma still writes "0.500000".
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorExport.h"
#include "engine/actors/ActorMeshSupport.h"
#include "engine/fileio/FileStream.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryNormals.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/Matrix4.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kTriangleCorners = 3;
// Roughness of a material whose exponent gives none (0 or less: the
// material reader stores 0 for an exponent out of range).
constexpr double kPlainRoughness = 1.0;

// Writes text (at most maxLength characters, stopping at a terminator) as
// one RIB string. A double quote or a backslash gets a backslash before it
// and a line end (CR, LF or CR LF) becomes one blank, so a name or path
// read from a scene file cannot close the string and have the rest read as
// requests.
void WriteRibString(FileStream* file, const char* text, size_t maxLength) {
    char buffer[256];
    size_t n = 0;
    const auto flush = [&] {
        buffer[n] = '\0';
        file->Printf("%s", buffer);
        n = 0;
    };
    buffer[n++] = '"';
    for (size_t i = 0; text && i < maxLength && text[i]; ++i) {
        // Room for an escaped character, the closing quote and the terminator.
        if (n + 4 > sizeof buffer) flush();
        const char c = text[i];
        if (c == '"' || c == '\\') {
            buffer[n++] = '\\';
            buffer[n++] = c;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < maxLength && text[i + 1] == '\n') ++i;
            buffer[n++] = ' ';
        } else {
            buffer[n++] = c;
        }
    }
    buffer[n++] = '"';
    flush();
}

// The largest of a colour's three components times its fourth.
double ColourWeight(const float (&colour)[4]) {
    return static_cast<double>(std::max({colour[0], colour[1], colour[2]})) * colour[3];
}

// The colour, opacity and surface lines of a material. Ka and Ks are
// weighed as Kd is: the largest component of KaColor and of KsColor times
// its fourth.
void WriteMaterialLines(FileStream* file, const MaterialRecord& m) {
    file->Printf("Color [%f %f %f]\n", static_cast<double>(m.KdColor[0]), static_cast<double>(m.KdColor[1]),
                 static_cast<double>(m.KdColor[2]));
    const double opacity = 1.0 - static_cast<double>(m.tMax);
    file->Printf("Opacity [%f %f %f]\n", opacity, opacity, opacity);
    const double ka = ColourWeight(m.KaColor), kd = ColourWeight(m.KdColor), ks = ColourWeight(m.KsColor);
    const double roughness = m.NsExponent > 0.0f ? 1.0 / static_cast<double>(m.NsExponent) : kPlainRoughness;
    // An index the library has no entry for writes the plain shader.
    const ImageMapLibrary* library = GetSceneState().ImageMaps;
    const MapEntry* entry = m.textureMap > 0 && library ? library->GetImage(m.textureMap) : nullptr;
    if (entry) {
        file->Printf("Surface \"paintedplastic\" \"texturename\" [");
        WriteRibString(file, entry->fileData.winPath, sizeof entry->fileData.winPath);
        file->Printf("] \"Ka\" [%f] \"Kd\" [%f] \"Ks\" [%f] \"roughness\" [%f]\n", ka, kd, ks, roughness);
    } else {
        file->Printf("Surface \"plastic\" \"Ka\" [%f] \"Kd\" [%f] \"Ks\" [%f] \"roughness\" [%f]\n", ka, kd, ks,
                     roughness);
    }
}

void WriteCorners(FileStream* file, const Vec3* values, const int32_t (&at)[kTriangleCorners]) {
    const Vec3& a = values[at[0]];
    const Vec3& b = values[at[1]];
    const Vec3& c = values[at[2]];
    file->Printf("%f %f %f  %f %f %f  %f %f %f", static_cast<double>(a.x), static_cast<double>(a.y),
                 static_cast<double>(a.z), static_cast<double>(b.x), static_cast<double>(b.y),
                 static_cast<double>(b.z), static_cast<double>(c.x), static_cast<double>(c.y),
                 static_cast<double>(c.z));
}

// What the polygon loop reads, each array with the count it may be read to.
struct RibMesh {
    const Geometry* mesh = nullptr;
    const Vec3* positions = nullptr;
    const Vec3* normals = nullptr;  // null: no "N"
    const int32_t* corners = nullptr;
    int32_t cornerCount = 0;
    const GeometryTextureData* texture = nullptr;
    int32_t textureVertexCount = 0;
};

// The texture corners of polygon p when it has texture coordinates: a
// texture polygon of the same corner count whose corners all name texture
// vertices. Null otherwise.
const int32_t* TextureCorners(const RibMesh& rib, int32_t p, int32_t cornerCount) {
    if (rib.textureVertexCount <= 0) return nullptr;
    const int32_t* corners = nullptr;
    if (ExportTextureCorners(rib.texture, p, INT32_MAX, &corners) != cornerCount) return nullptr;
    for (int32_t k = 0; k < cornerCount; ++k)
        if (corners[k] < 0 || corners[k] >= rib.textureVertexCount) return nullptr;
    return corners;
}

// The polygon's triangles as a fan about its first corner, one line each.
// A polygon whose corners lie outside the mesh writes nothing.
void WritePolygon(FileStream* file, const RibMesh& rib, int32_t p) {
    const GeometryPolygon polygon = *GeometryPolygonAt(rib.mesh, p);  // out of the packed record
    const int32_t count = polygon.cornerCount;
    if (count < kTriangleCorners || polygon.firstCorner < 0 || polygon.firstCorner > rib.cornerCount - count) return;
    const int32_t* corners = rib.corners + polygon.firstCorner;
    if (std::any_of(corners, corners + count, [&](int32_t v) { return v < 0 || v >= rib.mesh->vertexCount; })) return;
    const int32_t* textureCorners = TextureCorners(rib, p, count);
    for (int32_t j = 2; j < count; ++j) {
        const int32_t at[kTriangleCorners] = {corners[0], corners[j - 1], corners[j]};
        file->Printf("Polygon \"P\" [\n");
        WriteCorners(file, rib.positions, at);
        file->Printf("] ");
        if (rib.normals) {
            file->Printf("\"N\" [\n");
            WriteCorners(file, rib.normals, at);
            file->Printf("]");
        }
        if (textureCorners) {
            const TextureVertex* uv = rib.texture->textureVertices;
            const TextureVertex& a = uv[textureCorners[0]];
            const TextureVertex& b = uv[textureCorners[j - 1]];
            const TextureVertex& c = uv[textureCorners[j]];
            // v is flipped: RIB texture space runs downwards.
            file->Printf("\"st\" [\n%f %f   %f %f   %f %f ]", static_cast<double>(a.u),
                         1.0 - static_cast<double>(a.v), static_cast<double>(b.u), 1.0 - static_cast<double>(b.v),
                         static_cast<double>(c.u), 1.0 - static_cast<double>(c.v));
        }
        file->Printf("\n");
    }
}

// The mesh copied into the working copy, deformed by the channels and
// carried into world space, with its polygon normals, facing bits and
// smoothed vertex normals.
void PoseForRib(Actor& actor) {
    Geometry* mesh = actor.geometry;
    GeometryWorkingCopy* copy = actor.meshCopy;
    const int32_t n = mesh->vertexCount;
    if (n > 0) std::memcpy(copy->positions, mesh->vertices, sizeof(Vec3) * static_cast<size_t>(n));
    DeformVertices(actor, copy->positions, n);
    MatTransformPoints(copy->positions, copy->positions, n, actor.VertexMatrix());
    ScopedMeshVertices lend(mesh, copy->positions);
    ComputePolygonNormalsAndFacing(mesh, copy->polygonNormals);
    copy->vertexNormals = ComputeVertexNormals(mesh, copy->polygonNormals, copy->vertexNormals);
}

// A figure's part without its own materials takes the figure's record of
// each entry's name, or none; every other actor its own records.
void BindRibMaterials(Actor& actor) {
    if (!actor.figure || (actor.flags & kActorCustomMaterial)) {
        actor.BindOwnMaterials();
        return;
    }
    Geometry* mesh = actor.geometry;
    if (!mesh->materials) return;
    const int32_t count = std::min(mesh->materialCount, DynArray::Count(mesh->materials));
    for (int32_t i = 0; i < count; ++i) {
        MaterialRecord* record = nullptr;
        actor.figure->FindMaterial(mesh->materials[i].name, &record);
        mesh->materials[i].record = record;
    }
}

// Welded vertices take the partner's posed position and vertex normal, so
// both sides of a seam write the same values. Map entries outside either
// mesh are passed over.
void CloseRibSeams(Actor& actor) {
    if (!actor.Bends() || actor.weldCount <= 0) return;
    for (int32_t k = 0; k < std::min(actor.weldCount, kMaxWelds); ++k) {
        const Actor* partner = actor.weldPartners[k];
        if (!partner || !actor.weldMaps[k] || !partner->IsOn() || !partner->meshCopy) continue;
        CopyWeldedVertices(actor.meshCopy, partner->meshCopy, actor.weldMaps[k], true, false);
    }
}

}  // namespace

int32_t Actor::WriteRib(FileStream* file) {
    if (!file) return -1;
    if (!geometry || !meshCopy) return 0;
    if (!CopyFits(geometry, meshCopy) && !MakeWorkingCopies()) return -1;
    if (!CopyFits(geometry, meshCopy)) return -1;
    // The normal passes trust the corner indices: a polygon that names
    // vertices the mesh has not got is emptied first.
    if (ValidateGeometry(geometry) == kGeometryMalformed) return -1;
    PoseForRib(*this);
    // An actor that is off is posed all the same, but writes nothing.
    if (flags & kActorOff) return 0;
    BindRibMaterials(*this);
    CloseRibSeams(*this);

    file->Printf("AttributeBegin\n");
    file->Printf("Attribute \"identifier\" \"shadinggroup\" [");
    WriteRibString(file, displayName, sizeof displayName);
    file->Printf("]\n");
    file->Printf("ShadingInterpolation \"smooth\"\n");
    file->Printf("Sides 1 \n");
    file->Printf("TransformBegin\n");
    file->Printf("Identity\n");
    file->Printf("Orientation \"rh\"\n");
    file->Printf("Displacement \"null\"\n");
    file->Printf("TransformEnd \n");

    RibMesh rib;
    rib.mesh = geometry;
    rib.positions = meshCopy->positions;
    const Vec3* normals = meshCopy->vertexNormals;
    if (normals && DynArray::Count(normals) >= geometry->vertexCount) rib.normals = normals;
    rib.corners = geometry->cornerVertexIndices;
    rib.cornerCount = geometry->cornerVertexIndices
                          ? std::min(geometry->cornerCount, DynArray::Count(geometry->cornerVertexIndices))
                          : 0;
    rib.texture = geometry->textureData;
    rib.textureVertexCount = ExportTextureVertexCount(geometry->textureData);
    const int32_t materialCount =
        geometry->materials ? std::min(geometry->materialCount, DynArray::Count(geometry->materials)) : 0;
    const MaterialRecord* written = nullptr;
    for (int32_t p = 0; p < geometry->polygonCount; ++p) {
        const int32_t material = GeometryPolygonAt(geometry, p)->material;
        const MaterialRecord* record = material < materialCount ? geometry->materials[material].record : nullptr;
        if (record && record != written) {
            written = record;
            WriteMaterialLines(file, *record);
        }
        WritePolygon(file, rib, p);
    }
    file->Printf("AttributeEnd\n");
    return file->HasWriteError() ? -1 : 0;
}
