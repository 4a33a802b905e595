#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/MorphChannel.h"
#include "engine/fileio/FileStream.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Light.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/WorkingCopy.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "platform/win32/Win32File.h"
#include "tests/base/CommaLocale.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// A RIB token: a bare word or number, a bracket, or a string (its text
// with the escapes undone).
struct RibToken {
    bool isString = false;
    std::string text;
};

// Cuts RIB text into tokens the way a RIB reader does: blanks separate,
// '[' and ']' stand alone, a string runs to the first double quote that no
// backslash escapes.
std::vector<RibToken> Tokens(const std::string& rib) {
    std::vector<RibToken> out;
    size_t i = 0;
    while (i < rib.size()) {
        const char c = rib[i];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '[' || c == ']') {
            out.push_back({false, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            RibToken t{true, ""};
            for (++i; i < rib.size() && rib[i] != '"'; ++i) {
                if (rib[i] == '\\' && i + 1 < rib.size()) ++i;
                t.text += rib[i];
            }
            ++i;
            out.push_back(t);
        } else {
            RibToken t;
            while (i < rib.size() && std::string(" \n\t\r[]\"").find(rib[i]) == std::string::npos) t.text += rib[i++];
            out.push_back(t);
        }
    }
    return out;
}

bool IsRequest(const RibToken& t) {
    return !t.isString && !t.text.empty() && (std::isalpha(static_cast<unsigned char>(t.text[0])) != 0);
}

// The request names of the text, in order.
std::vector<std::string> Requests(const std::string& rib) {
    std::vector<std::string> out;
    for (const RibToken& t : Tokens(rib))
        if (IsRequest(t)) out.push_back(t.text);
    return out;
}

// The string arguments of every request of that name, in order.
std::vector<std::string> StringsOf(const std::string& rib, const std::string& request) {
    std::vector<std::string> out;
    const std::vector<RibToken> tokens = Tokens(rib);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!IsRequest(tokens[i]) || tokens[i].text != request) continue;
        for (size_t j = i + 1; j < tokens.size() && !IsRequest(tokens[j]); ++j)
            if (tokens[j].isString) out.push_back(tokens[j].text);
    }
    return out;
}

// One "Polygon" statement: the numbers of each of its parameters as text.
struct RibPolygon {
    std::vector<std::string> P, N, st;
};

std::vector<RibPolygon> Polygons(const std::string& rib) {
    std::vector<RibPolygon> out;
    std::vector<std::string>* into = nullptr;
    for (const RibToken& t : Tokens(rib)) {
        if (IsRequest(t)) {
            into = nullptr;
            if (t.text == "Polygon") out.emplace_back();
            continue;
        }
        if (out.empty()) continue;
        if (t.isString) {
            into = t.text == "P" ? &out.back().P : t.text == "N" ? &out.back().N : &out.back().st;
        } else if (into && t.text != "[" && t.text != "]") {
            into->push_back(t.text);
        }
    }
    return out;
}

// The corners of a triangle as "x y z" texts, from nine numbers.
std::vector<std::string> Triples(const std::vector<std::string>& numbers) {
    std::vector<std::string> out;
    for (size_t i = 0; i + 2 < numbers.size(); i += 3)
        out.push_back(numbers[i] + " " + numbers[i + 1] + " " + numbers[i + 2]);
    return out;
}

std::vector<std::string> Pairs(const std::vector<std::string>& numbers) {
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) out.push_back(numbers[i] + " " + numbers[i + 1]);
    return out;
}

void ExpectNear(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

size_t CountOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class ActorRibTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        maps_ = std::make_unique<ImageMapLibrary>(scene_.get());
        GetSceneState().ImageMaps = maps_.get();
    }
    void TearDown() override {
        GetSceneState().ImageMaps = nullptr;
        maps_.reset();
        ActorModelTest::TearDown();
    }
    // A prop (its own materials) with the mesh and its working copy.
    Actor* Prop(const char* name, Geometry* mesh) {
        Actor* a = NewActor(name, kPropCode);
        EXPECT_EQ(a->SetGeometry(mesh, nullptr, false), 0);
        EXPECT_NE(a->meshCopy, nullptr);
        return a;
    }
    // The actor's own record of that name, made when missing.
    static MaterialRecord* RecordOf(Actor* a, const char* name) {
        a->BindOwnMaterials();
        MaterialRecord* m = nullptr;
        EXPECT_TRUE(a->FindMaterial(name, &m)) << name;
        return m;
    }
    static std::string Rib(Actor* a) {
        TextCaptureStream stream;
        EXPECT_EQ(a->WriteRib(&stream), 0);
        return stream.text;
    }
    // An image entry whose file is path.
    int32_t AddImage(const char* name, const char* path) {
        DualPathSpec file;
        std::strncpy(file.winPath, path, sizeof file.winPath - 1);
        return maps_->AddImage(name, &file);
    }

    FiguresStateScope figuresState_;  // the light numbers
    std::unique_ptr<ImageMapLibrary> maps_;
};

// The unit square of z = 0 as two textured triangles, texture vertices at
// the corners' own (x, y), all in material "skin".
Geometry* TexturedSquare() {
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddTextureVertices(g, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    FindOrAddGeometryMaterial(g, "skin");
    AddTexturedPolygon(g, {0, 1, 2}, {0, 1, 2});
    AddTexturedPolygon(g, {0, 2, 3}, {0, 2, 3});
    return g;
}

// The whole block of a two-triangle actor, worked out by hand:
// - the square lifted to z = 2 by its world matrix, so every P has z 2;
// - both triangles lie in a plane facing +z: every vertex normal (0, 0, 1);
// - st is (u, 1 - v) of the corners' texture vertices;
// - Kd = max(0.8, 0.4, 0.2) x 1 = 0.8; Ka = max(0.1, 0.3, 0.2) x 0.5 = 0.15;
//   Ks = max(0.5, 0.25, 1) x 0.5 = 0.5; roughness 1 / 20 = 0.05; opacity
//   1 - 0.25 = 0.75; texture index 0: the plain shader.
TEST_F(ActorRibTest, OneActorWritesThisExactBlock) {
    Actor* a = Prop("card", TexturedSquare());
    a->vertexWorldMatrix = Translation(0, 0, 2);
    MaterialRecord* m = RecordOf(a, "skin");
    const float kd[4] = {0.8f, 0.4f, 0.2f, 1.0f}, ka[4] = {0.1f, 0.3f, 0.2f, 0.5f}, ks[4] = {0.5f, 0.25f, 1.0f, 0.5f};
    std::memcpy(m->KdColor, kd, sizeof kd);
    std::memcpy(m->KaColor, ka, sizeof ka);
    std::memcpy(m->KsColor, ks, sizeof ks);
    m->NsExponent = 20.0f;
    m->tMax = 0.25f;
    m->textureMap = 0;
    const std::string normals = "0.000000 0.000000 1.000000  0.000000 0.000000 1.000000  0.000000 0.000000 1.000000";
    EXPECT_EQ(Rib(a),
              "AttributeBegin\n"
              "Attribute \"identifier\" \"shadinggroup\" [\"card\"]\n"
              "ShadingInterpolation \"smooth\"\n"
              "Sides 1 \n"
              "TransformBegin\n"
              "Identity\n"
              "Orientation \"rh\"\n"
              "Displacement \"null\"\n"
              "TransformEnd \n"
              "Color [0.800000 0.400000 0.200000]\n"
              "Opacity [0.750000 0.750000 0.750000]\n"
              "Surface \"plastic\" \"Ka\" [0.150000] \"Kd\" [0.800000] \"Ks\" [0.500000] \"roughness\" [0.050000]\n"
              "Polygon \"P\" [\n"
              "0.000000 0.000000 2.000000  1.000000 0.000000 2.000000  1.000000 1.000000 2.000000] \"N\" [\n" +
                  normals +
                  "]\"st\" [\n"
                  "0.000000 1.000000   1.000000 1.000000   1.000000 0.000000 ]\n"
                  "Polygon \"P\" [\n"
                  "0.000000 0.000000 2.000000  1.000000 1.000000 2.000000  0.000000 1.000000 2.000000] \"N\" [\n" +
                  normals +
                  "]\"st\" [\n"
                  "0.000000 1.000000   1.000000 0.000000   0.000000 0.000000 ]\n"
                  "AttributeEnd\n");
}

// A quadrilateral is a fan of (0, 1, 2) and (0, 2, 3) for positions,
// normals and texture coordinates alike; texture corners are taken from
// the texture polygon, not from the position corners.
TEST_F(ActorRibTest, AQuadrilateralWritesTheFanAboutItsFirstCorner) {
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}});
    AddTextureVertices(g, {{0.5f, 0.25f}, {0.75f, 0.5f}, {1, 0.75f}, {0.25f, 0}});
    AddTexturedPolygon(g, {0, 1, 2, 3}, {3, 2, 1, 0});
    const auto polygons = Polygons(Rib(Prop("card", g)));
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(Triples(polygons[0].P),
              (std::vector<std::string>{"0.000000 0.000000 0.000000", "2.000000 0.000000 0.000000",
                                        "2.000000 3.000000 0.000000"}));
    EXPECT_EQ(Triples(polygons[1].P),
              (std::vector<std::string>{"0.000000 0.000000 0.000000", "2.000000 3.000000 0.000000",
                                        "0.000000 3.000000 0.000000"}));
    EXPECT_EQ(Triples(polygons[1].N), std::vector<std::string>(3, "0.000000 0.000000 1.000000"));
    // Texture corners 3, 2, 1 then 3, 1, 0, each (u, 1 - v).
    EXPECT_EQ(Pairs(polygons[0].st), (std::vector<std::string>{"0.250000 1.000000", "1.000000 0.250000",
                                                                "0.750000 0.500000"}));
    EXPECT_EQ(Pairs(polygons[1].st), (std::vector<std::string>{"0.250000 1.000000", "0.750000 0.500000",
                                                                "0.500000 0.750000"}));
}

// Polygons of fewer than three corners and polygons whose corners lie
// outside the mesh write no triangle; a pentagon writes three.
TEST_F(ActorRibTest, TriangleCountsFollowTheCornerCounts) {
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}});
    AddPolygon(g, {0, 1, 2, 3, 4});
    AddPolygon(g, {0, 1}, kPolygonLine);
    Actor* a = Prop("card", g);
    EXPECT_EQ(Polygons(Rib(a)).size(), 3u);
    // A corner index spoilt after the working copy was made: the polygon is
    // emptied before any pass reads through it.
    g->cornerVertexIndices[2] = 99;
    EXPECT_EQ(Polygons(Rib(a)).size(), 0u);
    EXPECT_EQ(+GeometryPolygonAt(g, 0)->cornerCount, 0);

    // A polygon of 20,000 corners on a circle: 19,998 triangles, each one
    // line of positions, normals and the line end.
    constexpr int32_t kCorners = 20000;
    Geometry* big = NewDefaultGeometry();
    std::vector<Vec3> ring;
    std::vector<int32_t> corners;
    for (int32_t i = 0; i < kCorners; ++i) {
        const double t = 6.283185307179586 * i / kCorners;
        ring.push_back(Vec3{static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t)), 0.0f});
        corners.push_back(i);
    }
    int16_t failed = 0;
    big->vertices = static_cast<Vec3*>(DynArray::Append(big->vertices, ring.data(), kCorners, &failed));
    big->vertexCount = kCorners;
    ASSERT_EQ(AddGeometryPolygon(big, corners.data(), kCorners, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0), 1);
    const std::string text = Rib(Prop("disc", big));
    EXPECT_EQ(CountOf(text, "Polygon \"P\" [\n"), static_cast<size_t>(kCorners - 2));
    EXPECT_EQ(CountOf(text, "\n"), 10u + 3u * (kCorners - 2));
}

// Material lines go out when the record changes: once for a run of
// polygons of one record, again for another record; a polygon whose entry
// has no record keeps the lines in force.
TEST_F(ActorRibTest, MaterialLinesAreWrittenWhenTheRecordChanges) {
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    FindOrAddGeometryMaterial(g, "skin");
    FindOrAddGeometryMaterial(g, "hair");
    FindOrAddGeometryMaterial(g, "bare");
    for (int32_t material : {0, 0, 2, 1, 1, 0}) AddPolygon(g, {0, 1, 2}, kPolygonFace, material);
    Actor* a = Prop("card", g);
    RecordOf(a, "skin")->KdColor[0] = 0.25f;
    RecordOf(a, "hair")->KdColor[0] = 0.75f;
    a->BindOwnMaterials();
    g->materials[2].record = nullptr;  // WriteRib binds again: its own record comes back
    const std::string rib = Rib(a);
    EXPECT_EQ(CountOf(rib, "Color ["), 4u) << rib;  // skin, bare, hair, skin
    EXPECT_EQ(CountOf(rib, "Opacity ["), 4u);
    EXPECT_EQ(CountOf(rib, "Surface "), 4u);
    EXPECT_EQ(Polygons(rib).size(), 6u);

    // A figure's part binds the figure's records by name, or none; a
    // polygon without a record keeps the lines in force.
    StandardNames names;
    Figure* figure = AddFigure(*scene_, "Figure 1");
    ASSERT_NE(figure->AddMaterial("skin"), nullptr);
    Actor* part = AddPart(figure, "hip");
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, "skin");
    ASSERT_EQ(part->SetGeometry(mesh, nullptr, false), 0);
    // An entry the figure has no record of, added after the figure took
    // the mesh's names.
    GeometryPolygonAt(mesh, 1)->material = static_cast<uint16_t>(FindOrAddGeometryMaterial(mesh, "unknown"));
    MaterialRecord* skin = nullptr;
    ASSERT_TRUE(figure->FindMaterial("skin", &skin));
    skin->KdColor[1] = 0.5f;
    const std::string figureRib = Rib(part);
    EXPECT_EQ(CountOf(figureRib, "Color [1.000000 0.500000 1.000000]\n"), 1u) << figureRib;
    EXPECT_EQ(CountOf(figureRib, "Color ["), 1u);
    EXPECT_EQ(Polygons(figureRib).size(), 3u);
    EXPECT_EQ(mesh->materials[1].record, nullptr);
}

// The "st" part belongs to the polygons whose texture polygon has their
// corner count and whose texture corners name texture vertices.
TEST_F(ActorRibTest, TextureCoordinatesArePerPolygon) {
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddTextureVertices(g, {{0, 0}, {1, 0}, {1, 1}});
    AddTexturedPolygon(g, {0, 1, 2}, {0, 1, 2});
    AddTexturedPolygon(g, {0, 2, 3}, {0, 2});      // two texture corners for three
    AddTexturedPolygon(g, {0, 1, 2, 3}, {0, 1, 2, 1});
    AddTexturedPolygon(g, {1, 2, 3}, {0, 1, 7});  // names a texture vertex the mesh has not got
    const auto polygons = Polygons(Rib(Prop("card", g)));
    ASSERT_EQ(polygons.size(), 5u);
    const size_t expected[] = {6, 0, 6, 6, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(polygons[i].st.size(), expected[i]) << "triangle " << i;
        EXPECT_EQ(polygons[i].P.size(), 9u);
        EXPECT_EQ(polygons[i].N.size(), 9u);
    }
}

// The surface shader: a texture index the library has an entry for writes
// the painted shader with the entry's file; 0, a negative index and an
// index beyond the image list write the plain one. The roughness of an
// exponent of 0 or less (the material reader keeps 0 for one out of range)
// is 1, never "inf".
TEST_F(ActorRibTest, SurfaceShadersAndRoughness) {
    const int32_t face = AddImage("face", "C:\\Voriz\\Textures\\face.tif");
    ASSERT_GT(face, 1);
    const struct {
        const char* label;
        int32_t textureMap;
        float exponent;
        const char* surface;
    } cases[] = {
        {"index 0", 0, 20.0f, "Surface \"plastic\" \"Ka\" [0.000000] \"Kd\" [1.000000] \"Ks\" [1.000000] "
                              "\"roughness\" [0.050000]\n"},
        {"a negative index", -3, 4.0f, "Surface \"plastic\" \"Ka\" [0.000000] \"Kd\" [1.000000] \"Ks\" [1.000000] "
                                       "\"roughness\" [0.250000]\n"},
        {"an index beyond the list", face + 1, 0.0f,
         "Surface \"plastic\" \"Ka\" [0.000000] \"Kd\" [1.000000] \"Ks\" [1.000000] \"roughness\" [1.000000]\n"},
        {"an entry", face, -2.0f,
         "Surface \"paintedplastic\" \"texturename\" [\"C:\\\\Voriz\\\\Textures\\\\face.tif\"] \"Ka\" [0.000000] "
         "\"Kd\" [1.000000] \"Ks\" [1.000000] \"roughness\" [1.000000]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Prop("card", MakeSquare(0, 0, 0, "skin"));
        MaterialRecord* m = RecordOf(a, "skin");
        const MaterialRecord defaults;
        Material::Copy(&defaults, m);
        m->textureMap = c.textureMap;
        m->NsExponent = c.exponent;
        const std::string rib = Rib(a);
        EXPECT_NE(rib.find(c.surface), std::string::npos) << rib;
        EXPECT_EQ(rib.find("inf"), std::string::npos);
    }
}

// A display name or texture path holding quotes, backslashes and line
// ends comes out as one RIB string that reads back as the text (line ends
// as blanks); a name made to close the string and start a request stays
// inside it.
TEST_F(ActorRibTest, NamesAndPathsStayInsideTheirStrings) {
    const struct {
        const char* label;
        const char* text;
        const char* readBack;
    } cases[] = {
        {"a quote", "say \"hi\"", "say \"hi\""},
        {"backslashes", "C:\\maps\\", "C:\\maps\\"},
        {"line ends", "a\nb\r\nc\rd", "a b c d"},
        {"a request after a quote and a bracket", "x\"] Procedural \"RunProgram\" [\"",
         "x\"] Procedural \"RunProgram\" [\""},
        {"a quote escaped by hand", "x\\\"] WorldEnd", "x\\\"] WorldEnd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Prop("card", MakeSquare(0, 0, 0, "skin"));
        ASSERT_LT(std::strlen(c.text), sizeof a->displayName);
        std::strcpy(a->displayName, c.text);
        const std::string image = std::string("image ") + c.label;
        RecordOf(a, "skin")->textureMap = AddImage(image.c_str(), c.text);
        const std::string rib = Rib(a);
        EXPECT_EQ(StringsOf(rib, "Attribute"),
                  (std::vector<std::string>{"identifier", "shadinggroup", c.readBack})) << rib;
        const std::vector<std::string> surface = StringsOf(rib, "Surface");
        ASSERT_EQ(surface.size(), 7u) << rib;
        EXPECT_EQ(surface[2], c.readBack);
        EXPECT_EQ(Requests(rib), (std::vector<std::string>{"AttributeBegin", "Attribute", "ShadingInterpolation",
                                                           "Sides", "TransformBegin", "Identity", "Orientation",
                                                           "Displacement", "TransformEnd", "Color", "Opacity",
                                                           "Surface", "Polygon", "Polygon", "AttributeEnd"}));
    }
}

// The image entry's path field is 512 bytes: a path that fills it without
// a terminator is written up to its end and no further, each of its
// characters escaped.
TEST_F(ActorRibTest, AFullPathFieldIsReadWithinItsBounds) {
    Actor* a = Prop("card", MakeSquare(0, 0, 0, "skin"));
    const int32_t index = AddImage("quotes", "");
    MapEntry* entry = maps_->GetImage(index);
    ASSERT_NE(entry, nullptr);
    std::memset(entry->fileData.winPath, '"', sizeof entry->fileData.winPath);
    entry->fileData.word1 = 0x41414141;  // what follows the field is not text of the path
    RecordOf(a, "skin")->textureMap = index;
    const std::string rib = Rib(a);
    const std::vector<std::string> surface = StringsOf(rib, "Surface");
    ASSERT_EQ(surface.size(), 7u);
    EXPECT_EQ(surface[2], std::string(sizeof entry->fileData.winPath, '"'));
    EXPECT_EQ(rib.find("AAAA"), std::string::npos);
}

// An actor that is off is posed (its working copy holds the deformed world
// vertices and their normals) but writes nothing; without a mesh or a
// working copy nothing is written either.
TEST_F(ActorRibTest, ActorsThatWriteNothing) {
    Actor* a = Prop("card", MakeSquare());
    auto* lift = static_cast<TargetGeomChannel*>(
        static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, scene_.get(), nullptr)));
    lift->Init("lift", 1, Actor::kMorphTargetKind, a, 0);
    lift->vertexCount = 4;
    lift->AddDelta(0, Vec3{0, 0, 2});
    a->AddChannel(lift, 0);
    lift->SetValue(1.0f);
    a->vertexWorldMatrix = QuarterTurn('z');  // x to y
    a->SetOn(false);
    TextCaptureStream stream;
    EXPECT_EQ(a->WriteRib(&stream), 0);
    EXPECT_EQ(stream.writes, 0);
    // Vertex 0 lifted to (0, 0, 2), turned: still (0, 0, 2); vertex 1
    // (1, 0, 0) turned to (0, 1, 0); the normals turn with the square.
    ExpectNear(a->meshCopy->positions[0], 0, 0, 2);
    ExpectNear(a->meshCopy->positions[1], 0, 1, 0);
    ASSERT_NE(a->meshCopy->vertexNormals, nullptr);
    EXPECT_GT(a->meshCopy->vertexNormals[2].z, 0.5f);

    Actor* bare = NewActor("bare", kPropCode);
    EXPECT_EQ(bare->WriteRib(&stream), 0);
    Actor* uncopied = Prop("uncopied", MakeSquare());
    FreeGeometryWorkingCopy(uncopied->meshCopy);
    uncopied->meshCopy = nullptr;
    EXPECT_EQ(uncopied->WriteRib(&stream), 0);
    EXPECT_EQ(stream.writes, 0);
    EXPECT_EQ(a->WriteRib(nullptr), -1);
}

// The welded parts of MakeWeldedParts.
class ActorRibSeamTest : public ActorRibTest {
protected:
    void SetUp() override {
        ActorRibTest::SetUp();
        const WeldedParts parts = MakeWeldedParts(*scene_);
        figure_ = parts.figure;
        hip_ = parts.hip;
        chest_ = parts.chest;
        ASSERT_TRUE(chest_->Bends());
    }
    StandardNames names_;
    Figure* figure_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* chest_ = nullptr;
};

TEST_F(ActorRibSeamTest, WeldedVerticesWriteThePartnersValues) {
    SetWeld(chest_, 0, hip_, {3, 2, -1, -1});
    const auto hip = Polygons(Rib(hip_));
    const auto chest = Polygons(Rib(chest_));
    ASSERT_EQ(hip.size(), 2u);
    ASSERT_EQ(chest.size(), 2u);
    // The hip's fan: vertex 2 is the last corner of triangle 0, vertex 3 the
    // last of triangle 1; the chest's vertex 0 is the first corner of
    // triangle 0, vertex 1 its second.
    const std::string hip2 = Triples(hip[0].P)[2], hip3 = Triples(hip[1].P)[2];
    EXPECT_EQ(hip3, "0.000000 0.000000 1.000000");
    EXPECT_EQ(hip2, "1.000000 0.000000 1.000000");
    EXPECT_EQ(Triples(chest[0].P)[0], hip3);
    EXPECT_EQ(Triples(chest[0].P)[1], hip2);
    EXPECT_EQ(Triples(chest[0].N)[0], Triples(hip[1].N)[2]);
    EXPECT_EQ(Triples(chest[0].N)[1], Triples(hip[0].N)[2]);
    EXPECT_EQ(Triples(chest[0].N)[0], "0.000000 -1.000000 0.000000");
    // Entry -1: vertex 2 keeps its own place and normal.
    EXPECT_EQ(Triples(chest[0].P)[2], "1.000000 2.000000 0.000000");
    EXPECT_EQ(Triples(chest[0].N)[2], "0.000000 0.000000 1.000000");

    // A partner that is off leaves the seam open.
    hip_->SetOn(false);
    EXPECT_EQ(Triples(Polygons(Rib(chest_))[0].P)[0], "0.000000 1.000000 0.000000");
}

TEST_F(ActorRibSeamTest, StaleMapEntriesAreSkippedNotRead) {
    ASSERT_FALSE(Rib(hip_).empty());
    for (const StaleWeldMap& c : kStaleWeldMaps) {
        SCOPED_TRACE(c.label);
        SetWeld(chest_, 0, hip_, c.map);
        const auto chest = Polygons(Rib(chest_));
        ASSERT_EQ(chest.size(), 2u);
        EXPECT_EQ(Triples(chest[0].P),
                  (std::vector<std::string>{"0.000000 1.000000 0.000000", "1.000000 1.000000 0.000000",
                                            "1.000000 2.000000 0.000000"}));
        EXPECT_EQ(Triples(chest[0].N), std::vector<std::string>(3, "0.000000 0.000000 1.000000"));
    }
}

// A host process may run under a locale with a decimal comma: the text
// written to a real file is the same as under the "C" locale.
TEST_F(ActorRibTest, ACommaLocaleChangesNoNumber) {
    Actor* a = Prop("card", TexturedSquare());
    a->vertexWorldMatrix = Translation(0.5f, -1.25f, 2);
    RecordOf(a, "skin")->NsExponent = 8.0f;
    auto* light = static_cast<Light*>(NewActor("lamp", kLightCode));
    light->InitDefaults();
    light->worldMatrix = QuarterTurn('y');
    Win32TestFolder folder;
    const auto write = [&](const char* name) {
        GetFiguresState().ribLightNumber = 0;
        FileStream out(folder.Win(name).c_str(), "w");
        EXPECT_TRUE(out.IsOpen());
        EXPECT_EQ(light->WriteRib(&out), 0);
        EXPECT_EQ(a->WriteRib(&out), 0);
        EXPECT_TRUE(out.Close());
        return folder.Read(name);
    };
    const std::string plain = write("plain.rib");
    EXPECT_NE(plain.find("\"from\" [100.000000 0.000000 0.000000]"), std::string::npos) << plain;
    EXPECT_NE(plain.find("0.500000 -1.250000 2.000000"), std::string::npos);
    EXPECT_NE(plain.find("\"roughness\" [0.125000]"), std::string::npos);
    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    EXPECT_EQ(write("comma.rib"), plain);
}

}  // namespace
