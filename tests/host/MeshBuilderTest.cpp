/*
 * Tests the way from posed meshes to one host mesh. VorizGeometryCollector gathers object after
 * object into shared lists, and MeshBuilder moves the scene to a frame, has it fill the collector,
 * and writes the lists into an Emulated3DSMesh with its material. CodeMesh lays out engine
 * geometry over vectors, and CodeScene hands such meshes to the collector, so builds run without a
 * loaded scene. Build must come before UpdateVertices, which rewrites positions and normals and
 * needs the same objects as the build. The last test does this with the sample scene, where its
 * data is compiled in.
 */
#include "host/MeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/port/DualPathSpec.h"
#include "host/EngineReports.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"

namespace {

// A mesh built in code over vectors (nothing of it is owned by the engine).
struct CodeMesh {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;  // handed as vertex normals when not empty
    std::vector<int32_t> corners;
    std::vector<uint8_t> polygons;  // packed records, no group words
    std::vector<TextureVertex> textureVertices;
    std::vector<int32_t> textureCorners;
    std::vector<TexturePolygon> texturePolygons;
    std::vector<GeometryMaterialEntry> materials;
    // Kept apart from the lists: while it is false, Get hands over no texture data at all, even if
    // textureVertices has been filled.
    bool textured = false;
    GeometryTextureData texture;
    Geometry geometry;

    // Vertex i is (i, 2i, 0.5), so vertex 1 is (1, 2, 0.5). The values differ from vertex to
    // vertex, so a wrong index shows up in the coordinates.
    explicit CodeMesh(int32_t vertexCount = 0) {
        for (int32_t i = 0; i < vertexCount; ++i)
            vertices.push_back(Vec3{static_cast<float>(i), static_cast<float>(i) * 2.0f, 0.5f});
    }
    void Polygon(std::vector<int32_t> c, uint8_t kind = kPolygonFace, uint16_t material = 0, uint32_t smoothing = 0) {
        GeometryPolygon record;
        // Must be read before the corners are appended at the end of this method, since it is the
        // position where this polygon's run begins. After a polygon of four corners the next one
        // starts at 4.
        record.firstCorner = static_cast<int32_t>(corners.size());
        record.cornerCount = static_cast<int32_t>(c.size());
        record.kind = kind;
        record.material = material;
        record.smoothing = smoothing;
        // The engine reads polygons as packed bytes, so the record is appended as raw memory. Get
        // counts them by dividing by kGeometryPolygonBytes, which holds only while that equals
        // sizeof(GeometryPolygon).
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        polygons.insert(polygons.end(), bytes, bytes + sizeof(record));
        corners.insert(corners.end(), c.begin(), c.end());
    }
    // Texture polygons pair with polygons by position: the first call here belongs to the first
    // call of Polygon. The corner counts of the two may differ, which some tests use on purpose.
    void TexturePolygonOf(std::vector<int32_t> c) {
        textured = true;
        texturePolygons.push_back({static_cast<int32_t>(textureCorners.size()), static_cast<int32_t>(c.size())});
        textureCorners.insert(textureCorners.end(), c.begin(), c.end());
    }
    // The name is copied without a length check, so it must fit the entry's field with its
    // terminating zero. The record is borrowed and must outlive the mesh; null makes an entry that
    // has a name but no material.
    void Material(const char* name, MaterialRecord* record) {
        GeometryMaterialEntry entry;
        std::strcpy(entry.name, name);
        entry.record = record;
        materials.push_back(entry);
    }
    // Sets every pointer and count anew on each call, because a vector that has grown may have
    // moved its storage. The result points into this object, so it holds only until the vectors
    // change or the CodeMesh goes away. Always take it through Get and never from the geometry
    // field directly.
    Geometry* Get() {
        geometry.vertices = vertices.data();
        geometry.vertexCount = static_cast<int32_t>(vertices.size());
        geometry.cornerVertexIndices = corners.data();
        geometry.cornerCount = static_cast<int32_t>(corners.size());
        geometry.polygons = polygons.data();
        geometry.polygonCount = static_cast<int32_t>(polygons.size() / kGeometryPolygonBytes);
        geometry.groupCapacity = 0;
        geometry.materials = materials.data();
        geometry.materialCount = static_cast<int32_t>(materials.size());
        geometry.textureData = nullptr;
        if (textured) {
            texture.textureVertices = textureVertices.data();
            texture.textureVertexCount = static_cast<int32_t>(textureVertices.size());
            texture.textureCornerIndices = textureCorners.data();
            texture.textureCornerCount = static_cast<int32_t>(textureCorners.size());
            texture.texturePolygons = texturePolygons.data();
            texture.texturePolygonCount = static_cast<int32_t>(texturePolygons.size());
            geometry.textureData = &texture;
        }
        return &geometry;
    }
    // Without a figure the mesh stands for a prop, and without a display name the internal name
    // serves as both. Normals go over as a bare pointer without a count, so the vector must hold
    // one for each vertex or be empty. Returns the collector's status, 0 on success.
    int32_t HandTo(VorizGeometryCollector& c, const char* name, const char* figure = nullptr,
                   const char* display = nullptr) {
        return c.AddPosedMesh(name, display ? display : name, nullptr, nullptr, figure, Get(),
                              normals.empty() ? nullptr : normals.data(), nullptr);
    }
};

using Tri = std::array<int32_t, 3>;

// The triangles' vertex (which 0), texture (1) or normal (2) indices, of
// the triangles that have them.
std::vector<Tri> Triangles(const VorizGeometryCollector& c, int which) {
    const CollectedPolygons& p = c.polygons;
    const std::vector<int32_t>& v = which == 0 ? p.vertices : which == 1 ? p.textures : p.normals;
    // With which 0 the mask is 0 and the test below passes for every triangle. For textures and
    // normals it leaves out polygons without such indices, whose slots hold kNoCollectedIndex and
    // not a number to compare.
    const uint8_t part = which == 1 ? kPolygonTextured : which == 2 ? kPolygonWithNormals : 0;
    std::vector<Tri> out;
    // a, b and d are positions in the corner lists, not vertex numbers. The vertex, texture and
    // normal lists run parallel, so the same three positions serve whichever list was chosen.
    p.ForEachTriangle([&](size_t polygon, uint32_t a, uint32_t b, uint32_t d) {
        if ((p.parts[polygon] & part) == part) out.push_back({v[a], v[b], v[d]});
    });
    return out;
}

// The triangles' materials and smoothing masks.
std::vector<int32_t> TriangleMaterials(const VorizGeometryCollector& c) {
    // The material is stored once for each polygon, so a quadrilateral yields its value twice,
    // once for each of its triangles.
    std::vector<int32_t> out;
    c.polygons.ForEachTriangle([&](size_t p, uint32_t, uint32_t, uint32_t) { out.push_back(c.polygons.material[p]); });
    return out;
}
std::vector<uint32_t> TriangleSmoothing(const VorizGeometryCollector& c) {
    std::vector<uint32_t> out;
    c.polygons.ForEachTriangle([&](size_t p, uint32_t, uint32_t, uint32_t) { out.push_back(c.polygons.smoothing[p]); });
    return out;
}

// Polygons are split as a fan around their first corner, so n corners give n - 2 triangles in the
// original turning direction: 4 3 2 1 0 becomes (4,3,2), (4,2,1), (4,1,0). Polygons that make no
// triangle are passed over without an error status.
TEST(GeometryCollectorTest, PolygonsBecomeTriangles) {
    struct Case {
        const char* label;
        void (*make)(CodeMesh&);
        std::vector<Tri> vertices;
        std::vector<Tri> textures;
    };
    const Case cases[] = {
        {"quadrilateral", [](CodeMesh& m) { m.Polygon({0, 1, 2, 3}); }, {{0, 1, 2}, {0, 2, 3}}, {}},
        {"pentagon", [](CodeMesh& m) { m.Polygon({4, 3, 2, 1, 0}); }, {{4, 3, 2}, {4, 2, 1}, {4, 1, 0}}, {}},
        {"triangle kept", [](CodeMesh& m) { m.Polygon({2, 0, 1}); }, {{2, 0, 1}}, {}},
        {"four corners over a three-corner texture polygon",
         [](CodeMesh& m) {
             m.textureVertices.resize(9);
             // These five entries move the texture polygon's first corner to 5, so ignoring its
             // start would read zeros. The polygon's fourth corner has no texture corner of its
             // own and takes the last one again, which gives (5,7,7) for the second triangle.
             m.textureCorners = {0, 0, 0, 0, 0};  // corners before the polygon's own
             m.TexturePolygonOf({5, 6, 7});
             m.Polygon({0, 1, 2, 3});
         },
         {{0, 1, 2}, {0, 2, 3}},
         {{5, 6, 7}, {5, 7, 7}}},
        {"texture polygon of two corners is not used",
         [](CodeMesh& m) {
             // Two corners span no area, so the triangle is kept and simply has no texture
             // indices.
             m.textureVertices.resize(2);
             m.TexturePolygonOf({0, 1});
             m.Polygon({0, 1, 2});
         },
         {{0, 1, 2}},
         {}},
        {"line, points and two corners give nothing",
         [](CodeMesh& m) {
             // Two of these fail by their kind although they have three corners, the last by its
             // corner count although it is a face.
             m.Polygon({0, 1, 2}, kPolygonLine);
             m.Polygon({0, 1, 2}, kPolygonPoints);
             m.Polygon({0, 1});
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CodeMesh mesh(5);
        c.make(mesh);
        VorizGeometryCollector collector;
        EXPECT_EQ(mesh.HandTo(collector, "obj"), 0);
        EXPECT_EQ(Triangles(collector, 0), c.vertices);
        EXPECT_EQ(Triangles(collector, 1), c.textures);
    }
}

// The second polygon lacks a usable texture polygon, a valid material and a smoothing mask, right
// after one that has all three. Anything carried over would show: material 7 in a list of one must
// become -1, not 0, and the mask must be 0, not 4.
TEST(GeometryCollectorTest, APolygonTakesNothingOfThePreviousOne) {
    MaterialRecord skin;
    CodeMesh mesh(5);
    mesh.Material("skin", &skin);
    mesh.textureVertices.resize(5);
    mesh.TexturePolygonOf({4, 3, 2, 1});
    mesh.TexturePolygonOf({0, 1});  // too few corners: no texture
    mesh.Polygon({0, 1, 2, 3}, kPolygonFace, 0, 0x4);
    mesh.Polygon({2, 3, 4}, kPolygonFace, 7);  // no such material
    VorizGeometryCollector collector;
    mesh.HandTo(collector, "obj");
    ASSERT_EQ(collector.polygons.triangleCount, 3u);
    EXPECT_EQ(Triangles(collector, 0), (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}, {2, 3, 4}}));
    EXPECT_EQ(Triangles(collector, 1), (std::vector<Tri>{{4, 3, 2}, {4, 2, 1}})) << "the last has none";
    EXPECT_EQ(TriangleMaterials(collector), (std::vector<int32_t>{0, 0, -1}));
    EXPECT_EQ(TriangleSmoothing(collector), (std::vector<uint32_t>{4, 4, 0}));
}

// Indices inside a mesh start at 0, so the collector has to add what earlier objects put into the
// shared lists: the corners 0, 1, 2 of b become 3, 4, 5. Vertices, texture vertices and normals
// each need their own shift. The fourth vertex of b is used by no polygon and is still collected,
// giving 7.
TEST(GeometryCollectorTest, IndicesOfLaterObjectsFollowTheEarlierOnes) {
    CodeMesh a(3), b(4);
    a.normals.assign(3, Vec3{0, 0, 1});
    b.normals.assign(4, Vec3{0, 1, 0});
    for (CodeMesh* m : {&a, &b}) {
        m->textureVertices.resize(static_cast<size_t>(m->vertices.size()));
        m->TexturePolygonOf({0, 1, 2});
        m->Polygon({0, 1, 2}, kPolygonFace, 0, 0x5);
    }
    VorizGeometryCollector collector;
    a.HandTo(collector, "a");
    b.HandTo(collector, "b");
    EXPECT_EQ(collector.vertices.size(), 7u);
    EXPECT_EQ(collector.normals.size(), 7u);
    EXPECT_EQ(collector.textureVertices.size(), 7u);
    EXPECT_EQ(Triangles(collector, 0), (std::vector<Tri>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(Triangles(collector, 1), (std::vector<Tri>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(Triangles(collector, 2), (std::vector<Tri>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(TriangleSmoothing(collector), (std::vector<uint32_t>{5, 5}));
    // Entry 4 is vertex 1 of b, (1, 2, 0.5), and normal 3 below is the first normal of b.
    EXPECT_EQ(collector.vertices[4].y, 2.0f) << "kept as given";
    EXPECT_EQ(collector.normals[3].y, 1.0f);
    ASSERT_EQ(collector.objects.size(), 2u);
    EXPECT_EQ(collector.objects[1].vertexCount, 4);
    EXPECT_EQ(collector.objects[1].normalCount, 4);
    // A reset has to clear the triangle count along with the lists, or the next collection would
    // start from 2.
    collector.Reset();
    EXPECT_TRUE(collector.vertices.empty());
    EXPECT_EQ(collector.polygons.Count(), 0u);
    EXPECT_EQ(collector.polygons.triangleCount, 0u);
    EXPECT_TRUE(collector.objects.empty());
}

// The mesh has everything, so whatever is missing from the result was held back by the flags.
// Polygons collected alone still make their triangle, but must not refer to lists that stay empty:
// no texture or normal indices, and -1 for the material.
TEST(GeometryCollectorTest, EachFlagAlone) {
    struct Case {
        uint32_t flags;
        size_t vertices, normals, textures, materials, triangles;
    };
    const Case cases[] = {
        {kCollectVertices, 3, 0, 0, 0, 0},      {kCollectNormals, 0, 3, 0, 0, 0},
        {kCollectTextureVertices, 0, 0, 3, 0, 0}, {kCollectMaterials, 0, 0, 0, 1, 0},
        {kCollectPolygons, 0, 0, 0, 0, 1},
    };
    MaterialRecord skin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CodeMesh mesh(3);
        mesh.normals.assign(3, Vec3{0, 0, 1});
        mesh.textureVertices.resize(3);
        mesh.TexturePolygonOf({0, 1, 2});
        mesh.Material("skin", &skin);
        mesh.Polygon({0, 1, 2});
        VorizGeometryCollector collector;
        collector.flags = c.flags;
        mesh.HandTo(collector, "obj");
        EXPECT_EQ(collector.vertices.size(), c.vertices);
        EXPECT_EQ(collector.normals.size(), c.normals);
        EXPECT_EQ(collector.textureVertices.size(), c.textures);
        EXPECT_EQ(collector.materials.size(), c.materials);
        ASSERT_EQ(collector.polygons.triangleCount, c.triangles);
        if (c.triangles) {
            EXPECT_EQ(collector.polygons.parts[0], 0) << "neither texture nor normal indices";
            EXPECT_EQ(collector.polygons.textures[0], kNoCollectedIndex);
            EXPECT_EQ(collector.polygons.normals[0], kNoCollectedIndex);
            EXPECT_EQ(collector.polygons.material[0], -1);
        }
    }
}

// With the flag at 0 the selection lists the objects to keep, with 1 those to leave out. The two
// meshes have 3 and 5 vertices, so the vertex count tells which one came through. currentId is
// that of b in both runs, so it is set even for an object that is then left out.
TEST(GeometryCollectorTest, TheExcludeFlagAgainstTheSelection) {
    for (const uint8_t exclude : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(exclude));
        VorizGeometryCollector collector;
        collector.excludeFlag = exclude;
        collector.selection.Insert(ComputeObjectId("a", nullptr, "Fig"));
        CodeMesh a(3), b(5);
        a.HandTo(collector, "a", "Fig");
        b.HandTo(collector, "b", "Fig");
        ASSERT_EQ(collector.objects.size(), 1u);
        EXPECT_EQ(collector.vertices.size(), exclude ? 5u : 3u);
        EXPECT_EQ(collector.currentId, ComputeObjectId("b", nullptr, "Fig")) << "the last object's id";
    }
}

// A material belongs to its figure, or to the object itself when there is none. The head and chest
// of Boxer therefore share one "skin", while the prop has its own. The prop's label uses the
// display name "Ball", but its owner stays the internal "ball".
TEST(GeometryCollectorTest, MaterialsByNameAndOwner) {
    MaterialRecord skin, other;
    skin.textureMap = 2;
    skin.bumpMap = 3;
    class Maps : public VorizSceneInterface {
    public:
        Maps() : VorizSceneInterface(nullptr) {}
        int32_t MapFileByKind(int32_t kind, int32_t index, DualPathSpec* record) override {
            // Kind and index are written into the path, so an expected name such as map0_2 shows
            // which kind was asked for and with which index.
            std::snprintf(record->winPath, sizeof record->winPath, "T:\\maps\\map%d_%d", kind, index);
            return -1;  // the path is used whatever the status
        }
    } maps;
    VorizGeometryCollector collector;
    collector.sceneInterface = &maps;
    CodeMesh prop(3), part(3), again(3);
    prop.Material("skin", &skin);
    prop.Material("lost", nullptr);
    // Entry 1 has no record, so this polygon ends with material -1. The next one uses entry 0 and
    // gets the first collected material, which gives -1, 0 and then 1, 1 for the two parts of
    // Boxer.
    prop.Polygon({0, 1, 2}, kPolygonFace, 1);
    prop.Polygon({0, 1, 2}, kPolygonFace, 0);
    part.Material("skin", &other);
    part.Polygon({0, 1, 2});
    again.Material("skin", &other);
    again.Polygon({0, 1, 2});
    prop.HandTo(collector, "ball", nullptr, "Ball");
    part.HandTo(collector, "head", "Boxer", "Head");
    again.HandTo(collector, "chest", "Boxer", "Chest");
    ASSERT_EQ(collector.materials.size(), 2u) << "one per name and owner; the entry without record is left out";
    const CollectedMaterial& first = *collector.materials[0];
    EXPECT_EQ(first.owner, "ball");
    EXPECT_EQ(first.labelOwner, "Ball");
    EXPECT_EQ(first.source, &skin);
    EXPECT_EQ(first.textureFile, "T:\\maps\\map0_2");
    EXPECT_EQ(first.bumpFile, "T:\\maps\\map1_3");
    EXPECT_EQ(first.reflectionFile, "") << "index 1: no map";
    EXPECT_EQ(collector.materials[1]->owner, "Boxer");
    EXPECT_EQ(collector.materials[1]->labelOwner, "Boxer");
    EXPECT_EQ(TriangleMaterials(collector), (std::vector<int32_t>{-1, 0, 1, 1}));
    // Assignment has to carry over the file names as well as the pointer to the source record.
    CollectedMaterial copy;
    copy = first;
    EXPECT_EQ(copy.bumpFile, "T:\\maps\\map1_3");
    EXPECT_EQ(copy.source, &skin);
    // The interface belongs to the test, so the collector is parted from it before either is
    // destroyed.
    collector.sceneInterface = nullptr;
}

// The index behind FindOrAddMaterial finds what the list held: the name cut
// to its field, compared with the owner exactly, the first added kept.
TEST(GeometryCollectorTest, MaterialsFoundAgainByTheirIndex) {
    // The pairs are chosen to trip a careless key. "ab" with "c" and "a" with "bc" join to the
    // same bytes but are different materials, and so are "c" and "C". A name of kField + 8 letters
    // counts as its first kField - 1 letters.
    MaterialRecord records[6];
    constexpr size_t kField = kMaterialNameBytes;
    const std::string longName(kField + 8, 'm');
    const std::string cutName = longName.substr(0, kField - 1);
    struct Case {
        const char* label;
        const char* owner;
        std::string name;
        int32_t expected;
    };
    const Case cases[] = {
        {"new", "ab", "c", 0},
        {"the same bytes split otherwise", "a", "bc", 1},
        {"a name of another case", "ab", "C", 2},
        {"found again", "ab", "c", 0},
        {"a long name, cut", "ab", longName, 3},
        {"its cut form finds it", "ab", cutName, 3},
        {"the same name of another owner", "abc", "c", 4},
    };
    VorizGeometryCollector collector;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        // The owner is read from the collector's current names. No mesh is handed over here, so
        // the test sets it itself before each lookup.
        collector.currentNames[0] = c.owner;
        GeometryMaterialEntry entry;
        // The copy stops at the field's size, so the long name fills the field without a
        // terminating zero. The lookup must therefore stop at the field's end by itself.
        std::memcpy(entry.name, c.name.c_str(), std::min(c.name.size() + 1, sizeof entry.name));
        // Each case brings a different record as far as six reach. The case that finds "c" again
        // brings records[3], yet the material must still point to records[0].
        entry.record = &records[i % std::size(records)];
        EXPECT_EQ(collector.FindOrAddMaterial(entry), c.expected);
    }
    ASSERT_EQ(collector.materials.size(), 5u);
    EXPECT_EQ(collector.materials[0]->source, &records[0]) << "the first added is kept";
    EXPECT_EQ(collector.materials[3]->materialName, cutName.c_str());
    collector.Reset();
    // "C" had index 2 before the reset. Getting 0 now shows that no lookup entry points into the
    // emptied list.
    collector.currentNames[0] = "ab";
    GeometryMaterialEntry entry;
    std::strcpy(entry.name, "C");
    entry.record = &records[0];
    EXPECT_EQ(collector.FindOrAddMaterial(entry), 0) << "the index is emptied with the list";
}

// --- Material entries -----------------------------------------------------------

class MaterialEntryTest : public HostUniverseTest {};

TEST_F(MaterialEntryTest, FieldsOfAnEntry) {
    CollectedMaterial m;
    MaterialRecord& r = m.material;
    const float kd[4] = {0.1f, 0.2f, 0.3f, 1}, ks[4] = {0.4f, 0.5f, 0.6f, 1}, ka[4] = {0.7f, 0.8f, 0.9f, 1};
    std::copy_n(kd, 4, r.KdColor);
    std::copy_n(ks, 4, r.KsColor);
    std::copy_n(ka, 4, r.KaColor);
    // The strength is taken without its sign, as a percentage with the fraction cut off: -0.456
    // gives 45, neither -45 nor 46.
    r.TextureColor[3] = -0.456f;
    r.NsExponent = 42.9f;
    r.bumpStrength = 0.75f;
    // With an exponent of 0 there is no falloff, so tMax alone decides the transparency, 0.5
    // giving 50, and tMin is ignored.
    r.tExpo = 0;
    r.tMin = 0.25f;
    r.tMax = 0.5f;
    m.textureFile = "T:\\tex.bmp";
    m.bumpFile = "T:\\bump.bmp";
    // No such file is on the disk, so the entry is made as if the material had no transparency
    // picture: the transparency stays in its own field and the opacity map keeps its full amount
    // of 100.
    m.transparencyFile = "T:\\missing.bmp";
    std::unique_ptr<MatEntry> e(MakeMaterialEntry("Ball / red", m));
    EXPECT_STREQ(e->label, "Ball / red");
    EXPECT_EQ(e->name, "Ball / red");
    // Ambient and diffuse both come from KdColor, and KaColor becomes the self-illumination. The
    // tints are 3 x 3 matrices with the colour on the diagonal, so each channel is scaled by
    // itself and none leaks into another.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e->ambient[i], kd[i]);
        EXPECT_EQ(e->diffuse[i], kd[i]);
        EXPECT_EQ(e->specular[i], ks[i]);
        EXPECT_EQ(e->selfIlluminationColor[i], ka[i]);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(e->textureTint[i][j], i == j ? kd[i] : 0.0f);
            EXPECT_EQ(e->specularTint[i][j], i == j ? ks[i] : 0.0f);
        }
    }
    EXPECT_EQ(std::vector<int>(e->options, e->options + 4), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(e->shading, 5);
    // 42.9 is cut to 42, not rounded to 43.
    EXPECT_EQ(e->shininess, 42);
    EXPECT_EQ(e->shininessStrength, 15);
    EXPECT_EQ(e->transparency, 50) << "tMax without falloff, no picture";
    EXPECT_EQ(e->falloff, 0);
    EXPECT_EQ(e->falloffIn, 0);
    EXPECT_EQ(e->selfIllumination, 1);
    EXPECT_STREQ(e->textureMap.location.file().str, "T:\\tex.bmp");
    EXPECT_EQ(e->textureMap.amount, 45);
    EXPECT_EQ(e->textureTinted, 1);
    // The material names no picture for highlights of its own; the texture's file serves here too,
    // tinted by the specular colour.
    EXPECT_STREQ(e->specularMap.location.file().str, "T:\\tex.bmp");
    EXPECT_EQ(e->specularMap.amount, 100);
    EXPECT_EQ(e->specularTinted, 1);
    EXPECT_EQ(e->opacityMap.amount, 100);
    EXPECT_STREQ(e->bumpMap.location.file().str, "T:\\bump.bmp");
    EXPECT_EQ(e->bumpMap.amount, 75);
}

TEST_F(MaterialEntryTest, FalloffTransparencyAndSaturation) {
    // The host reads pictures through its own drive mapping.
    folder_->MakeFile("trans.bmp", "x");
    HostSetDriveRoot('T', folder_->Host().c_str());
    ASSERT_TRUE(GFile("T:\\trans.bmp").exists());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Falloff needs a tExpo other than 0 and two different ends. Then the smaller end gives the
    // transparency, and the sign of falloff tells the direction: 0.25 to 0.75 gives 25 and -100,
    // 0.75 to 0.25 gives 25 and 100. Without falloff tMax counts. If the picture exists, the 25
    // moves to the opacity map's amount and the transparency becomes 0.
    struct Case {
        const char* label;
        float tExpo, tMin, tMax;
        bool picture;
        int16_t transparency, falloff, falloffIn, opacity;
    };
    const Case cases[] = {
        {"falloff, tMin below tMax", 0.6f, 0.25f, 0.75f, false, 25, -100, 1, 100},
        {"falloff, tMin above tMax", 0.6f, 0.75f, 0.25f, false, 25, 100, 1, 100},
        {"truncated toward zero", 0.0f, 0.5f, 0.999f, false, 99, 0, 0, 100},
        {"no falloff: equal ends", 0.6f, 0.5f, 0.5f, false, 50, 0, 0, 100},
        {"no falloff: both ends 0", 0.6f, 0.0f, 0.0f, false, 0, 0, 0, 100},
        {"no falloff: tExpo 0", 0.0f, 0.25f, 0.75f, false, 75, 0, 0, 100},
        {"picture on disk", 0.6f, 0.25f, 0.75f, true, 0, -100, 1, 25},
        {"saturated", 0.6f, -1e9f, 1e9f, false, -32768, -100, 1, 100},
        {"NaN", 0.0f, 0.0f, nan, false, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CollectedMaterial m;
        m.material.tExpo = c.tExpo;
        m.material.tMin = c.tMin;
        m.material.tMax = c.tMax;
        m.transparencyFile = c.picture ? "T:\\trans.bmp" : "T:\\none.bmp";
        std::unique_ptr<MatEntry> e(MakeMaterialEntry("x", m));
        EXPECT_EQ(e->transparency, c.transparency);
        EXPECT_EQ(e->falloff, c.falloff);
        EXPECT_EQ(e->falloffIn, c.falloffIn);
        EXPECT_EQ(e->opacityMap.amount, c.opacity);
    }
    // The drive root was set through a global call and not by the fixture, so the test takes it
    // back itself.
    HostSetDriveRoot('T', nullptr);
    // The fields are 16 bits wide, so large values stop at 32767 or -32768 where a plain
    // conversion would be undefined, and NaN becomes 0. Unlike the texture's strength, the bump
    // strength keeps its sign.
    CollectedMaterial big;
    big.material.NsExponent = 1e12f;
    big.material.bumpStrength = -1e12f;
    big.material.TextureColor[3] = nan;
    std::unique_ptr<MatEntry> e(MakeMaterialEntry("x", big));
    EXPECT_EQ(e->shininess, 32767);
    EXPECT_EQ(e->bumpMap.amount, -32768);
    EXPECT_EQ(e->textureMap.amount, 0);
}

// --- Build and update -----------------------------------------------------------

// A scene interface that hands meshes made in code to the sink; the
// vertices move by the frame along x.
class CodeScene : public VorizSceneInterface {
public:
    CodeScene() : VorizSceneInterface(nullptr) {}
    // One mesh of the scene. The names and the mesh are borrowed from the test, and on lets a test
    // take an object out of the collection without changing the list.
    struct Object {
        const char* name;
        const char* figure;
        CodeMesh* mesh;
        bool on = true;
    };
    // Only notes the frame; the next CollectGeometries applies it. A builder that collected before
    // moving to the frame would therefore get the vertices of the frame before.
    int32_t GoToFrame(float f) override {
        frame = f;
        return goStatus;
    }
    int32_t CollectGeometries(MeshSink* sink, uint32_t, int32_t) override {
        // A failing collection returns before any object is handed over, so the collector receives
        // nothing from it.
        if (collectStatus) return collectStatus;
        for (Object& o : objects) {
            if (!o.on) continue;
            // The shift is put into the mesh itself, because HandTo passes pointers into its
            // vectors, and is undone afterwards so that frames do not add up. This relies on the
            // collector copying the vertices during the call. The sink must really be a
            // VorizGeometryCollector, as the cast does not check it.
            std::vector<Vec3> saved = o.mesh->vertices;
            for (Vec3& v : o.mesh->vertices) v.x += frame;
            o.mesh->HandTo(*static_cast<VorizGeometryCollector*>(sink), o.name, o.figure);
            o.mesh->vertices = saved;
        }
        return 0;
    }
    // Map index i (from 2) is mapFiles[i - 2], whatever the kind; others
    // leave the record empty.
    int32_t MapFileByKind(int32_t, int32_t index, DualPathSpec* record) override {
        // With five files the indices 2 to 6 name a picture. The status is -1 for the others, and
        // their record is not touched.
        if (index < 2 || static_cast<size_t>(index - 2) >= mapFiles.size()) return -1;
        std::snprintf(record->winPath, sizeof record->winPath, "%s", mapFiles[static_cast<size_t>(index - 2)].c_str());
        return 0;
    }

    std::vector<Object> objects;
    std::vector<std::string> mapFiles;
    float frame = 0;
    int32_t goStatus = 0;
    int32_t collectStatus = 0;
};

class MeshBuildTest : public HostUniverseTest {
protected:
    void SetUp() override {
        HostUniverseTest::SetUp();
        // The builder only borrows the scene. TearDown clears the pointer again before the
        // fixture's own cleanup runs.
        builder_.collector.sceneInterface = &scene_;
        builder_.fileName = "T:\\Code.pz3";
    }
    void TearDown() override {
        builder_.collector.sceneInterface = nullptr;
        HostUniverseTest::TearDown();
    }
    CodeScene scene_;
    MeshBuilder builder_;
};

// Turning the model maps (x, y, z) to (x, -z, y), and scaling applies to positions alone: (1, 2,
// 3) at scale 2 becomes (2, -6, 4). The same builder is used for both passes, so the second one
// also shows that nothing of the first is left in the collector.
TEST_F(MeshBuildTest, VerticesNormalsAndTextureVertices) {
    CodeMesh m(0);
    m.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    m.normals = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    m.textureVertices = {{0.25f, 0.5f}, {0.75f, 1}, {1, 0}};
    m.TexturePolygonOf({2, 1, 0});
    m.Polygon({0, 1, 2});
    scene_.objects.push_back({"obj", nullptr, &m});
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        builder_.rotateModel = rotate;
        builder_.scale = 2.0;
        Emulated3DSMesh mesh;
        ASSERT_TRUE(builder_.Build(0.0f, &mesh));
        EXPECT_EQ(builder_.status, 0);
        ASSERT_EQ(mesh.vertexCount, 3);
        const Vector3D v = mesh.vertices[0];
        EXPECT_EQ(std::vector<double>({v.x, v.y, v.z}),
                  rotate ? std::vector<double>({2, -6, 4}) : std::vector<double>({2, 4, 6}));
        // Three normals take four places because the mesh counts them from 1 and leaves place 0 at
        // zero. The second collected normal is therefore found at index 2, and the face that uses
        // normals 0, 1, 2 stores 1, 2, 3. Texture faces get no such shift.
        ASSERT_EQ(mesh.normalsCount, 4);
        EXPECT_EQ(mesh.normals[0].x, 0.0);
        EXPECT_EQ(mesh.normals[0].y, 0.0);
        EXPECT_EQ(mesh.normals[0].z, 0.0) << "normal 0 is never written";
        const Vector3D n = mesh.normals[2];  // (0, 0, 1), not scaled
        EXPECT_EQ(std::vector<double>({n.x, n.y, n.z}),
                  rotate ? std::vector<double>({0, -1, 0}) : std::vector<double>({0, 0, 1}));
        ASSERT_EQ(mesh.texvertCount, 3);
        EXPECT_EQ(mesh.texverts[0].x, 0.25);
        EXPECT_EQ(mesh.texverts[0].y, 0.5) << "texture vertices are neither scaled nor turned";
        ASSERT_EQ(mesh.faceCount, 1);
        EXPECT_EQ(std::vector<long>(mesh.normalFaces[0].index, mesh.normalFaces[0].index + 3),
                  (std::vector<long>{1, 2, 3}));
        EXPECT_EQ(std::vector<long>(mesh.texFaces[0].index, mesh.texFaces[0].index + 3),
                  (std::vector<long>{2, 1, 0}));
        EXPECT_EQ(mesh.smoothGroups, nullptr) << "no mask set";
        // The native material is made even though the mesh has no materials, so callers find one
        // with no entries and not null.
        ASSERT_NE(mesh.native_material(), nullptr);
        EXPECT_EQ(mesh.native_material()->entryCount(), 0);
        EXPECT_TRUE(mesh.areaEditable);
        EXPECT_EQ(builder_.collector.polygons.Count(), 0u) << "the collector is emptied";
        EXPECT_EQ(builder_.collector.polygons.vertices.capacity(), 0u) << "and gives the polygons' storage back";
    }
}

// Entries are numbered in the order in which faces first use a material, not in the order of the
// materials' lists. The hat lists felt before red, but its first polygon uses red, so Boxer / red
// gets 1 and Boxer / felt 2. The ball's quadrilateral makes two faces, hence 0, 0, 1, 2 and the
// masks 2, 2, 0, 0.
TEST_F(MeshBuildTest, MaterialsSmoothingAndEntries) {
    MaterialRecord red, felt, unused;
    CodeMesh ball(4), hat(3);
    ball.Material("red", &red);
    ball.Material("unused", &unused);
    ball.Polygon({0, 1, 2, 3}, kPolygonFace, 0, 0x2);
    hat.Material("felt", &felt);
    hat.Material("red", &red);
    hat.Polygon({0, 1, 2}, kPolygonFace, 1);
    hat.Polygon({0, 1, 2}, kPolygonFace, 0);
    scene_.objects.push_back({"ball", nullptr, &ball});
    scene_.objects.push_back({"hat", "Boxer", &hat});
    Emulated3DSMesh mesh;
    // A native material with entries from before is emptied.
    auto* native = new EmulatedMaterial3DS("old");
    native->add_mat_entry(new MatEntry());
    mesh.attach_shader(native);
    ASSERT_TRUE(builder_.Build(3.0f, &mesh));
    EXPECT_EQ(scene_.frame, 3.0f);
    ASSERT_EQ(mesh.faceCount, 4);
    EXPECT_EQ(std::vector<long>(mesh.faceMaterials, mesh.faceMaterials + 4), (std::vector<long>{0, 0, 1, 2}));
    ASSERT_NE(mesh.smoothGroups, nullptr);
    EXPECT_EQ(std::vector<unsigned long>(mesh.smoothGroups, mesh.smoothGroups + 4),
              (std::vector<unsigned long>{2, 2, 0, 0}));
    // The build keeps the material the mesh already had and refills it, so the pointer must be the
    // same one and the old entry must not be counted among the three.
    ASSERT_EQ(mesh.native_material(), native);
    ASSERT_EQ(native->entryCount(), 3) << "unused materials make no entries";
    EXPECT_STREQ(native->get_entry(0)->label, "ball / red");
    EXPECT_STREQ(native->get_entry(1)->label, "Boxer / red");
    EXPECT_STREQ(native->get_entry(2)->label, "Boxer / felt");
    EXPECT_EQ(mesh.vertices[0].x, 3.0) << "posed at the frame";
}

// Null when the mesh has no native material or no entry at that index, so a caller should check
// the result before using it.
MatEntry* EntryAt(Emulated3DSMesh& mesh, long index) {
    Shader* entry = mesh.native_material() ? mesh.native_material()->get_entry(index) : nullptr;
    return entry ? static_cast<MatEntry*>(entry->cast_to_(MatEntry::gTypeInfo_)) : nullptr;
}

// The map pictures of the materials the mesh uses: each faulty file is told
// once however many materials and map kinds name it, a second build tells
// nothing more, an unused material's maps are not looked at, and the mesh
// and its entries are those of a build that nobody observes.
TEST_F(MeshBuildTest, FaultyMapPicturesAreToldOnceEach) {
    const std::string shirt = std::string(VORIZ_SAMPLE_DATA) + "/Voriz/Runtime/textures/Sample/Shirt.bmp";
    // A real picture is needed here because the build loads it: the end of the test expects it to
    // be attached to the entry. Cutting its copy to 100 bytes makes the truncated one.
    std::filesystem::copy_file(shirt, folder_->Host("sound.bmp"));
    std::filesystem::copy_file(shirt, folder_->Host("cut.bmp"));
    std::filesystem::resize_file(folder_->Host("cut.bmp"), 100);
    // The map indices below count from 2, so 2 is gone, 3 sound, 4 cut, 5 gone2 and 6 never.
    scene_.mapFiles = {"T:\\gone.bmp", "T:\\sound.bmp", "T:\\cut.bmp", "T:\\gone2.bmp", "T:\\never.bmp"};
    MaterialRecord red, felt, unused;
    red.textureMap = 2;  // gone, as texture and as bump
    red.bumpMap = 2;
    felt.textureMap = 3;       // sound
    felt.transparencyMap = 4;  // cut
    felt.reflectionMap = 5;    // gone2
    unused.textureMap = 6;     // never: no face uses the material
    CodeMesh ball(3), hat(3);
    ball.Material("red", &red);
    ball.Material("unused", &unused);
    ball.Polygon({0, 1, 2});
    hat.Material("felt", &felt);
    hat.Material("red", &red);  // another owner: a second material of gone
    hat.Polygon({0, 1, 2}, kPolygonFace, 1);
    hat.Polygon({0, 1, 2}, kPolygonFace, 0);
    scene_.objects.push_back({"ball", nullptr, &ball});
    scene_.objects.push_back({"hat", "Boxer", &hat});

    // Built before any interface or observer is in place; this mesh is the measure for the two
    // observed ones.
    Emulated3DSMesh unobserved;
    ASSERT_TRUE(builder_.Build(0.0f, &unobserved));
    ScriptedHostUi ui;
    HostInstallUi(&ui);
    Emulated3DSMesh observed, again;
    {
        const EngineReportObserver reports;
        // One builder makes both meshes inside the observer's life, so the second build meets the
        // same faulty files again and must stay silent about them.
        MeshBuilder builder;
        builder.collector.sceneInterface = &scene_;
        ASSERT_TRUE(builder.Build(0.0f, &observed));
        ASSERT_TRUE(builder.Build(0.0f, &again));
        builder.collector.sceneInterface = nullptr;
    }
    HostInstallUi(nullptr);
    std::vector<std::string> infos;
    for (const UiCall& call : ui.Calls("info")) infos.push_back(call.text);
    // Used in face order: ball / red, Boxer / red, Boxer / felt; each
    // material's maps in the order texture, reflection, transparency, bump.
    EXPECT_EQ(infos, (std::vector<std::string>{"Can't load map picture 'T:\\gone.bmp': file not found.",
                                               "Can't load map picture 'T:\\gone2.bmp': file not found.",
                                               "Can't load map picture 'T:\\cut.bmp': file is truncated."}));
    // The reports must not change the result, so faces, labels, paths, amounts and transparency
    // are compared one by one. For the loaded pictures the test compares only whether there is
    // one, since the pointers themselves may differ between meshes.
    for (Emulated3DSMesh* mesh : {&observed, &again}) {
        ASSERT_EQ(mesh->faceCount, unobserved.faceCount);
        EXPECT_EQ(std::vector<long>(mesh->faceMaterials, mesh->faceMaterials + mesh->faceCount),
                  std::vector<long>(unobserved.faceMaterials, unobserved.faceMaterials + unobserved.faceCount));
        ASSERT_EQ(mesh->native_material()->entryCount(), 3);
        for (long i = 0; i < 3; ++i) {
            MatEntry* made = EntryAt(*mesh, i);
            MatEntry* plain = EntryAt(unobserved, i);
            ASSERT_NE(made, nullptr);
            ASSERT_NE(plain, nullptr);
            EXPECT_STREQ(made->label, plain->label);
            for (auto map :
                 {&MatEntry::textureMap, &MatEntry::specularMap, &MatEntry::opacityMap, &MatEntry::bumpMap}) {
                EXPECT_STREQ((made->*map).location.file().str, (plain->*map).location.file().str);
                EXPECT_EQ((made->*map).location.get_map() == nullptr, (plain->*map).location.get_map() == nullptr);
                EXPECT_EQ((made->*map).amount, (plain->*map).amount);
            }
            EXPECT_EQ(made->transparency, plain->transparency);
        }
    }
    MatEntry* felt0 = EntryAt(unobserved, 2);
    EXPECT_STREQ(felt0->label, "Boxer / felt");
    EXPECT_NE(felt0->textureMap.location.get_map(), nullptr) << "the sound picture is attached";
}

// The mesh refuses the material the build made for it (its shader list could
// not grow): the exception leaves the build, the material is freed
// (LeakSanitizer), the mesh holds none, the collector is emptied, and the
// next build makes the same mesh as a first one.
TEST_F(MeshBuildTest, AMaterialTheMeshCannotTakeIsFreed) {
    CodeMesh m(3);
    m.Polygon({0, 1, 2});
    scene_.objects.push_back({"obj", nullptr, &m});
    Emulated3DSMesh mesh;
    // 0 makes the very next attachment fail, and -1 turns the failing off again. It is switched
    // back right after the throw so that the second build can succeed.
    HostFailShaderAttachForTesting(0);
    EXPECT_THROW(builder_.Build(0.0f, &mesh), std::bad_alloc);
    HostFailShaderAttachForTesting(-1);
    EXPECT_EQ(mesh.native_material(), nullptr);
    EXPECT_EQ(mesh.shaders.count, 0);
    // This flag is true after a finished build, as another test shows, so a build that was broken
    // off must leave it unset.
    EXPECT_FALSE(mesh.areaEditable);
    EXPECT_EQ(builder_.collector.polygons.Count(), 0u);
    EXPECT_TRUE(builder_.collector.vertices.empty());
    ASSERT_TRUE(builder_.Build(0.0f, &mesh));
    ASSERT_NE(mesh.native_material(), nullptr);
    EXPECT_EQ(mesh.shaders.count, 1);
    EXPECT_EQ(mesh.faceCount, 1);
    // Vertices left from the failed build would have made this 6.
    EXPECT_EQ(mesh.vertexCount, 3) << "nothing of the failed build is left in the collector";
}

// A scene without faces is a valid result: the build succeeds and still gives the mesh a material,
// with no entries. A failing collection is different: the scene's status is passed on, the text
// names the file, and a new mesh stays without vertices or material.
TEST_F(MeshBuildTest, EmptySceneAndFailedCollection) {
    CodeMesh lines(3);
    lines.Polygon({0, 1, 2}, kPolygonLine);
    scene_.objects.push_back({"l", nullptr, &lines});
    Emulated3DSMesh mesh;
    ASSERT_TRUE(builder_.Build(0.0f, &mesh));
    EXPECT_EQ(mesh.faceCount, 0);
    ASSERT_NE(mesh.native_material(), nullptr);
    EXPECT_EQ(mesh.native_material()->entryCount(), 0);

    scene_.collectStatus = -7;
    Emulated3DSMesh failed;
    EXPECT_FALSE(builder_.Build(0.0f, &failed));
    EXPECT_EQ(builder_.status, -7);
    EXPECT_EQ(builder_.errorText, "Can't enumerate Voriz geometries at 'T:\\Code.pz3': -7");
    EXPECT_EQ(failed.vertexCount, 0);
    EXPECT_EQ(failed.native_material(), nullptr);
    // The update collects in the same way as a build and so fails with the same text, here on a
    // mesh that was built successfully before.
    EXPECT_FALSE(builder_.UpdateVertices(1.0f, &mesh));
    EXPECT_EQ(builder_.errorText, "Can't enumerate Voriz geometries at 'T:\\Code.pz3': -7");

    // Without a scene interface the builder must refuse with a status of its own and not call
    // through the null pointer.
    builder_.collector.sceneInterface = nullptr;
    EXPECT_FALSE(builder_.Build(0.0f, &failed));
    EXPECT_EQ(builder_.status, -1024);
}

TEST_F(MeshBuildTest, UpdatesRewriteVerticesAndNormals) {
    CodeMesh m(3);
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.Polygon({0, 1, 2}, kPolygonFace, 0, 1);
    scene_.objects.push_back({"obj", nullptr, &m});
    builder_.scale = 0.5;
    builder_.rotateModel = true;
    Emulated3DSMesh mesh;
    ASSERT_TRUE(builder_.Build(0.0f, &mesh));
    // Changed after the build, so the new value reaches the mesh only if the update collects the
    // normals again as well as the vertices.
    m.normals[1] = {0, 1, 0};
    ASSERT_TRUE(builder_.UpdateVertices(4.0f, &mesh));
    Emulated3DSMesh fresh;
    // A full build at the same frame is the measure for the update: both have to give exactly the
    // same positions.
    ASSERT_TRUE(builder_.Build(4.0f, &fresh));
    for (long i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.vertices[i].x, fresh.vertices[i].x);
        EXPECT_EQ(mesh.vertices[i].y, fresh.vertices[i].y);
        EXPECT_EQ(mesh.vertices[i].z, fresh.vertices[i].z);
    }
    // Vertex 1 starts at x 1, moves to 5 at frame 4 and is halved to 2.5. The changed normal (0,
    // 1, 0) turns into (0, 0, 1) and sits at index 2, as the mesh counts normals from 1.
    EXPECT_EQ(mesh.vertices[1].x, 2.5);
    EXPECT_EQ(mesh.normals[2].z, 1.0) << "turned, not scaled";
    EXPECT_NE(mesh.smoothGroups, nullptr) << "the build's faces and groups stay";
    EXPECT_TRUE(builder_.collector.vertices.empty());
}

// Both objects have three vertices, so comparing totals would let the exchange pass; the builder
// has to notice that the objects are others than those it built from. The y of 50 would show in
// the mesh if b were written into it.
TEST_F(MeshBuildTest, AnotherSetOfObjectsIsRefused) {
    CodeMesh a(3), b(3);
    a.Polygon({0, 1, 2});
    b.Polygon({0, 1, 2});
    b.vertices[0].y = 50;
    scene_.objects.push_back({"a", nullptr, &a, true});
    scene_.objects.push_back({"b", nullptr, &b, false});
    Emulated3DSMesh mesh;
    ASSERT_TRUE(builder_.Build(0.0f, &mesh));
    const double y0 = mesh.vertices[0].y;
    scene_.objects[0].on = false;
    scene_.objects[1].on = true;
    EXPECT_FALSE(builder_.UpdateVertices(2.7f, &mesh));
    // The frame appears in the text as a whole number, 2.7 being cut to 2.
    EXPECT_EQ(builder_.errorText, "Can't load 'T:\\Code.pz3#2': invalid count of geometric vertices.");
    EXPECT_EQ(mesh.vertices[0].y, y0) << "the mesh stays as it was";
    EXPECT_EQ(mesh.vertices[0].x, 0.0);

    // The same objects, one of them now with normals.
    scene_.objects[0].on = true;
    scene_.objects[1].on = false;
    // The build found no normals, so the mesh has no room for them. The update must refuse before
    // it writes anything, which is why x is still 0 below and has not moved by the frame.
    a.normals.assign(3, Vec3{0, 0, 1});
    EXPECT_FALSE(builder_.UpdateVertices(1.0f, &mesh));
    EXPECT_EQ(builder_.errorText, "Can't load 'T:\\Code.pz3#1': invalid count of vertex normals.");
    EXPECT_EQ(mesh.vertices[0].x, 0.0);
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA
namespace {

TEST_F(SampleSceneTest, TheSampleBuildsIntoOneMesh) {
    MeshBuilder builder;
    builder.collector.sceneInterface = scene_;
    builder.fileName = "T:\\Wave.pz3";
    Emulated3DSMesh mesh;
    ASSERT_TRUE(builder.Build(0.0f, &mesh)) << builder.errorText.str;
    // Ball 6 + hat 5 + ten boxes of 8; triangles 8 + 6 + ten times 12.
    EXPECT_EQ(mesh.vertexCount, 91);
    EXPECT_EQ(mesh.faceCount, 134);
    ASSERT_NE(mesh.native_material(), nullptr);
    std::vector<std::string> labels;
    for (long i = 0; i < mesh.native_material()->entryCount(); ++i)
        labels.emplace_back(mesh.native_material()->get_entry(i)->label);
    // Sorted so that the list printed on a failure does not depend on the order in which the faces
    // use the materials.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels.size(), 5u) << ::testing::PrintToString(labels);

    // The same mesh is updated twice, and each time it must equal a mesh built afresh at that
    // frame, so no update may build on the positions of the one before. The fresh builds use the
    // same builder in between, which must not spoil the next update.
    for (const float frame : {7.0f, 14.0f}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(builder.UpdateVertices(frame, &mesh)) << builder.errorText.str;
        Emulated3DSMesh fresh;
        ASSERT_TRUE(builder.Build(frame, &fresh));
        ASSERT_EQ(fresh.vertexCount, mesh.vertexCount);
        for (long i = 0; i < mesh.vertexCount; ++i) {
            EXPECT_EQ(mesh.vertices[i].x, fresh.vertices[i].x);
            EXPECT_EQ(mesh.vertices[i].y, fresh.vertices[i].y);
            EXPECT_EQ(mesh.vertices[i].z, fresh.vertices[i].z);
        }
    }
    // The scene belongs to the fixture, so the local builder lets go of it before it is destroyed.
    builder.collector.sceneInterface = nullptr;
}

}  // namespace
#endif
