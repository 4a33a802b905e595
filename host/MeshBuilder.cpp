#include "host/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/port/DualPathSpec.h"
#include "host/EngineBoundary.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/HostModule.h"

namespace {

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

// Truncates toward zero into a 16-bit field, saturating; NaN gives 0.
int16_t Saturate16(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

int32_t FrameNumber(float frame) {
    if (std::isnan(frame)) return 0;
    if (frame >= 2147483647.0f) return 2147483647;
    if (frame <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(frame);
}

// (x, y, z) scaled, and turned to (x, -z, y) when rotate is set.
Vector3D Place(const Vector3D& v, double scale, bool rotate) {
    const Vector3D s(v.x * scale, v.y * scale, v.z * scale);
    return rotate ? Vector3D(s.x, -s.z, s.y) : s;
}

void SetDiagonal(float (&matrix)[3][3], const float* colour) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) matrix[row][column] = row == column ? colour[row] : 0.0f;
}

}  // namespace

// --- Collected materials -------------------------------------------------

CollectedMaterial& CollectedMaterial::operator=(const CollectedMaterial& other) {
    if (this == &other) return *this;
    material = other.material;
    materialName = other.materialName;
    owner = other.owner;
    labelOwner = other.labelOwner;
    textureFile = other.textureFile;
    reflectionFile = other.reflectionFile;
    transparencyFile = other.transparencyFile;
    bumpFile = other.bumpFile;
    source = other.source;
    return *this;
}

// --- The collector -----------------------------------------------------------

VorizGeometryCollector::VorizGeometryCollector() {
    // Posed world-space vertices; the collector needs no finishing call.
    optionA = 0;
    optionB = 0;
    materials.reserve(kCollectedMaterialGrowStep);
}

int32_t VorizGeometryCollector::CollectAtFrame(float frame, uint32_t collectFlags) {
    flags = collectFlags;
    if (!sceneInterface) return kEngineExceptionStatus;
    return CatchEngineExceptions([&] {
        const int32_t moved = sceneInterface->GoToFrame(frame);
        if (moved < 0) return moved;
        return sceneInterface->CollectGeometries(this, 0, 3);
    });
}

void VorizGeometryCollector::Reset() {
    vertices.remove_all();
    normals.remove_all();
    textureVertices.remove_all();
    materials.clear();
    triangles.clear();
    objects.clear();
}

GString VorizGeometryCollector::MapFileName(int32_t kind, int32_t mapIndex) {
    if (!sceneInterface || mapIndex <= 1) return GString();
    DualPathSpec record;
    sceneInterface->MapFileByKind(kind, mapIndex, &record);
    return GString(record.winPath);
}

int32_t VorizGeometryCollector::FindOrAddMaterial(const GeometryMaterialEntry& entry) {
    // An entry without its record cannot be collected.
    if (!entry.record) return -1;
    const std::string& figure = currentNames[4];
    const char* owner = (figure.empty() ? currentNames[0] : figure).c_str();
    const char* labelOwner = (figure.empty() ? currentNames[1] : figure).c_str();
    char name[kMaterialNameBytes] = {};
    std::copy_n(entry.name, kMaterialNameBytes - 1, name);
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i]->materialName == name && materials[i]->owner == owner) return static_cast<int32_t>(i);

    auto made = std::make_unique<CollectedMaterial>();
    made->material = *entry.record;
    // The copy keeps the values only: the record's owned texts and chain stay with it.
    for (MaterialBuffer& buffer : made->material.buffers) buffer.text = nullptr;
    made->material.next = nullptr;
    made->materialName = name;
    made->owner = owner;
    made->labelOwner = labelOwner;
    made->textureFile = MapFileName(kMapKindTexture, entry.record->textureMap);
    made->reflectionFile = MapFileName(kMapKindReflection, entry.record->reflectionMap);
    made->transparencyFile = MapFileName(kMapKindTransparency, entry.record->transparencyMap);
    made->bumpFile = MapFileName(kMapKindBump, entry.record->bumpMap);
    made->source = entry.record;
    materials.push_back(std::move(made));
    return static_cast<int32_t>(materials.size() - 1);
}

void VorizGeometryCollector::AddPolygon(const CollectedPolygon& polygon) {
    const size_t n = polygon.vertices.size();
    if (n < 3) return;
    if (n == 3) {
        triangles.push_back(polygon);
        return;
    }
    const bool textured = polygon.textures.size() == n;
    const bool withNormals = polygon.normals.size() == n;
    for (size_t i = 2; i < n; ++i) {
        CollectedPolygon& t = triangles.emplace_back();
        t.smoothing = polygon.smoothing;
        t.material = polygon.material;
        const size_t corners[3] = {0, i - 1, i};
        t.vertices.reserve(3);
        if (textured) t.textures.reserve(3);
        if (withNormals) t.normals.reserve(3);
        for (const size_t c : corners) {
            t.vertices.push_back(polygon.vertices[c]);
            if (textured) t.textures.push_back(polygon.textures[c]);
            if (withNormals) t.normals.push_back(polygon.normals[c]);
        }
    }
}

int32_t VorizGeometryCollector::AddPosedMesh(const char* internalName, const char* displayName,
                                             const char* parentInternalName, const char* parentDisplayName,
                                             const char* figureName, Geometry* mesh, const Vec3* vertexNormals,
                                             const Vec3*) {
    currentNames[0] = TextOrEmpty(internalName);
    currentNames[1] = TextOrEmpty(displayName);
    currentNames[2] = TextOrEmpty(parentInternalName);
    currentNames[3] = TextOrEmpty(parentDisplayName);
    currentNames[4] = TextOrEmpty(figureName);
    currentId = ComputeObjectId(internalName, parentInternalName, figureName);
    const bool listed = selection.Find(currentId);
    if (static_cast<uint8_t>(!listed) != excludeFlag || !mesh) return 0;

    const int32_t vertexBase = static_cast<int32_t>(vertices.count());
    const int32_t normalBase = static_cast<int32_t>(normals.count());
    const int32_t textureBase = static_cast<int32_t>(textureVertices.count());
    const GeometryTextureData* texture = mesh->textureData;

    if (flags & kCollectVertices)
        for (int32_t i = 0; i < mesh->vertexCount; ++i) {
            const Vec3& v = mesh->vertices[i];
            vertices.add(Vector3D(v.x, v.y, v.z));
        }
    const bool withNormals = (flags & kCollectNormals) && vertexNormals;
    if (withNormals)
        for (int32_t i = 0; i < mesh->vertexCount; ++i) {
            const Vec3& n = vertexNormals[i];
            normals.add(Vector3D(n.x, n.y, n.z));
        }
    const bool withTexture = (flags & kCollectTextureVertices) && texture;
    if (withTexture)
        for (int32_t i = 0; i < texture->textureVertexCount; ++i)
            textureVertices.add(Vector3D(texture->textureVertices[i].u, texture->textureVertices[i].v, 0.0));

    std::vector<int32_t> materialIndex;
    if (flags & kCollectMaterials)
        for (int32_t i = 0; i < mesh->materialCount; ++i) materialIndex.push_back(FindOrAddMaterial(mesh->materials[i]));

    if (flags & kCollectPolygons)
        for (int32_t p = 0; p < mesh->polygonCount; ++p) {
            const GeometryPolygon* polygon = GeometryPolygonAt(mesh, p);
            const int32_t n = polygon->cornerCount;
            if (polygon->kind == kPolygonLine || polygon->kind == kPolygonPoints || n < 3) continue;
            const TexturePolygon* tp = nullptr;
            if (texture && p < texture->texturePolygonCount && texture->texturePolygons[p].cornerCount >= 3)
                tp = &texture->texturePolygons[p];
            // Texture corners outside the table are not read.
            if (tp && (tp->firstCorner < 0 || tp->firstCorner > texture->textureCornerCount - tp->cornerCount))
                tp = nullptr;
            // The polygon's corners go through one record, whose storage
            // the polygons share.
            CollectedPolygon& made = scratch_;
            made.vertices.clear();
            made.textures.clear();
            made.normals.clear();
            made.material = -1;
            int32_t position = tp ? tp->firstCorner : 0;
            const int32_t last = tp ? tp->firstCorner + tp->cornerCount - 1 : 0;
            for (int32_t k = 0; k < n; ++k) {
                const int32_t corner = mesh->cornerVertexIndices[polygon->firstCorner + k];
                made.vertices.push_back(corner + vertexBase);
                if (withNormals) made.normals.push_back(corner + normalBase);
                if (withTexture && tp) {
                    made.textures.push_back(texture->textureCornerIndices[position] + textureBase);
                    if (position < last) ++position;
                }
            }
            if ((flags & kCollectMaterials) && static_cast<size_t>(polygon->material) < materialIndex.size())
                made.material = materialIndex[polygon->material];
            made.smoothing = polygon->smoothing;
            AddPolygon(made);
        }

    objects.push_back({currentId, static_cast<int32_t>(vertices.count()) - vertexBase,
                       static_cast<int32_t>(normals.count()) - normalBase});
    return 0;
}

// --- Material entries --------------------------------------------------------

MatEntry* MakeMaterialEntry(const char* label, const CollectedMaterial& material) {
    const MaterialRecord& m = material.material;
    auto* entry = new MatEntry();
    entry->set_label(label);
    entry->name = label;
    std::copy_n(m.KdColor, 3, entry->ambient);
    std::copy_n(m.KdColor, 3, entry->diffuse);
    std::copy_n(m.KsColor, 3, entry->specular);
    entry->options[0] = 1;
    entry->options[1] = 1;
    entry->options[2] = 0;
    entry->options[3] = 0;
    entry->shading = 5;
    entry->shininess = Saturate16(m.NsExponent);
    entry->shininessStrength = 15;

    const bool falloff = m.tExpo != 0.0f && !(m.tMin == 0.0f && m.tMax == 0.0f) && m.tMin != m.tMax;
    const float v = (m.tExpo != 0.0f && m.tMin < m.tMax) ? m.tMin : m.tMax;
    const int16_t percentage = Saturate16(static_cast<double>(v) * 100.0);
    entry->opacityMap.set_picture_filename(material.transparencyFile);
    const bool picture = entry->opacityMap.location.get_map() != nullptr;
    entry->transparency = picture ? int16_t{0} : percentage;
    if (falloff) {
        entry->falloff = m.tMin > m.tMax ? int16_t{100} : int16_t{-100};
        entry->falloffIn = 1;
    }
    entry->selfIllumination = 1;
    std::copy_n(m.KaColor, 3, entry->selfIlluminationColor);

    entry->textureMap.set_picture_filename(material.textureFile);
    entry->textureMap.amount = Saturate16(std::min(std::fabs(static_cast<double>(m.TextureColor[3])) * 100.0, 100.0));
    SetDiagonal(entry->textureTint, m.KdColor);
    entry->textureTinted = 1;
    entry->specularMap.set_picture_filename(material.textureFile);
    entry->specularMap.amount = 100;
    SetDiagonal(entry->specularTint, m.KsColor);
    entry->specularTinted = 1;
    entry->opacityMap.amount = picture ? percentage : int16_t{100};
    entry->bumpMap.set_picture_filename(material.bumpFile);
    entry->bumpMap.amount = Saturate16(static_cast<double>(m.bumpStrength) * 100.0);
    return entry;
}

// --- Module texts --------------------------------------------------------------

void FormatModuleText(GString& text, uint32_t id, va_list arguments) {
    std::string pattern;
    bool found = false;
    if (VorizModuleInstance()) found = HostLoadString(VorizModuleInstance(), id, &pattern);
    for (uint32_t i = 0; !found && i < HostModuleResources.stringCount; ++i)
        if (HostModuleResources.strings[i].id == id) {
            pattern = HostModuleResources.strings[i].text;
            found = true;
        }
    if (!found) {
        text = "";
        return;
    }
    text.FormatV(pattern.c_str(), arguments);
}

// --- The builder ---------------------------------------------------------------

void MeshBuilder::SetErrorText(uint32_t id, ...) {
    va_list arguments;
    va_start(arguments, id);
    FormatModuleText(errorText, id, arguments);
    va_end(arguments);
}

EmulatedMaterial3DS* MeshBuilder::PrepareNativeMaterial(Emulated3DSMesh* mesh) {
    EmulatedMaterial3DS* native = mesh->native_material();
    if (!native) {
        native = new EmulatedMaterial3DS(nullptr);
        mesh->attach_shader(native);
        AreaEditBehaviour::convert_into_areaeditable(mesh);
    } else if (GCollection* entries = native->get_entries_table()) {
        entries->empty();
    }
    return native;
}

long MeshBuilder::AddMaterial(EmulatedMaterial3DS* native, const CollectedMaterial& material) {
    const GString label = GString::Format("%s / %s", material.labelOwner.str, material.materialName.str);
    return native->add_mat_entry(MakeMaterialEntry(label, material));
}

bool MeshBuilder::Build(float frame, Emulated3DSMesh* mesh) {
    VorizGeometryCollector& c = collector;
    status = c.CollectAtFrame(frame, kCollectEverything);
    if (status != 0) {
        c.Reset();
        SetErrorText(kStringGeometriesFailed, fileName.str, status);
        return false;
    }
    const long vertexCount = c.vertices.count();
    mesh->set_vertex_count(vertexCount);
    for (long i = 0; i < vertexCount; ++i) mesh->vertices[i] = Place(c.vertices[i], scale, rotateModel);

    const long faceCount = static_cast<long>(c.triangles.size());
    mesh->set_face_count(faceCount);
    std::unique_ptr<unsigned long[]> smoothing(new unsigned long[static_cast<size_t>(faceCount)]);

    const long textureCount = c.textureVertices.count();
    if (textureCount > 0) {
        mesh->set_texvert_count(textureCount);
        for (long i = 0; i < textureCount; ++i) mesh->texverts[i] = c.textureVertices[i];
    }
    const long normalCount = c.normals.count();
    if (normalCount > 0) {
        mesh->set_normals_count(normalCount + 1);
        for (long i = 0; i < normalCount; ++i) mesh->normals[i + 1] = Place(c.normals[i], 1.0, rotateModel);
    }

    std::vector<int32_t> used;
    unsigned long anySmoothing = 0;
    for (long f = 0; f < faceCount; ++f) {
        const CollectedPolygon& t = c.triangles[static_cast<size_t>(f)];
        for (size_t k = 0; k < 3; ++k) {
            mesh->faces[f].index[k] = t.vertices[k];
            if (textureCount > 0 && !t.textures.empty()) mesh->texFaces[f].index[k] = t.textures[k];
            if (normalCount > 0 && !t.normals.empty()) mesh->normalFaces[f].index[k] = t.normals[k] + 1;
        }
        if (t.material != -1) {
            auto found = std::find(used.rbegin(), used.rend(), t.material);
            long position;
            if (found == used.rend()) {
                used.push_back(t.material);
                position = static_cast<long>(used.size()) - 1;
            } else {
                position = static_cast<long>(used.rend() - found) - 1;
            }
            mesh->set_material_index(f, position);
        }
        smoothing[static_cast<size_t>(f)] = t.smoothing;
        anySmoothing |= t.smoothing;
    }
    if (anySmoothing != 0) mesh->set_smooth_group(smoothing.release(), false);

    EmulatedMaterial3DS* native = PrepareNativeMaterial(mesh);
    for (const int32_t m : used) AddMaterial(native, *c.materials[static_cast<size_t>(m)]);
    builtObjects = c.objects;
    c.Reset();
    return true;
}

bool MeshBuilder::UpdateVertices(float frame, Emulated3DSMesh* mesh) {
    VorizGeometryCollector& c = collector;
    c.vertices.set_limit(mesh->vertexCount);
    c.normals.set_limit(mesh->normalsCount);
    status = c.CollectAtFrame(frame, kCollectVertices | kCollectNormals);
    if (status != 0) {
        c.Reset();
        SetErrorText(kStringGeometriesFailed, fileName.str, status);
        return false;
    }
    // The frame's objects must be the build's, one by one: equal totals of
    // other objects would put one object's vertices into another's.
    uint32_t failure = 0;
    if (!builtObjects.empty()) {
        if (c.objects.size() != builtObjects.size()) failure = kStringVertexCountChanged;
        for (size_t i = 0; !failure && i < c.objects.size(); ++i) {
            const CollectedObject& now = c.objects[i];
            const CollectedObject& built = builtObjects[i];
            if (now.id != built.id || now.vertexCount != built.vertexCount)
                failure = kStringVertexCountChanged;
            else if (now.normalCount != built.normalCount)
                failure = kStringNormalCountChanged;
        }
    }
    const long normalCount = c.normals.count();
    if (!failure && c.vertices.count() != mesh->vertexCount) failure = kStringVertexCountChanged;
    if (!failure && normalCount > 0 && normalCount + 1 != mesh->normalsCount) failure = kStringNormalCountChanged;
    if (failure) {
        c.Reset();
        SetErrorText(failure, fileName.str, FrameNumber(frame));
        return false;
    }
    for (long i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i] = Place(c.vertices[i], scale, rotateModel);
    for (long i = 0; i < normalCount; ++i) mesh->normals[i + 1] = Place(c.normals[i], 1.0, rotateModel);
    c.Reset();
    return true;
}
