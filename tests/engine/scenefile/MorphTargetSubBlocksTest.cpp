/*
 * Feeds lines of scene text to the handlers of a morph target channel and checks the deltas the
 * channel then holds. A delta pairs a vertex index with an offset, and a channel keeps them in two
 * parallel arrays, deltaIndices and deltas. The first tests write the deltas out as text; later
 * ones let the reader work them out as the difference of two meshes, read from OBJ files or
 * written inline. Most tests run on one actor whose mesh starts with 5 vertices, which is why
 * "numbDeltas 5" recurs. The last test reads a whole scene file and follows a morph and a joint
 * through the deformation of one mesh.
 */
#include "engine/scenefile/MorphTargetSubBlocks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/LocaleFreeNumbers.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scenefile/ChannelSubKeywords.h"
#include "tests/engine/math/MathTestSupport.h"
#include "tests/engine/scenefile/ChannelLinesTestSupport.h"
#include "tests/engine/scenefile/SceneFixtures.h"

namespace {

const std::initializer_list<const char*> kMorphKeywords = {"indexes",  "numbDeltas",    "deltas",      "sourceGeom",
                                                           "destGeom", "sourceObjFile", "destObjFile", "flipped"};

// The morph lines, and "flipped" to show where reading goes on.
BlockHandler MorphOrFlipped(const char* keyword) {
    // The zone lines are asked only for a word that has no morph handler, so a morph handler wins
    // where both know a word.
    if (BlockHandler handler = MorphTargetSubKeywordHandler(keyword)) return handler;
    return ZoneSubKeywordHandler(keyword);
}

// One delta as the tests write it down: the vertex it moves and by how much.
struct Entry {
    int32_t index;
    Vec3 delta;
};

// Gives each test a scene with one actor, and the helpers that make a morph channel, read lines
// into it and compare its entries.
class MorphLinesTest : public ChannelLinesTest {
protected:
    // The base class goes first because it sets up the scene that the actor is made in. The mesh
    // has 5 vertices, so a morph for 3 or 4 vertices does not fit it.
    void SetUp() override {
        ChannelLinesTest::SetUp();
        actor_ = NewActor("head");
        actor_->SetGeometry(Mesh(Row(5)), nullptr, true);
    }
    // Each call adds one more channel named "smile" to the actor, so a test can hold several at
    // once and must use the returned pointer, not the name, to tell them apart.
    TargetGeomChannel* Make(Actor* actor = nullptr) {
        if (!actor) actor = actor_;
        auto* c = static_cast<TargetGeomChannel*>(CreateObjectByType(kTargetGeomChannelCode, scene_.get(), nullptr));
        c->InitWithGeometry("smile", 1, 0, actor, 0, nullptr);
        actor->AddChannel(c, 1);
        return c;
    }
    void Read(Channel* c, const std::string& text) { ReadLines(c, text, kMorphKeywords, MorphOrFlipped); }

    // The entries in use, each checked against the arrays' sizes.
    static std::vector<Entry> Entries(const TargetGeomChannel* c) {
        std::vector<Entry> out;
        // With a count of 0 the arrays are not looked at; a test that needs them to be null checks
        // that itself.
        if (c->deltaCount == 0) return out;
        EXPECT_NE(c->deltas, nullptr);
        EXPECT_NE(c->deltaIndices, nullptr);
        // EXPECT_NE reports a null array but does not stop, so this return keeps the loop below
        // from reading through it.
        if (!c->deltas || !c->deltaIndices) return out;
        // Both arrays must hold exactly the entries in use: space reserved for announced lines
        // that never came or were dropped must not show in the count.
        EXPECT_EQ(DynArray::Count(c->deltas), c->deltaCount);
        EXPECT_EQ(DynArray::Count(c->deltaIndices), c->deltaCount);
        for (int32_t k = 0; k < c->deltaCount; ++k) out.push_back({c->deltaIndices[k], c->deltas[k]});
        return out;
    }
    static void ExpectEntries(const TargetGeomChannel* c, const std::vector<Entry>& want, const std::string& label) {
        const std::vector<Entry> got = Entries(c);
        // A wrong size ends this helper before got is indexed past its end. It does not end the
        // calling test, which goes on with its next line.
        ASSERT_EQ(got.size(), want.size()) << label;
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(got[k].index, want[k].index) << label << " entry " << k;
            EXPECT_FLOAT_EQ(got[k].delta.x, want[k].delta.x) << label << " entry " << k;
            EXPECT_FLOAT_EQ(got[k].delta.y, want[k].delta.y) << label << " entry " << k;
            EXPECT_FLOAT_EQ(got[k].delta.z, want[k].delta.z) << label << " entry " << k;
        }
    }

    Actor* actor_ = nullptr;
};

TEST_F(MorphLinesTest, KeywordsHaveTheirHandlers) {
    for (const char* keyword :
         {"indexes", "numbDeltas", "deltas", "sourceGeom", "destGeom", "sourceObjFile", "destObjFile"})
        EXPECT_NE(MorphTargetSubKeywordHandler(keyword), nullptr) << keyword;
    // "Deltas" shows that case matters, and "d" that a row word inside a block is not a keyword of
    // its own.
    for (const char* other : {"d", "angles", "keys", "Deltas", ""})
        EXPECT_EQ(MorphTargetSubKeywordHandler(other), nullptr) << other;
    EXPECT_EQ(MorphTargetSubKeywordHandler(nullptr), nullptr);
}

// Rows come in two forms. A sparse row gives index, x, y, z; a dense row gives x, y, z and its
// position is the vertex, so "d 0 0 0", "d 1 2 3" makes the entry {1, (1, 2, 3)}. A count from
// "indexes" above 0 selects the sparse form. Rows without movement are not kept, and a component
// of 5e-7 counts as 0 while 2e-6 stays. In the case where all sparse lines drop, the zero row
// brings the count from 1 to 0, and the next two rows are read as dense vertices 0 and 1.
TEST_F(MorphLinesTest, DeltaBlocks) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<Entry> want;
        // The vertex count expected afterwards; 0 means that the text gives none.
        int32_t numbDeltas;
        bool fresh = false;  // no deltas read before the case
    } cases[] = {
        {"sparse as written",
         "indexes 2\nnumbDeltas 5\ndeltas\n{\nd 1 0.5 -1 2\nd 4 1e-3 0 3\n}",
         {{1, {0.5f, -1, 2}}, {4, {1e-3f, 0, 3}}},
         5},
        {"numbDeltas before indexes", "numbDeltas 5\nindexes 1\ndeltas { d 3 1 2 3 }", {{3, {1, 2, 3}}}, 5},
        {"tiny components are zero",
         "indexes 1\nnumbDeltas 5\ndeltas { d 2 5e-7 2e-6 -5e-7 }",
         {{2, {0, 2e-6f, 0}}},
         5},
        {"zero line drops and counts down",
         "indexes 3\nnumbDeltas 5\ndeltas { d 0 0 0 0\nd 1 1 1 1\nd 2 2 2 2 }",
         {{1, {1, 1, 1}}, {2, {2, 2, 2}}},
         5},
        {"lines past the count are dropped",
         "indexes 1\nnumbDeltas 5\ndeltas { d 0 1 1 1\nd 1 2 2 2 }",
         {{0, {1, 1, 1}}},
         5},
        {"short sparse block keeps its lines",
         "indexes 4\nnumbDeltas 5\ndeltas { d 0 1 1 1\nd 3 2 2 2 }",
         {{0, {1, 1, 1}}, {3, {2, 2, 2}}},
         5},
        {"negative and too large indexes",
         "indexes 4\nnumbDeltas 5\ndeltas { d -1 1 1 1\nd 5 1 1 1\nd 4 3 3 3 }",
         {{4, {3, 3, 3}}},
         5},
        {"any index while numbDeltas is unknown",
         "indexes 2\ndeltas { d 70000 1 1 1\nd -1 1 1 1 }",
         {{70000, {1, 1, 1}}},
         0,
         true},
        {"unreadable numbers drop the line",
         "indexes 2\nnumbDeltas 5\ndeltas { d 1 x 2 3\nd 2 1 2 3 }",
         {{2, {1, 2, 3}}},
         5},
        {"dense", "numbDeltas 3\ndeltas { d 0 0 0\nd 1 2 3\nd 0 0 0 }", {{1, {1, 2, 3}}}, 3, true},
        {"dense after indexes 0",
         "indexes 0\nnumbDeltas 3\ndeltas { d 0 1e-7 0\nd 0 0 0\nd -4 0 1 }",
         {{2, {-4, 0, 1}}},
         3},
        {"short dense block: missing vertices move not",
         "indexes 0\nnumbDeltas 5\ndeltas { d 1 1 1\nd 0 0 0 }",
         {{0, {1, 1, 1}}},
         5},
        {"long dense block stops at numbDeltas",
         "numbDeltas 2\ndeltas { d 0 0 0\nd 1 1 1\nd 2 2 2 }",
         {{1, {1, 1, 1}}},
         2,
         true},
        {"dense without numbDeltas stores nothing", "deltas { d 1 1 1 }", {}, 0, true},
        {"a block without indexes reads in the channel's form", "deltas { d 3 1 1 1 }", {{3, {1, 1, 1}}}, 0},
        {"all sparse lines dropped: the rest is dense",
         "indexes 1\nnumbDeltas 3\ndeltas { d 0 0 0 0\nd 0 0 0\nd 7 8 9 }",
         {{1, {7, 8, 9}}},
         3},
        {"empty block leaves no deltas", "indexes 0\nnumbDeltas 5\ndeltas\n{ \n} ", {}, 5},
        {"comments and unknown words in the block",
         "indexes 1\nnumbDeltas 5\ndeltas { # d 0 9 9 9\nq 1\nd 1 1 0 0 }",
         {{1, {1, 0, 0}}},
         5},
    };
    for (const Case& c : cases) {
        // A new channel per case, removed at the end of the loop, so that no case sees the form or
        // counts left by the one before.
        TargetGeomChannel* morph = Make();
        // Deltas from before the block, which every case replaces.
        if (!c.fresh) Read(morph, "indexes 1\nnumbDeltas 5\ndeltas { d 0 9 9 9 }");
        Read(morph, c.text + "\nflipped");
        ExpectEntries(morph, c.want, c.label);
        // A case without its own numbDeltas keeps the 5 from the block read before it, unless it
        // started fresh, where the count is still 0.
        EXPECT_EQ(morph->vertexCount, c.numbDeltas == 0 && !c.fresh ? 5 : c.numbDeltas) << c.label;
        EXPECT_TRUE(morph->flags & kChannelFlipped) << c.label;  // read on after the block
        actor_->RemoveChannel(morph);
    }
}

TEST_F(MorphLinesTest, CountsThatChangeNothing) {
    TargetGeomChannel* morph = Make();
    Read(morph, "indexes 1\nnumbDeltas 5\ndeltas { d 2 1 1 1 }");
    // A negative, an unreadable and a missing number. All four lines go to the same channel in
    // turn, so the entry and the vertex count must outlive each of them.
    for (const char* text : {"indexes -3", "numbDeltas -1", "indexes x", "numbDeltas"}) {
        Read(morph, text);
        ExpectEntries(morph, {{2, {1, 1, 1}}}, text);
        EXPECT_EQ(morph->vertexCount, 5) << text;
    }
}

TEST_F(MorphLinesTest, CraftedCountsAllocateOnlyWhatTheLinesNeed) {
    TargetGeomChannel* morph = Make();
    // Two thousand million entries are announced and one line follows. The announced count may
    // only guide the reservation, up to the ceiling; the rows that really come decide the size.
    Read(morph, "indexes 2000000000\nnumbDeltas 2000000000\ndeltas { d 1 1 2 3 }");
    EXPECT_EQ(OutOfMemoryFlag(), 0);
    ExpectEntries(morph, {{1, {1, 2, 3}}}, "sparse");
    EXPECT_LE(DynArray::Capacity(morph->deltas), kCountReservationCeiling);

    TargetGeomChannel* dense = Make();
    // The largest int32_t, so any size worked out from it in 32 bits would overflow. The zero row
    // is vertex 0 and leaves no entry, which makes the second row vertex 1.
    Read(dense, "numbDeltas 2147483647\ndeltas { d 0 0 0\nd 4 5 6 }");
    EXPECT_EQ(OutOfMemoryFlag(), 0);
    ExpectEntries(dense, {{1, {4, 5, 6}}}, "dense");

    // Past the ceiling the arrays grow with the lines.
    TargetGeomChannel* many = Make();
    // Ten rows more than the reservation can cover, so the last ones fit only if the arrays grow.
    // No numbDeltas line is given, as a vertex count would limit the indexes.
    const int32_t lines = kCountReservationCeiling + 10;
    std::string block = "indexes " + std::to_string(lines) + "\ndeltas {\n";
    for (int32_t i = 0; i < lines; ++i) block += "d " + std::to_string(i) + " 1 0 0\n";
    Read(many, block + "}");
    EXPECT_EQ(many->deltaCount, lines);
    EXPECT_EQ(many->deltaIndices[lines - 1], lines - 1);
}

// An array allocator that counts the blocks it is asked for and refuses
// every one from a given number on.
struct CountedArrays {
    // These are static because the allocator table holds bare function pointers, which have no way
    // to carry a state of their own. One count therefore serves all tables, and only the table
    // made last can be relied on.
    static inline int32_t asked = 0;
    static inline int32_t refuseFrom = 0;  // 0: refuse none
    static inline ArrayAllocator plain;
    static void* Alloc(size_t bytes) {
        // Counted before the choice, so a refused request has a number too: with refuseFrom 3 the
        // first two succeed and the third and all later ones fail.
        ++asked;
        return refuseFrom && asked >= refuseFrom ? nullptr : plain.Alloc(bytes);
    }
    static void* Calloc(size_t count, size_t size) {
        ++asked;
        return refuseFrom && asked >= refuseFrom ? nullptr : plain.Calloc(count, size);
    }
    static void* Realloc(void* block, size_t bytes) {
        ++asked;
        // A refusal does not reach the plain allocator, so the caller's old block stays valid and
        // is still the caller's to free, as with a failed realloc.
        return refuseFrom && asked >= refuseFrom ? nullptr : plain.Realloc(block, bytes);
    }
    // Starts a new count and returns a table whose three allocating entries go through the
    // counter. The plain table has to be fetched first, since the wrappers call it and the
    // remaining entries are copied from it.
    static ArrayAllocator Table(int32_t from) {
        SetArrayAllocator(nullptr, &plain);
        asked = 0;
        refuseFrom = from;
        ArrayAllocator table = plain;
        table.Alloc = Alloc;
        table.Calloc = Calloc;
        table.Realloc = Realloc;
        return table;
    }
};

TEST_F(MorphLinesTest, FailedAllocationsLeaveConsistentChannels) {
    TargetGeomChannel* morph = Make();
    Read(morph, "indexes 1\nnumbDeltas 5\ndeltas { d 2 1 1 1 }");
    // Refusing from request 1 on refuses everything. An "indexes" line alone already replaces the
    // arrays, so the old entry goes and the channel must end empty, not with a count that has no
    // arrays behind it.
    const ArrayAllocator refuseAll = CountedArrays::Table(1);
    ReadLines(morph, "indexes 3", kMorphKeywords, MorphOrFlipped, &refuseAll);
    EXPECT_EQ(morph->deltaCount, 0);
    EXPECT_EQ(morph->deltas, nullptr);
    EXPECT_EQ(morph->deltaIndices, nullptr);

    // A dense block whose compaction cannot have its arrays: the last two
    // blocks the read asks for are the compaction's.
    const std::string dense = "deltas { d 1 1 1\nd 0 0 0\nd 2 2 2 }";
    TargetGeomChannel* counted = Make();
    Read(counted, "numbDeltas 3");
    // A run that refuses nothing, to learn how many blocks this text asks for. The failing runs
    // below read the same text, so their requests carry the same numbers.
    const ArrayAllocator counting = CountedArrays::Table(0);
    ReadLines(counted, dense, kMorphKeywords, MorphOrFlipped, &counting);
    ExpectEntries(counted, {{0, {1, 1, 1}}, {2, {2, 2, 2}}}, "counted");
    // Copied out because the next call of Table sets the counter back to 0.
    const int32_t asked = CountedArrays::asked;
    // The two values fail the compaction at its first block and at its second. If the counted run
    // asked for 6 blocks, the refusals would start at 5 and then at 6.
    for (int32_t last : {asked - 1, asked}) {
        TargetGeomChannel* failing = Make();
        Read(failing, "numbDeltas 3");
        const ArrayAllocator refusing = CountedArrays::Table(last);
        ReadLines(failing, dense, kMorphKeywords, MorphOrFlipped, &refusing);
        EXPECT_EQ(failing->deltaCount, 0) << last;
        EXPECT_EQ(failing->vertexCount, 0) << last;
        EXPECT_EQ(failing->deltas, nullptr) << last;
        EXPECT_EQ(failing->deltaIndices, nullptr) << last;
    }
}

TEST_F(MorphLinesTest, DeltasFromAMeshCountAsAnnounced) {
    TargetGeomChannel* morph = Make();
    // The target differs from the actor's mesh only in vertex 3, raised by 1, so the one delta is
    // {3, (0, 0, 1)}.
    Geometry* target = Mesh(Row(5));
    target->vertices[3].z = 1.0f;
    ASSERT_EQ(morph->SetDeltasFromGeometry(target), 0);
    // Freed before the entries are checked: the channel must not depend on the target mesh once
    // its deltas are taken.
    FreeGeometry(target);
    // No "indexes" line has announced these deltas, yet the lines below must treat the channel as
    // sparse. "d 2 0 1 0" then means vertex 2 moved by (0, 1, 0); read as dense it would be vertex
    // 0 moved by (2, 0, 1).
    ASSERT_EQ(morph->announcedCount, 0);
    Read(morph, "numbDeltas 5");
    ExpectEntries(morph, {{3, {0, 0, 1}}}, "kept by numbDeltas");
    Read(morph, "deltas { d 2 0 1 0 }");
    ExpectEntries(morph, {{2, {0, 1, 0}}}, "replaced in the sparse form");
}

TEST_F(MorphLinesTest, NumbDeltasShowsAMatchingMorph) {
    TargetGeomChannel* morph = Make();
    // Hidden by hand first, so that the change can only come from a count equal to the mesh's
    // number of vertices.
    morph->SetHidden(true);
    Read(morph, "numbDeltas 4");
    EXPECT_TRUE(morph->IsHidden());  // the mesh has 5 vertices
    Read(morph, "numbDeltas 5");
    EXPECT_FALSE(morph->IsHidden());
}

TEST_F(MorphLinesTest, LinesOnAnotherChannelChangeNothing) {
    auto* joint = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
    joint->InitJoint(nullptr, "jointX", 1, 30, actor_, 0, actor_->geometry, nullptr, 270, 180, 90, 0, 0, 0.1f);
    actor_->AddChannel(joint, 1);
    // Taken before the read, so that the check below allows one difference only, the flag that the
    // last line sets.
    const uint32_t flags = joint->flags;
    // The "deltas" block is skipped whole, and reading goes on after it.
    Read(joint, "indexes 2\nnumbDeltas 5\ndeltas\n{\nd 0 1 1 1\nd 1 2 2 2\n}\nsourceObjFile :nothing.obj\nflipped");
    EXPECT_EQ(joint->flags, flags | kChannelFlipped);
    EXPECT_EQ(joint->vertexCount, 5);
}

TEST_F(MorphLinesTest, DeformationStaysInsideTheMesh) {
    TargetGeomChannel* morph = Make();
    // The mesh has vertices 0 to 4. The rows for 9 and -2 must go while reading, before a
    // deformation could use them as positions in the array.
    Read(morph, "indexes 3\nnumbDeltas 5\ndeltas { d 4 1 0 0\nd 9 1 0 0\nd -2 1 0 0 }");
    ExpectEntries(morph, {{4, {1, 0, 0}}}, "kept");
    // At half value the delta of 1 moves vertex 4 from x = 4 to 4.5, and vertex 3, which has no
    // entry, stays at 3.
    morph->SetValue(0.5f);
    std::vector<Vec3> points = Row(5);
    morph->Deform(points.data(), 5, nullptr);
    EXPECT_FLOAT_EQ(points[4].x, 4.5f);
    EXPECT_FLOAT_EQ(points[3].x, 3.0f);
}

class MorphFilesTest : public MorphLinesTest {
protected:
    // Writes an OBJ text with one triangle. OBJ counts vertices from 1, so at least three points
    // are needed for the face to be valid. %g keeps six significant digits, enough for the short
    // values used here.
    static std::string Obj(const std::vector<Vec3>& points) {
        std::string text;
        for (const Vec3& p : points) {
            char line[96];
            FormatText(line, sizeof line, "v %g %g %g\n", static_cast<double>(p.x), static_cast<double>(p.y),
                       static_cast<double>(p.z));
            text += line;
        }
        return text + "f 1 2 3\n";
    }
};

TEST_F(MorphFilesTest, MeshPairsGiveTheDeltas) {
    PutVoriz("morphs/base.obj", Obj({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    PutVoriz("morphs/smile.obj", Obj({{0, 0, 0}, {1, 0.5f, 0}, {0, 1, -2}}));
    PutVoriz("morphs/four.obj", Obj({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}));
    TargetGeomChannel* morph = Make();
    morph->SetHidden(true);
    Read(morph, "destObjFile :morphs:smile.obj");  // 3 vertices against 5
    EXPECT_EQ(morph->deltaCount, 0);
    EXPECT_TRUE(morph->IsHidden());

    // Order matters: the source line gives the actor the 3-vertex base mesh, and only then does
    // the destination, refused above against 5 vertices, have a mesh of its own size to be
    // compared with.
    Read(morph, "sourceObjFile :morphs:base.obj\ndestObjFile :morphs:smile.obj");
    ASSERT_NE(actor_->geometry, nullptr);
    EXPECT_EQ(actor_->geometry->vertexCount, 3);
    ExpectEntries(morph, {{1, {0, 0.5f, 0}}, {2, {0, 0, -2}}}, "pair");
    EXPECT_EQ(morph->vertexCount, 3);
    EXPECT_FALSE(morph->IsHidden());
    EXPECT_TRUE(folder_.Exists("Voriz/morphs/base.rsr"));  // companions inside the Voriz folder

    morph->SetHidden(true);
    // A mesh of 4 vertices against 3, a file that is not there and a line without a name. None of
    // them may touch the deltas or show the morph again.
    Read(morph, "destObjFile :morphs:four.obj\ndestObjFile :morphs:missing.obj\ndestObjFile ");
    ExpectEntries(morph, {{1, {0, 0.5f, 0}}, {2, {0, 0, -2}}}, "unequal counts keep the deltas");
    EXPECT_TRUE(morph->IsHidden());
}

// A mesh file's path is read whole or refused, never cut: a path of 256
// characters whose first 255 name another file beside it leaves the deltas
// as they were and is said to be too long.
TEST_F(MorphFilesTest, APathLongerThanItsLineKeepsIsRefused) {
    // 255 less the 8 characters of ":morphs:" and the 4 of ".obj" leaves 243, so the path ending
    // in ".obj" has exactly 255 characters and the one ending in ".objX" has 256.
    const std::string stem = std::string(255 - std::string(":morphs:").size() - 4, 's');
    PutVoriz("morphs/base.obj", Obj({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    PutVoriz("morphs/" + stem + ".obj", Obj({{0, 0, 0}, {1, 0.5f, 0}, {0, 1, -2}}));
    // Both files hold the same smile, so reading either one would give deltas; a count of 0 shows
    // that neither was read.
    PutVoriz("morphs/" + stem + ".objX", Obj({{0, 0, 0}, {1, 0.5f, 0}, {0, 1, -2}}));
    TargetGeomChannel* morph = Make();
    sink_.texts.clear();
    Read(morph, "sourceObjFile :morphs:base.obj\ndestObjFile :morphs:" + stem + ".objX");
    EXPECT_EQ(morph->deltaCount, 0) << "the file a cut path names is not read";
    ASSERT_EQ(sink_.texts.size(), 1u);
    // Only the head and the tail of the message are compared, which holds even if a long path is
    // shortened in between.
    EXPECT_EQ(sink_.texts[0].rfind("m72 :morphs:", 0), 0u) << sink_.texts[0];
    EXPECT_EQ(sink_.texts[0].substr(sink_.texts[0].size() - 8), "sss.objX");
    // The base mesh from the earlier line is still the actor's, so this line alone is enough to
    // give the deltas.
    Read(morph, "destObjFile :morphs:" + stem + ".obj");
    ExpectEntries(morph, {{1, {0, 0.5f, 0}}, {2, {0, 0, -2}}}, "255 characters are read whole");
}

TEST_F(MorphFilesTest, InlineMeshPairs) {
    // The base states its number of vertices and the other two meshes do not, so both ways of
    // writing a block are read.
    const std::string base = "{\nnumbVerts 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n}";
    const std::string smile = "{\nv 0 0 0\nv 1 0.5 0\nv 0 1 -2\nf 1 2 3\n}";
    const std::string four = "{\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nf 1 2 3 4\n}";
    TargetGeomChannel* morph = Make();
    Read(morph, "destGeom\n" + smile);  // 3 vertices against 5
    EXPECT_EQ(morph->deltaCount, 0);
    Read(morph, "sourceGeom\n" + base + "\ndestGeom\n" + smile + "\nflipped");
    ASSERT_NE(actor_->geometry, nullptr);
    EXPECT_EQ(actor_->geometry->vertexCount, 3);
    ExpectEntries(morph, {{1, {0, 0.5f, 0}}, {2, {0, 0, -2}}}, "pair");
    EXPECT_TRUE(morph->flags & kChannelFlipped);  // read on after the blocks
    Read(morph, "destGeom\n" + four);
    ExpectEntries(morph, {{1, {0, 0.5f, 0}}, {2, {0, 0, -2}}}, "unequal counts keep the deltas");

    // On another channel the blocks are read and dropped.
    auto* joint = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
    joint->InitJoint(nullptr, "jointX", 1, 30, actor_, 0, actor_->geometry, nullptr, 270, 180, 90, 0, 0, 0.1f);
    actor_->AddChannel(joint, 1);
    // The pointer is kept to show that the actor still has the very same mesh, not an equal one
    // read anew.
    const Geometry* mesh = actor_->geometry;
    Read(joint, "sourceGeom\n" + four + "\ndestGeom\n" + four + "\nflipped");
    EXPECT_EQ(actor_->geometry, mesh);
    EXPECT_TRUE(joint->flags & kChannelFlipped);
}

// A companion that cannot be made or opened (a folder or a FIFO of its name)
// never stops the OBJ files: the deltas are their difference, worked out by
// hand: smile - base = (0, 0, 0), (0, 0.5, 0), (0, 0, -2), so entries 1 and 2.
TEST_F(MorphFilesTest, CompanionsThatCannotBeHadLeaveTheObjFilesServing) {
    PutVoriz("morphs/base.obj", Obj({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    PutVoriz("morphs/smile.obj", Obj({{0, 0, 0}, {1, 0.5f, 0}, {0, 1, -2}}));
    folder_.MakeFolder("Voriz/morphs/base.rsr");
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // here, so a reader that simply opened this name would hang the test.
    ASSERT_EQ(mkfifo(folder_.Host("Voriz/morphs/smile.rsr").c_str(), 0644), 0);
    TargetGeomChannel* morph = Make();
    Read(morph, "sourceObjFile :morphs:base.obj\ndestObjFile :morphs:smile.obj");
    ASSERT_NE(actor_->geometry, nullptr);
    EXPECT_EQ(actor_->geometry->vertexCount, 3);
    ExpectEntries(morph, {{1, {0, 0.5f, 0}}, {2, {0, 0, -2}}}, "pair");
    EXPECT_FALSE(morph->IsHidden());
}

TEST_F(MorphFilesTest, CompanionsOnlyInsideWritableFolders) {
    folder_.MakeFile("Outside/base.obj", Obj({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    folder_.MakeFile("Outside/smile.obj", Obj({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
    TargetGeomChannel* morph = Make();
    // Both files lie outside the Voriz folder. They are still read, giving the entry {0, (0, 0,
    // 1)}, but no companion may be written beside them.
    Read(morph,
         "sourceObjFile " + folder_.Win("Outside\\base.obj") + "\ndestObjFile " + folder_.Win("Outside\\smile.obj"));
    ExpectEntries(morph, {{0, {0, 0, 1}}}, "outside");
    EXPECT_FALSE(folder_.Exists("Outside/base.rsr"));
    EXPECT_FALSE(folder_.Exists("Outside/smile.rsr"));
}

// One file: two parts of a limb, the lower with a jointZ zone and a morph
// target keyed from 0 at frame 0 to 1 at frame 10. At each frame the
// lower part lies as a rotateZ of the upper would turn it (0 and 90 degrees
// about the joint centre); its channels deform the mesh in list order: the
// morph lifts vertex 1, the joint bends vertex 0 (weight 1/2) halfway and
// leaves vertex 2 (weight 0) in the upper part's frame.
class LimbFileTest : public MorphFilesTest {
protected:
    // The point at distance 1 from the centre in the XY plane, with 0 degrees along +x. A turn
    // about the centre changes only the angle, which keeps the expected places easy to work out.
    static Vec3 AtAngle(const Vec3& centre, double degrees) {
        const double r = degrees * 3.14159265358979323846 / 180.0;
        return Vec3{centre.x + static_cast<float>(std::cos(r)), centre.y + static_cast<float>(std::sin(r)), centre.z};
    }
};

TEST_F(LimbFileTest, JointAndMorphFromOneFileAtTwoFrames) {
    const Vec3 c{0.0f, 1.0f, 0.0f};
    const std::vector<Vec3> rest = {AtAngle(c, 45), AtAngle(c, 135), AtAngle(c, 300)};
    char line[128];
    std::string obj;
    for (const Vec3& p : rest) {
        // Nine significant digits bring a float back exactly, so the mesh read from the file
        // equals rest, against which the results are compared below.
        FormatText(line, sizeof line, "v %.9g %.9g %.9g\n", static_cast<double>(p.x), static_cast<double>(p.y),
                   static_cast<double>(p.z));
        obj += line;
    }
    PutVoriz("limb/lower.obj", obj + "f 1 2 3\n");
    scene_->keywordReader = nullptr;  // the file's own read makes its reader
    scene_->rootActor = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
    const std::string file = kLimbScene;
    const ScopedGeometryCache cache(scene_);
    const int32_t read = ReadText(file, "limb.pz3");
    ASSERT_EQ(read, 0);
    Actor* upper = scene_->FindActorByName("upper");
    Actor* lower = scene_->FindActorByName("lower");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(lower->geometry, nullptr);
    ASSERT_EQ(lower->geometry->vertexCount, 3);
    auto* morph = static_cast<TargetGeomChannel*>(lower->FindChannelByName("lift"));
    auto* joint = static_cast<JointChannel*>(lower->FindChannelByName("jointZ"));
    ASSERT_NE(morph, nullptr);
    ASSERT_NE(joint, nullptr);
    ExpectEntries(morph, {{1, {0, 0, 0.5f}}}, "lift");
    // The delta has length 0.5, so the scale is 5e-05 / 0.5 = 1e-4.
    EXPECT_FLOAT_EQ(morph->trackingScale, 5e-05f / 0.5f);  // fixed up from the deltas after the block
    EXPECT_EQ(joint->otherActor, upper);
    ASSERT_EQ(DynArray::Count(joint->weights), 3);

    // The limb joins a bending figure as its section would put it there.
    Figure figure(nullptr, nullptr);
    for (Actor* a : {upper, lower}) {
        a->figure = &figure;
        a->flags |= kActorBend;
    }
    struct Frame {
        int32_t frame;
        double degrees;
        float lift;
    } frames[] = {{0, 0.0, 0.0f}, {10, 90.0, 0.5f}};
    for (const Frame& f : frames) {
        scene_->movieInfo->SetCurrentFrame(static_cast<float>(f.frame), 0, false);
        const Matrix4 turn = TurnAboutPoint('z', f.degrees, c);
        // The matrices, the inverse and the Euler angle are set by hand and must all describe the
        // same turn, as the deformation is compared with positions worked out from that one angle.
        lower->worldMatrix = turn;
        lower->vertexWorldMatrix = turn;
        MatInvert(4, turn.m, lower->inverseVertexWorldMatrix.m);
        lower->lastEulerAngles[2] = static_cast<float>(f.degrees);
        // Deform changes the points in place, so each frame starts from the rest positions;
        // otherwise frame 10 would build on the result of frame 0.
        std::vector<Vec3> v = rest;
        morph->Deform(v.data(), 3, nullptr);
        joint->Deform(v.data(), 3, nullptr);
        // World positions by hand: vertex 0 turned half the angle, vertex 1
        // lifted by 0.5 x the key value and turned with the part, vertex 2
        // left where the upper part holds it.
        const std::string label = "frame " + std::to_string(f.frame);
        const Vec3 half = Transformed(rest[0], TurnAboutPoint('z', f.degrees / 2, c));
        const Vec3 lifted = Transformed(Vec3{rest[1].x, rest[1].y, rest[1].z + f.lift}, turn);
        // Deform leaves the points in the lower part's own frame, and turn takes them to the
        // world. At 90 degrees vertex 2 comes out at its rest position only if the joint turned it
        // back by the full 90 before, and vertex 0 ends at half the angle if it was turned back by
        // 45.
        const Vec3 got[3] = {Transformed(v[0], turn), Transformed(v[1], turn), Transformed(v[2], turn)};
        const Vec3 want[3] = {half, lifted, rest[2]};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << label << " vertex " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << label << " vertex " << i;
            EXPECT_NEAR(got[i].z, want[i].z, 1e-3f) << label << " vertex " << i;
        }
    }
    for (Actor* a : {upper, lower}) a->figure = nullptr;
}

}  // namespace
