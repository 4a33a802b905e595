/*
 * Reads matrix and vertex blocks and checks the objects they make. Most tests feed text to a
 * parent reader that knows both keywords, then fetch the result from that reader's cache by
 * keyword and name; a matrix is judged by where it moves a point. The corner tests add a geometry
 * cache from which vertex blocks take mesh points, and the whole-scene tests see a vertex through
 * the end point of an actor that names it.
 */
#include "engine/scenefile/MatrixVertexBlocks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathStateTesting.h"
#include "engine/math/Matrix4.h"
#include "engine/port/DynArray.h"
#include "engine/port/FileSpec.h"
#include "platform/toolbox/ToolboxResources.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

// The parent reader lives as long as the test, so objects of an earlier Read are still cached when
// a later one uses the same name.
class MatrixVertexTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        parent_.scene = scene_.get();
        parent_.AddKeyword(kMatrixKeyword, ReadMatrixBlock, 1);
        parent_.AddKeyword(kVertexKeyword, ReadVertexBlock, 1);
    }
    // Some tests point the global state at a cache on their own stack. A failed ASSERT leaves such
    // a test before its own reset, so the pointer is cleared here as well.
    void TearDown() override {
        GetFileIoState().geometryCache = nullptr;
        SceneFileTest::TearDown();
    }
    // Reads "{ text }" with a reader that holds the two block keywords.
    void Read(const std::string& text) {
        StreamPtr stream = Over("{\n" + text + "\n}\n");
        parent_.ReadBlock(stream.get());
    }
    // The cache hands out untyped pointers, so the keyword must fit the type of the cast. The
    // object stays with the reader; callers do not free it.
    const Matrix4* MatrixNamed(const char* name) {
        return static_cast<const Matrix4*>(parent_.LookupCache(kMatrixKeyword, name));
    }
    const Vec3* VertexNamed(const char* name) {
        return static_cast<const Vec3*>(parent_.LookupCache(kVertexKeyword, name));
    }
    static Vec3 Times(const Vec3& p, const Matrix4& m) {
        Vec3 out;
        MatTransformPoints(&p, &out, 1, m);
        return out;
    }
    // A mesh of the points whose corners are the given vertex indices.
    static Geometry* CornerMesh(std::initializer_list<Vec3> points, std::initializer_list<int32_t> corners) {
        // The counts are set to 0 and counted up again while filling, so they end at the number of
        // items stored. Corner indices are not checked against the points, which lets a test build
        // a corner that names a missing vertex.
        Geometry* g = NewDefaultGeometry();
        g->vertices = static_cast<Vec3*>(DynArray::Resize(g->vertices, static_cast<int32_t>(points.size())));
        g->vertexCount = 0;
        for (const Vec3& p : points) g->vertices[g->vertexCount++] = p;
        g->cornerVertexIndices =
            static_cast<int32_t*>(DynArray::Resize(g->cornerVertexIndices, static_cast<int32_t>(corners.size())));
        g->cornerCount = 0;
        for (int32_t c : corners) g->cornerVertexIndices[g->cornerCount++] = c;
        return g;
    }

    MathStateScope mathState_;  // the sine table of the rotations
    KeywordReader parent_;
};

// The tolerance is there because quarter turns go through a sine table and need not give exact
// zeros and ones.
void ExpectPoint(const Vec3& got, const Vec3& want, const char* label, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << label;
    EXPECT_NEAR(got.y, want.y, tolerance) << label;
    EXPECT_NEAR(got.z, want.z, tolerance) << label;
}

// A "geomHandlerVert" line without its mesh name takes nothing of the next
// line.
TEST_F(MatrixVertexTest, CornerLineWithoutMeshNameLeavesTheNextLine) {
    // Were "x" taken as the missing mesh name, the line "x 5" would be lost and x would stay 0.
    Read("vertex v\n{\ngeomHandlerVert 7\nx 5\n}");
    const Vec3* v = VertexNamed("v");
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->x, 5.0f);
}

// Each line acts on the result of the lines before it. Translate then turn takes the origin to
// (1,0,0) and on to (0,1,0); the other way round the turn leaves the origin in place and it ends
// at (1,0,0). In "raw" the 13th to 15th numbers are the translation: (1,1,1) is doubled and moved
// by (1,2,3) to (3,4,5).
TEST_F(MatrixVertexTest, MatrixLinesApplyInFileOrder) {
    struct Case {
        const char* label;
        const char* body;
        Vec3 from;
        Vec3 to;
    } cases[] = {
        {"translate then turn", "translate 1 0 0\nrotateZ 90", {0, 0, 0}, {0, 1, 0}},
        {"turn then translate", "rotateZ 90\ntranslate 1 0 0", {0, 0, 0}, {1, 0, 0}},
        {"scale then translate", "scale 2 3 4\ntranslate 1 1 1", {1, 1, 1}, {3, 4, 5}},
        {"turns about x and y", "rotateX 90\nrotateY 90", {0, 1, 0}, {1, 0, 0}},
        {"raw replaces what came before", "translate 5 5 5\nraw 2 0 0 0 0 2 0 0 0 0 2 0 1 2 3 1", {1, 1, 1}, {3, 4, 5}},
        {"raw with 15 numbers changes nothing",
         "translate 1 0 0\nraw 2 0 0 0 0 2 0 0 0 0 2 0 1 2 3",
         {0, 0, 0},
         {1, 0, 0}},
        {"identity with a number", "translate 1 0 0\nidentity 0", {2, 2, 2}, {2, 2, 2}},
        {"identity without a number changes nothing", "translate 1 0 0\nidentity", {0, 0, 0}, {1, 0, 0}},
        {"short scale changes nothing", "scale 2 2\ntranslate 0 0 1", {1, 1, 1}, {1, 1, 2}},
        {"unknown lines are skipped", "shear 1 2 3\ntranslate 0 1 0", {0, 0, 0}, {0, 1, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "m" + std::to_string(n++);
        Read("matrix " + name + "\n{\n" + c.body + "\n}");
        const Matrix4* m = MatrixNamed(name.c_str());
        ASSERT_NE(m, nullptr) << c.label;
        ExpectPoint(Times(c.from, *m), c.to, c.label);
    }
}

// Had the second block gone on from the first, the origin would land at (1,2,0).
TEST_F(MatrixVertexTest, RepeatedMatrixNameStartsFromIdentity) {
    Read("matrix m\n{ translate 1 0 0 }\nmatrix m\n{ translate 0 2 0 }");
    const Matrix4* m = MatrixNamed("m");
    ASSERT_NE(m, nullptr);
    ExpectPoint(Times(Vec3{0, 0, 0}, *m), Vec3{0, 2, 0}, "second block only");
}

// These lines also work in file order: z goes from 3 to 2 by zAdd and then to 1 by zMult, where
// multiplying first would give 0.5.
TEST_F(MatrixVertexTest, VertexLines) {
    struct Case {
        const char* label;
        const char* body;
        Vec3 want;
    } cases[] = {
        {"a new vertex starts at the origin", "", {0, 0, 0}},
        {"components", "x 1\ny -2\nz 3.5", {1, -2, 3.5f}},
        {"xyz", "xyz 4 5 6", {4, 5, 6}},
        {"short xyz changes nothing", "x 1\nxyz 4 5\n", {1, 0, 0}},
        {"adds and multiplies", "xyz 1 2 3\nxAdd 1\nyMult 3\nzAdd -1\nzMult 0.5", {2, 6, 1}},
        {"exponents", "x 1e+06\ny 2.5e-3", {1e6f, 2.5e-3f, 0}},
    };
    // A vertex block with a known name goes on from the cached point, so each case needs a name of
    // its own to start at the origin.
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(n++);
        Read("vertex " + name + "\n{\n" + c.body + "\n}");
        const Vec3* v = VertexNamed(name.c_str());
        ASSERT_NE(v, nullptr) << c.label;
        ExpectPoint(*v, c.want, c.label);
    }
}

// Unlike a matrix, a vertex keeps its point between blocks of the same name: x goes from 1 to 2 to
// 3, while y and z stay.
TEST_F(MatrixVertexTest, RepeatedVertexNameAdjustsThePoint) {
    Read("vertex v\n{ xyz 1 2 3 }\nvertex v\n{ xAdd 1 }\nvertex v\n{ xAdd 1 }");
    const Vec3* v = VertexNamed("v");
    ASSERT_NE(v, nullptr);
    ExpectPoint(*v, Vec3{3, 2, 3}, "two adds");
}

TEST_F(MatrixVertexTest, UnnamedBlocksStillReturnTheirObjects) {
    KeywordReader* reader = &parent_;
    StreamPtr stream = Over("{ xyz 1 2 3 }");
    // Without a name the point cannot be looked up later, so the returned pointer is the way to
    // reach it, and the test has to free it.
    void* made = ReadVertexBlock(stream.get(), reader, "vertex", nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ExpectPoint(*static_cast<Vec3*>(made), Vec3{1, 2, 3}, "unnamed");
    DynArray::Free(made);
}

TEST_F(MatrixVertexTest, CornersOfCachedMeshes) {
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    int16_t volume = 0;
    int32_t folder = 0;
    // A file line with volume 0 and folder 0 means the current ones, so the ball mesh below is
    // filed under the numbers fetched here.
    GetEngineCurrentFolder(&volume, &folder);
    // Corner 0 is vertex 2, corner 1 vertex 0, corner 2 names a vertex the
    // mesh lacks.
    ASSERT_TRUE(cache.AddResourceEntry(CornerMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2, 0, 7}), "hip", 13,
                                       ToolboxCurrentResourceFile()));
    ASSERT_TRUE(cache.AddFileEntry(CornerMesh({{5, 6, 7}, {8, 9, 10}}, {1, 0}), "ball", static_cast<uint32_t>(volume),
                                   static_cast<uint32_t>(folder), "props\\ball.obj"));
    // Cases that must find nothing first set the point to (9,9,9), so a line that wrongly stored a
    // corner or a zero would show. The ball's corners are {1, 0}, which makes its corner 0 the
    // second point, (8,9,10).
    struct Case {
        const char* label;
        const char* body;
        Vec3 want;
    } cases[] = {
        {"resource corner 0", "geomHandlerVert 13 hip 0", {0, 0, 1}},
        {"resource corner 1", "geomHandlerVert 13 hip 1", {1, 0, 0}},
        {"corner naming a missing vertex", "xyz 9 9 9\ngeomHandlerVert 13 hip 2", {9, 9, 9}},
        {"corner at the corner count", "xyz 9 9 9\ngeomHandlerVert 13 hip 3", {9, 9, 9}},
        {"negative corner", "xyz 9 9 9\ngeomHandlerVert 13 hip -1", {9, 9, 9}},
        {"other resource id", "xyz 9 9 9\ngeomHandlerVert 14 hip 0", {9, 9, 9}},
        {"file, default volume and folder", "geomVertFromFile 0 0 props\\ball.obj\n0 ball", {8, 9, 10}},
        {"file corner 1", "geomVertFromFile 0 0 props\\ball.obj\n1 ball", {5, 6, 7}},
        {"file corner at the count", "xyz 9 9 9\ngeomVertFromFile 0 0 props\\ball.obj\n2 ball", {9, 9, 9}},
        {"file not cached", "xyz 9 9 9\ngeomVertFromFile 0 0 props\\cube.obj\n0 ball", {9, 9, 9}},
        {"other folder", "xyz 9 9 9\ngeomVertFromFile 0 99999 props\\ball.obj\n0 ball", {9, 9, 9}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "c" + std::to_string(n++);
        Read("vertex " + name + "\n{\n" + c.body + "\n}");
        const Vec3* v = VertexNamed(name.c_str());
        ASSERT_NE(v, nullptr) << c.label;
        ExpectPoint(*v, c.want, c.label);
    }
    EXPECT_EQ(cache.Count(), 2);  // the file lookup never loads
    GetFileIoState().geometryCache = nullptr;
    // The same corner line gave (0,0,1) while the cache was set; without one the point from xyz
    // stays.
    Read("vertex nocache\n{ xyz 1 1 1\ngeomHandlerVert 13 hip 0 }");
    ExpectPoint(*VertexNamed("nocache"), Vec3{1, 1, 1}, "no cache");
}

// A vertex block naming a group of an OBJ file that a prop of the same read
// took (geomGroupFromFile) takes the corner of the group the cache holds,
// however the line writes the file and the group: the cache keeps the
// groups under the Windows path joined in the folder and under the name as
// the OBJ reader keeps it (blanks dropped, 15 characters). A file nothing
// read is not read for a vertex block: the block keeps its point.
TEST_F(MatrixVertexTest, CornersOfAFileGroupAPropRead) {
    scene_->rootActor = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
    const ScopedGeometryCache cache(scene_);
    // OBJ faces count vertices from 1 through the whole file, so corner 0 of the second group is
    // the fourth vertex, (5,6,7).
    PutVoriz("Runtime/parts.obj",
             "v 0 1 0\nv 1 1 0\nv 0 2 0\nv 5 6 7\nv 8 9 10\nv 11 12 13\n"
             "g body\nf 1 2 3\ng rightForearmTwistX\nf 4 5 6\n");
    // This file does exist and has a "body" group. If a vertex block loaded files itself, its case
    // would get (3,3,3) instead of keeping (9,9,9).
    PutVoriz("Runtime/unread.obj", "v 3 3 3\nv 4 4 4\nv 5 5 5\ng body\nf 1 2 3\n");
    const struct {
        const char* label;
        std::string path;
        const char* cornerAndGroup;
        Vec3 want;
    } cases[] = {
        {"':' path", ":Runtime:parts.obj", "1 body", {1, 1, 0}},
        {"Windows path in the folder", "Runtime\\parts.obj", "0 body", {0, 1, 0}},
        {"whole Windows path", folder_.Win("Voriz\\Runtime\\parts.obj"), "2 body", {0, 2, 0}},
        {"group name longer than the reader keeps", ":Runtime:parts.obj", "0 rightForearmTwistX", {5, 6, 7}},
        {"group name as the reader cut it", ":Runtime:parts.obj", "1 rightForearmTwis", {8, 9, 10}},
        {"group name with blanks", "Runtime\\parts.obj", "2 right Forearm TwistX", {11, 12, 13}},
        {"a group the file lacks", ":Runtime:parts.obj", "0 neck", {9, 9, 9}},
        {"a file nothing read", ":Runtime:unread.obj", "0 body", {9, 9, 9}},
    };
    // The prop comes first because the vertex blocks only find what has already been read. It asks
    // for "body" alone, yet the cases also find the other group, so reading the file must cache
    // its groups beyond the one asked for.
    std::string text = "{\nprop ball\n{\ngeomGroupFromFile 0 0 :Runtime:parts.obj\nbody\n}\n";
    std::string doc = "doc\n{\naddActor ball\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        // Each case gets a vertex block and, after it, an actor that takes the point as its end
        // point. The vertices do not outlive the read, so the actors carry the results out of it.
        text += "vertex v" + n + "\n{\nxyz 9 9 9\ngeomVertFromFile 0 0 " + cases[i].path + "\n" +
                cases[i].cornerAndGroup + "\n}\nactor mark" + n + "\n{\nendPointVertex v" + n + "\n}\n";
        doc += "addActor mark" + n + "\n";
    }
    ASSERT_EQ(ReadText(text + doc + "}\n}\n"), 0);
    ASSERT_NE(scene_->FindActorByName("ball"), nullptr);
    // Shows that the prop really got its group, without which the corner cases would have nothing
    // to find.
    ASSERT_NE(scene_->FindActorByName("ball")->geometry, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Actor* mark = scene_->FindActorByName(("mark" + std::to_string(i)).c_str());
        ASSERT_NE(mark, nullptr) << cases[i].label;
        ExpectPoint(mark->endPoint, cases[i].want, cases[i].label);
    }
}

TEST_F(MatrixVertexTest, SceneReadFindsBlocksByName) {
    scene_->rootActor = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
    // The vertex stands before the actor that names it. No line uses the matrix "turn"; it is
    // there to be read between the two without disturbing them.
    const std::string text =
        "{\nvertex tip\n{\nxyz 0 1 2\n}\nmatrix turn\n{\nrotateZ 90\n}\n"
        "actor box\n{\nendPointVertex tip\n}\ndoc\n{\naddActor box\n}\n}\n";
    ASSERT_EQ(ReadText(text), 0);
    Actor* box = scene_->FindActorByName("box");
    ASSERT_NE(box, nullptr);
    ExpectPoint(box->endPoint, Vec3{0, 1, 2}, "end point from the vertex block");
    EXPECT_EQ(scene_->keywordReader, nullptr);  // the objects went with the read
}

}  // namespace
