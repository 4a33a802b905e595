/*
 * Checks the named polygon groups of a mesh: how names are normalised and stored in slots, how the
 * slot table grows, and how polygons join and leave groups. A group is addressed by a word number
 * and a one-bit mask, 32 slots to a word, and a zero mask means that there is no such group.
 * Polygons do not hold these bits themselves but the number of a shared group set, so changing a
 * membership means pointing the polygon at another set. The last tests use groups to select
 * polygons for material changes and for reversing their corners.
 */
#include "engine/math/GeometryGroups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/math/GeometryMaterials.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryGroupsTest = MathTest;

// Two-byte characters: lead bytes 0x81 to 0x9F, as on a Japanese code page.
bool TestLeadByte(uint8_t c) { return c >= 0x81 && c <= 0x9F; }

// The triangles all use the same corners, since these tests are about group membership and not
// shape.
Geometry* NewTriangles(int32_t count) {
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    for (int32_t i = 0; i < count; ++i) AddPolygon(g, {0, 1, 2});
    return g;
}

TEST(NormalizeGroupName, DropsBlanksAndCutsAt15Bytes) {
    struct Case {
        const char* label;
        const char* in;
        const char* out;
    } cases[] = {
        {"blank inside", "left arm", "leftarm"},
        {"tabs and newlines", " \tr\nhand\r ", "rhand"},
        {"twenty characters", "abcdefghijklmnopqrst", "abcdefghijklmno"},
        {"empty", "", ""},
        {"only blanks", "   ", ""},
        {"high bytes are kept", "\xA0x\xE9", "\xA0x\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char target[kGroupNameBytes];
        // The filler makes a missing terminator show up as trailing Z characters in the
        // comparison.
        std::memset(target, 'Z', sizeof target);
        NormalizeGroupName(c.in, target);
        EXPECT_STREQ(target, c.out);
    }
    // The preset text proves that a null name writes an empty string and does not just leave the
    // target alone.
    char target[kGroupNameBytes] = "x";
    NormalizeGroupName(nullptr, target);
    EXPECT_STREQ(target, "");
}

TEST(CompactName, SqueezesInPlace) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"left Foot", "leftFoot"},
        {"abcdefghijklmnopqrst", "abcdefghijklmno"},
        {" a\tb c ", "abc"},
        {"", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.in);
        char buffer[32];
        std::strcpy(buffer, k.in);
        // The function returns the buffer it was given. The 32 bytes leave room for the longest
        // input, 20 characters and the terminator.
        EXPECT_EQ(CompactName(buffer), buffer);
        EXPECT_STREQ(buffer, k.out);
    }
}

TEST(NormalizeGroupName, DoubleByteCharactersStayWhole) {
    struct Case {
        const char* label;
        const char* in;
        const char* out;
    } cases[] = {
        {"pair fits", "ab\x82\xA0", "ab\x82\xA0"},
        // 14 single bytes, then a pair at bytes 15 and 16: dropped whole.
        {"pair at the end", "abcdefghijklmn\x82\xA0z", "abcdefghijklmn"},
        {"pair just fits", "abcdefghijklm\x82\xA0z", "abcdefghijklm\x82\xA0"},
        {"lead byte without trail", "ab\x82", "ab"},
        {"blank trail is copied as trail", "a\x82 b", "a\x82 b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char target[kGroupNameBytes];
        // A lead byte takes the next byte with it unexamined, which is why a blank in second place
        // survives. A pair that would need bytes 15 and 16 is dropped, and the z behind it does
        // not move up into the free byte.
        NormalizeGroupNameForCodePage(c.in, target, TestLeadByte);
        EXPECT_STREQ(target, c.out);
    }
}

TEST_F(GeometryGroupsTest, FindOrAddNormalisesAndFindDoesNot) {
    MeshHolder g(NewTriangles(1));
    int32_t word = -1;
    // Slot s is bit s % 32 of word s / 32, so the first group gets mask 1 in word 0.
    const uint32_t mask = FindOrAddGeometryGroup(g.get(), "left arm", &word);
    EXPECT_EQ(mask, 1u);
    EXPECT_EQ(word, 0);
    EXPECT_STREQ(g->groupNames[0].name, "leftarm");
    EXPECT_EQ(FindOrAddGeometryGroup(g.get(), "leftarm", &word), 1u);  // found again
    // Finding compares the name as given with the stored, normalised one, so "left arm" misses
    // "leftarm". The word is 0 here too, so only the mask tells a miss from a hit.
    EXPECT_EQ(FindGeometryGroup(g.get(), "left arm", &word), 0u);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(FindGeometryGroup(g.get(), "leftarm", &word), 1u);
    EXPECT_EQ(FindGeometryGroup(g.get(), "LeftArm", &word), 0u);  // case-sensitive
    EXPECT_EQ(FindGeometryGroupIndex(g.get(), "leftarm"), 0);
    EXPECT_EQ(FindGeometryGroupIndex(g.get(), "missing"), -1);

    // The name is cut to 15 bytes before the search, so longer names with the same beginning share
    // slot 1, mask 2.
    EXPECT_EQ(FindOrAddGeometryGroup(g.get(), "abcdefghijklmnopqrst", &word), 2u);
    EXPECT_STREQ(g->groupNames[1].name, "abcdefghijklmno");
    EXPECT_EQ(FindOrAddGeometryGroup(g.get(), "abcdefghijklmnoXYZ", &word), 2u);  // same first 15

    const struct {
        Geometry* g;
        const char* name;
        int32_t* word;
    } refused[] = {{g.get(), "", &word}, {g.get(), "  ", &word}, {g.get(), nullptr, &word},
                   {nullptr, "x", &word}, {g.get(), "x", nullptr}};
    for (const auto& r : refused) {
        // The preset 7 shows that a refusal also resets the word to 0. The last case passes no
        // word at all, so there is nothing to check for it.
        word = 7;
        EXPECT_EQ(FindOrAddGeometryGroup(r.g, r.name, r.word), 0u);
        if (r.word) {
            EXPECT_EQ(word, 0);
        }
    }
}

TEST_F(GeometryGroupsTest, FreeSlotsAreReused) {
    MeshHolder g(NewTriangles(1));
    int32_t word = 0;
    FindOrAddGeometryGroup(g.get(), "a", &word);
    FindOrAddGeometryGroup(g.get(), "b", &word);
    FindOrAddGeometryGroup(g.get(), "c", &word);
    AddPolygonToGroup(g.get(), "c", 0);
    // The used group stays in slot 2 and is not moved down, so the slot numbers held in group sets
    // keep their meaning.
    PruneUnusedGroups(g.get());  // a and b are free again
    EXPECT_EQ(g->groupNames[0].name[0], 0);
    EXPECT_STREQ(g->groupNames[2].name, "c");
    EXPECT_EQ(FindOrAddGeometryGroup(g.get(), "d", &word), 1u);  // the first free slot
    EXPECT_EQ(g->groupCapacity, 32);
}

TEST_F(GeometryGroupsTest, The33rdGroupGrowsTheCapacity) {
    MeshHolder g(NewTriangles(3));
    // Fills all 32 slots, group i going to polygon i % 3, so that each polygon has several bits to
    // lose if growing went wrong.
    for (int i = 0; i < 32; ++i) AddPolygonToGroup(g.get(), ("g" + std::to_string(i)).c_str(), i % 3);
    ASSERT_EQ(g->groupCapacity, 32);
    const uint32_t before[3] = {GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), 0), 0),
                                GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), 1), 0),
                                GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), 2), 0)};
    GeometryPolygonAt(g.get(), 1)->smoothing = 0xABCDu;

    int32_t word = 0;
    // Slot 32 is the first bit of the second word, hence mask 1 with word 1.
    EXPECT_EQ(FindOrAddGeometryGroup(g.get(), "g32", &word), 1u);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(g->groupCapacity, 64);
    // A polygon record holds a set number and not the group bits, so more groups do not make it
    // wider.
    EXPECT_EQ(DynArray::ElementSize(g->polygons), kGeometryPolygonBytes);  // whatever the capacity
    EXPECT_EQ(g->polygonCount, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GeometryPolygon* p = GeometryPolygonAt(g.get(), i);
        EXPECT_EQ(GetPolygonGroupWord(g.get(), p, 0), before[i]);
        EXPECT_EQ(GetPolygonGroupWord(g.get(), p, 1), 0u);
        EXPECT_FALSE(IsPolygonInGroup(g.get(), "g32", i));
    }
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 1)->smoothing, 0xABCDu);
    // Group g4 went to polygon 4 % 3 = 1; finding it there shows that names and memberships still
    // match after growing.
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g4", 1));
    AddPolygonToGroup(g.get(), "g32", 2);
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "g32", 2));
    EXPECT_EQ(AddPolygon(g.get(), {0, 1, 2}), 1);  // records of the same width
}

TEST_F(GeometryGroupsTest, LookupAnswersAsFindOrAddDoes) {
    // Two meshes alike: slots 0-2 named, 1 freed again; the lookup over one
    // and FindOrAddGeometryGroup on the other get the same names in order,
    // through reuse of the hole, two growths and names it normalises or
    // refuses, and must give the same answers and the same slot table.
    auto prepare = [](Geometry* g) {
        int32_t word = 0;
        for (const char* name : {"a", "b", "c"}) FindOrAddGeometryGroup(g, name, &word);
        AddPolygonToGroup(g, "a", 0);
        AddPolygonToGroup(g, "c", 0);
        // Group b has no polygon, so pruning empties slot 1 and leaves a hole between a and c.
        PruneUnusedGroups(g);
    };
    MeshHolder byScan(NewTriangles(1));
    MeshHolder byLookup(NewTriangles(1));
    prepare(byScan.get());
    prepare(byLookup.get());
    // "n e w" must find "new", and the alphabet cut to 15 bytes must find the entry that the last
    // name also gives. The numbered names repeat after 50, so lookups of groups added moments
    // before are covered too.
    std::vector<std::string> names = {"c", "new", "a", "n e w", "", "  ", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno"};
    for (int i = 0; i < 70; ++i) names.push_back("g" + std::to_string(i % 50));
    GeometryGroupLookup lookup(byLookup.get());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        int32_t scanWord = -1;
        int32_t lookupWord = -1;
        EXPECT_EQ(lookup.FindOrAdd(name.c_str(), &lookupWord), FindOrAddGeometryGroup(byScan.get(), name.c_str(), &scanWord));
        EXPECT_EQ(lookupWord, scanWord);
    }
    ASSERT_EQ(byLookup->groupCapacity, byScan->groupCapacity);
    // Distinct names are a, c, new, the cut alphabet and g0 to g49, 54 in all, which fit in 64
    // slots but not in 32.
    EXPECT_EQ(byLookup->groupCapacity, 64);
    // The comparison covers whole records, so the bytes behind each terminator have to agree as
    // well. It reads 64 entries, which the capacity check above has to establish first.
    EXPECT_EQ(std::memcmp(byLookup->groupNames, byScan->groupNames, sizeof(GeometryGroupName) * 64), 0);
    EXPECT_STREQ(byLookup->groupNames[1].name, "new");  // the hole first
    int32_t word = -1;
    EXPECT_EQ(lookup.FindOrAdd(nullptr, &word), 0u);
    EXPECT_EQ(word, 0);
    // A lookup over no mesh must be usable and refuse each name the way the scan does.
    EXPECT_EQ(GeometryGroupLookup(nullptr).FindOrAdd("a", &word), 0u);
}

TEST_F(GeometryGroupsTest, GrowthFailureKeepsTheCapacity) {
    MeshHolder g(NewTriangles(2));
    for (int i = 0; i < 32; ++i) AddPolygonToGroup(g.get(), ("g" + std::to_string(i)).c_str(), 0);
    // All 32 slots are taken, so a new name needs growth, and the raised flag makes that fail. The
    // caller sees mask 0 and word 0, as for a refused name.
    OutOfMemoryFlag() = 1;
    int32_t word = 5;
    EXPECT_EQ(FindOrAddGeometryGroup(g.get(), "extra", &word), 0u);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(g->groupCapacity, 32);
    EXPECT_EQ(DynArray::ElementSize(g->polygons), 23);
    SetGeometryGroupCapacity(g.get(), 20);  // not above the current one: nothing
    EXPECT_EQ(g->groupCapacity, 32);
}

TEST_F(GeometryGroupsTest, MembershipOperations) {
    MeshHolder g(NewTriangles(4));
    AddAllPolygonsToGroup(g.get(), "body");
    AddPolygonToGroup(g.get(), "head", 1);
    AddPolygonToGroup(g.get(), "head", 2);
    AddPolygonToGroup(g.get(), "head", 99);  // out of range: nothing
    // Hiding a polygon does not take it out of its groups, as the next loop shows for polygon 3.
    HidePolygon(g.get(), 3);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsPolygonInGroup(g.get(), "body", i));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "head", 0));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "missing", 0));

    // Polygons of the first group leave the second: 1 and 2 are in head and lose body, but stay in
    // head.
    RemoveGroupFromGroup(g.get(), "head", "body");
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "body", 0));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "body", 1));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "body", 2));
    RemoveGroupFromGroup(g.get(), "missing", "body");  // nothing

    // Gives polygon 1 two groups again, so that the flags can be seen for one group and for
    // several.
    AddPolygonToGroup(g.get(), "body", 1);
    FlagPolygonGroupMembership(g.get());
    // 0: body only; 1: body and head; 2: head only; 3: hidden.
    const uint32_t expected[4] = {0, kPolygonManyGroups, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GeometryPolygonAt(g.get(), i)->flags & (kPolygonNoGroup | kPolygonManyGroups), expected[i]) << i;
    // Naming the same group twice empties it. Polygon 0 was only in body, so it now belongs to no
    // group and must be flagged as such.
    RemoveGroupFromGroup(g.get(), "body", "body");
    FlagPolygonGroupMembership(g.get());
    EXPECT_EQ(GeometryPolygonAt(g.get(), 0)->flags & kPolygonNoGroup, kPolygonNoGroup);
}

// Polygons of the same groups share one group set; a change of membership
// finds the set it makes (or adds it once), copies keep the sets, and a
// polygon naming a set the mesh lacks is repaired to no group.
TEST_F(GeometryGroupsTest, MembershipsAreSharedSets) {
    MeshHolder g(NewTriangles(6));
    for (int i = 0; i < 3; ++i) AddPolygonToGroup(g.get(), "a", i);
    for (int i = 3; i < 6; ++i) AddPolygonToGroup(g.get(), "b", i);
    auto set = [&](int32_t p) { return GeometryPolygonAt(g.get(), p)->groupSet; };
    // The empty set counts as one, and the three polygons of each group add only a single set
    // between them.
    EXPECT_EQ(GeometryGroupSetCount(g.get()), 3);  // {}, {a}, {b}
    EXPECT_EQ(set(0), set(2));
    EXPECT_NE(set(0), set(3));
    const uint32_t onlyA = set(0);

    AddAllPolygonsToGroup(g.get(), "c");
    // Sets {a} and {b} stay in the table although no polygon uses them now, which makes 5 with the
    // two new ones.
    EXPECT_EQ(GeometryGroupSetCount(g.get()), 5);  // and {a, c}, {b, c}
    EXPECT_EQ(set(0), set(1));
    EXPECT_EQ(GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), 4), 0), 0x6u);  // slots 1 and 2

    // Only members of a lose c. Their old set is found again under the same number, while polygons
    // 3 to 5 keep {b, c}.
    RemoveGroupFromGroup(g.get(), "a", "c");  // back to {a}: no new set
    EXPECT_EQ(GeometryGroupSetCount(g.get()), 5);
    EXPECT_EQ(set(0), onlyA);
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "c", 3));

    // A word written over: polygon 5 leaves b and c for slot 31.
    GeometryPolygon* p5 = GeometryPolygonAt(g.get(), 5);
    // The whole word is replaced, so bits 1 and 2 go and only bit 31 remains. Slot 31 has no name
    // here, so the result is checked through the set and not by a group name.
    ASSERT_TRUE(SetPolygonGroupWord(g.get(), p5, 0, 1u << 31));
    EXPECT_EQ(GetGeometryGroupSet(g.get(), p5->groupSet).count, 1);
    EXPECT_EQ(GetGeometryGroupSet(g.get(), p5->groupSet).slots[0], 31);

    MeshHolder copy(CopyGeometry(g.get(), 0));
    ASSERT_NE(copy.get(), nullptr);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Equal numbers alone would not prove much if the copy's set table differed, so the
        // resolved group bits are compared too.
        EXPECT_EQ(uint32_t{GeometryPolygonAt(copy.get(), i)->groupSet}, set(i));
        EXPECT_EQ(GetPolygonGroupWord(copy.get(), GeometryPolygonAt(copy.get(), i), 0),
                  GetPolygonGroupWord(g.get(), GeometryPolygonAt(g.get(), i), 0));
    }

    // No set has this number. Reading must treat it as the empty set, and validation must replace
    // it; the second validation shows that one repair is enough.
    GeometryPolygonAt(g.get(), 1)->groupSet = 999;
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "a", 1));  // read as no group
    EXPECT_EQ(ValidateGeometry(g.get()), kGeometryRepaired);
    EXPECT_EQ(set(1), kNoGroupSet);
    EXPECT_EQ(ValidateGeometry(g.get()), kGeometryValid);
}

TEST_F(GeometryGroupsTest, MaterialsAndGroups) {
    MeshHolder g(NewTriangles(0));
    const int32_t skin = FindOrAddGeometryMaterial(g.get(), "skin");
    const int32_t hair = FindOrAddGeometryMaterial(g.get(), "hair");
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, skin);
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, hair);
    AddPolygon(g.get(), {0, 1, 2}, kPolygonFace, skin);
    int32_t word = 0;
    // The group has to exist beforehand, because grouping by material does not create it.
    FindOrAddGeometryGroup(g.get(), "skinny", &word);
    GroupPolygonsByMaterial(g.get(), "skin", "skinny");
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "skinny", 0));
    EXPECT_FALSE(IsPolygonInGroup(g.get(), "skinny", 1));
    EXPECT_TRUE(IsPolygonInGroup(g.get(), "skinny", 2));
    GroupPolygonsByMaterial(g.get(), "skin", "nogroup");  // the group must exist
    EXPECT_EQ(FindGeometryGroupIndex(g.get(), "nogroup"), -1);

    // The material comes first and the group second. Polygons 0 and 2 change from skin to hair.
    SetGroupMaterial(g.get(), "hair", "skinny");
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 0)->material, hair);
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 2)->material, hair);
    SetGroupMaterial(g.get(), "nothing", "skinny");  // the material must exist
    EXPECT_EQ(+GeometryPolygonAt(g.get(), 0)->material, hair);
}

TEST_F(GeometryGroupsTest, ReverseGroupPolygons) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddTextureVertices(g.get(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AddTexturedPolygon(g.get(), {0, 1, 2, 3}, {0, 1, 2, 3});
    AddTexturedPolygon(g.get(), {0, 1, 2}, {0, 1, 2});
    AddPolygonToGroup(g.get(), "front", 0);
    // Marks one corner's normal index. Corner 0 changes from vertex 0 to vertex 3 in the reversal,
    // yet the mark has to stay where it is.
    g->cornerNormalIndices[0] = 1;
    // Cleared first, so that the last check can show that reversing does not mark the normals as
    // out of date.
    ClearGeometryNormalsDirty(g.get());
    ReverseGroupPolygons(g.get(), "front");
    EXPECT_EQ(Corners(g.get(), 0), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(TextureCorners(g.get(), 0), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(Corners(g.get(), 1), (std::vector<int32_t>{0, 1, 2}));  // not in the group
    EXPECT_EQ(g->cornerNormalIndices[0], 1);                            // normals untouched
    EXPECT_EQ(AreGeometryNormalsDirty(g.get()), 0);
}

}  // namespace
