/*
 * Meshes are built in memory or loaded from OBJ text, written with WriteObjGeometry, and checked
 * either as exact text or by reading the result back. Write leaves its file in the test folder, so
 * a later LoadObjGeometry on the same name reads what was just written. Two meshes are compared
 * through Describe, which follows indices to values and so does not depend on how arrays are
 * numbered. The remaining checks cover the decimal comma locale, gzip output, the fate of an .obz
 * file beside the .obj, and writes that must return 0.
 */
#include "engine/fileio/ObjWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/fileio/ObjReader.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/port/WritableRoots.h"
#include "platform/win32/Win32File.h"
#include "tests/base/CommaLocale.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"

namespace {

// Five decimals are one fewer than the writer puts out, so digits lost in the text rarely show
// here: 0.1234567 is written as 0.123457, and both print as 0.12346.
std::string Values(double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f %.5f", a, b);
    return text;
}

std::string Values(const Vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%.5f %.5f %.5f", v.x, v.y, v.z);
    return text;
}

// One text line per visible polygon with everything the reader can give
// back: kind, material name, smoothing mask, groups, and per corner the
// position, texture coordinates and normal (as values, so that equal meshes
// with differently numbered arrays compare equal).
std::vector<std::string> Describe(const Geometry* g) {
    // Hidden polygons are left out because the writer does not write them. A mesh that holds some
    // can still equal the mesh read back from its file.
    std::vector<std::string> out;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->flags & kPolygonHidden) continue;
        std::string line = "kind " + std::to_string(p->kind) + " smoothing " + std::to_string(p->smoothing);
        // An index at or past materialCount gives "-", while a nameless material gives an empty
        // string, so the two cases stay apart in a comparison.
        line += " material " + std::string(p->material < g->materialCount ? g->materials[p->material].name : "-");
        line += " groups";
        // Names are added in slot order, not sorted. Two meshes with the same groups in
        // differently ordered slots would therefore compare unequal.
        for (int32_t slot = 0; slot < g->groupCapacity; ++slot) {
            if (g->groupNames[slot].name[0] && IsPolygonInGroup(g, g->groupNames[slot].name, i))
                line += std::string(" ") + g->groupNames[slot].name;
        }
        // Texture polygon i belongs to polygon i. A mesh without texture data, or with fewer
        // texture polygons, simply gets no "t" parts.
        const TexturePolygon* tp =
            g->textureData && i < g->textureData->texturePolygonCount ? &g->textureData->texturePolygons[i] : nullptr;
        for (int32_t k = 0; k < p->cornerCount; ++k) {
            // Vertex and normal indices share the polygon's firstCorner; texture corners have a
            // separate array and their own firstCorner, so the two offsets must not be mixed.
            const Vec3& v = g->vertices[g->cornerVertexIndices[p->firstCorner + k]];
            line += " | " + Values(v);
            // A texture polygon may have fewer corners than its polygon, down to none; the corners
            // beyond its count are described without texture coordinates.
            if (tp && k < tp->cornerCount) {
                const TextureVertex& t = g->textureData->textureVertices[g->textureData->textureCornerIndices[tp->firstCorner + k]];
                line += " t " + Values(t.u, t.v);
            }
            const Vec3& n = g->vertexNormals[g->cornerNormalIndices[p->firstCorner + k]];
            line += " n " + Values(n);
        }
        out.push_back(line);
    }
    return out;
}

class ObjWriterTest : public FileIoTest {
protected:
    // The mesh is passed as non-const because writing can change it: an empty texture part is
    // removed. EXPECT is used since a gtest ASSERT cannot return from a function with a result, so
    // after a failed write the test goes on to the Read.
    std::string Write(Geometry* g, const std::string& name = "out.obj") {
        EXPECT_EQ(WriteObjGeometry(folder_.Win(name).c_str(), g), 1);
        return Read(name);
    }
    // The default name differs from that of Write, so a test can load its source and write its
    // result without one replacing the other. The result may be null and is checked by the
    // callers, which hold it in a MeshHolder.
    Geometry* Load(const std::string& text, const std::string& name = "in.obj") {
        return LoadObjGeometry(Put(name, text).c_str());
    }
};

TEST_F(ObjWriterTest, WritesTheDocumentedText) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5f}});
    ASSERT_EQ(FindOrAddGeometryMaterial(g.get(), "skin"), 0);
    int32_t word = 0;
    const uint32_t arm = FindOrAddGeometryGroup(g.get(), "arm", &word);
    const uint32_t hand = FindOrAddGeometryGroup(g.get(), "hand", &word);
    // Both group bits are combined in one mask word, which is right only while the two groups fall
    // in the same 32-slot word. The word index from the calls above is not needed further.
    const uint32_t armHand[] = {arm | hand};
    const uint32_t armOnly[] = {arm};
    // Indices are zero-based in the mesh and one-based in the file, so {2, 1, 0} must come out as
    // "f 3 2 1".
    const int32_t face[] = {0, 1, 2}, line[] = {0, 1}, back[] = {2, 1, 0}, point[] = {2};
    AddGeometryPolygon(g.get(), face, 3, nullptr, 0, kPolygonFace, armHand, 0, nullptr, 4);
    AddGeometryPolygon(g.get(), line, 2, nullptr, 0, kPolygonLine, nullptr, 0, nullptr, 0);
    AddGeometryPolygon(g.get(), back, 3, nullptr, 0, kPolygonFaceOutline, armOnly, 0, nullptr, 1);
    AddGeometryPolygon(g.get(), point, 1, nullptr, 0, kPolygonPoints, armOnly, 0, nullptr, 1);
    // State lines appear only on a change. The outline polygon switches to "s 32" and "g arm"; the
    // point after it has the same mask, group and material, so "p 3" follows with no line between
    // them.
    EXPECT_EQ(Write(g.get()),
              "#\t\tnumbVerts    3\n"
              "#\t\tnumbTVerts    0\n"
              "#\t\tnumbTSets     0\n"
              "#\t\tnumbElems   4\n"
              "#\t\tnumbSets    9\n"
              "v 0.000000 0.000000 0.000000\n"
              "v 1.000000 0.000000 0.000000\n"
              "v 0.000000 1.000000 0.500000\n"
              "usemtl skin\n"
              "s 2\n"          // the group number of mask 4
              "g arm hand\n"
              "f 1 2 3\n"
              "s 0\n"
              "g \n"          // no group ("g" alone is a line the reader skips)
              "l 1 2\n"
              "s 32\n"         // mask 1: group 32 (0 would mean no smoothing)
              "g arm\n"
              "f 3 2 1\n"      // a face outline is written as a face
              "p 3\n");
}

TEST_F(ObjWriterTest, HiddenPolygonsAndMeshesWithoutGroups) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    FindOrAddGeometryMaterial(g.get(), "a");
    FindOrAddGeometryMaterial(g.get(), "b");
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, 0);
    AddPolygon(g.get(), {2, 1, 0}, kPolygonFace, 1);
    AddPolygon(g.get(), {0, 2, 1}, kPolygonFace, 1);
    // The hidden polygon is the first to use "b". Its face must disappear, and "usemtl b" must
    // still come before the third polygon, which uses the same material.
    HidePolygon(g.get(), 1);
    // A texture part without texture vertices is dropped.
    g->textureData = NewGeometryTextureData();
    const std::string text = Write(g.get());
    EXPECT_EQ(g->textureData, nullptr);
    // The header and the vertex lines are cut off, leaving the part that depends on the polygons.
    const std::string body = text.substr(text.find("usemtl"));
    EXPECT_EQ(body, "usemtl a\nf 1 2 3\nusemtl b\nf 1 3 2\n");
    // A mesh with no groups at all gets no "g" line, unlike the first test, where an ungrouped
    // polygon in a mesh with groups needs "g " to end the previous group.
    EXPECT_EQ(text.find("\ng"), std::string::npos);
    EXPECT_EQ(text.find("vn"), std::string::npos);
}

TEST_F(ObjWriterTest, ANamelessMaterialReadsBackAsItself) {
    // Polygons of "red", of the material named "" and of "red" again: the
    // nameless one is written as "usemtl" without a name, which must not read
    // back as "keep red".
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    FindOrAddGeometryMaterial(g.get(), "red");
    FindOrAddGeometryMaterial(g.get(), "");
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, 0);
    AddPolygon(g.get(), {2, 1, 0}, kPolygonFace, 1);
    AddPolygon(g.get(), {0, 2, 1}, kPolygonFace, 0);
    const std::string text = Write(g.get());
    EXPECT_NE(text.find("usemtl red\nf 1 2 3\nusemtl \nf 3 2 1\nusemtl red\n"), std::string::npos) << text;
    // The plain file is already there from Write. The .obz is made here from the same text, so the
    // nameless line is checked on both the plain and the compressed reading path.
    for (const char* name : {"out.obj", "out.obz"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "out.obz") Put(name, Gzip(text));
        MeshHolder back(LoadObjGeometry(folder_.Win(name).c_str()));
        ASSERT_NE(back.get(), nullptr);
        EXPECT_EQ(Describe(back.get()), Describe(g.get()));
        // The second "usemtl red" must find the existing material again; adding a new one would
        // give three.
        ASSERT_EQ(back->materialCount, 2);
        EXPECT_STREQ(back->materials[GeometryPolygonAt(back.get(), 1)->material].name, "");
        // And again: the text settles.
        Write(back.get(), "again.obj");
        EXPECT_EQ(Read("again.obj"), text);
    }
}

TEST_F(ObjWriterTest, CornerFormsAndNormalNumbering) {
    // The four faces cover the corner forms v/t/n, v//n, v/t and v. The second face also mixes
    // forms: its last corner has no normal and stays on the default one.
    const std::string source =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 1 0 0\nvn 0 1 0\n"
        "f 1/1/1 2/2/2 3/3/1\nf 1//2 2//2 3\nf 1/3 2/2 3/1\nf 3 2 1\n";
    MeshHolder g(Load(source));
    ASSERT_NE(g.get(), nullptr);
    const std::string text = Write(g.get());
    // The default normal is not written; corners on it get no normal index.
    EXPECT_NE(text.find("#\t\tnumbVNormals    2\nv "), std::string::npos) << text;
    // The default normal sits at array position 0 and is left out, so positions 1 and 2 become
    // "vn" 1 and 2, the same numbers the source used.
    const std::string body = text.substr(text.find("vn "));
    EXPECT_EQ(body,
              "vn 1.000000 0.000000 0.000000\n"
              "vn 0.000000 1.000000 0.000000\n"
              "usemtl Preview\n"
              "f 1/1/1 2/2/2 3/3/1\n"
              "f 1//2 2//2 3\n"
              "f 1/3 2/2 3/1\n"
              "f 3 2 1\n");
}

TEST_F(ObjWriterTest, OutsideFilesAreWrittenAsTheyWereRead) {
    const std::string prefix = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    struct Case {
        const char* label;
        const char* polygons;
        const char* written;  // from the first "usemtl" line on
    };
    // Faces that come before any "usemtl" line get the material "Preview", so the expected texts
    // start with it even though the sources never name it. The complete second face in the first
    // case shows that dropping texture indices affects one polygon, not the mesh.
    const Case cases[] = {
        // The texture polygon has two corners for three: they cannot be
        // paired with the right corners, so none is written.
        {"texture indices on some corners only", "f 1/1 2 3/3\nf 1/1 2/2 3/3\n",
         "usemtl Preview\nf 1 2 3\nf 1/1 2/2 3/3\n"},
        {"faces before the first usemtl", "f 1 2 3\nusemtl red\nf 3 2 1\n",
         "usemtl Preview\nf 1 2 3\nusemtl red\nf 3 2 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(Load(prefix + c.polygons));
        ASSERT_NE(g.get(), nullptr);
        const std::string text = Write(g.get());
        const size_t at = text.find("usemtl");
        // This has to stop the test, because substr throws when it is given npos as its start.
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at), c.written);
    }
}

TEST_F(ObjWriterTest, ANonDefaultNormalAtPositionZeroIsKept) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const Vec3 extra{1, 0, 0};
    // Position 0 normally holds the default normal, which the writer skips. With another value
    // there, the writer must judge by value and not by position, or the corners using it would
    // lose their normal.
    g->vertexNormals[0] = {0, -1, 0};
    int16_t failed = 0;
    // Appending may move the array, so the returned address replaces the old one. The count is
    // kept apart from the array and has to be raised by hand.
    g->vertexNormals = static_cast<Vec3*>(DynArray::Append(g->vertexNormals, &extra, 1, &failed));
    g->vertexNormalCount = 2;
    // With both normals written, array positions 0, 1, 0 become file numbers 1, 2, 1, hence "f
    // 1//1 2//2 3//1".
    const int32_t corners[] = {0, 1, 2}, normals[] = {0, 1, 0};
    AddGeometryPolygon(g.get(), corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, normals, 0);
    // The polygon above already refers to material 0; adding the first material now gives that
    // index a name before the mesh is written.
    FindOrAddGeometryMaterial(g.get(), "m");
    const std::string text = Write(g.get());
    EXPECT_NE(text.find("vn 0.000000 -1.000000 0.000000\nvn 1.000000 0.000000 0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("f 1//1 2//2 3//1\n"), std::string::npos) << text;
    MeshHolder back(LoadObjGeometry(folder_.Win("out.obj").c_str()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(Describe(back.get()), Describe(g.get()));
}

TEST_F(ObjWriterTest, RoundTripsKeepTheMeshAndReachAFixedPoint) {
    struct Case {
        const char* label;
        std::string text;
    };
    // The text has four vertices, so "f 1 2 9" names one that does not exist and supplies the
    // hidden polygon. Faces also come both before and after the "vt" lines, so textured and
    // untextured polygons have to stay matched by position.
    std::vector<Case> cases = {
        {"faces before texture vertices, groups, smoothing, hidden polygons",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
         "g body\ns 3\nf 1 2 3\nf 1 2 9\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nvn 0 1 0\n"
         "usemtl red\ng body arm\ns 35\nf 1/1/1 2/2/1 3/3/2 4/4/2\n"
         "s off\ng\nl 1 2 3\ng \np 4\n"
         "usemtl blue\ns 1\nf 4/4 3/3 2/2\nf 1//2 3//1 4//2\n"},
    };
    // These sample files are read whole, in binary mode, so that their line ends reach the reader
    // unchanged.
    for (const char* file : {"cube.obj", "issue-162-smoothing-group.obj", "usemtl-issue-68.obj",
                             "catmark_torus_creases0.obj", "cornell_box.obj"}) {
        std::FILE* f = std::fopen((std::string(VORIZ_TEST_DATA) + "/obj/" + file).c_str(), "rb");
        ASSERT_NE(f, nullptr) << file;
        std::string text;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
        std::fclose(f);
        cases.push_back({file, text});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder first(Load(c.text));
        ASSERT_NE(first.get(), nullptr);
        // The chain is first, one.obj, second, two.obj, third, three.obj. The mesh comparison is
        // between first and second, the text comparison between two.obj and three.obj.
        Write(first.get(), "one.obj");
        MeshHolder second(LoadObjGeometry(folder_.Win("one.obj").c_str()));
        ASSERT_NE(second.get(), nullptr);
        EXPECT_EQ(Describe(second.get()), Describe(first.get()));
        // Vertices are counted as well because Describe sees only those that visible polygons use;
        // an unused vertex lost on the way would otherwise go unnoticed.
        EXPECT_EQ(second->vertexCount, first->vertexCount);
        // No normal is added on the way, and from the second round on the
        // text stays the same (the first may still hold hidden polygons).
        EXPECT_EQ(second->vertexNormalCount, first->vertexNormalCount);
        const std::string again = Write(second.get(), "two.obj");
        MeshHolder third(LoadObjGeometry(folder_.Win("two.obj").c_str()));
        ASSERT_NE(third.get(), nullptr);
        EXPECT_EQ(Write(third.get(), "three.obj"), again);
        // If the default normal were written as a "vn" line, it could come back as an extra normal
        // in each round; comparing with the first mesh again shows such growth.
        EXPECT_EQ(third->vertexNormalCount, first->vertexNormalCount);
    }
}

// A host process may set a locale with a decimal comma: the reader and the
// writer give what they give in the "C" locale.
TEST_F(ObjWriterTest, ACommaLocaleChangesNeitherReadingNorWriting) {
    // The numbers take several forms: a leading point, a plus sign, an exponent, and 1e40, which
    // is beyond the range of a float.
    const std::string text = "v 0.5 1.25 -2.5e-1\nv +.5 0 1e40\nv 1 1 1\nvt .25 0.75\nvn 0 0.6 0.8\n"
                             "f 1/1/1 2/1/1 3/1/1\n";
    MeshHolder plain(Load(text));
    ASSERT_NE(plain.get(), nullptr);
    // The reference text is made before the locale changes, so it holds what the writer gives with
    // a decimal point.
    const std::string written = Write(plain.get(), "plain.obj");
    EXPECT_NE(written.find("v 0.500000 1.250000 -0.250000\n"), std::string::npos) << written;

    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    MeshHolder comma(Load(text, "comma-in.obj"));
    ASSERT_NE(comma.get(), nullptr);
    // A parser that followed the locale would stop at the point and read 1.25 as 1.
    EXPECT_EQ(comma->vertices[0].y, 1.25f);
    EXPECT_EQ(comma->vertices[1].x, 0.5f);
    // 1e40 exceeds the largest float, about 3.4e38, and must become infinity here just as it does
    // in the plain load.
    EXPECT_EQ(comma->vertices[1].z, HUGE_VALF);
    // Describe formats with snprintf, which follows the locale, so both meshes are described now.
    // A description stored before the switch would hold points where this one has commas.
    EXPECT_EQ(Describe(comma.get()), Describe(plain.get()));
    EXPECT_EQ(Write(comma.get(), "comma.obj"), written);
}

TEST_F(ObjWriterTest, NamesEndingInABackslashDoNotContinueTheLine) {
    // The space after each backslash keeps it from being the last character of its line, where it
    // would join the next line on. The reader drops the space, so the name is "skin\" without it.
    MeshHolder g(Load("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\\ \ng arm\\ \ns 2\nf 1 2 3\n"));
    ASSERT_NE(g.get(), nullptr);
    ASSERT_EQ(g->materialCount, 1);
    EXPECT_STREQ(g->materials[0].name, "skin\\");
    const std::string text = Write(g.get());
    // The writer must add the space itself. It also puts "s" before "g", whatever order the source
    // had them in.
    EXPECT_NE(text.find("usemtl skin\\ \ns 2\ng arm\\ \nf 1 2 3\n"), std::string::npos) << text;
    MeshHolder back(LoadObjGeometry(folder_.Win("out.obj").c_str()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(Describe(back.get()), Describe(g.get()));
}

TEST_F(ObjWriterTest, CompressedOutputAndTheStaleTwin) {
    MeshHolder g(Load("v 0 0 0\nv 1 0 0\nv 0 1 0\ns 4\nf 1 2 3\n"));
    ASSERT_NE(g.get(), nullptr);
    folder_.MakeFile("Voriz/geom/ball.obz", "stale");
    // The .obz beside the output is removed only inside a folder registered here; the "Elsewhere"
    // part below relies on that folder not being registered.
    PortAddWritableRoot(folder_.Win("Voriz").c_str());

    // This switch is shared state that affects later writes. It is turned off again right after
    // this write, so the one to "Elsewhere" must give plain text.
    SetCompressOutput(1);
    ASSERT_EQ(WriteObjGeometry(folder_.Win("Voriz\\geom\\ball.obj").c_str(), g.get()), 1);
    SetCompressOutput(0);
    EXPECT_FALSE(folder_.Exists("Voriz/geom/ball.obz"));
    const std::string bytes = Read("Voriz/geom/ball.obj");
    ASSERT_TRUE(IsGzip(bytes));
    EXPECT_NE(Gunzip(bytes).find("s 4\nf 1 2 3\n"), std::string::npos);
    // The file has an .obj name but gzip content, so the loader has to go by the content.
    MeshHolder back(LoadObjGeometry(folder_.Win("Voriz\\geom\\ball.obj").c_str()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(Describe(back.get()), Describe(g.get()));

    // Outside the writable folders the twin stays; the file is still written.
    folder_.MakeFile("Elsewhere/ball.obz", "keep");
    EXPECT_EQ(WriteObjGeometry(folder_.Win("Elsewhere\\ball.obj").c_str(), g.get()), 1);
    EXPECT_TRUE(folder_.Exists("Elsewhere/ball.obz"));
    EXPECT_FALSE(IsGzip(Read("Elsewhere/ball.obj")));

    // A write that fails leaves the twin alone: it may be the only copy.
    folder_.MakeFile("Voriz/geom/locked.obj", "old");
    folder_.MakeFile("Voriz/geom/locked.obz", "only copy");
    // The read-only attribute makes the write fail. Both files must then keep their contents,
    // which means the .obz may be removed only after the .obj has been written.
    ASSERT_TRUE(SetFileAttributesA(folder_.Win("Voriz\\geom\\locked.obj").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WriteObjGeometry(folder_.Win("Voriz\\geom\\locked.obj").c_str(), g.get()), 0);
    EXPECT_EQ(Read("Voriz/geom/locked.obz"), "only copy");
    EXPECT_EQ(Read("Voriz/geom/locked.obj"), "old");
}

TEST_F(ObjWriterTest, FailuresGiveZero) {
    MeshHolder g(NewCube());
    EXPECT_EQ(WriteObjGeometry(folder_.Win("x.obj").c_str(), nullptr), 0);
    EXPECT_EQ(WriteObjGeometry(nullptr, g.get()), 0);
    // The writer does not create folders on the way to its file; a path through one that does not
    // exist gives 0.
    EXPECT_EQ(WriteObjGeometry(folder_.Win("no\\such\\folder\\x.obj").c_str(), g.get()), 0);
    // A folder that already has the output name is a failure too.
    folder_.MakeFolder("dir.obj");
    EXPECT_EQ(WriteObjGeometry(folder_.Win("dir.obj").c_str(), g.get()), 0);
    folder_.MakeFile("locked.obj", "old");
    ASSERT_TRUE(SetFileAttributesA(folder_.Win("locked.obj").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WriteObjGeometry(folder_.Win("locked.obj").c_str(), g.get()), 0);
    // A refused write must leave the old contents in place, not an emptied file.
    EXPECT_EQ(Read("locked.obj"), "old");
}

}  // namespace
