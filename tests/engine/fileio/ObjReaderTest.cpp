/*
 * Feeds small OBJ texts, written to files by the fixture, through LoadObjGeometry and checks the
 * Geometry that comes back: corner indices, polygon kinds, smoothing masks, groups, materials and
 * counts. Other tests call ReadObjStream and CountObjElements on streams directly. Many tests
 * build one text from a table, one polygon per row, so polygon i answers for row i and even a
 * rejected face must keep its place. The allocation budget, the array allocator, the out-of-memory
 * flag and the progress record are shared state; a test that changes one of the first three puts
 * it back before it ends.
 */
#include "engine/fileio/ObjReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/ObjWriter.h"
#include "engine/fileio/OpenStream.h"
#include "engine/math/GeometryGroups.h"
#include "engine/port/DynArray.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"

namespace {

// Three vertices, so that "f 1 2 3" appended to it is a valid face. It ends in a line end, which
// lets the tests append whole lines directly.
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// Cuts the polygon's share out of the mesh-wide normal index array. Normals use the same
// firstCorner and cornerCount as the vertex corners, so entry k belongs to corner k.
std::vector<int32_t> NormalCorners(const Geometry* g, int32_t polygon) {
    const GeometryPolygon* p = GeometryPolygonAt(g, polygon);
    return std::vector<int32_t>(g->cornerNormalIndices + p->firstCorner,
                                g->cornerNormalIndices + p->firstCorner + p->cornerCount);
}

// The conversion to bool reduces the masked flag to true or false, so the result doesn't depend on
// which bit kPolygonHidden occupies.
bool Hidden(const Geometry* g, int32_t polygon) { return GeometryPolygonAt(g, polygon)->flags & kPolygonHidden; }

std::vector<std::string> PolygonMaterials(const Geometry* g) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const uint16_t m = GeometryPolygonAt(g, i)->material;
        names.push_back(m < g->materialCount ? g->materials[m].name : "<none>");
    }
    return names;
}

// Fixture whose Load returns a mesh that the caller owns; the tests hand it to a MeshHolder or
// free it with FreeGeometry.
class ObjReaderTest : public FileIoTest {
protected:
    // Reads text as the file name through LoadObjGeometry.
    Geometry* Load(const std::string& text, const std::string& name = "m.obj", int32_t* status = nullptr) {
        // The path string lives until the end of this full expression, which covers the whole
        // load. Loading again under the same name reads the text of the latest Put.
        return LoadObjGeometry(Put(name, text).c_str(), nullptr, status);
    }
};

// Walks through the ways a corner can be written, v, v/t, v//n and v/t/n, with absolute and
// negative indices. File indices count from 1 and stored ones from 0; a negative one counts back
// from the elements read so far, so with three vertices -3 is position 0 and -1 is position 2.
TEST_F(ObjReaderTest, CornerForms) {
    // Three elements of each sort make every index from 1 to 3, and from -1 to -3, valid in all
    // three arrays.
    const std::string prefix =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";
    // Expected values are stored positions, not file indices. An empty textures list means that
    // the polygon has no texture corners; normals always has one entry per corner, 0 where the
    // corner names none.
    struct Case {
        const char* line;
        std::vector<int32_t> vertices;
        std::vector<int32_t> textures;
        std::vector<int32_t> normals;
    };
    const Case cases[] = {
        {"f 1 2 3", {0, 1, 2}, {}, {0, 0, 0}},
        {"f -3 -2 -1", {0, 1, 2}, {}, {0, 0, 0}},
        {"f +1 +2 +3", {0, 1, 2}, {}, {0, 0, 0}},
        {"f\t1\t2  3  ", {0, 1, 2}, {}, {0, 0, 0}},
        // Normals sit behind the default normal: index i is position i.
        {"f 1//1 2//2 3//3", {0, 1, 2}, {}, {1, 2, 3}},
        {"f 1//-1 2//-1 3//-1", {0, 1, 2}, {}, {3, 3, 3}},
        {"f 1/1 2/2 3/3", {0, 1, 2}, {0, 1, 2}, {0, 0, 0}},
        {"f 1/3/2 2/2/2 3/1/2", {0, 1, 2}, {2, 1, 0}, {2, 2, 2}},
        {"f 1/-1 2/-2 3/-3", {0, 1, 2}, {2, 1, 0}, {0, 0, 0}},
        // Further slashes end the texture part; the normal follows the last.
        {"f 1/1/1/3 2/2/2/3 3/3/3/3", {0, 1, 2}, {0, 1, 2}, {3, 3, 3}},
        {"f 1/ 2/ 3/", {0, 1, 2}, {}, {0, 0, 0}},
        {"f 1/2 2 3//2", {0, 1, 2}, {1}, {0, 0, 2}},
        {"f 1 2 3 # a trailing comment", {0, 1, 2}, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MeshHolder g(Load(prefix + c.line + "\n"));
        ASSERT_NE(g.get(), nullptr);
        ASSERT_EQ(g->polygonCount, 1);
        EXPECT_FALSE(Hidden(g.get(), 0));
        // The unary plus makes a promoted copy of the packed field: gtest takes its arguments by
        // reference, which must not be bound to a packed member, and a uint8_t would be printed as
        // a character.
        EXPECT_EQ(+GeometryPolygonAt(g.get(), 0)->kind, kPolygonFace);
        EXPECT_EQ(Corners(g.get(), 0), c.vertices);
        EXPECT_EQ(TextureCorners(g.get(), 0), c.textures);
        EXPECT_EQ(NormalCorners(g.get(), 0), c.normals);
        // Three "vn" lines plus the default normal at position 0.
        EXPECT_EQ(g->vertexNormalCount, 4);
    }
}

// Each keyword gives its own polygon kind, and the polygons keep the order of their lines whatever
// their kind.
TEST_F(ObjReaderTest, PolygonKinds) {
    MeshHolder g(Load(std::string(kTriangle) + "fo 1 2 3\nl 1 2\np 3\nf 1 2 3\n"));
    ASSERT_NE(g.get(), nullptr);
    ASSERT_EQ(g->polygonCount, 4);
    const uint8_t kinds[] = {kPolygonFaceOutline, kPolygonLine, kPolygonPoints, kPolygonFace};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(+GeometryPolygonAt(g.get(), i)->kind, kinds[i]) << i;
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{0, 1}));
    // File index 3 is stored as position 2; a single corner is enough for a "p" line.
    EXPECT_EQ(Corners(g.get(), 2), (std::vector<int32_t>{2}));
}

// Group number n gives the mask 1 << (n mod 32), except that 0 and "off" give no smoothing. So 3
// and 35 both give 8, while 32 gives 1 << 0 = 1 and is not the same as 0. The rows share one file
// and depend on their order, because a bare "s" returns to the last number read.
TEST_F(ObjReaderTest, SmoothingGroups) {
    // Each "s" line is followed by one face; the masks those faces get.
    struct Step {
        const char* line;
        uint32_t mask;
    };
    const Step steps[] = {
        {"", 0},          // before any "s" line
        {"s", 0},         // no number yet: no smoothing
        {"s 3", 8},
        {"s 35", 8},      // group numbers wrap at 32
        {"s off", 0},
        {"s 3", 8},
        {"s", 8},         // repeats the last number
        {"s 0", 0},
        {"s", 0},
        {"s 2", 4},
        {"s 32", 1},
        {"s OFFx", 1},    // not a number and not "off": the last number stays
    };
    std::string text = kTriangle;
    // The first row has no "s" text, so it adds a blank line before its face; blank lines must not
    // disturb the polygon count.
    for (const Step& s : steps) text += std::string(s.line) + "\nf 1 2 3\n";
    MeshHolder g(Load(text));
    ASSERT_NE(g.get(), nullptr);
    ASSERT_EQ(g->polygonCount, static_cast<int32_t>(std::size(steps)));
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        SCOPED_TRACE(steps[i].line);
        EXPECT_EQ(+GeometryPolygonAt(g.get(), i)->smoothing, steps[i].mask);
    }
}

// A "g" line replaces the current groups for the faces that follow and can name several at once. A
// bare "g" leaves them alone, while "g" with a blank behind it clears them, which is why the
// second face is still in "arm" and the third is in none.
TEST_F(ObjReaderTest, Groups) {
    MeshHolder g(Load(std::string(kTriangle) +
                      "g arm hand\nf 1 2 3\n"
                      "g\nf 1 2 3\n"       // one character: changes nothing
                      "g \nf 1 2 3\n"      // a "g" line without names: no group
                      "g\tleg\r\nf 1 2 3\n"
                      "g twentycharactersxyz\nf 1 2 3\n"));
    ASSERT_NE(g.get(), nullptr);
    ASSERT_EQ(g->polygonCount, 5);
    struct Expect {
        const char* group;
        std::vector<bool> member;
    };
    // "leg" is found without the carriage return that ended its line, and the tab counts as a
    // separator. The long name is looked up by its first 15 characters, the part that is stored.
    const Expect expects[] = {
        {"arm", {true, true, false, false, false}},
        {"hand", {true, true, false, false, false}},
        {"leg", {false, false, false, true, false}},
        {"twentycharacter", {false, false, false, false, true}},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.group);
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(IsPolygonInGroup(g.get(), e.group, i), e.member[static_cast<size_t>(i)]) << i;
    }
}

// "first" and n0 to n32 make 34 groups, more than the 32 slots a mesh starts with, so the capacity
// doubles once to 64. The 33rd group, n31, falls in the middle of the second "g" line.
TEST_F(ObjReaderTest, GroupCapacityGrowsWithTheCurrentGroups) {
    std::string text = std::string(kTriangle) + "g first\nf 1 2 3\ng";
    for (int i = 0; i < 33; ++i) text += " n" + std::to_string(i);
    text += "\nf 1 2 3\n";
    MeshHolder g(Load(text));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->groupCapacity, 64);
    // Growing must keep memberships given earlier and must not add the new groups to a face that
    // was read before them.
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "first", 0));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "n32", 0));
    for (int i = 0; i < 33; ++i) EXPECT_TRUE(IsPolygonInGroup(g.get(), ("n" + std::to_string(i)).c_str(), 1)) << i;
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "first", 1));
}

TEST_F(ObjReaderTest, Materials) {
    {
        // Only the first word after "usemtl" is the name, so "cloth extra words" is stored as
        // "cloth". Naming "skin" again finds its first entry and adds none.
        MeshHolder g(Load(std::string(kTriangle) +
                          "usemtl skin\nf 1 2 3\nusemtl cloth extra words\nf 1 2 3\nusemtl skin\nf 1 2 3\n"
                          "usemtl never\nusemtl last\nusemtl\nf 1 2 3\n"));
        ASSERT_NE(g.get(), nullptr);
        // "never" names no polygon and is dropped; "usemtl" without a name
        // keeps the current material.
        ASSERT_EQ(g->materialCount, 3);
        EXPECT_STREQ(g->materials[0].name, "skin");
        EXPECT_STREQ(g->materials[1].name, "cloth");
        EXPECT_STREQ(g->materials[2].name, "last");
        // "last" is the fourth name read but has index 2: dropping "never" closes the gap, and the
        // polygon's index has to be renumbered along with the table.
        const uint16_t expected[] = {0, 1, 0, 2};
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(+GeometryPolygonAt(g.get(), i)->material, expected[i]) << i;
    }
    {
        // Without "usemtl" every polygon uses the one material "Preview".
        MeshHolder g(Load(std::string(kTriangle) + "f 1 2 3\nf 3 2 1\n"));
        ASSERT_NE(g.get(), nullptr);
        ASSERT_EQ(g->materialCount, 1);
        EXPECT_STREQ(g->materials[0].name, "Preview");
        EXPECT_EQ(+GeometryPolygonAt(g.get(), 1)->material, 0);
    }
    {
        // A name far longer than any field is cut where the mesh stores it.
        const std::string name(5000, 'm');
        MeshHolder g(Load(std::string(kTriangle) + "usemtl " + name + "\nf 1 2 3\n"));
        ASSERT_NE(g.get(), nullptr);
        ASSERT_EQ(g->materialCount, 1);
        // The field's size includes the terminating zero, hence one character less than
        // kMaterialNameBytes.
        EXPECT_EQ(std::string(g->materials[0].name), name.substr(0, kMaterialNameBytes - 1));
    }
}

// Covers names that differ between the file and the table: cut names, missing names, the "Preview"
// default and the limit of the table. The results are compared by name per polygon, so the order
// of the table's entries does not matter here.
TEST_F(ObjReaderTest, MaterialNamesFromOutsideFiles) {
    const std::string face = "f 1 2 3\n";
    const std::string longName = "a_material_name_longer_than_31_chars";
    // As many distinct names as a polygon's 16-bit field can name, and one more.
    std::string fullTable = kTriangle;
    // m0 to m65534 are 65,535 names; "last" makes 65,536, which still has an index in 16 bits, 0
    // to 65535.
    for (int k = 0; k < 65535; ++k) fullTable += "usemtl m" + std::to_string(k) + "\n";
    // Built from fullTable before the next statement adds "last" and a face to it. With m65535
    // added, "last" becomes the 65,537th name. The limit applies while names are read, so it is
    // reached although a single one of them is used.
    const std::string oneTooMany = fullTable + "usemtl m65535\nusemtl last\n" + face;
    fullTable += "usemtl last\n" + face;
    struct Case {
        const char* label;
        std::string text;
        int32_t status;
        std::vector<std::string> materials;  // per polygon
    };
    const Case cases[] = {
        {"a name over 31 bytes matches its stored copy",
         kTriangle + ("usemtl " + longName + "\n" + face) + ("usemtl " + longName + "\n" + face) +
             ("usemtl " + longName + "\n" + face),
         kObjReadOk, std::vector<std::string>(3, longName.substr(0, 31))},
        {"names equal in their first 31 bytes are one entry",
         kTriangle + ("usemtl " + longName + "_one\n" + face) + ("usemtl " + longName + "_two\n" + face), kObjReadOk,
         std::vector<std::string>(2, longName.substr(0, 31))},
        {"faces before the first usemtl take Preview",
         kTriangle + face + "usemtl red\n" + face, kObjReadOk, {"Preview", "red"}},
        {"a material named before the first face", kTriangle + ("usemtl red\n" + face) + "usemtl blue\n" + face,
         kObjReadOk, {"red", "blue"}},
        {"a later usemtl Preview is the same entry", kTriangle + face + "usemtl Preview\n" + face, kObjReadOk,
         {"Preview", "Preview"}},
        {"a usemtl without a name keeps the current material",
         kTriangle + ("usemtl red\n" + face) + ("usemtl\n" + face) + ("usemtl \t\n" + face), kObjReadOk,
         {"red", "red", "red"}},
        {"in a file that starts with our writer's header it names the material \"\"",
         std::string(kObjWriterHeader) + "    3\n" + kTriangle + ("usemtl red\n" + face) + ("usemtl \n" + face) +
             ("usemtl\n" + face) + face,
         kObjReadOk, {"red", "", "", ""}},
        {"the header counts only on the first line",
         kTriangle + std::string(kObjWriterHeader) + "    3\n" + ("usemtl red\n" + face) + ("usemtl \n" + face),
         kObjReadOk, {"red", "red"}},
        {"65,536 materials fit", fullTable, kObjReadOk, {"last"}},
        {"the 65,537th material is an error, not a wrap", oneTooMany, kObjReadTooManyMaterials, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A start value that differs from the expected codes shows that the load wrote the status
        // itself.
        int32_t status = 99;
        MeshHolder g(Load(c.text, "m.obj", &status));
        EXPECT_EQ(status, c.status);
        if (c.status != kObjReadOk) {
            EXPECT_EQ(g.get(), nullptr);
            continue;
        }
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(PolygonMaterials(g.get()), c.materials);
        // Unused entries are dropped, so one entry per distinct name used.
        std::vector<std::string> distinct;
        // Gathers the distinct names the polygons should use; the full table, for instance,
        // shrinks from 65,536 entries to the single "last".
        for (const std::string& m : c.materials)
            if (std::find(distinct.begin(), distinct.end(), m) == distinct.end()) distinct.push_back(m);
        EXPECT_EQ(g->materialCount, static_cast<int32_t>(distinct.size()));
    }
}

// Reads the same texts under different budgets. Passing the budget has to end the read with
// kObjReadNoMemory and a null mesh, with every array it made freed again.
TEST_F(ObjReaderTest, AReadStopsAtItsAllocationBudgetAndKeepsNothing) {
    // 4,096 groups and 2,000 faces: one group set of 4,096 slots (16 KB) that
    // every face names, not 2,000 records of 531 bytes (1 MB).
    std::string wide = std::string(kTriangle) + "g";
    // Puts all the names on one "g" line, so the faces that follow share a single membership.
    for (int k = 0; k < kObjMaxGroups; ++k) wide += " g" + std::to_string(k);
    wide += "\n";
    for (int k = 0; k < 2000; ++k) wide += "f 1 2 3\n";
    // 300 distinct memberships of 1,000 groups each: 1.2 MB of group sets,
    // each charged as it is made.
    std::string distinct = kTriangle;
    // Line n names groups n to n + 999, so neighbouring lines differ by one name at each end. No
    // two memberships are equal and none of the sets can be shared.
    for (int line = 0; line < 300; ++line) {
        distinct += "g";
        for (int k = 0; k < 1000; ++k) distinct += " g" + std::to_string((line + k) % kObjMaxGroups);
        distinct += "\nf 1 2 3\n";
    }
    // One line of 100,000 corners: 200 KB of text, 800 KB of corner indices.
    std::string corners = std::string(kTriangle) + "f";
    // Every corner repeats vertex 1. What is measured is the memory the corners need, which is
    // spent before it could matter that the face is useless.
    for (int k = 0; k < 100000; ++k) corners += " 1";
    corners += "\n";
    // The line is a comment and adds nothing to the mesh, yet holding it takes about 100 KB: over
    // a 64 KB budget and well within 1,024 KB.
    const std::string longComment = std::string(kTriangle) + "# " + std::string(100000, 'x') + "\nf 1 2 3\n";
    const std::string cube =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\ng a b\nusemtl m\nf 1/1/1 2/2/1 3/1/1 4/2/1\n";
    constexpr int64_t kKilobyte = 1024;
    // text is a reference to one of the strings above, which therefore must outlive the table; the
    // large texts are not copied per case.
    struct Case {
        const char* label;
        const std::string& text;
        int64_t budget;
        int32_t status;
    };
    const Case cases[] = {
        {"many groups, then many faces", wide, 512 * kKilobyte, kObjReadOk},
        {"many distinct wide memberships", distinct, 512 * kKilobyte, kObjReadNoMemory},
        {"the same under the default budget", distinct, kReadBudgetBytes, kObjReadOk},
        {"one line of many corners", corners, 512 * kKilobyte, kObjReadNoMemory},
        {"a line longer than the budget", longComment, 64 * kKilobyte, kObjReadNoMemory},
        {"the same with the budget raised", longComment, 1024 * kKilobyte, kObjReadOk},
        {"an ordinary mesh under a small budget", cube, 64 * kKilobyte, kObjReadOk},
    };
    // Counts the live arrays during the loop. The allocator that was installed before is kept in
    // previous and put back after it.
    const ArrayAllocator counting = CountingAllocator::Table();
    ArrayAllocator previous;
    SetArrayAllocator(&counting, &previous);
    // The loop uses EXPECT and no ASSERT: an ASSERT would return from the test at once and leave
    // the counting allocator and a small budget in place for the tests that follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetReadBudget(c.budget);
        const std::string path = Put("b.obj", c.text);
        // Starts the count at zero just before the load, so it covers this load's arrays alone.
        CountingAllocator::live = 0;
        int32_t status = 99;
        // Held as a plain pointer because it has to be freed before the live count is checked; a
        // MeshHolder would free it at the end of the scope, too late. In the failing cases
        // FreeGeometry is given null.
        Geometry* g = LoadObjGeometry(path.c_str(), nullptr, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(g != nullptr, c.status == kObjReadOk);
        FreeGeometry(g);
        EXPECT_EQ(CountingAllocator::live, 0);  // nothing half-built is left behind
        EXPECT_EQ(OutOfMemoryFlag(), 0);  // a spent budget is not a memory failure
    }
    SetArrayAllocator(&previous, nullptr);
    // A budget of 0 selects the default again, as the next line confirms.
    SetReadBudget(0);
    EXPECT_EQ(GetReadBudget(), kReadBudgetBytes);
}

// A bad vertex index hides the whole polygon, while a bad normal or texture index costs only that
// data. A face that names a vertex twice, "f 1 1 2", is hidden too.
TEST_F(ObjReaderTest, IndicesOutsideTheArraysAreNeverUsed) {
    struct Case {
        const char* line;
        bool hidden;
        std::vector<int32_t> normals;  // when visible
        size_t textureCorners;         // when visible
    };
    const Case cases[] = {
        {"f 1 2 3", false, {0, 0, 0}, 0},
        {"f 1 2 4", true, {}, 0},
        {"f 0 1 2", true, {}, 0},
        {"f -4 1 2", true, {}, 0},
        {"f 99999999999 1 2", true, {}, 0},
        {"f -99999999999999999999999 1 2", true, {}, 0},
        {"f 1 x 2", true, {}, 0},
        {"f 1 1 2", true, {}, 0},
        // A normal index outside the normals falls back to the default
        // normal; texture indices outside the texture vertices drop the
        // polygon's texture corners. The polygon stays.
        {"f 1//7 2//1 3//-9", false, {0, 1, 0}, 0},
        {"f 1/9 2/1 3/1", false, {0, 0, 0}, 0},
        {"f 1/1 2/2 3/1", false, {0, 0, 0}, 3},
    };
    // Three vertices, one normal and two texture vertices: "f 1 2 4" is one past the end and "f -4
    // 1 2" one before the start. In "f 1//7 2//1 3//-9" just the middle normal exists, which gives
    // 0, 1, 0.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 1\n";
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    MeshHolder g(Load(text));
    ASSERT_NE(g.get(), nullptr);
    // Hidden polygons stay in the array; if they were removed, polygon i would no longer belong to
    // row i.
    ASSERT_EQ(g->polygonCount, static_cast<int32_t>(std::size(cases)));
    // Texture polygons are matched to polygons by index, so a polygon whose texture corners were
    // dropped still has an entry, an empty one.
    ASSERT_EQ(g->textureData->texturePolygonCount, g->polygonCount);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Hidden(g.get(), i), c.hidden);
        if (c.hidden) {
            // No later pass can read through a hidden polygon's corners.
            for (int32_t v : Corners(g.get(), i)) EXPECT_TRUE(v >= 0 && v < g->vertexCount);
            continue;
        }
        EXPECT_EQ(NormalCorners(g.get(), i), c.normals);
        EXPECT_EQ(TextureCorners(g.get(), i).size(), c.textureCorners);
    }
    EXPECT_EQ(ValidateGeometry(g.get()), 0);  // the mesh is already sound
}

// Two polygons are read before there is any texture data. They need empty texture polygons
// afterwards, or the corners of the third polygon would end up with the first.
TEST_F(ObjReaderTest, FacesBeforeTheFirstTextureVertexKeepThePairing) {
    MeshHolder g(Load(std::string(kTriangle) +
                      "f 1 2 3\nl 1 2\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\nf 3/3 2/2 1/1\n"));
    ASSERT_NE(g.get(), nullptr);
    ASSERT_EQ(g->polygonCount, 4);
    ASSERT_NE(g->textureData, nullptr);
    ASSERT_EQ(g->textureData->texturePolygonCount, 4);
    EXPECT_TRUE(TextureCorners(g.get(), 0).empty());
    EXPECT_TRUE(TextureCorners(g.get(), 1).empty());
    EXPECT_EQ(TextureCorners(g.get(), 2), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(TextureCorners(g.get(), 3), (std::vector<int32_t>{2, 1, 0}));
}

// Numbers that are absent or unreadable become 0, and reading a line's numbers stops at the first
// bad one: "v 1 abc 3" gives 1, 0, 0 and not 1, 0, 3. A comma is no decimal point, so "1,5" ends
// the line's numbers after the 1.
TEST_F(ObjReaderTest, ElementLinesReadTheirOwnNumbers) {
    struct Case {
        const char* line;
        Vec3 vertex;
    };
    // Each case follows a vertex (9, 9, 9), whose numbers must not leak.
    const Case cases[] = {
        {"  v 1 2 3", {1, 2, 3}},
        {"\tv\t4\t5\t6", {4, 5, 6}},
        {"v 1 2", {1, 2, 0}},
        {"v ", {0, 0, 0}},
        {"v 1 abc 3", {1, 0, 0}},
        {"v 1e2 -2.5E-1 +3", {100, -0.25f, 3}},
        {"v .8e-001 -.7e+02 5.", {0.08f, -70, 5}},
        {"v 1,5 2 3", {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each short line follows a full one of its kind, so a value left over from the line
        // before would show as 9, 7 or 8 where 0 is expected.
        MeshHolder g(Load(std::string("v 9 9 9\n") + c.line + "\nvt 7 7\nvt 0.5\nvn 8 8 8\nvn 0 1\n"));
        ASSERT_NE(g.get(), nullptr);
        ASSERT_EQ(g->vertexCount, 2);
        // Compared exactly: ".8e-001" must round to the same float as the literal 0.08f.
        EXPECT_EQ(g->vertices[1].x, c.vertex.x);
        EXPECT_EQ(g->vertices[1].y, c.vertex.y);
        EXPECT_EQ(g->vertices[1].z, c.vertex.z);
        ASSERT_EQ(g->textureData->textureVertexCount, 2);
        EXPECT_EQ(g->textureData->textureVertices[1].u, 0.5f);
        EXPECT_EQ(g->textureData->textureVertices[1].v, 0.0f);
        // The default normal and two from the file, so the short "vn 0 1" sits at position 2.
        ASSERT_EQ(g->vertexNormalCount, 3);
        EXPECT_EQ(g->vertexNormals[2].x, 0.0f);
        EXPECT_EQ(g->vertexNormals[2].y, 1.0f);
        EXPECT_EQ(g->vertexNormals[2].z, 0.0f);
    }
    // A number beyond single precision saturates instead of failing.
    MeshHolder g(Load("v 1e60 -1e60 1e-60\n"));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->vertices[0].x, HUGE_VALF);
    EXPECT_EQ(g->vertices[0].y, -HUGE_VALF);
    EXPECT_EQ(g->vertices[0].z, 0.0f);
}

// A long line must neither be cut nor split. A cut would lose the last corners or groups, which is
// why the checks look at the last corner and at grp399.
TEST_F(ObjReaderTest, LinesOfAnyLengthAreReadWhole) {
    const int kCorners = 1500;  // about 7,000 characters on one line
    std::string text;
    for (int i = 0; i < kCorners; ++i) text += "v " + std::to_string(i) + " 0 0\n";
    std::string face = "f";
    for (int i = 1; i <= kCorners; ++i) face += " " + std::to_string(i);
    text += face + "\n";
    std::string group = "g";
    for (int i = 0; i < 400; ++i) group += " grp" + std::to_string(i);
    // The 400 names are read on one line and belong to the second face alone.
    text += group + "\nf 1 2 3\n";
    MeshHolder g(Load(text));
    ASSERT_NE(g.get(), nullptr);
    ASSERT_EQ(g->polygonCount, 2);
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 0)->cornerCount, kCorners);
    EXPECT_EQ(Corners(g.get(), 0).back(), kCorners - 1);
    EXPECT_FALSE(Hidden(g.get(), 0));
    // 32, 64, 128, 256, 512: four doublings until 400 groups fit.
    EXPECT_EQ(g->groupCapacity, 512);  // doubled from 32 as the slots filled
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "grp399", 1));
}

TEST_F(ObjReaderTest, GroupsBeyondTheLimitAreLeftOut) {
    // Far more distinct names than a mesh may hold: the first kObjMaxGroups
    // become groups, the rest are left out, and the polygons load.
    const int kNames = kObjMaxGroups + 1000;
    std::string text = std::string(kTriangle) + "g";
    for (int i = 0; i < kNames; ++i) text += " g" + std::to_string(i);
    // Past the limit, names already known still work. "g g0 g5000" puts its face in g0 and ignores
    // the other name, and g4095, the last one that fitted, can be named again.
    text += "\nf 1 2 3\ng g0 g5000\nf 3 2 1\ng g4095\nf 1 3 2\n";
    MeshHolder g(Load(text));
    ASSERT_NE(g.get(), nullptr);
    // The capacity stops exactly at the limit and doesn't double once more for the names left out.
    EXPECT_EQ(g->groupCapacity, kObjMaxGroups);
    ASSERT_EQ(g->polygonCount, 3);
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g0", 0));
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g4095", 0));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "g4096", 0));
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g0", 1));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "g4095", 1));
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g4095", 2));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "g0", 2));
}

// A polygon names its groups through the mesh's group sets, one per distinct
// membership: the record stays 23 bytes with 4,096 groups, and the faces of
// one "g" line share one set.
TEST_F(ObjReaderTest, FacesOfOneMembershipShareOneGroupSet) {
    // Groups g0..g4095 named in turn, one "g" line per three faces; the last
    // lines repeat memberships already met ("g g1" alone, "g g7 g2" in
    // another order and with a repeated name), then "g " names none (a bare
    // "g" is a one-character line, which is skipped).
    std::string text = kTriangle;
    // Three faces per line make face f a member of group f / 3. The names appear in ascending
    // order, so gk takes slot k, which the check of the group word below relies on.
    for (int k = 0; k < kObjMaxGroups; ++k) text += "g g" + std::to_string(k) + "\nf 1 2 3\nf 2 3 1\nf 3 1 2\n";
    text += "g g2 g7 g2\nf 1 2 3\ng g1\nf 1 2 3\ng g7 g2\nf 1 2 3\ng \nf 1 2 3\n";
    MeshHolder g(Load(text));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->groupCapacity, kObjMaxGroups);
    EXPECT_EQ(DynArray::ElementSize(g->polygons), kGeometryPolygonBytes);
    // Three faces for each group and four from the closing lines: 3 * 4096 + 4 = 12292.
    const int32_t faces = 3 * kObjMaxGroups + 4;
    ASSERT_EQ(g->polygonCount, faces);
    // The empty set, one per single group, and {g2, g7}.
    EXPECT_EQ(GeometryGroupSetCount(g.get()), 1 + kObjMaxGroups + 1);
    // The first and last face of g0, then the middle face of g4095: 3 * 4095 + 1 = 12286, and
    // 12286 / 3 = 4095.
    for (int32_t face : {0, 2, 3 * 4095 + 1}) {
        const std::string group = "g" + std::to_string(face / 3);
        SCOPED_TRACE(group);
        EXPECT_TRUE(IsPolygonInGroup(g.get(), group.c_str(), face));
        EXPECT_EQ(GetGeometryGroupSet(g.get(), GeometryPolygonAt(g.get(), face)->groupSet).count, 1);
    }
    // Index of the first face after the loop, the one under "g g2 g7 g2". The faces at pair + 1 to
    // pair + 3 belong to the three "g" lines after it.
    const int32_t pair = 3 * kObjMaxGroups;
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g2", pair) && IsPolygonInGroup(g.get(), "g7", pair));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "g1", pair));
    // Slots 2 and 7 are bits 2 and 7 of word 0, 4 + 128 = 132. The name given twice sets its bit
    // once.
    EXPECT_EQ(GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), pair), 0), (1u << 2) | (1u << 7));
    EXPECT_EQ(GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), pair), 1), 0u);
    // Packed fields are copied out before gtest binds references to them.
    auto set = [&](int32_t p) -> uint32_t { return GeometryPolygonAt(g.get(), p)->groupSet; };
    // Face 3 was the first one under "g g1", so a membership met again thousands of faces later
    // gets the set made for it then.
    EXPECT_EQ(set(pair + 1), set(3));  // g1
    // "g g7 g2" finds the set of "g g2 g7 g2": neither order nor repetition makes a new
    // membership.
    EXPECT_EQ(set(pair + 2), set(pair));
    EXPECT_EQ(set(pair + 3), kNoGroupSet);
    EXPECT_EQ(ValidateGeometry(g.get()), kGeometryValid);
}

// The same seven lines are joined with different line ends. The backslash continues the third
// vertex on the next line, whose "0" is its z, and it must do so before a line end of one byte or
// of two. The byte 0xFF in the comment must not end the reading.
TEST_F(ObjReaderTest, LineEndsAndOddBytes) {
    const char* const body[] = {"v 0 0 0", "v 1 0 0", "v 0 1 \\", "0", "# \xFF comment", "vt 0 0", "f 1/1 2/1 3/1"};
    struct Case {
        const char* label;
        const char* end;
        bool finalEnd;
    };
    const Case cases[] = {
        {"LF", "\n", true},       {"CR", "\r", true},          {"CR LF", "\r\n", true},
        {"LF CR", "\n\r", true},  {"no final line end", "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text;
        for (size_t i = 0; i < std::size(body); ++i) {
            text += body[i];
            // Without a final line end the face is the unterminated line, so it has to be read
            // although the input stops right behind its last corner.
            if (c.finalEnd || i + 1 < std::size(body)) text += c.end;
        }
        MeshHolder g(Load(text));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(g->vertexCount, 3);
        EXPECT_EQ(g->vertices[2].z, 0.0f);
        EXPECT_EQ(g->vertices[2].y, 1.0f);
        ASSERT_EQ(g->polygonCount, 1);
        EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(g->textureData->textureVertexCount, 1);
    }
}

// If the named file isn't there, the loader tries the same path with .obj and .obz exchanged.
// Whether the content is compressed doesn't follow from the extension: gzip data under .obj loads
// as well.
TEST_F(ObjReaderTest, CompressedFilesAndTheTwinRetry) {
    // Folders a and c hold only the .obz and folder b only the .obj, so a load there under the
    // other name depends on the second try.
    const std::string text = std::string(kTriangle) + "f 1 2 3\n";
    folder_.MakeFile("a/model.obz", Gzip(text));
    folder_.MakeFile("b/model.obj", text);
    folder_.MakeFile("c/model.obz", Gzip(text));
    folder_.MakeFile("d/model.obj", Gzip(text));  // compressed under the plain name
    folder_.MakeFile("e/model.daz", text);
    struct Case {
        const char* path;
        bool loads;
    };
    const Case cases[] = {
        {"a\\model.obj", true},   // the twin is read
        {"b\\model.obz", true},   // and the other way round
        {"c\\model.OBJ", false},  // the extension must match exactly
        {"d\\model.obj", true},
        {"e\\model.dat", false},  // other extensions have no twin
        {"f\\model.obj", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MeshHolder g(LoadObjGeometry(folder_.Win(c.path).c_str()));
        EXPECT_EQ(g.get() != nullptr, c.loads);
        if (g.get()) {
            EXPECT_EQ(g->vertexCount, 3);
            EXPECT_EQ(g->polygonCount, 1);
        }
    }
    // A null path gives a null mesh, without a file being looked for.
    EXPECT_EQ(LoadObjGeometry(nullptr), nullptr);
}

// Damage that shows only late in a compressed file must still fail the load, although many good
// lines were already read by then; a partial mesh must not come back.
TEST_F(ObjReaderTest, BrokenCompressedFilesFail) {
    std::string text;
    // Thousands of vertices give the decompressor plenty of output before it reaches the damage.
    for (int i = 0; i < 3000; ++i) text += "v " + std::to_string(i) + " 1 2\n";
    text += "f 1 2 3\n";
    const std::string good = Gzip(text);
    std::string corrupt = good;
    // A gzip stream ends with a 4-byte CRC and a 4-byte length, so the fifth byte from the end is
    // the last one of the CRC. All the text unpacks correctly and the checksum alone is wrong.
    corrupt[good.size() - 5] ^= 0x20;
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() * 2 / 3)},
        {"no trailer", good.substr(0, good.size() - 8)},
        {"corrupt", corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Load(c.bytes, "broken.obz"), nullptr);
    }
    // The undamaged bytes load, so the failures above come from the damage and not from the text.
    MeshHolder g(Load(good, "fine.obz"));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->vertexCount, 3000);
}

// The progress callback receives nothing but the fraction, so what it records and when it cancels
// are kept in globals, which the test resets before each load.
std::vector<float> gReported;
// Number of the call that cancels, counted from 1. No count equals -1, so that value lets the read
// run to its end.
int32_t gCancelAt = -1;

// Records the fraction first and then compares the count, so the call that cancels is itself among
// the reported ones.
int32_t RecordProgress(float fraction) {
    gReported.push_back(fraction);
    return static_cast<int32_t>(gReported.size()) == gCancelAt ? kObjCancelRead : 0;
}

TEST_F(ObjReaderTest, ProgressIsReportedAboutTenTimesAndCanCancel) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "v " + std::to_string(i) + " 0 0\n";
    // Faces over vertices 1 2 3, 4 5 6 and so on, 1,666 in all; the condition keeps the last index
    // within the 5,000 vertices.
    for (int i = 1; i + 2 <= 5000; i += 3)
        text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    // Run once on plain and once on compressed text: both must report rising fractions that do not
    // pass 1.
    for (const char* name : {"p.obj", "p.obz"}) {
        SCOPED_TRACE(name);
        const std::string bytes = std::string(name) == "p.obz" ? Gzip(text) : text;
        gReported.clear();
        gCancelAt = -1;
        MeshHolder g(LoadObjGeometry(Put(name, bytes).c_str(), RecordProgress));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_GE(gReported.size(), 8u);
        EXPECT_LE(gReported.size(), 10u);
        for (size_t i = 1; i < gReported.size(); ++i) EXPECT_GT(gReported[i], gReported[i - 1]);
        EXPECT_LE(gReported.back(), 1.0f);

        gReported.clear();
        gCancelAt = 3;
        int32_t status = 99;
        // Reads the file written above once more. Exactly three reports show that the read stopped
        // at the cancelling call and did not call back again.
        EXPECT_EQ(LoadObjGeometry(folder_.Win(name).c_str(), RecordProgress, &status), nullptr);
        EXPECT_EQ(gReported.size(), 3u);
        EXPECT_EQ(status, kObjReadCancelled);
    }
}

// Counting goes by less than the full keyword: "vp" adds to the vertices and "lod" to the
// polygons. The polygon case therefore has 3 + 4 + 2 + 1 + 1 = 11 corners in 5 polygons. A lone
// "v" or "f" is skipped, while "f" with a blank behind it counts as a polygon without corners.
TEST_F(ObjReaderTest, CountObjElements) {
    struct Case {
        const char* label;
        const char* text;
        int32_t vertices, corners, polygons, normals, textures;
    };
    const Case cases[] = {
        {"empty", "", 0, 0, 0, 0, 0},
        {"elements", "v 1 2 3\nv 1 2 3\nvt 0 0\nvn 0 0 1\nvn 0 0 1\nvp 1\n", 3, 0, 0, 2, 1},
        {"polygons", "f 1 2 3\nfo 1 2 3 4\nl 1 2\np 1\nlod 1\n", 0, 11, 5, 0, 0},
        {"skipped lines", "# v 1 2 3\n#f 1 2 3\nv\nf\n  \n\n", 0, 0, 0, 0, 0},
        {"leading blanks", "  v 1 2 3\n\tf 1 2 3 # c\n", 1, 3, 1, 0, 0},
        {"polygon without corners", "f \n", 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s(OpenStream(Put("count.obj", c.text).c_str(), kStreamRead, 0));
        ASSERT_NE(s, nullptr);
        // Starting at -1 shows that each count is written, including those that are 0.
        int32_t v = -1, k = -1, p = -1, n = -1, t = -1;
        CountObjElements(s.get(), &v, &k, &p, &n, &t);
        EXPECT_EQ(v, c.vertices);
        EXPECT_EQ(k, c.corners);
        EXPECT_EQ(p, c.polygons);
        EXPECT_EQ(n, c.normals);
        EXPECT_EQ(t, c.textures);
    }
    int32_t v = -1, k = -1, p = -1, n = -1, t = -1;
    CountObjElements(nullptr, &v, &k, &p, &n, &t);
    // Without a stream all five counts are set to 0; any left at -1 would make the sum negative.
    EXPECT_EQ(v + k + p + n + t, 0);
}

// Keeps two failures apart: a stream that is null or open for writing gives kObjReadStreamError, a
// path that leads to no file gives kObjReadNotFound.
TEST_F(ObjReaderTest, StreamsThatCannotBeReadGiveNull) {
    int32_t status = 99;
    EXPECT_EQ(ReadObjStream(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, kObjReadStreamError);
    // A stream opened for writing cannot be read or rewound.
    StreamPtr w(OpenStream(folder_.Win("w.obj").c_str(), kStreamWrite, 0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ReadObjStream(w.get(), nullptr, &status), nullptr);
    EXPECT_EQ(status, kObjReadStreamError);
    StreamPtr z(OpenStream(folder_.Win("w.obz").c_str(), kStreamWrite, 1));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(ReadObjStream(z.get(), nullptr, &status), nullptr);
    EXPECT_EQ(status, kObjReadStreamError);
    // Neither none.obj nor its .obz twin exists, so the second try fails as well.
    EXPECT_EQ(LoadObjGeometry(folder_.Win("none.obj").c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, kObjReadNotFound);
}

TEST_F(ObjReaderTest, AFailedAllocationGivesNull) {
    // Sets the engine's flag by hand, so the load meets a memory failure without one having to
    // happen. The text itself is valid.
    OutOfMemoryFlag() = 1;
    int32_t status = 99;
    EXPECT_EQ(Load(std::string(kTriangle) + "f 1 2 3\n", "m.obj", &status), nullptr);
    EXPECT_EQ(status, kObjReadNoMemory);
    // The flag is global and would make later loads fail if it stayed set.
    OutOfMemoryFlag() = 0;
}

}  // namespace
