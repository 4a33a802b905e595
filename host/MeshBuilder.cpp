/*
 * Runs one collecting pass over the scene per call and copies the result into a host mesh.
 * CollectAtFrame hands the collector to the scene, which calls AddPosedMesh back; that filters by
 * object id and appends to flat arrays shared by all objects of the pass. Build then sizes the
 * mesh, writes points, faces and smoothing masks, and adds material entries in the order in which
 * the faces numbered them. UpdateVertices collects points only and compares them with the object
 * list the last Build left before it overwrites anything. Passes only append, so both empty the
 * collector on every way out.
 */
#include "host/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>

#include "engine/fileio/PathLine.h"
#include "engine/math/Geometry.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/MacPath.h"
#include "host/EngineBoundary.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/HostModule.h"

namespace {

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

// Truncates toward zero into a 16-bit field, saturating; NaN gives 0.
int16_t Saturate16(double value) {
    // NaN fails both comparisons below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast because converting a double outside the integer's
    // range is undefined. In range the fraction is dropped: 150.9 gives 150 and -150.9 gives -150.
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

int32_t FrameNumber(float frame) {
    if (std::isnan(frame)) return 0;
    // As a float this limit rounds up to 2147483648, so the test catches every value the cast
    // could not hold; the next smaller float, 2147483520, fits.
    if (frame >= 2147483647.0f) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int literal.
    if (frame <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(frame);
}

// Each point widened and scaled, and turned from (x, y, z) to (x, -z, y)
// when rotate is set, into out.
void PlacePoints(const std::vector<Vec3>& points, double scale, bool rotate, Vector3D* out) {
    // The caller must have made room at out for as many points as the vector holds. With scale 2
    // and rotate set, (1, 2, 3) becomes (2, -6, 4); normals come through here with scale 1 so that
    // they keep their length.
    for (const Vec3& v : points) {
        const double x = static_cast<double>(v.x) * scale, y = static_cast<double>(v.y) * scale,
                     z = static_cast<double>(v.z) * scale;
        *out++ = rotate ? Vector3D(x, -z, y) : Vector3D(x, y, z);
    }
}

void SetDiagonal(float (&matrix)[3][3], const float* colour) {
    // Reads three floats of colour: (0.5, 0.2, 1) gives the rows (0.5, 0, 0), (0, 0.2, 0) and (0,
    // 0, 1).
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) matrix[row][column] = row == column ? colour[row] : 0.0f;
}

}  // namespace

// --- Collected materials -------------------------------------------------

CollectedMaterial& CollectedMaterial::operator=(const CollectedMaterial& other) {
    if (this == &other) return *this;
    // The copy constructor goes through this operator too, so a field added to the struct is
    // copied only once it is listed here.
    material = other.material;
    materialName = other.materialName;
    owner = other.owner;
    labelOwner = other.labelOwner;
    textureFile = other.textureFile;
    reflectionFile = other.reflectionFile;
    transparencyFile = other.transparencyFile;
    bumpFile = other.bumpFile;
    // A plain pointer: copies share the record and none of them owns it.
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
    // Set before the pass starts, because AddPosedMesh and AddPolygons read the flags while the
    // scene is calling back.
    flags = collectFlags;
    if (!sceneInterface) return kEngineExceptionStatus;
    // An engine exception ends here as a status, so callers have one failure path: any status
    // other than 0.
    return CatchEngineExceptions([&] {
        const int32_t moved = sceneInterface->GoToFrame(frame);
        // Only a negative result stops the pass; a positive one from the move counts as success
        // and is not passed on.
        if (moved < 0) return moved;
        // The results are appended to whatever the arrays already hold, so the collector must be
        // empty before this call.
        return sceneInterface->CollectGeometries(this, 0, 3);
    });
}

void VorizGeometryCollector::Reset() {
    vertices.clear();
    normals.clear();
    textureVertices = {};
    materials.clear();
    // Must go together with the list: a key left behind would give a position in a list that no
    // longer has that material. The selection, the object ids and the scene interface are
    // settings, not results, and stay.
    materialIndex_.clear();
    polygons.Clear();
    objects.clear();
}

void VorizGeometryCollector::MapFileName(int32_t kind, int32_t mapIndex, GString& file) {
    // A material without the map keeps the empty name it was made with: no
    // string made and dropped per material.
    if (!sceneInterface || mapIndex <= 1) return;
    DualPathSpec record;
    sceneInterface->MapFileByKind(kind, mapIndex, &record);
    // A path the map library left as the scene names it (too short to
    // resolve, or too long once joined to every map folder) is taken in the
    // engine current folder, the Voriz folder, as every file a scene names:
    // never in the working folder. One that cannot be joined is not named.
    if (record.winPath[0] == '\0' || !IsRelativeWinPath(record.winPath)) {
        // An empty path is assigned as well, so a map that resolves to nothing leaves an empty
        // name.
        file = record.winPath;
        return;
    }
    char full[kDualPathBytes];
    if (!FolderRelativeWinPath(0, 0, record.winPath, full, sizeof full)) {
        // Joining can fail for other reasons than length; only a path that is too long is
        // reported. In both cases file keeps what it had.
        if (JoinedPathTooLong(record.winPath, 0, 0)) ReportPathTooLong(record.winPath);
        return;
    }
    file = full;
}

int32_t VorizGeometryCollector::FindOrAddMaterial(const GeometryMaterialEntry& entry) {
    // An entry without its record cannot be collected.
    if (!entry.record) return -1;
    // Slot 4 is the figure name. With a figure, all its parts share one owner and so one material
    // per name; without one, the internal name separates the materials while the display name
    // serves the label.
    const std::string& figure = currentNames[4];
    const std::string& owner = figure.empty() ? currentNames[0] : figure;
    const char* labelOwner = (figure.empty() ? currentNames[1] : figure).c_str();
    // Zero-filled and copied one byte short, so the name is terminated even when the entry's name
    // fills its whole field.
    char name[kMaterialNameBytes] = {};
    std::copy_n(entry.name, kMaterialNameBytes - 1, name);
    // Names and owners end at their first zero byte, so that the key joins
    // them unambiguously.
    materialKey_.assign(name);
    // Without the separator, name "ab" with owner "c" and name "a" with owner "bc" would both give
    // the key "abc".
    materialKey_ += '\0';
    materialKey_.append(owner.c_str());
    const auto found = materialIndex_.find(materialKey_);
    // The first record with this name and owner wins: a later entry with other values gets the
    // first one's index, and its maps are not resolved.
    if (found != materialIndex_.end()) return found->second;

    // Held here until it is complete, so an exception while a map is resolved leaves neither a
    // list item nor an index entry.
    auto made = std::make_unique<CollectedMaterial>();
    made->material = *entry.record;
    // The copy keeps the values only: the record's owned texts and chain stay with it.
    for (MaterialBuffer& buffer : made->material.buffers) buffer.text = nullptr;
    // The copy must not lead into the scene's own chain of records.
    made->material.next = nullptr;
    made->materialName = name;
    made->owner = owner.c_str();
    made->labelOwner = labelOwner;
    MapFileName(kMapKindTexture, entry.record->textureMap, made->textureFile);
    MapFileName(kMapKindReflection, entry.record->reflectionMap, made->reflectionFile);
    MapFileName(kMapKindTransparency, entry.record->transparencyMap, made->transparencyFile);
    MapFileName(kMapKindBump, entry.record->bumpMap, made->bumpFile);
    // Borrowed from the scene: it stays usable only as long as the scene keeps the record.
    made->source = entry.record;
    const auto index = static_cast<int32_t>(materials.size());
    materials.push_back(std::move(made));
    // Listed before it is indexed: an index entry never names a missing material.
    materialIndex_.emplace(materialKey_, index);
    return index;
}

namespace {

// Room for extra more items, growing by at least half the capacity so that
// a pass over many meshes stays linear.
template <typename T>
void Reserve(std::vector<T>& items, size_t extra) {
    const size_t needed = items.size() + extra;
    // With 90 items, capacity 100 and 20 more to come, 110 are needed but 150 are reserved.
    // Reserving exactly 110 would move the whole array again at the next mesh.
    if (needed > items.capacity()) items.reserve(std::max(needed, items.capacity() + items.capacity() / 2));
}

template <typename T, typename Source>
void Append(std::vector<T>& items, const Source* source, int32_t count) {
    // Returning here keeps a negative count from becoming a huge size, and source is not touched
    // when there is nothing to add.
    if (count <= 0) return;
    Reserve(items, static_cast<size_t>(count));
    items.insert(items.end(), source, source + count);
}

}  // namespace

// Turns the mesh's own indices into positions in the shared arrays by adding the bases, which are
// the array sizes before this mesh was appended. With vertexBase 100, corner index 5 becomes 105.
// Every kept corner adds one item to each of the three corner arrays, so they stay parallel.
void VorizGeometryCollector::AddPolygons(const Geometry& mesh, const std::vector<int32_t>& materialIndex,
                                         int32_t vertexBase, int32_t normalBase, int32_t textureBase,
                                         bool withNormals, bool withTexture) {
    CollectedPolygons& out = polygons;
    const GeometryTextureData* texture = mesh.textureData;
    // A negative count is raised to 0 before it becomes unsigned.
    const size_t polygonCount = static_cast<size_t>(std::max(mesh.polygonCount, 0));
    const size_t cornerCount = static_cast<size_t>(std::max(mesh.cornerCount, 0));
    Reserve(out.vertices, cornerCount);
    Reserve(out.textures, cornerCount);
    Reserve(out.normals, cornerCount);
    Reserve(out.end, polygonCount);
    Reserve(out.smoothing, polygonCount);
    Reserve(out.material, polygonCount);
    Reserve(out.parts, polygonCount);
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(&mesh, p);
        const int32_t n = polygon->cornerCount;
        // Skipped polygons leave no trace in the arrays, so a collected polygon's number can be
        // lower than p. The minimum of three corners also keeps n - 2 below at 1 or more.
        if (polygon->kind == kPolygonLine || polygon->kind == kPolygonPoints || n < 3) continue;
        const TexturePolygon* tp = nullptr;
        // Texture polygons match the mesh's polygons by number; one that is absent or has fewer
        // than three corners counts as no texture.
        if (texture && p < texture->texturePolygonCount && texture->texturePolygons[p].cornerCount >= 3)
            tp = &texture->texturePolygons[p];
        // Texture corners outside the table are not read.
        if (tp && (tp->firstCorner < 0 || tp->firstCorner > texture->textureCornerCount - tp->cornerCount))
            tp = nullptr;
        // A texture polygon alone is not enough: without collected texture vertices its indices
        // would point at nothing.
        const bool textured = withTexture && tp;
        int32_t position = tp ? tp->firstCorner : 0;
        const int32_t last = tp ? tp->firstCorner + tp->cornerCount - 1 : 0;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t corner = mesh.cornerVertexIndices[polygon->firstCorner + k];
            out.vertices.push_back(corner + vertexBase);
            // There is one normal per vertex, so the vertex index serves for both, each with its
            // own base.
            out.normals.push_back(withNormals ? corner + normalBase : kNoCollectedIndex);
            if (textured) {
                // A texture polygon with fewer corners repeats its last.
                out.textures.push_back(texture->textureCornerIndices[position] + textureBase);
                // A four-cornered polygon over a three-cornered texture polygon takes its texture
                // corners 0, 1, 2, 2.
                if (position < last) ++position;
            } else {
                out.textures.push_back(kNoCollectedIndex);
            }
        }
        // The running total of corners: a triangle followed by a quad gives 3 and 7, so the quad's
        // corners are at 3 to 6.
        out.end.push_back(static_cast<uint32_t>(out.vertices.size()));
        const uint32_t smoothing = polygon->smoothing;  // read by value: the record is packed
        out.smoothing.push_back(smoothing);
        // The cast turns a negative index into a huge one, so a single comparison rejects both
        // ends. An entry without a record is already -1 in the list and passes through as that.
        out.material.push_back((flags & kCollectMaterials) && static_cast<size_t>(polygon->material) < materialIndex.size()
                                   ? materialIndex[polygon->material]
                                   : -1);
        out.parts.push_back(static_cast<uint8_t>((textured ? kPolygonTextured : 0) |
                                                 (withNormals ? kPolygonWithNormals : 0)));
        // Must match what ForEachTriangle visits, because Build sizes the mesh's faces from this
        // total.
        out.triangleCount += static_cast<size_t>(n) - 2;
    }
}

int32_t VorizGeometryCollector::AddPosedMesh(const char* internalName, const char* displayName,
                                             const char* parentInternalName, const char* parentDisplayName,
                                             const char* figureName, Geometry* mesh, const Vec3* vertexNormals,
                                             const Vec3*) {
    // A std::string cannot be assigned from null, so an absent name becomes an empty one, which
    // FindOrAddMaterial reads as no figure.
    currentNames[0] = TextOrEmpty(internalName);
    currentNames[1] = TextOrEmpty(displayName);
    currentNames[2] = TextOrEmpty(parentInternalName);
    currentNames[3] = TextOrEmpty(parentDisplayName);
    currentNames[4] = TextOrEmpty(figureName);
    currentId = objectIds.ActorId(internalName, parentInternalName, figureName);
    const bool listed = selection.Find(currentId);
    // With excludeFlag 1 the listed objects are left out, so an empty selection collects
    // everything; with 0 only the listed ones are kept. An object left out adds no item to objects
    // either.
    if (static_cast<uint8_t>(!listed) != excludeFlag || !mesh) return 0;

    // The bases must be read before anything of this mesh is appended, or its indices would point
    // past its own items.
    const int32_t vertexBase = static_cast<int32_t>(vertices.size());
    const int32_t normalBase = static_cast<int32_t>(normals.size());
    const int32_t textureBase = static_cast<int32_t>(textureVertices.size());
    const GeometryTextureData* texture = mesh->textureData;

    if (flags & kCollectVertices) Append(vertices, mesh->vertices, mesh->vertexCount);
    const bool withNormals = (flags & kCollectNormals) && vertexNormals;
    if (withNormals) Append(normals, vertexNormals, mesh->vertexCount);
    const bool withTexture = (flags & kCollectTextureVertices) && texture;
    if (withTexture) Append(textureVertices, texture->textureVertices, texture->textureVertexCount);

    // Gets one item per material entry, -1 included, so that a polygon's material number can be
    // used directly as a position in it.
    objectMaterials_.clear();
    if (flags & kCollectMaterials)
        for (int32_t i = 0; i < mesh->materialCount; ++i) objectMaterials_.push_back(FindOrAddMaterial(mesh->materials[i]));

    if (flags & kCollectPolygons)
        AddPolygons(*mesh, objectMaterials_, vertexBase, normalBase, textureBase, withNormals, withTexture);

    // The counts are what the arrays really grew by, not what the mesh claims, so they are 0 for a
    // part that was not collected.
    objects.push_back({currentId, static_cast<int32_t>(vertices.size()) - vertexBase,
                       static_cast<int32_t>(normals.size()) - normalBase});
    return 0;
}

// --- Material entries --------------------------------------------------------

MatEntry* MakeMaterialEntry(const char* label, const CollectedMaterial& material) {
    const MaterialRecord& m = material.material;
    // The caller takes over the new entry; AddMaterial passes it straight on to the native
    // material.
    auto* entry = new MatEntry();
    entry->set_label(label);
    entry->name = label;
    // The diffuse colour fills both ambient and diffuse; the record's ambient colour goes to
    // self-illumination further down.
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
    // The smaller of the two when the exponent is not 0, otherwise tMax. With tMin 0.25, tMax 0.75
    // and an exponent, the percentage is 25 and the falloff -100; with the two swapped it is 25
    // and 100.
    const float v = (m.tExpo != 0.0f && m.tMin < m.tMax) ? m.tMin : m.tMax;
    const int16_t percentage = Saturate16(static_cast<double>(v) * 100.0);
    entry->opacityMap.set_picture_filename(material.transparencyFile);
    // Asked only after the file name is set, since the answer depends on whether the location then
    // has a map.
    const bool picture = entry->opacityMap.location.get_map() != nullptr;
    // The percentage is used in one place only: as the map's amount when there is a picture, else
    // as the plain transparency, with the amount at 100.
    entry->transparency = picture ? int16_t{0} : percentage;
    if (falloff) {
        entry->falloff = m.tMin > m.tMax ? int16_t{100} : int16_t{-100};
        entry->falloffIn = 1;
    }
    entry->selfIllumination = 1;
    std::copy_n(m.KaColor, 3, entry->selfIlluminationColor);

    entry->textureMap.set_picture_filename(material.textureFile);
    // The sign is dropped and the result capped: -0.5 gives 50 and 3 gives 100. The bump amount
    // below has no such cap and is limited only by the 16-bit range.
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
    // Searched only when the loaded module gave no text, so the module's string wins over the
    // built-in one.
    for (uint32_t i = 0; !found && i < HostModuleResources.stringCount; ++i)
        if (HostModuleResources.strings[i].id == id) {
            pattern = HostModuleResources.strings[i].text;
            found = true;
        }
    if (!found) {
        text = "";
        return;
    }
    // The arguments are read as the pattern says, so every string under this id must keep
    // placeholders that fit its callers' arguments.
    text.FormatV(pattern.c_str(), arguments);
}

// --- The builder ---------------------------------------------------------------

namespace {

// Empties the collector (and gives its storage back) however a build or an
// update ends, an exception of the host's mesh included.
class EmptiedOnExit {
public:
    explicit EmptiedOnExit(VorizGeometryCollector& collector) : collector_(collector) {}
    // Runs after the return value is set, so whatever must outlive the call has to be copied out
    // of the collector before.
    ~EmptiedOnExit() { collector_.Reset(); }
    EmptiedOnExit(const EmptiedOnExit&) = delete;
    EmptiedOnExit& operator=(const EmptiedOnExit&) = delete;

private:
    VorizGeometryCollector& collector_;
};

}  // namespace

// The arguments pass through C varargs without type checks or conversion, which is why callers
// give fileName.str and not the GString itself.
void MeshBuilder::SetErrorText(uint32_t id, ...) {
    va_list arguments;
    va_start(arguments, id);
    FormatModuleText(errorText, id, arguments);
    va_end(arguments);
}

EmulatedMaterial3DS* MeshBuilder::PrepareNativeMaterial(Emulated3DSMesh* mesh) {
    EmulatedMaterial3DS* native = mesh->native_material();
    if (!native) {
        // The mesh owns the material once attached; until then this does.
        auto made = std::make_unique<EmulatedMaterial3DS>(nullptr);
        // Ownership is released only after the attach has returned, so an exception from it still
        // frees the material.
        mesh->attach_shader(made.get());
        native = made.release();
        AreaEditBehaviour::convert_into_areaeditable(mesh);
    } else if (GCollection* entries = native->get_entries_table()) {
        // Emptied so that a rebuild's entries start at position 0 again, as the face numbers
        // written by Build expect.
        entries->empty();
    }
    return native;
}

long MeshBuilder::AddMaterial(EmulatedMaterial3DS* native, const CollectedMaterial& material) {
    // An owner "Figure 1" with a material "Skin" gives "Figure 1 / Skin".
    const GString label = GString::Format("%s / %s", material.labelOwner.str, material.materialName.str);
    return native->add_mat_entry(MakeMaterialEntry(label, material));
}

bool MeshBuilder::Build(float frame, Emulated3DSMesh* mesh) {
    VorizGeometryCollector& c = collector;
    // Declared before the pass so that the early return on a failed status empties the collector
    // too.
    const EmptiedOnExit emptied(c);
    status = c.CollectAtFrame(frame, kCollectEverything);
    if (status != 0) {
        SetErrorText(kStringGeometriesFailed, fileName.str, status);
        return false;
    }
    const long vertexCount = static_cast<long>(c.vertices.size());
    // The count comes first, because the points are then written straight into the mesh's array.
    mesh->set_vertex_count(vertexCount);
    PlacePoints(c.vertices, scale, rotateModel, mesh->vertices);

    const CollectedPolygons& polygons = c.polygons;
    const long faceCount = static_cast<long>(polygons.triangleCount);
    mesh->set_face_count(faceCount);

    const long textureCount = static_cast<long>(c.textureVertices.size());
    if (textureCount > 0) {
        mesh->set_texvert_count(textureCount);
        for (long i = 0; i < textureCount; ++i) {
            const TextureVertex& t = c.textureVertices[static_cast<size_t>(i)];
            mesh->texverts[i] = Vector3D(t.u, t.v, 0.0);
        }
    }
    const long normalCount = static_cast<long>(c.normals.size());
    if (normalCount > 0) {
        // One slot more than there are normals: they are stored from slot 1 on, so collected
        // normal 0 is slot 1. The normal faces below and UpdateVertices use the same shift.
        mesh->set_normals_count(normalCount + 1);
        PlacePoints(c.normals, 1.0, rotateModel, mesh->normals + 1);
    }

    // A material's entry is the position of its first use in face order.
    std::vector<int32_t> used;
    // Maps a collected material to its entry, -1 until a face uses it. Faces with materials 3, 0,
    // 3 get entries 0, 1, 0, and used becomes 3, 0; a material no face uses gets no entry.
    std::vector<long> entryOf(c.materials.size(), -1);
    const bool textured = textureCount > 0, withNormals = normalCount > 0;
    long f = 0;
    polygons.ForEachTriangle([&](size_t p, uint32_t a, uint32_t b, uint32_t d) {
        const uint32_t corners[3] = {a, b, d};
        const uint8_t parts = polygons.parts[p];
        for (size_t k = 0; k < 3; ++k) {
            // The corners are positions in the flat arrays, not vertex numbers, so each index is
            // looked up through them.
            mesh->faces[f].index[k] = polygons.vertices[corners[k]];
            if (textured && (parts & kPolygonTextured)) mesh->texFaces[f].index[k] = polygons.textures[corners[k]];
            if (withNormals && (parts & kPolygonWithNormals))
                mesh->normalFaces[f].index[k] = polygons.normals[corners[k]] + 1;
        }
        if (const int32_t m = polygons.material[p]; m != -1) {
            long& entry = entryOf[static_cast<size_t>(m)];
            if (entry == -1) {
                entry = static_cast<long>(used.size());
                used.push_back(m);
            }
            mesh->set_material_index(f, entry);
        }
        ++f;
    });
    // The masks only when some face has one.
    if (std::any_of(polygons.smoothing.begin(), polygons.smoothing.end(), [](uint32_t m) { return m != 0; })) {
        // One mask per triangle, not per polygon: a quad's mask is stored twice. The second walk
        // visits triangles in the same order as the first, so f names the same face in both.
        auto masks = std::make_unique<unsigned long[]>(static_cast<size_t>(faceCount));
        f = 0;
        polygons.ForEachTriangle([&](size_t p, uint32_t, uint32_t, uint32_t) { masks[static_cast<size_t>(f++)] = polygons.smoothing[p]; });
        // The array is handed over to the mesh here and no longer freed by this function.
        mesh->set_smooth_group(masks.release(), false);
    }

    EmulatedMaterial3DS* native = PrepareNativeMaterial(mesh);
    // Added in the order of used, since the faces already carry these positions. An override of
    // AddMaterial must keep that order and add one entry per call.
    for (const int32_t m : used) AddMaterial(native, *c.materials[static_cast<size_t>(m)]);
    // The maps of the materials the mesh uses: a picture the host cannot
    // have is told once, the material going on without it.
    for (const int32_t m : used) {
        const CollectedMaterial& material = *c.materials[static_cast<size_t>(m)];
        for (const GString* file :
             {&material.textureFile, &material.reflectionFile, &material.transparencyFile, &material.bumpFile})
            mapPictures.Check(file->str);
    }
    // Copied before the collector is emptied, and only on success: a failed build leaves the
    // former list in place.
    builtObjects = c.objects;
    return true;
}

bool MeshBuilder::UpdateVertices(float frame, Emulated3DSMesh* mesh) {
    VorizGeometryCollector& c = collector;
    const EmptiedOnExit emptied(c);
    // Sized from the mesh so that a pass giving the same points does not regrow the arrays.
    c.vertices.reserve(static_cast<size_t>(std::max(mesh->vertexCount, 0L)));
    c.normals.reserve(static_cast<size_t>(std::max(mesh->normalsCount, 0L)));
    status = c.CollectAtFrame(frame, kCollectVertices | kCollectNormals);
    if (status != 0) {
        SetErrorText(kStringGeometriesFailed, fileName.str, status);
        return false;
    }
    // The frame's objects must be the build's, one by one: equal totals of
    // other objects would put one object's vertices into another's.
    uint32_t failure = 0;
    // Without a recorded build only the totals further down are compared.
    if (!builtObjects.empty()) {
        if (c.objects.size() != builtObjects.size()) failure = kStringVertexCountChanged;
        // Stops at the first difference, so the message tells of the first object that does not
        // match.
        for (size_t i = 0; !failure && i < c.objects.size(); ++i) {
            const CollectedObject& now = c.objects[i];
            const CollectedObject& built = builtObjects[i];
            if (now.id != built.id || now.vertexCount != built.vertexCount)
                failure = kStringVertexCountChanged;
            else if (now.normalCount != built.normalCount)
                failure = kStringNormalCountChanged;
        }
    }
    const long normalCount = static_cast<long>(c.normals.size());
    if (!failure && static_cast<long>(c.vertices.size()) != mesh->vertexCount) failure = kStringVertexCountChanged;
    // The mesh's count includes the unused slot 0: 300 collected normals fit a mesh with 301. When
    // no normals were collected the mesh keeps those it has.
    if (!failure && normalCount > 0 && normalCount + 1 != mesh->normalsCount) failure = kStringNormalCountChanged;
    if (failure) {
        SetErrorText(failure, fileName.str, FrameNumber(frame));
        return false;
    }
    // Nothing is written before every check has passed, so a failed update leaves the mesh as it
    // was.
    PlacePoints(c.vertices, scale, rotateModel, mesh->vertices);
    if (normalCount > 0) PlacePoints(c.normals, 1.0, rotateModel, mesh->normals + 1);
    return true;
}
