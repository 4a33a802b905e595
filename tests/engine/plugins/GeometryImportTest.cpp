/*
 * Drives the geometry import of the 3D file format suite through its function table, as a plug-in
 * would, and checks the mesh and the prop that come out. An import is begun, fed by one of four
 * routes (triangle-index records, polygons, stored triangle records or direct triangles) and then
 * finished or aborted. Its progress sits in one GeometryImportState inside the plug-in host state,
 * so the tests share it and have to leave it empty. The fixture supplies a scene with one UNIVERSE
 * prop and treats the actors after it as imported. Import sinks, the scene interface, the import
 * options and a scripted plug-in are covered as well.
 */
#include "engine/plugins/GeometryImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/figures/Prop.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/GeometryNormals.h"
#include "engine/math/GeometryTransform.h"
#include "engine/port/DynArray.h"
#include "engine/plugins/PluginRuns.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/plugins/SceneExport.h"
#include "engine/plugins/ThreeDFileFormatSuite.h"
#include "engine/port/ObjList.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/plugins/PluginTestFixture.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Looks the suite up by name and version, the same pair the scripted plug-in at the end hands to
// AcquireSuite.
const ThreeDFileFormatSuite& Suite() {
    return *static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
}

// The three refusals the tests keep apart: kCant for a call that does not fit the state the import
// is in, kParm for an argument out of range or null, kNoImp for the route that is not built.
const int32_t kCant = MakeFourCharCode("CANT");
const int32_t kParm = kPlugInBadParameter;
const int32_t kNoImp = kPlugInNotImplemented;

// Returns the live state, not a copy, so a test can look at it between two suite calls. A
// reference kept across a finish or an abort shows the emptied state afterwards.
GeometryImportState& ImportState() { return GetPluginHostState().geometryImport; }

// One index per corner serves for the vertex, the normal and the texture coordinate alike. Tests
// that announce no normals or texture coordinates can still use it, since indices into an array
// announced with 0 entries are accepted.
TriangleIndexRecord IndexTriangle(int32_t a, int32_t b, int32_t c, int16_t material = 0) {
    TriangleIndexRecord t{};
    t.object = 1;
    t.vertices[0] = t.normals[0] = t.texCoords[0] = a;
    t.vertices[1] = t.normals[1] = t.texCoords[1] = b;
    t.vertices[2] = t.normals[2] = t.texCoords[2] = c;
    t.material = material;
    return t;
}

// Gives the three corners the same normal, and uses each corner's x and y as its texture
// coordinate as well. That lets a test see from u alone which corner ended up first after a swap.
// Tests that need other texture coordinates overwrite them afterwards.
ExportTriangleRecord Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal, int16_t material = 0) {
    ExportTriangleRecord t{};
    t.object = 1;
    const Vec3 corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        t.positions[k][0] = corners[k].x;
        t.positions[k][1] = corners[k].y;
        t.positions[k][2] = corners[k].z;
        t.normals[k][0] = normal.x;
        t.normals[k][1] = normal.y;
        t.normals[k][2] = normal.z;
        t.texCoords[k][0] = corners[k].x;
        t.texCoords[k][1] = corners[k].y;
    }
    t.material = material;
    return t;
}

// A scripted "AI User Suite": cancels at the given check.
struct ImportUser {
    // The suite's entries are plain function pointers without a context argument, so the script
    // and its counters are static and shared by the tests that install it.
    static inline int32_t cancelAt = 0, checks = 0, closes = 0;
    static inline std::vector<std::pair<int32_t, int32_t>> reports;
    // With cancelAt 3 the first two checks answer 0 and the third and later ones 1. With cancelAt
    // 0 the test stops before the increment, so it does not cancel and does not count.
    static int32_t CheckCancel() { return cancelAt > 0 && ++checks >= cancelAt ? 1 : 0; }
    static int32_t Report(int32_t current, int32_t total) {
        reports.emplace_back(current, total);
        return 0;
    }
    static int32_t SetText(const char*) { return 0; }
    static int32_t Close() {
        ++closes;
        return 0;
    }
    static inline UserSuite table{};
    // Resets the counters and the reports, so it can be called twice in one test and the second
    // run is judged alone. The host keeps the address of the static table, which is why TearDown
    // takes it out again.
    static void Install(int32_t cancel) {
        cancelAt = cancel;
        checks = closes = 0;
        reports.clear();
        table = UserSuite{};
        table.CheckCancel = &CheckCancel;
        table.ReportProgress = &Report;
        table.SetProgressText = &SetText;
        table.CloseProgress = &Close;
        GetPluginHostState().suites.user = &table;
    }
};

// Gives each test a fresh scene as the current one, where a finished import puts its prop, and
// cleans the shared import state afterwards.
class GeometryImportTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        GetSceneState().CurrentScene = scene_.get();
        scene_->AddActor(Named(new Prop(kPropCode, scene_.get(), nullptr), "UNIVERSE"), 1, false);
        // Taken after UNIVERSE was added, so this is the index of UNIVERSE itself in the 1-based
        // actor list, and imported props begin one above it.
        firstActors_ = scene_->actors->Count();
        // A Pascal string: the length byte 7 and seven characters, 8 bytes without a terminator.
        // The literal is split because 'b' is a hex digit and would otherwise be read as part of
        // the \x07 escape.
        std::memcpy(GetPluginHostState().lastChosenFile.name, "\x07" "box.obj", 8);
    }
    // Undoes SetUp from the inside out. The abort comes first because a failed ASSERT may have
    // left an import open in the shared state, and it runs while the scene still exists.
    void TearDown() override {
        Suite().AbortGeometryImport();
        // Cleared only if it is this script's table, so a suite some other code installed stays in
        // place.
        if (GetPluginHostState().suites.user == &ImportUser::table) GetPluginHostState().suites.user = nullptr;
        // The global pointer is dropped before the scene is destroyed, so nothing finds a dead
        // scene through it.
        GetSceneState().CurrentScene = nullptr;
        scene_.reset();
        PluginTest::TearDown();
    }

    // The props the imports added, in order.
    std::vector<Actor*> Imported() const {
        std::vector<Actor*> out;
        // The actor list counts from 1, hence the start at firstActors_ + 1 and the inclusive end.
        // With firstActors_ 1 and a count of 3 the props at 2 and 3 are returned.
        for (int32_t i = firstActors_ + 1; i <= scene_->actors->Count(); ++i)
            out.push_back(static_cast<Actor*>(scene_->actors->GetAt(i)));
        return out;
    }

    // The eight corners of the box [0, 1] x [0, 2] x [0, 4] and its twelve
    // outward triangles.
    static std::vector<Vec3> BoxCorners() {
        std::vector<Vec3> v;
        // The bits of the index choose the corner: bit 0 is x, bit 1 is y times 2, bit 2 is z
        // times 4. Corner 5, binary 101, is therefore (1, 0, 4).
        for (int i = 0; i < 8; ++i)
            v.push_back(Vec3{static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1) * 2.0f,
                             static_cast<float>((i >> 2) & 1) * 4.0f});
        return v;
    }
    static std::vector<std::array<int32_t, 3>> BoxTriangles() {
        // Outward means counter-clockwise seen from outside. For {4, 5, 7} the corners are (0, 0,
        // 4), (1, 0, 4) and (1, 2, 4); the cross product of the two edges from the first is (0, 0,
        // 2), which points out of the top face at z = 4.
        return {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    }

    std::unique_ptr<Scene> scene_;
    int32_t firstActors_ = 0;
};

// The material of a packed polygon record, by value.
int32_t MaterialOf(const Geometry* g, int32_t polygon) { return GeometryPolygonAt(g, polygon)->material; }

// ---- the state machine -------------------------------------------------------

TEST_F(GeometryImportTest, EverySlotInEveryState) {
    // Crosses 15 suite calls with 7 states and compares each answer with a table. The calls carry
    // valid arguments, so a refusal tells about the state and not about the argument.
    const ThreeDFileFormatSuite& t = Suite();
    // Each state is reached from scratch; counts announce 1 polygon over 3
    // vertices, normals and texture coordinates.
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"none", [] {}},
        {"0", [&t] { ASSERT_EQ(t.BeginGeometryImport(nullptr), 0); }},
        {"1", [&t] { ASSERT_EQ(t.BeginGeometryImport(nullptr), 0); ASSERT_EQ(t.SetImportCounts(1, 3, 3, 3, 3, 0), 0); }},
        {"2", [&t] {
             // A largest corner count of 4 leaves the import in state 0, and BeginImportPolygons
             // then moves it to state 2. With 3, as in the entry above, the counts alone lead to
             // state 1.
             ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
             ASSERT_EQ(t.SetImportCounts(1, 3, 3, 3, 4, 0), 0);
             ASSERT_EQ(t.BeginImportPolygons(), 0);
         }},
        {"3", [&t] { ASSERT_EQ(t.BeginGeometryImport(nullptr), 0); ASSERT_EQ(t.BeginUnbuiltImport(0), kNoImp); }},
        {"4", [&t] { ASSERT_EQ(t.BeginGeometryImport(nullptr), 0); ASSERT_EQ(t.SetTriangleRecordCount(1), 0); }},
        {"5", [&t] { ASSERT_EQ(t.BeginGeometryImport(nullptr), 0); ASSERT_EQ(t.BeginDirectTriangles(), 0); }},
    };
    // These four records are captured by reference in the lambdas below, so they have to outlive
    // the loop that calls them.
    const TriangleIndexRecord indexed = IndexTriangle(0, 1, 2);
    const ExportTriangleRecord record = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const int32_t corners[3] = {0, 1, 2};
    const ImportPolygonRecord polygon{1, 3, corners, nullptr, nullptr, 0, 0};
    struct Slot {
        const char* label;
        std::function<int32_t()> call;
        // Column order is the order of the states list; the loop uses one index for both, so a
        // state added there needs a column here.
        std::array<int32_t, 7> results;  // none, 0, 1, 2, 3, 4, 5
    };
    // One-letter names keep the table's columns narrow enough to be read as a grid.
    const int32_t C = kCant, I = kNoImp;
    const std::vector<Slot> slots = {
        {"65 unbuilt", [&] { return t.BeginUnbuiltImport(0); }, {I, I, I, I, I, I, I}},
        {"66 counts", [&] { return t.SetImportCounts(1, 3, 3, 3, 4, 0); }, {C, 0, 0, 0, 0, 0, 0}},
        {"67 triangle", [&] { return t.SetImportTriangle(0, &indexed); }, {C, C, 0, C, C, C, C}},
        {"68 vertex", [&] { return t.SetImportVertex(0, 1, 2, 3); }, {C, C, 0, 0, C, C, C}},
        {"69 normal", [&] { return t.SetImportNormal(0, 0, 0, 1); }, {C, C, 0, 0, C, C, C}},
        {"70 texture", [&] { return t.SetImportTexCoord(0, 0.5f, 0.5f); }, {C, C, 0, 0, C, C, C}},
        {"71 record count", [&] { return t.SetTriangleRecordCount(1); }, {C, 0, C, C, C, C, C}},
        {"72 record", [&] { return t.SetTriangleRecord(0, &record); }, {C, C, C, C, C, 0, C}},
        {"73 direct", [&] { return t.BeginDirectTriangles(); }, {C, 0, C, C, C, C, C}},
        {"74 add triangle", [&] { return t.AddImportTriangle(&record); }, {C, C, C, C, C, C, 0}},
        {"75 direct state", [&] { return t.IsDirectTriangleState(); }, {C, C, C, C, C, C, 0}},
        {"82 polygons", [&] { return t.BeginImportPolygons(); }, {C, 0, 0, 0, 0, 0, 0}},
        {"83 add polygon", [&] { return t.AddImportPolygon(&polygon); }, {C, C, C, 0, C, C, C}},
        // 1 and 2 announced a polygon they have not stored; 4 and 5 make
        // a prop without polygons.
        {"76 finish", [&] { return t.FinishGeometryImport(); }, {C, C, C, C, I, 0, 0}},
        {"77 abort", [&] { return t.AbortGeometryImport(); }, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Slot& slot : slots) {
        for (size_t s = 0; s < states.size(); ++s) {
            // Each of the 105 pairs starts from nothing, because the call before may have moved
            // the state on, as the counts do, or ended the import, as the finish does.
            t.AbortGeometryImport();
            // An ASSERT inside a setup lambda returns from that lambda only. The test goes on, and
            // the slot's own expectation then shows the wrong state by its label.
            states[s].second();
            EXPECT_EQ(slot.call(), slot.results[s]) << slot.label << " in state " << states[s].first;
        }
    }
    // The last slot tested is the abort itself, which answers 0 even with nothing to abort, so
    // this further one is harmless. No import geometry may remain after it.
    t.AbortGeometryImport();
    EXPECT_EQ(ImportState().geometry, nullptr);
}

// ---- bad indices and counts -----------------------------------------------------

TEST_F(GeometryImportTest, IndicesAndCountsOutsideTheirRangeAreRefused) {
    // Each call here is made in a state that accepts it, so what is refused is the argument. The
    // answer has to be kParm, not kCant.
    const ThreeDFileFormatSuite& t = Suite();
    const ExportTriangleRecord record = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    struct Case {
        const char* label;
        std::function<int32_t()> call;
    };
    // Triangle-index state: 2 polygons over 3 vertices, normals and texture
    // coordinates.
    const std::vector<Case> triangleState = {
        {"negative triangle", [&] { const auto r = IndexTriangle(0, 1, 2); return t.SetImportTriangle(-1, &r); }},
        {"triangle at the count", [&] { const auto r = IndexTriangle(0, 1, 2); return t.SetImportTriangle(2, &r); }},
        {"null triangle", [&] { return t.SetImportTriangle(0, nullptr); }},
        {"vertex index past", [&] { const auto r = IndexTriangle(0, 1, 3); return t.SetImportTriangle(0, &r); }},
        {"vertex index negative", [&] { const auto r = IndexTriangle(-1, 1, 2); return t.SetImportTriangle(0, &r); }},
        {"normal index past", [&] { auto r = IndexTriangle(0, 1, 2); r.normals[1] = 3; return t.SetImportTriangle(0, &r); }},
        {"texture index past", [&] { auto r = IndexTriangle(0, 1, 2); r.texCoords[2] = 7; return t.SetImportTriangle(0, &r); }},
        {"negative vertex", [&] { return t.SetImportVertex(-1, 0, 0, 0); }},
        {"vertex at the count", [&] { return t.SetImportVertex(3, 0, 0, 0); }},
        {"negative normal", [&] { return t.SetImportNormal(-2, 0, 0, 1); }},
        {"normal at the count", [&] { return t.SetImportNormal(3, 0, 0, 1); }},
        {"negative texture", [&] { return t.SetImportTexCoord(-1, 0, 0); }},
        {"texture at the count", [&] { return t.SetImportTexCoord(3, 0, 0); }},
        {"negative counts", [&] { return t.SetImportCounts(-1, 3, 3, 3, 3, 0); }},
        {"negative vertex count", [&] { return t.SetImportCounts(2, -5, 3, 3, 3, 0); }},
    };
    // A new import for each case, so a value wrongly stored by one cannot hide or cause a failure
    // in the next.
    for (const Case& c : triangleState) {
        ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
        ASSERT_EQ(t.SetImportCounts(2, 3, 3, 3, 3, 0), 0);
        EXPECT_EQ(c.call(), kParm) << c.label;
        // Nothing was stored or changed.
        const GeometryImportState& m = ImportState();
        // The state and the totals have to be those of the first SetImportCounts. This matters for
        // the two count cases at the end of the list: they are refused as a whole, and the earlier
        // 2 polygons and 3 vertices stay in force.
        EXPECT_EQ(m.state, kImportTriangleIndices) << c.label;
        EXPECT_EQ(m.totals.polygons, 2) << c.label;
        EXPECT_EQ(m.totals.vertices, 3) << c.label;
        // A triangle with one bad index must not be stored in part. The valid corners of {0, 1, 3}
        // leave no trace either.
        EXPECT_TRUE(m.triangles.empty() && m.vertices.empty() && m.normals.empty() && m.texCoords.empty()) << c.label;
        t.AbortGeometryImport();
    }
    // Stored records: 2 announced.
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    EXPECT_EQ(t.SetTriangleRecordCount(-1), kParm);
    // A refused count does not use up the begun state, so the valid count that follows is still
    // accepted. Once accepted, a second count would answer kCant.
    EXPECT_EQ(ImportState().state, kImportBegun);
    ASSERT_EQ(t.SetTriangleRecordCount(2), 0);
    // With 2 records announced the valid indices are 0 and 1, so both -1 and 2 are outside.
    EXPECT_EQ(t.SetTriangleRecord(-1, &record), kParm);
    EXPECT_EQ(t.SetTriangleRecord(2, &record), kParm);
    EXPECT_EQ(t.SetTriangleRecord(0, nullptr), kParm);
    EXPECT_TRUE(ImportState().records.empty());
    t.AbortGeometryImport();
    // Polygons: indices checked against the counts when added.
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetImportCounts(1, 3, 3, 3, 4, 0), 0);
    ASSERT_EQ(t.BeginImportPolygons(), 0);
    // With 3 of everything announced, 3 is the first index too large. farTexture has its bad index
    // in the middle, because a first index of -1 has a meaning of its own and is not an error.
    const int32_t past[3] = {0, 1, 3}, negative[3] = {0, -1, 2}, good[3] = {0, 1, 2}, farTexture[3] = {0, 9, 1};
    // One fault per record, in order: vertex index too large, vertex index negative, normal index
    // too large, texture index too large, no vertex indices at all, and only two corners.
    const ImportPolygonRecord bad[] = {
        {1, 3, past, nullptr, nullptr, 0, 0},
        {1, 3, negative, nullptr, nullptr, 0, 0},
        {1, 3, good, past, nullptr, 0, 0},
        {1, 3, good, nullptr, farTexture, 0, 0},
        {1, 3, nullptr, nullptr, nullptr, 0, 0},
        {1, 2, good, nullptr, nullptr, 0, 0},
    };
    for (const ImportPolygonRecord& p : bad) EXPECT_EQ(t.AddImportPolygon(&p), kParm);
    EXPECT_EQ(t.AddImportPolygon(nullptr), kParm);
    // Polygons go straight into the import geometry when they are added, unlike indexed triangles,
    // which wait for the finish. A refused polygon must therefore not have begun its entry there.
    EXPECT_EQ(ImportState().geometry->polygonCount, 0);
}

// Announced counts are checked against the read budget, the arrays they
// may fill together: what passes it is refused with 'PARM' and changes
// nothing; what reaches it exactly is taken. A lowered budget is the one
// checked.
TEST_F(GeometryImportTest, CountsPastTheReadBudgetAreRefused) {
    // Expected answers are computed from the budget in force, so the limits tested move with it.
    const ThreeDFileFormatSuite& t = Suite();
    const int64_t budget = GetReadBudget();
    // Division rounds down, so this is the largest number of vertices whose bytes still fit and
    // one vertex more would not.
    const auto vertexBudget = static_cast<int32_t>(budget / static_cast<int64_t>(sizeof(Vec3)));
    // Stored records are measured by the size of TriangleRecord, not of the ExportTriangleRecord
    // the plug-in passes. The two record cases below, at this count and one above it, hold that
    // exact limit.
    const auto recordBudget = static_cast<int32_t>(budget / static_cast<int64_t>(sizeof(TriangleRecord)));
    struct Case {
        const char* label;
        std::function<int32_t()> call;
        int32_t answer;
    };
    // The case with two halves shows that the arrays are added up. With room for 100 vertices it
    // asks for 51 vertices and 51 normals: each would fit alone, together they are 102. The case
    // of largest counts also shows that the sum must not wrap round to a small number.
    const std::vector<Case> cases = {
        {"two billion vertices", [&] { return t.SetImportCounts(1, 2000000000, 0, 0, 3, 0); }, kParm},
        {"two billion polygons", [&] { return t.SetImportCounts(2000000000, 3, 0, 0, 3, 0); }, kParm},
        {"the largest counts", [&] { return t.SetImportCounts(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 3, 0); }, kParm},
        {"vertices filling the budget", [&] { return t.SetImportCounts(0, vertexBudget, 0, 0, 3, 0); }, 0},
        {"vertices and normals each half too many",
         [&] { return t.SetImportCounts(0, vertexBudget / 2 + 1, vertexBudget / 2 + 1, 0, 3, 0); }, kParm},
        {"records filling the budget", [&] { return t.SetTriangleRecordCount(recordBudget); }, 0},
        {"one record more", [&] { return t.SetTriangleRecordCount(recordBudget + 1); }, kParm},
        {"a lowered budget",
         [&] {
             // 1 << 20 is 1,048,576 bytes, while 100,000 vertices of 12 bytes need 1,200,000. The
             // same counts are accepted under the normal budget in the far-index test.
             SetReadBudget(1 << 20);
             const int32_t answer = t.SetImportCounts(1, 100000, 0, 0, 3, 0);  // 1.2 MB of vertices
             // Passing 0 brings back the budget the test started with, as its last expectation
             // confirms. It is done inside the lambda so that the later abort and checks run under
             // the normal one.
             SetReadBudget(0);
             return answer;
         },
         kParm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
        EXPECT_EQ(c.call(), c.answer);
        // A refusal has to leave the import as it was just after the begin: same state, no totals,
        // no record count. Accepted cases change these and are not looked at here.
        if (c.answer != 0) {
            EXPECT_EQ(ImportState().state, kImportBegun);
            EXPECT_EQ(ImportState().totals.vertices, 0);
            EXPECT_EQ(ImportState().recordCount, 0);
        }
        t.AbortGeometryImport();
    }
    EXPECT_EQ(GetReadBudget(), budget);
}

// One value stored at an index far past what was stored allocates nothing
// below it; the finish puts every value in place, the last stored at an
// index winning, and pads the arrays to what the triangles name, as ever.
TEST_F(GeometryImportTest, AFarIndexAllocatesNothingBelowIt) {
    const ThreeDFileFormatSuite& t = Suite();
    // Far indices within counts that fit the budget.
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    // Fifty million vertices of 12 bytes are 600 MB: allowed by the budget, but far too much to
    // allocate for one stored value.
    ASSERT_EQ(t.SetImportCounts(1, 50000000, 0, 0, 3, 0), 0);
    ASSERT_EQ(t.SetImportVertex(49999999, 1, 2, 3), 0);
    // Values() is the part stored without gaps from index 0. A vertex at 49,999,999 does not
    // belong to it yet and is kept aside, so the capacity must not have grown, while empty()
    // already answers false.
    EXPECT_LE(ImportState().vertices.Values().capacity(), 1u);
    EXPECT_FALSE(ImportState().vertices.empty());
    t.AbortGeometryImport();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetTriangleRecordCount(5000000), 0);
    const ExportTriangleRecord record = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // The same rule for stored triangle records, the other array whose length a plug-in announces
    // in advance.
    ASSERT_EQ(t.SetTriangleRecord(4999999, &record), 0);
    EXPECT_LE(ImportState().records.Values().capacity(), 1u);
    t.AbortGeometryImport();

    // Through the finish: vertex 99,999 is stored far ahead, twice; vertex
    // 70,000 waits until the array reaches it.
    ImportOptionValues& options = GetPluginHostState().importOptions;
    // Centring and scaling are switched off, so the finish hands the positions through and they
    // can be compared exactly.
    options.centered = 0;
    options.sizeOptionEnabled = 0;
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetImportCounts(1, 100000, 0, 0, 3, 0), 0);
    // This first value of vertex 99,999 has to lose against the (1, 0, 0) stored for the same
    // index two calls later; (9, 9, 9) in the mesh would show that the order was lost.
    ASSERT_EQ(t.SetImportVertex(99999, 9, 9, 9), 0);
    ASSERT_EQ(t.SetImportVertex(70000, 0, 1, 0), 0);
    ASSERT_EQ(t.SetImportVertex(99999, 1, 0, 0), 0);
    ASSERT_EQ(t.SetImportVertex(0, 0, 0, 0), 0);
    // Vertex 0 is the next one expected, so it may join the gapless part at once. The values for
    // 70,000 and 99,999 still wait, so its size is 1 at most.
    EXPECT_LE(ImportState().vertices.Values().size(), 1u);
    // The triangle names the waiting vertices out of order, 99,999 before 70,000, so its corners
    // come out right only if each value landed at its own index.
    const TriangleIndexRecord triangle = IndexTriangle(0, 99999, 70000);
    ASSERT_EQ(t.SetImportTriangle(0, &triangle), 0);
    ASSERT_EQ(t.FinishGeometryImport(), 0);
    // The options are shared host state, so they are put back to their defaults for the tests that
    // follow.
    options = ImportOptionValues{};
    ASSERT_EQ(Imported().size(), 1u);
    const Geometry* g = Imported().back()->geometry;
    ASSERT_NE(g, nullptr);
    // The highest index named is 99,999, which needs 100,000 vertices, although only three
    // different ones were stored; the rest is padding.
    EXPECT_EQ(g->vertexCount, 100000);
    ASSERT_EQ(g->polygonCount, 1);
    const GeometryPolygon* polygon = GeometryPolygonAt(g, 0);
    std::vector<std::array<float, 3>> corners;
    for (int32_t k = 0; k < polygon->cornerCount; ++k) {
        const Vec3& v = g->vertices[g->cornerVertexIndices[polygon->firstCorner + k]];
        corners.push_back({v.x, v.y, v.z});
    }
    // Corner by corner: vertex 0, then 99,999 with its second value, then 70,000.
    EXPECT_EQ(corners, (std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_TRUE(ImportState().vertices.empty());
}

TEST_F(GeometryImportTest, ObjectAndMaterialSlots) {
    const ThreeDFileFormatSuite& t = Suite();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ObjectInfo info{};
    EXPECT_EQ(t.SetObjectInfo(1, &info), kCant);  // no object count yet
    // Neither 0 nor 241 is an accepted object count. For materials below, 0 is not tested and -1
    // is the refused low value.
    EXPECT_EQ(t.SetObjectCount(0), kParm);
    EXPECT_EQ(t.SetObjectCount(241), kParm);
    ASSERT_EQ(t.SetObjectCount(2), 0);
    // Objects are numbered from 1, so with a count of 2 both 0 and 3 are refused.
    EXPECT_EQ(t.SetObjectInfo(0, &info), kParm);
    EXPECT_EQ(t.SetObjectInfo(3, &info), kParm);
    EXPECT_EQ(t.SetObjectInfo(1, nullptr), kParm);
    // A name without its terminator is cut inside the record.
    info.object = 2;
    // Fills the whole name with no terminator left. Without the cut, strlen on the stored record
    // would run past its end.
    std::memset(info.name, 'n', sizeof info.name);
    ASSERT_EQ(t.SetObjectInfo(2, &info), 0);
    EXPECT_EQ(std::strlen(ImportState().objectInfos[1].name), sizeof info.name - 1);
    // Setting the info of an object also makes it the current one.
    EXPECT_EQ(ImportState().currentObject, 2);

    // Materials 1 to count + 1 are accepted, each in its own record.
    EXPECT_EQ(t.SetMaterialCount(-1), kParm);
    EXPECT_EQ(t.SetMaterialCount(241), kParm);
    ASSERT_EQ(t.SetMaterialCount(2), 0);
    ExportMaterial material{};
    std::strcpy(material.name, "wood");
    EXPECT_EQ(t.SetMaterial(0, &material), 0);  // nothing
    EXPECT_EQ(t.SetMaterial(1, nullptr), kParm);
    // With a count of 2 the numbers 1, 2 and 3 are accepted and 4 is the first refused. Number 0
    // is neither: it answers 0 and stores nothing.
    EXPECT_EQ(t.SetMaterial(4, &material), kParm);
    EXPECT_EQ(t.SetMaterial(-1, &material), kParm);
    EXPECT_EQ(t.SetMaterial(3, &material), 0);
    material.name[0] = '\0';
    // An empty name is replaced by one made from the material's number, here "Material 1", so that
    // the material can still be found by name.
    EXPECT_EQ(t.SetMaterial(1, &material), 0);
    EXPECT_STREQ(ImportState().materials[0].name, "Material 1");
    EXPECT_STREQ(ImportState().materials[2].name, "wood");
    std::memset(material.name, 'm', sizeof material.name);
    EXPECT_EQ(t.SetMaterial(2, &material), 0);
    EXPECT_EQ(std::strlen(ImportState().materials[1].name), sizeof material.name - 1);
    const Geometry* g = ImportState().geometry;
    // The two lists are ordered differently. The import state files materials by number, so
    // "wood", number 3, is at index 2; the geometry takes them as they arrive, so "wood" is at
    // index 0 and "Material 1" after it.
    ASSERT_EQ(g->materialCount, 3);
    EXPECT_STREQ(g->materials[0].name, "wood");
    EXPECT_STREQ(g->materials[1].name, "Material 1");
    // Without the import geometry.
    t.AbortGeometryImport();
    // The material count is accepted without an import, but a material itself needs the import
    // geometry to be added to, so SetMaterial answers kCant.
    ASSERT_EQ(t.SetMaterialCount(1), 0);
    std::strcpy(material.name, "late");
    EXPECT_EQ(t.SetMaterial(1, &material), kCant);
}

TEST_F(GeometryImportTest, BeginBlockAndName) {
    const ThreeDFileFormatSuite& t = Suite();
    // Words 1 and 2 are read as the keep-winding and own-materials flags and come back unchanged.
    // Words 0 and 3 are answers, and the 9s show that what the caller left in them is overwritten.
    ImportBeginBlock block{{9, 1, 1, 9}};
    ASSERT_EQ(t.BeginGeometryImport(&block), 0);
    EXPECT_EQ(block.words[0], 3);
    EXPECT_EQ(block.words[1], 1);
    EXPECT_EQ(block.words[2], 1);
    EXPECT_EQ(block.words[3], 0);
    EXPECT_EQ(ImportState().keepWinding, 1);
    EXPECT_EQ(ImportState().ownMaterials, 1);
    EXPECT_STREQ(ImportState().name, "Untitled-0");
    // A begin while another import is open is allowed and starts afresh: the default name moves on
    // to the next number, and without a block the keep-winding flag falls back to 0.
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    EXPECT_STREQ(ImportState().name, "Untitled-1");
    EXPECT_EQ(ImportState().keepWinding, 0);
    EXPECT_EQ(t.SetImportName("mine"), 0);
    EXPECT_STREQ(ImportState().name, "mine");
    EXPECT_EQ(t.SetImportName(nullptr), kParm);
}

// ---- edge cases ---------------------------------------------------------------------

TEST_F(GeometryImportTest, LargestCornerCountAboveThreeLeavesStateZero) {
    const ThreeDFileFormatSuite& t = Suite();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    // The fifth argument is the largest corner count. With 4 the import is not one of triangles,
    // so it stays begun, and storing an indexed triangle is refused.
    ASSERT_EQ(t.SetImportCounts(1, 4, 0, 0, 4, 0), 0);
    EXPECT_EQ(ImportState().state, kImportBegun);
    const TriangleIndexRecord r = IndexTriangle(0, 1, 2);
    EXPECT_EQ(t.SetImportTriangle(0, &r), kCant);
}

TEST_F(GeometryImportTest, TenAnnouncedNineStoredFailsAndFreesEverything) {
    const ThreeDFileFormatSuite& t = Suite();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetImportCounts(10, 3, 0, 0, 3, 0), 0);
    for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(t.SetImportVertex(v, static_cast<float>(v), 0, 0), 0);
    // Stores indices 0 to 8, so the announced triangle 9 is missing. The finish wants as many as
    // were announced and does not settle for a shorter mesh.
    for (int32_t i = 0; i < 9; ++i) {
        const TriangleIndexRecord r = IndexTriangle(0, 1, 2);
        ASSERT_EQ(t.SetImportTriangle(i, &r), 0);
    }
    EXPECT_EQ(t.FinishGeometryImport(), kCant);
    const GeometryImportState& m = ImportState();
    // No abort follows, because the failed finish has already freed the geometry and the arrays
    // and put the state back to none.
    EXPECT_EQ(m.geometry, nullptr);
    EXPECT_EQ(m.state, kImportNone);
    EXPECT_TRUE(m.triangles.empty() && m.vertices.empty());
    EXPECT_TRUE(Imported().empty());
}

TEST_F(GeometryImportTest, PolygonTextureIndicesStartingWithMinusOneGiveNone) {
    const ThreeDFileFormatSuite& t = Suite();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetImportCounts(2, 4, 0, 4, 4, 0), 0);
    ASSERT_EQ(t.BeginImportPolygons(), 0);
    // The 5s in none are past the 4 texture coordinates announced and would be refused if they
    // were checked. The leading -1 drops the indices of the whole polygon before that.
    const int32_t quad[4] = {0, 1, 2, 3}, none[4] = {-1, 5, 5, 5};
    const ImportPolygonRecord a{1, 4, quad, nullptr, none, 0, 0};
    const ImportPolygonRecord b{1, 4, quad, nullptr, quad, 0, 0};
    ASSERT_EQ(t.AddImportPolygon(&a), 0);
    ASSERT_EQ(t.AddImportPolygon(&b), 0);
    const GeometryTextureData* tex = ImportState().geometry->textureData;
    ASSERT_EQ(tex->texturePolygonCount, 2);
    // The polygon without texture still gets an entry, with 0 corners. Entry p of texturePolygons
    // therefore belongs to polygon p, which Faces relies on below.
    EXPECT_EQ(tex->texturePolygons[0].cornerCount, 0);
    EXPECT_EQ(tex->texturePolygons[1].cornerCount, 4);
}

// ---- finishing ------------------------------------------------------------------------

// The mesh as texts of its visible faces: corner positions and texture
// coordinates to 4 places, and material; sorted, so meshes that hold the
// same faces in another order or over other vertex arrays compare equal.
std::vector<std::string> Faces(const Geometry* g) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < g->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        if (polygon->flags & kPolygonHidden) continue;
        std::ostringstream text;
        text.setf(std::ios::fixed);
        // Four places hide the small rounding differences between routes that reach the same value
        // by different arithmetic.
        text.precision(4);
        // Texture polygons run parallel to polygons, so the same index serves both. A mesh without
        // texture data gives plain positions.
        const TexturePolygon* tp = g->textureData ? &g->textureData->texturePolygons[p] : nullptr;
        for (int32_t k = 0; k < polygon->cornerCount; ++k) {
            const Vec3& v = g->vertices[g->cornerVertexIndices[polygon->firstCorner + k]];
            text << '(' << v.x << ' ' << v.y << ' ' << v.z;
            // A texture polygon may have no corners although its polygon has some; such corners
            // are written without texture coordinates instead of reading past the entry.
            if (tp && tp->cornerCount > k) {
                const TextureVertex& uv =
                    g->textureData->textureVertices[g->textureData->textureCornerIndices[tp->firstCorner + k]];
                text << " | " << uv.u << ' ' << uv.v;
            }
            text << ')';
        }
        text << " m" << polygon->material;
        out.push_back(text.str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The box's faces as every route should give them with the default options:
// centred on (0.5, 1, 2) and scaled by 0.6975 / 4 (the largest extent is
// z's 4), so corner (1, 2, 4) lands on (0.0871875, 0.174375, 0.34875);
// texture coordinates (x, y / 2) with v mirrored over 0..1: (x, 1 - y / 2).
std::vector<std::string> ExpectedBoxFaces(const std::vector<Vec3>& corners,
                                          const std::vector<std::array<int32_t, 3>>& triangles) {
    // Builds the expected mesh directly with AddGeometryTriangle from numbers worked out by hand,
    // so the import's own centring, scaling and mirroring take no part in the answer they are
    // tested against.
    auto* g = NewDefaultGeometry();
    g->textureData = NewGeometryTextureData();
    const float s = 0.6975f / 4.0f;
    for (const auto& t : triangles) {
        TriangleRecord r;
        for (int k = 0; k < 3; ++k) {
            const Vec3& c = corners[static_cast<size_t>(t[static_cast<size_t>(k)])];
            r.positions[k][0] = (c.x - 0.5f) * s;
            r.positions[k][1] = (c.y - 1.0f) * s;
            r.positions[k][2] = (c.z - 2.0f) * s;
            r.textureCoordinates[k][0] = c.x;
            r.textureCoordinates[k][1] = 1.0f - c.y / 2.0f;
        }
        AddGeometryTriangle(g, &r, 0);
    }
    std::vector<std::string> faces = Faces(g);
    // The texts are copies, so the mesh can be freed before they are returned.
    FreeGeometry(g);
    return faces;
}

Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Cross product of the edges from a to b and from a to c, left at its own length. It points to
    // the side from which a, b, c run counter-clockwise, so a record carrying it agrees with its
    // winding and the consistent-normals step does not swap its corners.
    const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
    return Vec3{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
}

// Feeds one box through the four routes and expects the same faces from each. The imports run in
// the same scene, so the newest prop is the last one and the names count up from 1 to 4.
TEST_F(GeometryImportTest, EveryRouteGivesTheSameBox) {
    const ThreeDFileFormatSuite& t = Suite();
    const std::vector<Vec3> corners = BoxCorners();
    const auto triangles = BoxTriangles();
    auto record = [&](const std::array<int32_t, 3>& tri) {
        const Vec3 &a = corners[static_cast<size_t>(tri[0])], &b = corners[static_cast<size_t>(tri[1])],
                   &c = corners[static_cast<size_t>(tri[2])];
        ExportTriangleRecord r = Triangle(a, b, c, FaceNormal(a, b, c));
        // Triangle copied y into v; halving it gives the y / 2 that the indexed routes push with
        // SetImportTexCoord.
        for (int k = 0; k < 3; ++k) r.texCoords[k][1] = r.positions[k][1] / 2.0f;
        return r;
    };
    auto pushCoordinates = [&] {
        for (int32_t i = 0; i < 8; ++i) {
            const Vec3& c = corners[static_cast<size_t>(i)];
            ASSERT_EQ(t.SetImportVertex(i, c.x, c.y, c.z), 0);
            ASSERT_EQ(t.SetImportTexCoord(i, c.x, c.y / 2.0f), 0);
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"triangle-index records", [&] {
             ASSERT_EQ(t.SetImportCounts(12, 8, 0, 8, 3, 0), 0);
             pushCoordinates();
             // Stored back to front: the index places them.
             for (int32_t i = 11; i >= 0; --i) {
                 const auto& tri = triangles[static_cast<size_t>(i)];
                 const TriangleIndexRecord r = IndexTriangle(tri[0], tri[1], tri[2]);
                 ASSERT_EQ(t.SetImportTriangle(i, &r), 0);
             }
         }},
        {"polygons", [&] {
             ASSERT_EQ(t.SetImportCounts(12, 8, 0, 8, 4, 0), 0);
             // Has to come before the coordinates: with a largest corner count of 4 the import is
             // still in state 0, where SetImportVertex answers kCant.
             ASSERT_EQ(t.BeginImportPolygons(), 0);
             pushCoordinates();
             for (const auto& tri : triangles) {
                 const ImportPolygonRecord p{1, 3, tri.data(), nullptr, tri.data(), 0, 0};
                 ASSERT_EQ(t.AddImportPolygon(&p), 0);
             }
         }},
        {"stored triangle records", [&] {
             ASSERT_EQ(t.SetTriangleRecordCount(12), 0);
             for (int32_t i = 0; i < 12; ++i) {
                 const ExportTriangleRecord r = record(triangles[static_cast<size_t>(i)]);
                 ASSERT_EQ(t.SetTriangleRecord(i, &r), 0);
             }
         }},
        {"direct triangles", [&] {
             ASSERT_EQ(t.BeginDirectTriangles(), 0);
             for (const auto& tri : triangles) {
                 const ExportTriangleRecord r = record(tri);
                 ASSERT_EQ(t.AddImportTriangle(&r), 0);
             }
         }},
    };
    const std::vector<std::string> expected = ExpectedBoxFaces(corners, triangles);
    // Twelve faces expected, so that two empty lists cannot compare equal below.
    ASSERT_EQ(expected.size(), 12u);
    for (const auto& [label, push] : routes) {
        ASSERT_EQ(t.BeginGeometryImport(nullptr), 0) << label;
        push();
        ASSERT_EQ(t.FinishGeometryImport(), 0) << label;
        // The geometry has moved to the prop. If the import state still held it, the abort in
        // TearDown would work on a mesh the prop owns.
        EXPECT_EQ(ImportState().geometry, nullptr) << label;  // the prop's now
        EXPECT_TRUE(ImportState().vertices.empty() && ImportState().triangles.empty() &&
                    ImportState().records.empty() && ImportState().texCoords.empty())
            << label;
        EXPECT_EQ(ImportState().state, kImportNone) << label;
        ASSERT_FALSE(Imported().empty()) << label;
        const Actor* prop = Imported().back();
        ASSERT_NE(prop->geometry, nullptr) << label;
        EXPECT_EQ(Faces(prop->geometry), expected) << label;
        // Checks the mesh as a whole, since Faces skips hidden polygons and compares only what it
        // prints.
        EXPECT_EQ(ValidateGeometry(prop->geometry), kGeometryValid) << label;
    }
    // Each finish named its prop after the chosen file and the counter.
    const std::vector<Actor*> props = Imported();
    ASSERT_EQ(props.size(), 4u);
    for (size_t i = 0; i < props.size(); ++i) {
        const std::string name = "box.obj " + std::to_string(i + 1);
        EXPECT_STREQ(props[i]->displayName, name.c_str());
        EXPECT_STREQ(props[i]->internalName, name.c_str());
        // A finished prop hangs under the UNIVERSE actor, not loose in the scene.
        ASSERT_NE(props[i]->parent, nullptr);
        EXPECT_STREQ(props[i]->parent->internalName, "UNIVERSE");
    }
}

// A finished import makes an imported prop (kind 13, the imported byte,
// source kind 5, origin at 0 and end point (0.3, 0.3, 0)), selects it
// (change bit 0x08; the selected actor stays) between the names and redraw
// notices; a prop the sink makes is a plain one. The name counter runs 1, 2
// and starts at 1 again after SetNameCounterStart.
TEST_F(GeometryImportTest, TheFinishedPropIsAnImportedPropSelectedBetweenTheNotices) {
    const ThreeDFileFormatSuite& t = Suite();
    RecordingOwner owner;
    scene_->owner = &owner;
    // This is the UNIVERSE prop, the last actor before the imported ones. It is made the current
    // actor to show that an import does not take its place.
    Actor* selected = static_cast<Actor*>(scene_->actors->GetAt(firstActors_));
    GetActorState().CurrentActor = selected;
    auto finishOneTriangle = [&] {
        ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
        ASSERT_EQ(t.SetImportCounts(1, 3, 0, 0, 3, 0), 0);
        // Vertices 0, 1 and 2 become (0, 0), (1, 0) and (0, 1).
        for (int32_t v = 0; v < 3; ++v)
            ASSERT_EQ(t.SetImportVertex(v, static_cast<float>(v & 1), static_cast<float>(v >> 1), 0), 0);
        const TriangleIndexRecord r = IndexTriangle(0, 1, 2);
        ASSERT_EQ(t.SetImportTriangle(0, &r), 0);
        ASSERT_EQ(t.FinishGeometryImport(), 0);
    };
    // Cleared first, so that finding it set later proves that the import set it.
    scene_->flags &= ~kSceneDirtyBit8;
    finishOneTriangle();
    ASSERT_EQ(Imported().size(), 1u);
    const auto* prop = static_cast<const Prop*>(Imported()[0]);
    EXPECT_EQ(prop->kindWord, 13);
    EXPECT_EQ(prop->imported, 1);
    EXPECT_EQ(prop->geometrySourceKind, 5);
    EXPECT_EQ(prop->displayOrigin, 1);
    EXPECT_EQ(prop->origin.x, 0.0f);
    EXPECT_EQ(prop->origin.y, 0.0f);
    EXPECT_EQ(prop->origin.z, 0.0f);
    EXPECT_EQ(prop->endPoint.x, 0.3f);
    EXPECT_EQ(prop->endPoint.y, 0.3f);
    EXPECT_EQ(prop->endPoint.z, 0.0f);
    EXPECT_NE(scene_->flags & kSceneDirtyBit8, 0u);
    EXPECT_EQ(CurrentActor(), selected);
    const std::vector<int32_t> messages = owner.SceneMessageNumbers();
    ASSERT_GE(messages.size(), 2u);
    // Only the last two messages are compared, since adding an actor may send others before them.
    // Their order matters: 1038 comes before 1072.
    EXPECT_EQ(messages[messages.size() - 2], 1038);
    EXPECT_EQ(messages.back(), 1072);

    finishOneTriangle();
    // Starts the counter again, so the next prop is number 1. Without the new file name below,
    // that would repeat "box.obj 1".
    SetNameCounterStart();
    // Another file, as a name already in the scene would be made unique.
    std::memcpy(GetPluginHostState().lastChosenFile.name, "\x07" "cup.obj", 8);
    finishOneTriangle();
    const std::vector<Actor*> props = Imported();
    ASSERT_EQ(props.size(), 3u);
    const char* names[3] = {"box.obj 1", "box.obj 2", "cup.obj 1"};
    for (size_t i = 0; i < 3; ++i) EXPECT_STREQ(props[i]->displayName, names[i]) << i;

    // The sink's prop: the same triangle, no import marks.
    Geometry* mesh = CopyGeometryWithMaterials(props[0]->geometry);
    ASSERT_NE(mesh, nullptr);
    ImportSinks sinks{};
    ASSERT_EQ(t.CreateImportSinks(&sinks), 0);
    ASSERT_EQ(sinks.geometry->operations->AddImportedGeometry(sinks.geometry, "plain", 0, 0, 0, 0, mesh, 0, 0), 0);
    FreeGeometryWithMaterials(mesh);
    ASSERT_EQ(Imported().size(), 4u);
    const auto* plain = static_cast<const Prop*>(Imported()[3]);
    // The sink uses the given name as it stands, without a counter.
    EXPECT_STREQ(plain->displayName, "plain");
    EXPECT_EQ(plain->kindWord, 0);
    EXPECT_EQ(plain->imported, 0);
    EXPECT_EQ(CurrentActor(), selected);
    // Points to an actor of the scene destroyed next, so it is cleared first.
    GetActorState().CurrentActor = nullptr;
    scene_.reset();  // before the owner goes
}

TEST_F(GeometryImportTest, ConsistentNormalsTurnATriangleGivenInTheWrongWinding) {
    const ThreeDFileFormatSuite& t = Suite();
    // Corners counter-clockwise seen from -z, with the normal (0, 0, 1): the
    // face (0, 0, -1) points away from it, so A and C swap unless the
    // plug-in asked to keep its winding.
    const ExportTriangleRecord wrong = Triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    // The winding is settled while the triangle is added, so the import geometry is looked at
    // before any finish. Word 1 of the begin block carries the plug-in's wish.
    for (int32_t keep : {0, 1}) {
        ImportBeginBlock block{{0, keep, 0, 0}};
        ASSERT_EQ(t.BeginGeometryImport(&block), 0);
        ASSERT_EQ(t.BeginDirectTriangles(), 0);
        ASSERT_EQ(t.AddImportTriangle(&wrong), 0);
        const Geometry* g = ImportState().geometry;
        const Vec3& first = g->vertices[g->cornerVertexIndices[0]];
        // After the swap of A and C the first corner is the old C, (1, 0, 0), so x is 1; with the
        // winding kept it is still A and x is 0.
        EXPECT_EQ(first.x, keep ? 0.0f : 1.0f) << "keep " << keep;
        // The texture coordinates have to move along with their corners. As u was copied from x,
        // it must show the same value.
        EXPECT_EQ(g->textureData->textureVertices[0].u, keep ? 0.0f : 1.0f) << "keep " << keep;
        t.AbortGeometryImport();
    }
}

TEST_F(GeometryImportTest, MaterialsOfTheFinish) {
    const ThreeDFileFormatSuite& t = Suite();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    // A count of 1 still admits materials 1 and 2, which lets the test store both.
    ASSERT_EQ(t.SetMaterialCount(1), 0);
    ExportMaterial red{};
    red.diffuse = 0.5f;
    red.specular = 0.25f;
    red.colour = 0x00FF8000;  // 1, 128 / 255, 0
    std::strcpy(red.name, "red");
    ASSERT_EQ(t.SetMaterial(1, &red), 0);
    ExportMaterial unnamed{};
    // Only the lowest byte is set, which is blue, so the record should show a diffuse blue of 1
    // and no red.
    unnamed.colour = 0x000000FF;
    unnamed.diffuse = 1.0f;
    ASSERT_EQ(t.SetMaterial(2, &unnamed), 0);
    ASSERT_EQ(t.BeginDirectTriangles(), 0);
    // Materials 1, 2 and 7: the last is past the two records and gets 0.
    for (int16_t material : {int16_t{1}, int16_t{2}, int16_t{7}}) {
        const ExportTriangleRecord r = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, material);
        ASSERT_EQ(t.AddImportTriangle(&r), 0);
    }
    ASSERT_EQ(t.FinishGeometryImport(), 0);
    const Actor* prop = Imported().back();
    const Geometry* g = prop->geometry;
    ASSERT_EQ(g->polygonCount, 3);
    // Plug-ins count materials from 1 and the mesh from 0: 1 becomes 0 and 2 becomes 1. Number 7
    // has no record behind it and falls back to 0 instead of pointing past the list.
    EXPECT_EQ(MaterialOf(g, 0), 0);
    EXPECT_EQ(MaterialOf(g, 1), 1);
    EXPECT_EQ(MaterialOf(g, 2), 0);
    MaterialRecord* record = nullptr;
    ASSERT_TRUE(prop->FindMaterial("red", &record));
    const float g8 = 128.0f / 255.0f;
    // The texture colour is the plain colour; diffuse and specular are that colour times their
    // strengths. Green 128 / 255 at a diffuse of 0.5 gives about 0.251. The fourth value stays 1
    // and is not scaled.
    const std::array<float, 4> texture{1.0f, g8, 0.0f, 1.0f}, diffuse{0.5f, 0.5f * g8, 0.0f, 1.0f},
        specular{0.25f, 0.25f * g8, 0.0f, 1.0f};
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(record->TextureColor[c], texture[c]) << c;
        EXPECT_FLOAT_EQ(record->KdColor[c], diffuse[c]) << c;
        EXPECT_FLOAT_EQ(record->KsColor[c], specular[c]) << c;
        // The reflection colour follows the diffuse one.
        EXPECT_FLOAT_EQ(record->ReflectionColor[c], diffuse[c]) << c;
    }
    EXPECT_FLOAT_EQ(record->reflectionStrength, 1.0f);
    // Stored without a name, the second material is found under the name made from its number.
    ASSERT_TRUE(prop->FindMaterial("Material 2", &record));
    EXPECT_FLOAT_EQ(record->KdColor[2], 1.0f);
    EXPECT_FLOAT_EQ(record->KdColor[0], 0.0f);
}

TEST_F(GeometryImportTest, NoMaterialFromThePlugInGivesEveryPolygonZero) {
    const ThreeDFileFormatSuite& t = Suite();
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetImportCounts(2, 3, 0, 0, 4, 0), 0);
    ASSERT_EQ(t.BeginImportPolygons(), 0);
    // The points (0, 0), (1, 1) and (2, 4) lie on a curve, so the triangle has an area.
    for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(t.SetImportVertex(v, static_cast<float>(v), static_cast<float>(v * v), 0), 0);
    const int32_t corners[3] = {0, 1, 2};
    // Object 3 without object infos would give material 2.
    const ImportPolygonRecord p{3, 3, corners, nullptr, nullptr, 0, 0};
    ASSERT_EQ(t.AddImportPolygon(&p), 0);
    ASSERT_EQ(t.AddImportPolygon(&p), 0);
    ASSERT_EQ(t.FinishGeometryImport(), 0);
    const Geometry* g = Imported().back()->geometry;
    ASSERT_EQ(g->polygonCount, 2);
    // Without materials from the plug-in the finish overrides whatever the object number
    // suggested, so both polygons use material 0.
    EXPECT_EQ(MaterialOf(g, 0), 0);
    EXPECT_EQ(MaterialOf(g, 1), 0);
}

TEST_F(GeometryImportTest, CancelWhileAddingStoredRecordsStops) {
    const ThreeDFileFormatSuite& t = Suite();
    ImportUser::Install(3);
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetTriangleRecordCount(45), 0);
    const ExportTriangleRecord r = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    for (int32_t i = 0; i < 45; ++i) ASSERT_EQ(t.SetTriangleRecord(i, &r), 0);
    // The cancel has an answer of its own, so the caller can tell a stop by the user from a
    // failure. What was stored is freed all the same and no prop appears.
    EXPECT_EQ(t.FinishGeometryImport(), kPlugInStopped);
    EXPECT_EQ(ImportState().geometry, nullptr);
    EXPECT_TRUE(ImportState().records.empty());
    EXPECT_TRUE(Imported().empty());
    // 0 of 45, then record 0 before the cancel at the third check.
    const std::vector<std::pair<int32_t, int32_t>> reports = {{0, 45}, {0, 45}};
    EXPECT_EQ(ImportUser::reports, reports);
    // The progress display is closed on the cancelled path too, and only once.
    EXPECT_EQ(ImportUser::closes, 1);

    // Without a cancel: every 20th index, then the total.
    ImportUser::Install(0);
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetTriangleRecordCount(45), 0);
    for (int32_t i = 0; i < 45; ++i) ASSERT_EQ(t.SetTriangleRecord(i, &r), 0);
    ASSERT_EQ(t.FinishGeometryImport(), 0);
    // The first entry is the opening report, the next three belong to records 0, 20 and 40, and
    // the last says that all 45 are done.
    const std::vector<std::pair<int32_t, int32_t>> all = {{0, 45}, {0, 45}, {20, 45}, {40, 45}, {45, 45}};
    EXPECT_EQ(ImportUser::reports, all);
    // The 45 records are identical, yet each stays a polygon of its own.
    EXPECT_EQ(Imported().back()->geometry->polygonCount, 45);
}

TEST_F(GeometryImportTest, AllocationFailuresAbortAndFreeEverything) {
    const ThreeDFileFormatSuite& t = Suite();
    {
        // While this object lives the arrays cannot get memory; the braces end that before the
        // next import is begun.
        RefusingArrays refusing;
        EXPECT_EQ(t.BeginGeometryImport(nullptr), kPlugInOutOfMemory);
        EXPECT_EQ(ImportState().geometry, nullptr);
        EXPECT_EQ(ImportState().state, kImportNone);
    }
    // Finishing: the stored vertices cannot be moved into the mesh.
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.SetImportCounts(1, 3, 0, 0, 3, 0), 0);
    for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(t.SetImportVertex(v, static_cast<float>(v), 1, 0), 0);
    const TriangleIndexRecord r = IndexTriangle(0, 1, 2);
    ASSERT_EQ(t.SetImportTriangle(0, &r), 0);
    {
        // Placed after the vertices and the triangle were stored, so it is the finish that fails.
        // Its answer names the lack of memory, and the stored values are released as after any
        // other failed finish.
        RefusingArrays refusing;
        EXPECT_EQ(t.FinishGeometryImport(), kPlugInOutOfMemory);
        EXPECT_EQ(ImportState().geometry, nullptr);
        EXPECT_TRUE(ImportState().vertices.empty() && ImportState().triangles.empty());
    }
    // A direct triangle that cannot be added, and the failure it flagged
    // at the finish.
    ASSERT_EQ(t.BeginGeometryImport(nullptr), 0);
    ASSERT_EQ(t.BeginDirectTriangles(), 0);
    const ExportTriangleRecord e = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Adds triangles, three vertices each, until at most three vertex slots are left. With a
    // capacity of 100, for example, it would go on at 96 and stop at 99. The next triangles then
    // soon need a larger array.
    while (ImportState().geometry->vertexCount < DynArray::Capacity(ImportState().geometry->vertices) - 3)
        ASSERT_EQ(t.AddImportTriangle(&e), 0);
    {
        RefusingArrays refusing;
        int32_t result = 0;
        // One more triangle may still fit in the slots left, so up to three are tried and the
        // first failure ends the loop.
        for (int i = 0; i < 3 && result == 0; ++i) result = t.AddImportTriangle(&e);
        EXPECT_EQ(result, kPlugInOutOfMemory);
        // The failed add left a mark on the import, so the finish refuses with kCant instead of
        // making a prop from a mesh that lacks a triangle. It also frees the geometry.
        EXPECT_EQ(t.FinishGeometryImport(), kCant);
        EXPECT_EQ(ImportState().geometry, nullptr);
    }
    EXPECT_TRUE(Imported().empty());
}

// ---- the scene interface and the sinks ------------------------------------------------

struct FakeInterfaces {
    static inline int32_t made = 0, deleted = 0;
    static inline Scene* lastScene = nullptr;
    // Stands in for interface objects: the factory hands out addresses of these slots, which
    // differ for the first eight, and nothing has to be freed.
    static inline int32_t storage[8] = {};
    static void* Make(Scene* scene) {
        lastScene = scene;
        return &storage[made++ % 8];
    }
    // Only counts, so a test can tell how often an interface was closed.
    static void Delete(void*) { ++deleted; }
};

TEST_F(GeometryImportTest, SceneInterfaceWithAndWithoutAFactory) {
    const ThreeDFileFormatSuite& t = Suite();
    SceneInterfaceOut out{};
    EXPECT_EQ(t.OpenSceneInterface(&out), kPlugInOutOfMemory);  // no factory
    // The mode is set although the open failed for want of a factory.
    EXPECT_EQ(GetPluginHostState().sceneExport.mode, 6);

    // The counters are static, so the test sets them to 0 and does not rely on what ran before.
    FakeInterfaces::made = FakeInterfaces::deleted = 0;
    const SceneInterfaceFactory factory{&FakeInterfaces::Make, &FakeInterfaces::Delete};
    // The factory is a local of this test, so it is taken out again before the test returns.
    SetSceneInterfaceFactory(&factory);
    const int32_t words[4] = {11, 22, 33, 44};
    SetExportParameters(words);
    ASSERT_EQ(t.OpenSceneInterface(&out), 0);
    EXPECT_EQ(out.sceneInterface, &FakeInterfaces::storage[0]);
    EXPECT_EQ(out.parameters[0], 11);
    EXPECT_EQ(out.parameters[1], 22);
    EXPECT_EQ(FakeInterfaces::lastScene, scene_.get());
    // A second open closes the first.
    ASSERT_EQ(t.OpenSceneInterface(&out), 0);
    EXPECT_EQ(out.sceneInterface, &FakeInterfaces::storage[1]);
    EXPECT_EQ(FakeInterfaces::deleted, 1);
    // A null out closes the open one and makes none.
    EXPECT_EQ(t.OpenSceneInterface(nullptr), kParm);
    // Two deleted and still two made: even the refused call has closed the interface that was
    // open, so the caller has none afterwards.
    EXPECT_EQ(FakeInterfaces::deleted, 2);
    EXPECT_EQ(FakeInterfaces::made, 2);
    ASSERT_EQ(t.OpenSceneInterface(&out), 0);
    EXPECT_EQ(t.CloseSceneInterface(), 0);
    // A second close answers 0 but has nothing left to delete, which is why the count below rises
    // by one only.
    EXPECT_EQ(t.CloseSceneInterface(), 0);
    EXPECT_EQ(FakeInterfaces::deleted, 3);
    SetSceneInterfaceFactory(nullptr);
    EXPECT_EQ(t.OpenSceneInterface(&out), kPlugInOutOfMemory);
}

TEST_F(GeometryImportTest, SinksTwiceInARowAndTheirOperations) {
    const ThreeDFileFormatSuite& t = Suite();
    EXPECT_EQ(t.CreateImportSinks(nullptr), kParm);
    ImportSinks first{}, second{};
    ASSERT_EQ(t.CreateImportSinks(&first), 0);
    ASSERT_EQ(t.CreateImportSinks(&second), 0);  // the first pair is freed
    // Only the second pair is looked at: creating it freed the first, so the pointers in first
    // must not be used any more.
    for (const ImportSinks* sinks : {&second}) {
        ASSERT_NE(sinks->geometry, nullptr);
        ASSERT_NE(sinks->stub, nullptr);
        EXPECT_EQ(sinks->geometry->first, 0);
        EXPECT_EQ(sinks->geometry->second, 1);
        EXPECT_EQ(sinks->stub->first, 0);
        EXPECT_EQ(sinks->stub->second, 1);
        // All 15 stub operations ignore their argument, here 99, and answer 0.
        for (int i = 0; i < 15; ++i) EXPECT_EQ(sinks->stub->operations->Operation[i](sinks->stub, 99), 0) << i;
    }
    // A mesh without polygons makes nothing and still answers 0.
    Geometry* empty = NewDefaultGeometry();
    // A mesh with nothing in it and a null mesh count as done, not as an error, but no prop is
    // made for them.
    EXPECT_EQ(second.geometry->operations->AddImportedGeometry(second.geometry, "none", 0, 0, 0, 0, empty, 0, 0), 0);
    EXPECT_EQ(second.geometry->operations->AddImportedGeometry(second.geometry, "none", 0, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_TRUE(Imported().empty());
    FreeGeometry(empty);
    EXPECT_EQ(t.FreeImportSinks(), 0);
    // Freeing twice in a row is allowed; the second call finds no sinks and still answers 0.
    EXPECT_EQ(t.FreeImportSinks(), 0);
}

// The sink route with the default options: the box centred and scaled as
// the finish does, but v left as it was (the finish mirrors it).
TEST_F(GeometryImportTest, SinkRouteLeavesVAsItWas) {
    const ThreeDFileFormatSuite& t = Suite();
    const std::vector<Vec3> corners = BoxCorners();
    Geometry* box = NewDefaultGeometry();
    box->textureData = NewGeometryTextureData();
    for (const auto& tri : BoxTriangles()) {
        const Vec3 &a = corners[static_cast<size_t>(tri[0])], &b = corners[static_cast<size_t>(tri[1])],
                   &c = corners[static_cast<size_t>(tri[2])];
        ExportTriangleRecord e = Triangle(a, b, c, FaceNormal(a, b, c));
        TriangleRecord r;
        // Copies the positions as one block, while the texture coordinates are set by hand as (x,
        // y / 2), the same values the import routes push.
        std::memcpy(r.positions, e.positions, sizeof r.positions);
        for (int k = 0; k < 3; ++k) {
            r.textureCoordinates[k][0] = e.positions[k][0];
            r.textureCoordinates[k][1] = e.positions[k][1] / 2.0f;
        }
        ASSERT_EQ(AddGeometryTriangle(box, &r, 0), kTriangleAdded);
    }
    ImportSinks sinks{};
    ASSERT_EQ(t.CreateImportSinks(&sinks), 0);
    ASSERT_EQ(sinks.geometry->operations->AddImportedGeometry(sinks.geometry, "crate", 0, 0, 0, 0, box, 0, 0), 0);
    ASSERT_EQ(Imported().size(), 1u);
    const Actor* prop = Imported()[0];
    EXPECT_STREQ(prop->displayName, "crate");
    // The prop has a mesh of its own. The box still belongs to the test, which frees it at the
    // end.
    ASSERT_NE(prop->geometry, box);
    // Every vertex sits on the box centred on the origin and scaled by
    // 0.6975 / 4: |z| = 2 s and |y| = 1 s.
    const Geometry* g = prop->geometry;
    // The standard size 0.6975 divided by the box's largest extent, 4 along z.
    const float s = 0.6975f / 4.0f;
    for (int32_t i = 0; i < g->vertexCount; ++i) {
        const Vec3& v = g->vertices[i];
        // z was 0 or 4 and centring takes off 2, so both ends lie 2 s from the origin; y was 0 or
        // 2 and loses 1.
        EXPECT_NEAR(std::fabs(v.z), 2.0f * s, 1e-6f) << i;
        EXPECT_NEAR(std::fabs(v.y), 1.0f * s, 1e-6f) << i;
    }
    // Each corner's texture v is still its box y / 2: y = v.y / s + 1.
    for (int32_t c = 0; c < g->cornerCount; ++c) {
        const Vec3& v = g->vertices[g->cornerVertexIndices[c]];
        const TextureVertex& uv = g->textureData->textureVertices[g->textureData->textureCornerIndices[c]];
        // Dividing by s and adding 1 undoes the centring. At the top y is s, which gives back 2
        // and so a v of 1; had the sink mirrored v as the finish does, it would be 0 there.
        EXPECT_NEAR(uv.v, (v.y / s + 1.0f) / 2.0f, 1e-5f) << c;
    }
    FreeGeometry(box);
}

// ---- the import options -------------------------------------------------------------

// The texture coordinate of the corner at (x, y).
TextureVertex UvAt(const Geometry* g, float x, float y) {
    // Takes the first corner found at the position. The square's triangles share the corner asked
    // for and carry the same texture coordinate there, so it does not matter which of them
    // answers.
    for (int32_t c = 0; c < g->cornerCount; ++c) {
        const Vec3& v = g->vertices[g->cornerVertexIndices[c]];
        if (std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f)
            return g->textureData->textureVertices[g->textureData->textureCornerIndices[c]];
    }
    // Marks the test as failed but lets it go on with (0, 0), so the remaining checks of the case
    // still report.
    ADD_FAILURE() << "no corner at " << x << ", " << y;
    return {};
}

TEST_F(GeometryImportTest, ImportOptions) {
    // Two direct triangles over the square [0, 2] x [0, 2] at z = 0, normals
    // (0, 0, 1), texture coordinates (x / 2, y / 2); the first comes in the
    // wrong winding (its face points to -z). Six vertices before welding.
    // With the defaults the mesh is centred on (1, 1, 0) and scaled by
    // s = 0.6975 / 2 = 0.34875 (the largest extent is 2); v is mirrored
    // over 0..1, so the corner from (0, 0) carries (0, 1).
    const float s = 0.34875f;
    struct Case {
        const char* label;
        std::function<void(ImportOptionValues&)> set;
        // Goes into word 1 of the begin block; unlike the options it comes from the plug-in.
        int32_t keepWinding;
        Vec3 min, max;
        int32_t vertices;
        bool firstFacesUp, secondFacesUp;
        TextureVertex uvAtMin;  // at the corner nearest to (min x, min y)
    };
    // The boxes follow from s. On the floor the mesh moves up by s, so y runs from 0 to 2 s; at 50
    // percent each half extent is s / 2; the offsets are added after scaling, so x runs from 1 - s
    // to 1 + s. Welding merges the two corners the triangles share, which leaves 4 of the 6
    // vertices. Flip V cancels the mirroring the finish does anyway, so v at the low corner is 0
    // again.
    const std::vector<Case> cases = {
        {"defaults", [](ImportOptionValues&) {}, 0, {-s, -s, 0}, {s, s, 0}, 6, true, true, {0, 1}},
        {"not centred", [](ImportOptionValues& o) { o.centered = 0; }, 0, {0, 0, 0}, {2 * s, 2 * s, 0}, 6, true,
         true, {0, 1}},
        {"place on floor", [](ImportOptionValues& o) { o.placeOnFloor = 1; }, 0, {-s, 0, 0}, {s, 2 * s, 0}, 6, true,
         true, {0, 1}},
        {"50 percent", [](ImportOptionValues& o) { o.percentOfStandardSize = 50.0f; }, 0, {-s / 2, -s / 2, 0},
         {s / 2, s / 2, 0}, 6, true, true, {0, 1}},
        {"offsets", [](ImportOptionValues& o) { o.offset[0] = 1; o.offset[1] = 2; o.offset[2] = 3; }, 0,
         {1 - s, 2 - s, 3}, {1 + s, 2 + s, 3}, 6, true, true, {0, 1}},
        {"weld", [](ImportOptionValues& o) { o.weldIdentical = 1; }, 0, {-s, -s, 0}, {s, s, 0}, 4, true, true,
         {0, 1}},
        // The wrong winding stays without consistent normals, and with them
        // when the plug-in keeps its winding.
        {"no consistent normals", [](ImportOptionValues& o) { o.consistentNormals = 0; }, 0, {-s, -s, 0}, {s, s, 0},
         6, false, true, {0, 1}},
        {"keep winding", [](ImportOptionValues&) {}, 1, {-s, -s, 0}, {s, s, 0}, 6, false, true, {0, 1}},
        {"flip normals", [](ImportOptionValues& o) { o.flipNormals = 1; }, 0, {-s, -s, 0}, {s, s, 0}, 6, false,
         false, {0, 1}},
        {"flip U", [](ImportOptionValues& o) { o.flipU = 1; }, 0, {-s, -s, 0}, {s, s, 0}, 6, true, true, {1, 1}},
        {"flip V", [](ImportOptionValues& o) { o.flipV = 1; }, 0, {-s, -s, 0}, {s, s, 0}, 6, true, true, {0, 0}},
    };
    const ThreeDFileFormatSuite& t = Suite();
    for (const Case& c : cases) {
        ImportOptionValues& options = GetPluginHostState().importOptions;
        // Each case starts from the defaults and changes only what its own function sets.
        options = ImportOptionValues{};
        c.set(options);
        ImportBeginBlock block{{0, c.keepWinding, 0, 0}};
        ASSERT_EQ(t.BeginGeometryImport(&block), 0) << c.label;
        ASSERT_EQ(t.BeginDirectTriangles(), 0) << c.label;
        // From (0, 0) the edges go to (2, 2) and (2, 0), and their cross product has z = 2 * 0 - 2
        // * 2 = -4, against the normal (0, 0, 1). The triangle below gives +4 and agrees with it.
        ExportTriangleRecord wrong = Triangle({0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 1});
        ExportTriangleRecord right = Triangle({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 1});
        for (ExportTriangleRecord* r : {&wrong, &right})
            for (int k = 0; k < 3; ++k) {
                // Replaces the texture coordinates Triangle copied from x and y, so that they run
                // over 0..1 instead of 0..2 and mirroring v about that range gives 1 - v.
                r->texCoords[k][0] = r->positions[k][0] / 2.0f;
                r->texCoords[k][1] = r->positions[k][1] / 2.0f;
            }
        ASSERT_EQ(t.AddImportTriangle(&wrong), 0) << c.label;
        ASSERT_EQ(t.AddImportTriangle(&right), 0) << c.label;
        ASSERT_EQ(t.FinishGeometryImport(), 0) << c.label;
        const Geometry* g = Imported().back()->geometry;
        Vec3 lo, hi, centre;
        GetGeometryBounds(g, &lo.x, &lo.y, &lo.z, &hi.x, &hi.y, &hi.z, &centre.x, &centre.y, &centre.z);
        EXPECT_NEAR(lo.x, c.min.x, 1e-5f) << c.label;
        EXPECT_NEAR(lo.y, c.min.y, 1e-5f) << c.label;
        EXPECT_NEAR(lo.z, c.min.z, 1e-5f) << c.label;
        EXPECT_NEAR(hi.x, c.max.x, 1e-5f) << c.label;
        EXPECT_NEAR(hi.y, c.max.y, 1e-5f) << c.label;
        EXPECT_NEAR(hi.z, c.max.z, 1e-5f) << c.label;
        EXPECT_EQ(g->vertexCount, c.vertices) << c.label;
        // Polygon 0 came from the wrong triangle and polygon 1 from the right one, as they were
        // added in that order.
        EXPECT_EQ(IsPolygonFacingPositiveZ(g, 0), c.firstFacesUp) << c.label;
        EXPECT_EQ(IsPolygonFacingPositiveZ(g, 1), c.secondFacesUp) << c.label;
        // The low corner comes from (0, 0) under all these options, since they shift and scale the
        // mesh but do not turn it.
        const TextureVertex uv = UvAt(g, lo.x, lo.y);
        EXPECT_FLOAT_EQ(uv.u, c.uvAtMin.u) << c.label;
        EXPECT_FLOAT_EQ(uv.v, c.uvAtMin.v) << c.label;
    }
    GetPluginHostState().importOptions = ImportOptionValues{};
}

// ---- through a plug-in ------------------------------------------------------------------

// The test plug-in registers a read format "Mesh" for ".msh" and, asked to
// read, pushes one quadrilateral through the suite it acquires: corners
// (0, 0, 0), (4, 0, 0), (4, 2, 0), (0, 2, 0). Default options: centred on
// (2, 1, 0) and scaled by 0.6975 / 4 (the largest extent is x's 4), so the
// corners land on (+-0.34875, +-0.174375, 0); the prop is named after the
// file read and the counter.
TEST_F(GeometryImportTest, AReadFormatPlugInPushesAMeshAndTheSceneGainsTheProp) {
    constexpr char kPlugIn[] = "TestPlugIn.arp";
    PlacePlugIn(kPlugIn);
    TestPlugInFormat mesh = PlugInFormat("Mesh", 0x51, 0xFFFFFFFFu, kPlugInFormatReads);
    mesh.extended = true;
    mesh.extension = "msh";
    mesh.typeByExtension = MakeFourCharCode("MSH ");
    TestPlugInScript& script = TestPlugInScriptFor(kPlugIn);
    script.formats = {mesh};
    // Starts at -1, so a script that was not run at all cannot pass for one whose calls all
    // answered 0.
    int32_t pushed = -1;
    // Runs for the messages the plug-in receives, so it returns early unless this is the go
    // message of a file format, and then unless it asks for a read.
    script.during = [&pushed](const char* selector, PlugInMessage* head) {
        if (std::strcmp(selector, kFileFormatGoSelector) != 0) return;
        // The file format message starts with the common head, which is why the head can be cast
        // to it once the selector is known.
        const auto* format = reinterpret_cast<const FileFormatMessage*>(head);
        if (format->option != kFileFormatRead) return;
        const void* table = nullptr;
        if (head->basic->AcquireSuite("AI 3D File Format Suite", 4, &table) != 0) return;
        const auto& t = *static_cast<const ThreeDFileFormatSuite*>(table);
        // The answers are joined with |, so the result is 0 only if each call answered 0.
        int32_t r = t.BeginGeometryImport(nullptr);
        r |= t.SetImportCounts(1, 4, 0, 0, 4, 0);
        // Comes before the vertices, which are refused while the import is only begun.
        r |= t.BeginImportPolygons();
        const float corners[4][2] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
        for (int32_t v = 0; v < 4; ++v) r |= t.SetImportVertex(v, corners[v][0], corners[v][1], 0);
        // One polygon of four corners; it has to arrive in the prop as a single quadrilateral and
        // not as two triangles.
        const int32_t quad[4] = {0, 1, 2, 3};
        const ImportPolygonRecord p{1, 4, quad, nullptr, nullptr, 0, 0};
        r |= t.AddImportPolygon(&p);
        r |= t.FinishGeometryImport();
        pushed = r;
    };
    {
        CrtConsoleCapture console;
        // The plug-in file and its script with the format are set up before the host starts, so
        // that they are there for it to find.
        PluginHostInit();
    }
    PlugInFileSpec file{};
    file.folderId = ToolboxResolveFolderPath(folder_.Win("Voriz").c_str(), &file.volume);
    std::memcpy(file.name, "\x08" "pot.msh", 9);
    ASSERT_EQ(ImportWithPlugIn(1, false, "msh", &file, nullptr, 0, nullptr), 0);
    EXPECT_EQ(pushed, 0);
    ASSERT_EQ(Imported().size(), 1u);
    const Actor* prop = Imported()[0];
    EXPECT_STREQ(prop->displayName, "pot.msh 1");
    const Geometry* g = prop->geometry;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->polygonCount, 1);
    ASSERT_EQ(g->vertexCount, 4);
    const float sx = 0.34875f, sy = 0.174375f;
    // The vertices keep the order in which they were pushed. The first, (0, 0), becomes ((0 - 2) *
    // 0.174375, (0 - 1) * 0.174375) = (-0.34875, -0.174375).
    const float expected[4][2] = {{-sx, -sy}, {sx, -sy}, {sx, sy}, {-sx, sy}};
    for (int32_t v = 0; v < 4; ++v) {
        EXPECT_NEAR(g->vertices[v].x, expected[v][0], 1e-6f) << v;
        EXPECT_NEAR(g->vertices[v].y, expected[v][1], 1e-6f) << v;
        EXPECT_EQ(g->vertices[v].z, 0.0f) << v;
    }
}

}  // namespace
