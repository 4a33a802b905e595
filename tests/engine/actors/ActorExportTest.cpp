/*
 * Checks how an actor's mesh is counted and exported, using a sink that writes down what it is
 * sent. The fixture hands the scene a pointer to its own sink and takes it back before the base
 * teardown; tests then build tagged props and compare return codes, running totals and the
 * recorded calls. The sink appends, so a test that reads a later export from index 0 first assigns
 * a fresh sink over the old one. The seam tests export two welded actors, where the weld map and
 * the partner's export tag decide whose vertex positions and normals go out.
 */
#include <array>
#include <functional>
#include <vector>

#include "engine/actors/ActorMeshSupport.h"
#include "engine/figures/Props.h"
#include "engine/math/WorkingCopy.h"
#include "engine/scene/ExportSink.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Records every call as it comes; answer is returned by the first call
// whose number (1-based) equals failAt, 0 by the others.
class RecordingExportSink : public ExportSink {
public:
    // Keeps the base and the corners apart, so a test can tell a mesh-relative index with its base
    // beside it from an index that already has the base added.
    struct Triangle {
        int32_t vertexBase;
        std::array<int32_t, 3> corners;
        int32_t material;
        bool operator==(const Triangle&) const = default;
    };
    struct Uvs {
        int32_t textureBase;
        // Copied out of the caller's buffer, so the record does not depend on how long that buffer
        // lives. An empty list records a triangle without texture corners.
        std::vector<int32_t> corners;
        bool operator==(const Uvs&) const = default;
    };
    int32_t AddExportVertices(int32_t count, const Vec3* v) override {
        vertices.insert(vertices.end(), v, v + count);
        return Answer("vertices");
    }
    int32_t AddExportNormals(int32_t count, const Vec3* n) override {
        normals.insert(normals.end(), n, n + count);
        return Answer("normals");
    }
    int32_t AddExportTexCoords(int32_t count, const TextureVertex* uv) override {
        for (int32_t i = 0; i < count; ++i) texCoords.push_back({uv[i].u, uv[i].v});
        return Answer("texcoords");
    }
    int32_t AddExportTriangle(int32_t vertexBase, const int32_t corners[3], int32_t material) override {
        triangles.push_back({vertexBase, {corners[0], corners[1], corners[2]}, material});
        return Answer("triangle");
    }
    int32_t SetExportTriangleUVs(int32_t textureBase, const int32_t* corners, int32_t count) override {
        uvs.push_back({textureBase, std::vector<int32_t>(corners, corners + count)});
        return Answer("uvs");
    }

    std::vector<Vec3> vertices, normals;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<Triangle> triangles;
    std::vector<Uvs> uvs;
    std::vector<const char*> order;
    // Counts calls of all kinds together. Left at 0 it matches no call, because the first call is
    // already number 1 when it is compared.
    int32_t failAt = 0;
    int32_t answer = 0;

private:
    // Records the call before comparing, so the call that gets the failing answer is itself in the
    // order, and its data has been stored too. With failAt 2, order has two entries when the
    // answer is returned.
    int32_t Answer(const char* what) {
        order.push_back(what);
        return static_cast<int32_t>(order.size()) == failAt ? answer : 0;
    }
};

// Compares with a small tolerance, because the exported values may have been through matrix and
// normal arithmetic.
void ExpectVec(const Vec3& got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}

// The counts are added to what is already there, while maxCorners only rises to a larger value.
// Starting values therefore matter to the expected result.
struct Totals {
    int32_t triangles = 0, polygons = 0, vertices = 0, textureVertices = 0, maxCorners = 0;
    bool operator==(const Totals&) const = default;
};

int32_t Count(const Actor* a, Totals& t) {
    return a->CountExportGeometry(&t.triangles, &t.polygons, &t.vertices, &t.textureVertices, &t.maxCorners);
}

class ActorExportTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        // The scene gets the address of a fixture member, so replacing the sink by assignment
        // later keeps this pointer valid.
        scene_->exportSink = &sink_;
    }
    void TearDown() override {
        scene_->exportSink = nullptr;
        ActorModelTest::TearDown();
    }
    Actor* Prop(const char* name, Geometry* mesh) {
        Actor* a = NewActor(name, kPropCode);
        EXPECT_EQ(a->SetGeometry(mesh, nullptr, false), 0);
        // Without the tag, counting and exporting are refused with kExportNotIncluded.
        a->SetIncluded(true);
        return a;
    }
    RecordingExportSink sink_;
};

// A case breaks the condition it names and, except for the last, at least the next one too. The
// code returned then shows which check comes first, not just that a check exists.
TEST_F(ActorExportTest, RefusalsComeInOrderAndTouchNothing) {
    Actor* a = Prop("card", MakeSquare());
    struct Case {
        const char* label;
        int32_t code;
        std::function<void()> breakIt, mendIt;
    };
    // The pointers are kept here because the cases set the actor's own to null; mendIt needs them
    // to put the actor back whole for the next case.
    Geometry* mesh = a->geometry;
    GeometryWorkingCopy* copy = a->meshCopy;
    const Case cases[] = {
        {"no mesh, no copy, untagged: the mesh is named first", kExportNoMesh,
         [&] { a->geometry = nullptr, a->meshCopy = nullptr, a->SetIncluded(false); },
         [&] { a->geometry = mesh, a->meshCopy = copy, a->SetIncluded(true); }},
        {"no copy, untagged", kExportNoMeshCopy, [&] { a->meshCopy = nullptr, a->SetIncluded(false); },
         [&] { a->meshCopy = copy, a->SetIncluded(true); }},
        {"untagged, no vertices", kExportNotIncluded, [&] { a->SetIncluded(false), mesh->vertexCount = 0; },
         [&] { a->SetIncluded(true), mesh->vertexCount = 4; }},
        {"no vertices, no polygons", kExportNoVertices, [&] { mesh->vertexCount = 0, mesh->polygonCount = 0; },
         [&] { mesh->vertexCount = 4, mesh->polygonCount = 1; }},
        {"no polygons", kExportNoPolygons, [&] { mesh->polygonCount = 0; }, [&] { mesh->polygonCount = 1; }},
    };
    // Distinct nonzero values, so that a total reset or partly added before the refusal would
    // show.
    const Totals start{1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.breakIt();
        Totals t = start;
        EXPECT_EQ(Count(a, t), c.code);
        EXPECT_EQ(t, start);
        EXPECT_EQ(a->ExportGeometry(0, 0, true), c.code);
        EXPECT_TRUE(sink_.order.empty());
        c.mendIt();
    }
    // Succeeds only if the cases restored what they broke.
    Totals t;
    EXPECT_EQ(Count(a, t), 0);
}

// A unit square moved to z = 5, counted onto running totals and exported
// with and without triangles.
TEST_F(ActorExportTest, AQuadrilateralCountsAndExportsTwoTriangles) {
    Actor* a = Prop("card", MakeSquare());
    // The shift is in the world matrix alone; the mesh stays at z = 0, so z = 5 in the sink shows
    // that world positions are sent.
    MatTranslate(0, 0, 5, a->vertexWorldMatrix);
    // Totals run on: 10 + (4 - 2) triangles, 1 + 1 polygon, 6 + 4 vertices,
    // no texture vertices, the larger of 3 and 4 corners.
    Totals t{10, 1, 6, 7, 3};
    ASSERT_EQ(Count(a, t), 0);
    EXPECT_EQ(t, (Totals{12, 2, 10, 7, 4}));
    // The square's 4 corners do not lower a maximum that is already 9.
    Totals wide{0, 0, 0, 0, 9};
    ASSERT_EQ(Count(a, wide), 0);
    EXPECT_EQ(wide.maxCorners, 9);

    ASSERT_EQ(a->ExportGeometry(7, 3, true), 0);
    ASSERT_EQ(sink_.vertices.size(), 4u);
    const Vec3 world[] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
    for (int i = 0; i < 4; ++i) ExpectVec(sink_.vertices[static_cast<size_t>(i)], world[i]);
    // The ear at corner 1 is cut first, the remainder (2 3 0) is the last
    // piece; indices are mesh-relative with the base passed beside them.
    const std::vector<RecordingExportSink::Triangle> triangles{{7, {0, 1, 2}, 0}, {7, {2, 3, 0}, 0}};
    EXPECT_EQ(sink_.triangles, triangles);
    ASSERT_EQ(sink_.normals.size(), 4u);
    for (const Vec3& n : sink_.normals) ExpectVec(n, {0, 0, 1});
    EXPECT_TRUE(sink_.texCoords.empty());  // no texture data: no coordinates and no indices
    EXPECT_TRUE(sink_.uvs.empty());
    EXPECT_EQ(sink_.order, (std::vector<const char*>{"vertices", "triangle", "triangle", "normals"}));
    // The actor's own mesh stays whole and undeformed.
    EXPECT_EQ(a->geometry->polygonCount, 1);
    EXPECT_EQ(a->geometry->vertices[2].z, 0.0f);

    // Clears the earlier records, which the next export would otherwise be appended to. With
    // triangles off, the vertices and normals still go out.
    sink_ = RecordingExportSink{};
    ASSERT_EQ(a->ExportGeometry(0, 0, false), 0);
    EXPECT_EQ(sink_.order, (std::vector<const char*>{"vertices", "normals"}));
}

TEST_F(ActorExportTest, HiddenPolygonsLinesAndPointsAddNothing) {
    // One visible triangle among a hidden quadrilateral, a line, a point and
    // a polyline of three corners.
    Geometry* mesh =
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}}, {{0, 1, 2, 3}, {3, 4}, {0, 1, 2}, {1, 2, 4}});
    AddPolygon(mesh, {4}, kPolygonPoints);
    GeometryPolygonAt(mesh, 0)->flags |= kPolygonHidden;
    // This polygon has three corners, so only its kind keeps it from being taken for a triangle.
    GeometryPolygonAt(mesh, 3)->kind = kPolygonLine;
    Actor* a = Prop("bits", mesh);
    Totals t;
    ASSERT_EQ(Count(a, t), 0);
    // One visible triangle gives 3 - 2 = 1 triangle and 1 polygon. All 5 vertices count, used or
    // not, and the hidden quadrilateral's 4 corners do not raise the maximum above 3.
    EXPECT_EQ(t, (Totals{1, 1, 5, 0, 3}));
    ASSERT_EQ(a->ExportGeometry(0, 0, true), 0);
    EXPECT_EQ(sink_.triangles, (std::vector<RecordingExportSink::Triangle>{{0, {0, 1, 2}, 0}}));
    EXPECT_EQ(sink_.vertices.size(), 5u);
    EXPECT_EQ(sink_.normals.size(), 5u);
}

TEST_F(ActorExportTest, TextureCoordinatesAndTheirIndices) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {});
    AddTextureVertices(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}});
    AddTexturedPolygon(mesh, {0, 1, 2, 3}, {0, 1, 2, 3}, kPolygonFaceOutline);
    AddPolygon(mesh, {0, 1, 2}, kPolygonFaceOutline, 1);  // no texture corners
    FindOrAddGeometryMaterial(mesh, "a");
    FindOrAddGeometryMaterial(mesh, "b");
    Actor* a = Prop("tile", mesh);
    Totals t;
    ASSERT_EQ(Count(a, t), 0);
    // The quadrilateral gives 2 triangles and the other polygon 1, so 3 from 2 polygons. The fifth
    // texture vertex counts although no polygon uses it.
    EXPECT_EQ(t, (Totals{3, 2, 4, 5, 4}));
    ASSERT_EQ(a->ExportGeometry(10, 20, true), 0);
    ASSERT_EQ(sink_.texCoords.size(), 5u);
    EXPECT_EQ(sink_.texCoords[4], (std::array<float, 2>{0.5f, 0.5f}));
    // The untextured triangle comes first (the split pieces are appended
    // after the polygons), with no texture corners; the pieces carry the
    // quadrilateral's texture corners.
    EXPECT_EQ(sink_.triangles,
              (std::vector<RecordingExportSink::Triangle>{{10, {0, 1, 2}, 1}, {10, {0, 1, 2}, 0}, {10, {2, 3, 0}, 0}}));
    // The untextured triangle still gets its call, with an empty list, so the UV records stay in
    // step with the triangles. The texture base 20 is passed beside the indices, not added to
    // them.
    EXPECT_EQ(sink_.uvs, (std::vector<RecordingExportSink::Uvs>{{20, {}}, {20, {0, 1, 2}}, {20, {2, 3, 0}}}));
    EXPECT_EQ(sink_.order.front(), std::string("vertices"));
    EXPECT_EQ(sink_.order[1], std::string("texcoords"));
}

// The square's export makes four calls: vertices, two triangles, normals. A nonzero answer comes
// back unchanged as the export's result and no further call follows, so an answer at call 2 leaves
// exactly 2 records.
TEST_F(ActorExportTest, SinkAnswersEndTheExport) {
    Actor* a = Prop("card", MakeSquare());
    const struct {
        const char* label;
        int32_t failAt, answer;
        size_t calls;
    } cases[] = {
        {"no vertex room", 1, -2, 1},
        {"a full triangle array", 2, -2, 2},
        {"no normal array", 4, -1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Must come before failAt and answer are set, since the assignment resets them as well.
        sink_ = RecordingExportSink{};
        sink_.failAt = c.failAt;
        sink_.answer = c.answer;
        EXPECT_EQ(a->ExportGeometry(0, 0, true), c.answer);
        EXPECT_EQ(sink_.order.size(), c.calls);
    }
    scene_->exportSink = nullptr;
    EXPECT_EQ(a->ExportGeometry(0, 0, true), -1);  // nothing installed: no arrays
}

TEST_F(ActorExportTest, AllocationFailureIsReported) {
    Actor* a = Prop("card", MakeSquare());
    {
        // Lives only for this block, so the same export can succeed after it.
        RefusingArrays refuse;
        EXPECT_EQ(a->ExportGeometry(0, 0, true), kExportNoMemory);
    }
    EXPECT_TRUE(sink_.order.empty());  // nothing undeformed went out as posed
    EXPECT_EQ(a->ExportGeometry(0, 0, true), 0);
}

// The welded parts of MakeWeldedParts, both tagged for export.
class ActorExportSeamTest : public ActorExportTest {
protected:
    void SetUp() override {
        ActorExportTest::SetUp();
        const WeldedParts parts = MakeWeldedParts(*scene_);
        figure_ = parts.figure;
        hip_ = parts.hip;
        chest_ = parts.chest;
        hip_->SetIncluded(true);
        chest_->SetIncluded(true);
    }
    // Entry i of the map belongs to vertex i of the chest and names a hip vertex, or -1 for none.
    void Weld(const std::vector<int32_t>& map) { SetWeld(chest_, 0, hip_, map); }
    // Exports the hip, then the chest into a fresh sink.
    void ExportBoth() {
        ASSERT_EQ(hip_->ExportGeometry(0, 0, false), 0);
        // Drops the hip's records, so index 0 below is the chest's first vertex.
        sink_ = RecordingExportSink{};
        ASSERT_EQ(chest_->ExportGeometry(4, 0, false), 0);
        ASSERT_EQ(sink_.vertices.size(), 4u);
        ASSERT_EQ(sink_.normals.size(), 4u);
    }
    StandardNames names_;
    Figure* figure_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* chest_ = nullptr;
};

TEST_F(ActorExportSeamTest, WeldedVerticesTakeTheIncludedPartnersPose) {
    Weld({3, 2, -1, -1});
    ExportBoth();
    // The chest's own place for this vertex is {0, 1, 0}, as the open seam below shows; {0, 0, 1}
    // comes from the hip.
    ExpectVec(sink_.vertices[0], {0, 0, 1});
    ExpectVec(sink_.vertices[1], {1, 0, 1});
    ExpectVec(sink_.normals[0], {0, -1, 0});
    ExpectVec(sink_.normals[1], {0, -1, 0});
    // Entry -1: the vertex keeps its own position and normal.
    ExpectVec(sink_.vertices[2], {1, 2, 0});
    ExpectVec(sink_.normals[2], {0, 0, 1});

    hip_->SetIncluded(false);  // an untagged partner leaves the seam open
    ASSERT_EQ(chest_->ExportGeometry(4, 0, false), 0);
    // Read from the working copy because the sink was not replaced: its first four vertices are
    // still those of the welded export.
    ExpectVec(chest_->meshCopy->positions[0], {0, 1, 0});
}

TEST_F(ActorExportSeamTest, StaleMapsAreReadWithinBothMeshes) {
    for (const StaleWeldMap& c : kStaleWeldMaps) {
        SCOPED_TRACE(c.label);
        Weld(c.map);
        ExportBoth();
        // The chest's own positions and normal, as with an open seam: none of these maps may move
        // the first two vertices to the hip.
        ExpectVec(sink_.vertices[0], {0, 1, 0});
        ExpectVec(sink_.vertices[1], {1, 1, 0});
        ExpectVec(sink_.normals[0], {0, 0, 1});
    }
}

}  // namespace
