/*
 * Turns geometry text into meshes and checks the vertices, polygons, materials, groups and texture
 * data that result. Most tests pass a body to Block, which adds the braces, runs ReadGeometryBlock
 * and owns the returned mesh; the last two go through the geomCustom keyword instead. Polygons
 * hold no corners themselves but a start and a count into an array shared by the mesh, which
 * Corners and TextureCorners cut out for comparison. Numbers in the text count from 1, the stored
 * indices from 0. Texture problems show up as messages in sink_, so a test that reads several
 * blocks has to clear it between them to count per block.
 */
#include "engine/scenefile/InlineGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/ActorGeometrySource.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryGroups.h"
#include "engine/port/DynArray.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

// Meshes from the reader are released through FreeGeometry, not delete. As the deleter of a
// unique_ptr it also runs when an ASSERT leaves the test early, and it is not called for a null
// result.
struct GeometryFree {
    void operator()(Geometry* g) const { FreeGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometry, GeometryFree>;

class InlineGeometryTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        PortLists lists = SceneReaderLists();
        std::vector<std::string> messages = ReaderMessages();
        // Message numbers start at 1 and the vector at 0, hence the minus one. The text has to be
        // set before the next line, which copies the vector into lists.
        messages[kInlineTextureMessage - 1] = "m62";
        lists[1031] = messages;
        UseLists(lists);
    }
    // Reads one block (the braces added) from text.
    GeometryPtr Block(const std::string& body) {
        StreamPtr stream = Over("{\n" + body + "\n}\n");
        return GeometryPtr(ReadGeometryBlock(stream.get(), scene_.get()));
    }
    int32_t TextureMessages() const {
        int32_t n = 0;
        for (const std::string& text : sink_.texts) n += text == "m62";
        return n;
    }
    // Copies the polygon's slice of the shared corner array. A line "f 3 2 1" comes back as {2, 1,
    // 0}.
    static std::vector<int32_t> Corners(const Geometry* g, int32_t polygon) {
        const GeometryPolygon* p = GeometryPolygonAt(g, polygon);
        return {g->cornerVertexIndices + p->firstCorner, g->cornerVertexIndices + p->firstCorner + p->cornerCount};
    }
    // texturePolygons runs parallel to the polygons, so the same index serves both. The result is
    // empty when the mesh has no texture data, and also when this polygon has no texture corners.
    static std::vector<int32_t> TextureCorners(const Geometry* g, int32_t polygon) {
        const GeometryTextureData* t = g->textureData;
        if (!t) return {};
        const TexturePolygon& tp = t->texturePolygons[polygon];
        return {t->textureCornerIndices + tp.firstCorner, t->textureCornerIndices + tp.firstCorner + tp.cornerCount};
    }
};

constexpr char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
constexpr char kTextured[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";

TEST_F(InlineGeometryTest, CornerTokensAndPolygonKinds) {
    // A corner token is vertex, texture vertex and normal, split by slashes, and the last two may
    // be missing. So 3/2/9 gives corner 2 and texture corner 1, and its 9 is ignored although the
    // block has no normals at all. In 1//4 the middle part is empty, which leaves the polygon
    // without texture corners.
    GeometryPtr g = Block(std::string(kTextured) +
                          "f 1/1 2/2 3/3\nfo 1 2 3\nf 1//4 2//5 3//6\nl 1 2\np 3\nf 3/2/9 2/1/1 1/3\nf\n");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->polygonCount, 6);  // the empty line adds nothing
    // No usemtl line occurs, so the polygons all use entry 0, the "Preview" material a mesh starts
    // with.
    ASSERT_EQ(g->materialCount, 1);
    EXPECT_STREQ(g->materials[0].name, "Preview");
    const struct {
        const char* label;
        uint8_t kind;
        std::vector<int32_t> corners, textureCorners;
    } expected[] = {
        {"f with texture", kPolygonFace, {0, 1, 2}, {0, 1, 2}},
        {"fo", kPolygonFaceOutline, {0, 1, 2}, {}},
        {"double slash", kPolygonFace, {0, 1, 2}, {}},
        {"l", kPolygonLine, {0, 1}, {}},
        {"p", kPolygonPoints, {2}, {}},
        {"normals ignored", kPolygonFace, {2, 1, 0}, {1, 0, 2}},
    };
    for (int32_t i = 0; i < 6; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g.get(), i);
        EXPECT_EQ(uint8_t{p->kind}, expected[i].kind) << expected[i].label;
        EXPECT_EQ(p->flags & kPolygonHidden, 0u) << expected[i].label;
        EXPECT_EQ(int32_t{p->material}, 0) << expected[i].label;
        EXPECT_EQ(Corners(g.get(), i), expected[i].corners) << expected[i].label;
        EXPECT_EQ(TextureCorners(g.get(), i), expected[i].textureCorners) << expected[i].label;
    }
    EXPECT_EQ(TextureMessages(), 0);
    EXPECT_EQ(g->textureData->textureVertexCount, 3);
}

TEST_F(InlineGeometryTest, BadTextureDataIsReportedAndDropped) {
    // One bad texture number costs the whole mesh its texture data, but the polygon stays and is
    // visible. kTextured has three texture vertices, so 0 and 4 are the nearest numbers outside
    // the range. A count line that promises texture vertices which never come is reported as well,
    // whereas counts of zero promise nothing and pass silently.
    const struct {
        const char* label;
        std::string body;
        int32_t polygons;
        bool keepsTexture;
        bool reported;
    } cases[] = {
        {"texture number 0", std::string(kTextured) + "f 1/0 2/2 3/3", 1, false, true},
        {"texture number above the count", std::string(kTextured) + "f 1/1 2/2 3/4", 1, false, true},
        {"texture number far above", std::string(kTextured) + "f 1/1 2/2 3/99999999999", 1, false, true},
        {"texture number negative", std::string(kTextured) + "f 1/-1 2/2 3/3", 1, false, true},
        {"count line but no texture vertex", std::string(kTriangle) + "numbTVerts 5\nf 1 2 3", 1, false, true},
        {"texture vertices, no textured polygon", std::string(kTextured) + "f 1 2 3", 1, true, false},
        {"texture vertex after a polygon", std::string(kTriangle) + "f 1 2 3\nvt 0 0\nf 1/1 2/1 3/1", 2, true, false},
        {"zero texture counts", std::string(kTriangle) + "numbTVerts 0\nnumbTSets 0\nf 1 2 3", 1, false, false},
    };
    for (const auto& c : cases) {
        // Messages pile up in the sink, so without this a case would also count those of the cases
        // before it.
        sink_.texts.clear();
        GeometryPtr g = Block(c.body);
        ASSERT_NE(g, nullptr) << c.label;
        EXPECT_EQ(g->textureData != nullptr, c.keepsTexture) << c.label;
        EXPECT_EQ(TextureMessages(), c.reported ? 1 : 0) << c.label;
        ASSERT_EQ(g->polygonCount, c.polygons) << c.label;
        if (g->textureData) {
            // Matters most for the case where vt follows the first polygon: that polygon was read
            // before there was any texture vertex, yet it needs an entry too, or the parallel
            // indexing would be off by one. Two polygons must give two texture polygons.
            EXPECT_EQ(g->textureData->texturePolygonCount, g->polygonCount) << c.label;
        }
        EXPECT_EQ(GeometryPolygonAt(g.get(), 0)->flags & kPolygonHidden, 0u) << c.label;  // the geometry loads
    }
}

TEST_F(InlineGeometryTest, VertexNumbersOutsideTheArrayHideTheirPolygon) {
    // Valid numbers here are 1 to 3. The words a, b and c read as 0, which is outside the range.
    // -9223372036854775808 is the lowest 64-bit value, so taking 1 from it to get an index would
    // overflow; the number after it does not fit in 64 bits at all.
    GeometryPtr g = Block(std::string(kTriangle) +
                          "f 1 2 3\nf 1 2 4\nf 0 1 2\nf -1 2 3\nf a b c\nf 1 2 99999999999\n"
                          "f 1 2 -9223372036854775808\nf 1 2 -99999999999999999999999\nf 3 2 1\n");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->polygonCount, 9);
    const bool hidden[] = {false, true, true, true, true, true, true, true, false};
    for (int32_t i = 0; i < 9; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g.get(), i);
        EXPECT_EQ((p->flags & kPolygonHidden) != 0, hidden[i]) << "polygon " << i;
        // Hidden polygons are held to the same bounds, so code that walks the corners without
        // looking at the flag stays inside the vertex array.
        for (int32_t k = 0; k < p->cornerCount; ++k) {
            EXPECT_GE(g->cornerVertexIndices[p->firstCorner + k], 0);
            EXPECT_LT(g->cornerVertexIndices[p->firstCorner + k], g->vertexCount);
        }
    }
    EXPECT_EQ(ValidateGeometry(g.get()), kGeometryValid);
}

// A corner number reads as the C library's strtoll reads it, whatever its
// digits: the same vertex written in other ways, and numbers past the 32-
// and 64-bit ranges, which must not wrap onto a vertex of the mesh.
TEST_F(InlineGeometryTest, CornerNumbersReadWhole) {
    // Cut to 32 bits, 4294967297 becomes 1, and so do the low bits of 2^63 + 1 and 2^64 + 1; a
    // reader that wrapped would show a polygon with vertex 1 as its third corner. The long runs of
    // zeros are the opposite case: over eighteen digits, but a value of 1 or 3, so the number of
    // digits alone must not decide that a number is too large.
    const struct {
        const char* label;
        const char* line;
        bool hidden;
    } cases[] = {
        {"plain", "f 1 2 3", false},
        {"leading zeros", "f 0001 02 3", false},
        {"more than eighteen digits of zeros", "f 000000000000000000001 2 0000000000000000000000003", false},
        {"signs", "f +1 +2 +3", false},
        {"text after the digits", "f 1x 2y 3z", false},
        {"eighteen digits", "f 1 2 100000000000000001", true},
        {"2^32 + 1", "f 1 2 4294967297", true},
        {"2^63 + 1", "f 1 2 9223372036854775809", true},
        {"2^64 + 1", "f 1 2 18446744073709551617", true},
        {"2^64 + 1 after leading zeros", "f 1 2 0000018446744073709551617", true},
    };
    for (const auto& c : cases) {
        GeometryPtr g = Block(std::string(kTriangle) + c.line);
        ASSERT_NE(g, nullptr) << c.label;
        ASSERT_EQ(g->polygonCount, 1) << c.label;
        const GeometryPolygon* p = GeometryPolygonAt(g.get(), 0);
        EXPECT_EQ((p->flags & kPolygonHidden) != 0, c.hidden) << c.label;
        if (c.hidden) continue;
        ASSERT_EQ(+p->cornerCount, 3) << c.label;
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(g->cornerVertexIndices[p->firstCorner + k], k) << c.label;
    }
}

TEST_F(InlineGeometryTest, MissingNumbersReadAsZero) {
    // A line short of numbers still adds its vertex, which keeps the numbering of the later ones
    // in step: three v lines give three vertices, even the bare one. The x in the third line is no
    // number and counts as missing.
    GeometryPtr g = Block("v 1\nv\nv 1 2 x\nvt 0.5\nvt\n");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertexCount, 3);
    EXPECT_EQ(g->vertices[0].x, 1.0f);
    EXPECT_EQ(g->vertices[0].y, 0.0f);
    EXPECT_EQ(g->vertices[0].z, 0.0f);
    EXPECT_EQ(g->vertices[1].x, 0.0f);
    EXPECT_EQ(g->vertices[2].y, 2.0f);
    EXPECT_EQ(g->vertices[2].z, 0.0f);
    ASSERT_NE(g->textureData, nullptr);
    ASSERT_EQ(g->textureData->textureVertexCount, 2);
    EXPECT_EQ(g->textureData->textureVertices[0].u, 0.5f);
    EXPECT_EQ(g->textureData->textureVertices[0].v, 0.0f);
    EXPECT_EQ(g->textureData->textureVertices[1].u, 0.0f);
}

TEST_F(InlineGeometryTest, CountLinesAreHintsThatKeepWhatWasRead) {
    // The counts come at awkward moments on purpose of the check: numbVerts 1 after two vertices
    // and numbElems 0 after a polygon must not shorten what is there, and the huge, overflowing
    // and negative ones must neither reserve that much nor fail.
    GeometryPtr g = Block("numbVerts 2\nv 0 0 0\nv 1 0 0\nnumbVerts 1\nv 0 1 0\n"
                          "numbVerts 2147483647\nnumbVerts 99999999999\nnumbVerts -7\n"
                          "numbElems 2147483647\nnumbSets 2147483647\nnumbTVerts -1\nnumbTSets 99999999999\n"
                          "f 1 2 3\nnumbElems 0\nnumbSets 1\nf 3 2 1\n");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 0);
    ASSERT_EQ(g->vertexCount, 3);
    EXPECT_EQ(g->vertices[2].y, 1.0f);
    EXPECT_EQ(g->polygonCount, 2);
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(g->textureData, nullptr);  // negative and overflowing counts make no texture data
    // Only three vertices and six corners were read, so a larger capacity comes from the count
    // lines. The bound is twice the ceiling and not the ceiling itself, which leaves room for an
    // array that grows beyond the reservation.
    EXPECT_LT(DynArray::Capacity(g->vertices), 2 * kCountReservationCeiling);
    EXPECT_LT(DynArray::Capacity(g->cornerVertexIndices), 2 * kCountReservationCeiling);
}

TEST_F(InlineGeometryTest, SmoothingGroups) {
    // The smoothing value stays in force until another s line changes it. The s 5 stands before
    // OFF so that the 0 of the third polygon must come from OFF and cannot be left over from the
    // earlier off.
    GeometryPtr g = Block(std::string(kTriangle) +
                          "s 3\nf 1 2 3\ns off\nf 1 2 3\ns 5\ns OFF\nf 1 2 3\ns 7\ns none\nf 1 2 3\n");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->polygonCount, 4);
    EXPECT_EQ(uint32_t{GeometryPolygonAt(g.get(), 0)->smoothing}, 3u);
    EXPECT_EQ(uint32_t{GeometryPolygonAt(g.get(), 1)->smoothing}, 0u);
    EXPECT_EQ(uint32_t{GeometryPolygonAt(g.get(), 2)->smoothing}, 0u);
    EXPECT_EQ(uint32_t{GeometryPolygonAt(g.get(), 3)->smoothing}, 7u);  // a word that is no number changes nothing
}

TEST_F(InlineGeometryTest, FortyGroupsGrowTheCapacity) {
    std::string groups = "g";
    for (int i = 0; i < 40; ++i) groups += " grp" + std::to_string(i);
    GeometryPtr g = Block(std::string(kTriangle) + groups + "\nf 1 2 3\ng hip\nf 1 2 3\ng\nf 1 2 3\n");
    ASSERT_NE(g, nullptr);
    // Membership is kept as one bit per group in 32-bit words. Forty groups need two words, so the
    // capacity is 64, which also has room for hip as the 41st.
    EXPECT_EQ(g->groupCapacity, 64);
    const GeometryPolygon* all = GeometryPolygonAt(g.get(), 0);
    // 40 is 32 + 8: the first word is full and the second has its low eight bits set, 0xFF.
    EXPECT_EQ(GetPolygonGroupWord(g.get(), all, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPolygonGroupWord(g.get(), all, 1), 0xFFu);
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "grp39", 0));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "hip", 0));
    // A g line replaces the current set and does not add to it, so the second polygon is in hip
    // and no longer in grp0.
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "hip", 1));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "grp0", 1));
    // A g line with no names empties the set, leaving the polygon in no group.
    const GeometryPolygon* none = GeometryPolygonAt(g.get(), 2);
    EXPECT_EQ(GetPolygonGroupWord(g.get(), none, 0), 0u);
    EXPECT_EQ(GetPolygonGroupWord(g.get(), none, 1), 0u);
}

TEST_F(InlineGeometryTest, TwoBlocksInARowCarryNothingOver) {
    GeometryPtr first = Block(std::string(kTriangle) + "usemtl skin\ns 4\ng hip\nf 1 2 3\n");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->materialCount, 2);
    EXPECT_STREQ(first->materials[1].name, "skin");
    EXPECT_EQ(int32_t{GeometryPolygonAt(first.get(), 0)->material}, 1);

    // Read for the same scene but with no usemtl, s or g line, so its polygon shows the state a
    // block starts with: material 0, smoothing 0 and no groups.
    GeometryPtr second = Block(std::string(kTriangle) + "f 1 2 3\n");
    ASSERT_NE(second, nullptr);
    const GeometryPolygon* p = GeometryPolygonAt(second.get(), 0);
    EXPECT_EQ(int32_t{p->material}, 0);
    EXPECT_STREQ(second->materials[0].name, "Preview");
    EXPECT_EQ(uint32_t{p->smoothing}, 0u);
    EXPECT_EQ(GetPolygonGroupWord(second.get(), p, 0), 0u);
}

TEST_F(InlineGeometryTest, ManyMaterialNamesEachKeepTheirFirstEntry) {
    // Every name once in order, then each again from the last back; a name
    // cut to the entry's field is the entry of its cut form.
    constexpr int32_t kNames = 50000;
    const std::string longName(kMaterialNameBytes + 8, 'x');
    std::string body = kTriangle;
    for (int32_t i = 0; i < kNames; ++i) body += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    for (int32_t i = kNames - 1; i >= 0; --i) body += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    // The two long names differ only in a final y that lies beyond the cut, so they share one
    // entry. Going back to Preview finds entry 0 again.
    body += "usemtl " + longName + "\nf 1 2 3\nusemtl " + longName + "y\nf 1 2 3\nusemtl Preview\nf 1 2 3\n";
    GeometryPtr g = Block(body);
    ASSERT_NE(g, nullptr);
    // The two extra entries are Preview at the front and the cut long name at the end.
    ASSERT_EQ(g->materialCount, kNames + 2);
    ASSERT_EQ(g->polygonCount, 2 * kNames + 3);
    EXPECT_STREQ(g->materials[0].name, "Preview");
    for (int32_t i = 0; i < kNames; ++i) {
        ASSERT_EQ(std::string(g->materials[i + 1].name), "m" + std::to_string(i));
        ASSERT_EQ(int32_t{GeometryPolygonAt(g.get(), i)->material}, i + 1);
        // The second pass runs backwards: the last name, i = 49999, is on polygon 50000 and the
        // first on polygon 99999. Both must lead to the entry made in the first pass, i + 1, as
        // Preview holds entry 0.
        ASSERT_EQ(int32_t{GeometryPolygonAt(g.get(), 2 * kNames - 1 - i)->material}, i + 1);
    }
    // One byte of the field goes to the terminating zero.
    EXPECT_EQ(std::string(g->materials[kNames + 1].name), longName.substr(0, kMaterialNameBytes - 1));
    EXPECT_EQ(int32_t{GeometryPolygonAt(g.get(), 2 * kNames)->material}, kNames + 1);
    EXPECT_EQ(int32_t{GeometryPolygonAt(g.get(), 2 * kNames + 1)->material}, kNames + 1);
    EXPECT_EQ(int32_t{GeometryPolygonAt(g.get(), 2 * kNames + 2)->material}, 0);
}

TEST_F(InlineGeometryTest, UnknownLinesAndCommentsAreSkipped) {
    // Several of these keywords begin like known ones, vn like v and usemap like usemtl, so the
    // whole word has to be compared. Were vn taken for v there would be four vertices, and a
    // commented f that was read would add a second polygon.
    GeometryPtr g = Block(std::string(kTriangle) +
                          "vn 0 0 1\no thing\nmtllib a.mtl\nusemap x\nc_interp 1\n# f 9 9 9\nbevel 1\nf 1 2 3\n");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertexCount, 3);
    EXPECT_EQ(g->polygonCount, 1);
}

TEST_F(InlineGeometryTest, GeomCustomGivesTheActorItsMesh) {
    // Set to something other than zero so that it would be noticed on the actor: if it were
    // applied, storageOffset.y would be 2.
    GetFileIoState().decodeOffset = Vec3{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(ReadText("{\nprop ball\n{\ngeomCustom\n{\nnumbVerts 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\n"
                       "f 1 2 3\n}\nhidden 1\n}\ndoc\n{\naddActor ball\n}\n}\n"),
              0);
    Actor* ball = scene_->FindActorByName("ball");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->geometry, nullptr);
    EXPECT_EQ(ball->geometry->vertexCount, 3);
    EXPECT_EQ(ball->geometry->polygonCount, 1);
    EXPECT_EQ(ball->geometrySourceKind, kGeometrySourceCustom);
    EXPECT_EQ(ball->storageOffset.y, 0.0f);  // stored with no offset
    EXPECT_TRUE(ball->flags & kActorHidden);  // the section goes on after the block
}

TEST_F(InlineGeometryTest, GeomCustomWithoutAnActorSkipsTheBlock) {
    KeywordReader reader;
    reader.scene = scene_.get();
    // The text starts with the line end because the keyword itself has already been read when this
    // function is called.
    StreamPtr stream = Over("\n{\nv 0 0 0\nf 1 1 1\n}\nnext\n");
    EXPECT_EQ(ReadGeomCustomKeyword(stream.get(), &reader, "geomCustom", nullptr, nullptr), nullptr);
    char token[16];
    // The v and f lines must be gone with the block, or the section would go on reading in the
    // middle of the mesh.
    ASSERT_TRUE(stream->ReadToken(token, sizeof token));
    EXPECT_STREQ(token, "next");
}

}  // namespace
