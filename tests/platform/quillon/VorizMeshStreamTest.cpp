/*
 * Checks the stored form of a mesh: writing, reading back and writing again gives identical bytes,
 * and bad streams leave the input stream in a failed state. MakeMesh supplies a mesh that uses the
 * optional parts, while Stored and Points build small streams by hand for the malformed cases.
 * What a failed read leaves behind depends on the cause: cut data keeps the mesh's earlier
 * geometry, but an array that cannot be allocated leaves the mesh empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/GStream.h"
#include "platform/host/HostTesting.h"
#include "platform/quillon/VorizMesh.h"
#include "platform/quillon/VorizMeshTesting.h"

namespace {

// Two triangles over four vertices, texture vertices on the first face,
// smoothing masks, one native material and two vertex keys (frames 0, 3).
void MakeMesh(Voriz::VorizMesh& mesh) {
    mesh.set_label("Figure 1");
    mesh.set_vertex_count(4);
    mesh.set_texvert_count(3);
    mesh.set_normals_count(1);
    mesh.set_face_count(2);
    for (long i = 0; i < 4; ++i) mesh.vertices[i] = Vector3D(static_cast<double>(i), -1.5, 0.25);
    mesh.texverts[2] = Vector3D(0.5, 1, 0);
    mesh.normals[0] = Vector3D(0, 1, 0);
    mesh.faces[0] = {{0, 1, 2}};
    mesh.faces[1] = {{2, 3, 0}};
    mesh.texFaces[0] = {{0, 1, 2}};
    mesh.normalFaces[1] = {{0, 0, 0}};
    mesh.set_material_index(1, 1);
    auto* masks = new unsigned long[2]{1, 0x80000000ul};
    mesh.set_smooth_group(masks, false);
    auto* material = new EmulatedMaterial3DS;
    material->add_mat_entry(new MatEntry);
    mesh.attach_shader(material);
    // The first key is taken while vertex 3 still has z = 0.25. The change to 9.0 before the
    // second key makes the two keys differ, so the round trip can tell them apart.
    mesh.vertex_track().insert_first_key(0);
    mesh.vertices[3].z = 9.0;
    mesh.vertex_track().insert_key(3);
}

class VorizMeshStreamTest : public ::testing::Test {
protected:
    // The state is reset on both sides of a test, so nothing set by an earlier test leaks in and
    // nothing leaks out.
    void SetUp() override { QuillonResetStateForTesting(); }
    void TearDown() override { QuillonResetStateForTesting(); }
};

TEST_F(VorizMeshStreamTest, AMeshRoundTripsByteExact) {
    Voriz::VorizMesh original;
    MakeMesh(original);
    opstream out;
    original.write(out);
    ASSERT_TRUE(out.good());

    Voriz::VorizMesh read;
    ipstream in(out.bytes().data(), out.bytes().size());
    read.read(in);
    ASSERT_TRUE(in.good());
    EXPECT_STREQ(read.label().str, "Figure 1");
    ASSERT_EQ(read.vertexCount, 4);
    ASSERT_EQ(read.get_faces_count(), 2);
    EXPECT_EQ(read.vertices[3].z, 9.0);
    EXPECT_EQ(read.texverts[2].x, 0.5);
    EXPECT_EQ(read.faces[1].index[1], 3);
    // MakeMesh sets no texture indices for face 1, so this checks that the unset marker survives
    // storage and is not read as index 0.
    EXPECT_EQ(read.texFaces[1].index[0], kUnsetIndex);
    EXPECT_EQ(read.faceMaterials[1], 1);
    ASSERT_NE(read.smoothGroups, nullptr);
    EXPECT_EQ(read.smoothGroups[1], 0x80000000ul);
    ASSERT_NE(read.native_material(), nullptr);
    ASSERT_EQ(read.vertex_track().keys().size(), 2u);
    EXPECT_EQ(read.vertex_track().last_frame(), 3);
    EXPECT_EQ(read.vertex_track().keys()[0].vertices[3].z, 0.25);
    // The largest z is that of vertex 3 in the current pose, 9.0; the first key's 0.25 has no say
    // in it.
    EXPECT_EQ(read.boundingBox.max.z, 9.0);
    // A further key after the read ones goes on from frame 3.
    EXPECT_EQ(read.vertex_track().insert_key(3), 0);

    opstream again;
    read.write(again);
    // Comparing whole streams also covers fields that the checks above do not look at.
    EXPECT_EQ(again.bytes(), out.bytes());
}

TEST_F(VorizMeshStreamTest, TruncatedAtEachByteFailsAndKeepsTheGeometry) {
    Voriz::VorizMesh original;
    MakeMesh(original);
    opstream out;
    original.write(out);
    // The loop stops one short of the full length, so each size is a proper prefix, from no bytes
    // to one byte missing.
    for (size_t size = 0; size < out.bytes().size(); ++size) {
        Voriz::VorizMesh read;
        // A count of 1 differs from both 0 and the stored 4, so the check below can tell untouched
        // geometry from cleared or partly read geometry.
        read.set_vertex_count(1);
        ipstream in(out.bytes().data(), size);
        read.read(in);
        EXPECT_FALSE(in.good()) << size << " bytes";
        EXPECT_EQ(read.vertexCount, 1) << size << " bytes";
        EXPECT_TRUE(read.vertex_track().keys().empty()) << size << " bytes";
    }
}

// The bytes of a mesh with no host body fields to speak of: version 0, an
// empty RenderableObject body, then what fill writes.
template <typename Fill>
std::vector<uint8_t> Stored(Fill fill) {
    opstream out;
    out.writeByte(0);
    RenderableObject().write(out);
    fill(out);
    return out.bytes();
}

// Writes a point array as stored: a 32-bit count, then three doubles per point. Points(o, 0) is
// therefore just a zero count.
void Points(opstream& out, uint32_t count) {
    out.writeDWord(count);
    for (uint32_t i = 0; i < count; ++i) out << 0.0 << 0.0 << 0.0;
}

TEST_F(VorizMeshStreamTest, MalformedMeshesFail) {
    // A face whose words are: vertices a b c, texture vertices, normals, material.
    auto face = [](opstream& out, std::vector<uint32_t> words) {
        for (uint32_t w : words) out.writeDWord(w);
    };
    const uint32_t unset = 0xFFFFFFFFu;
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool good;
    };
    const Case cases[] = {
        {"well formed", Stored([&](opstream& o) {
             Points(o, 3), Points(o, 0), Points(o, 0);
             o.writeDWord(1);
             // Ten words make a face: three vertex, three texture and three normal indices, then
             // the material. Unset indices are accepted for texture and normals. The cases below
             // change one detail of this layout at a time.
             face(o, {0, 1, 2, unset, unset, unset, unset, unset, unset, 0});
             o.writeByte(0);
             o.writeDWord(0);
         }),
         true},
        {"a vertex index past the vertices", Stored([&](opstream& o) {
             Points(o, 3), Points(o, 0), Points(o, 0);
             o.writeDWord(1);
             // With 3 vertices the valid indices are 0 to 2, so 3 is the first one out of range.
             face(o, {0, 1, 3, unset, unset, unset, unset, unset, unset, 0});
             o.writeByte(0);
             o.writeDWord(0);
         }),
         false},
        {"a texture index without texture vertices", Stored([&](opstream& o) {
             Points(o, 3), Points(o, 0), Points(o, 0);
             o.writeDWord(1);
             face(o, {0, 1, 2, 0, unset, unset, unset, unset, unset, 0});
             o.writeByte(0);
             o.writeDWord(0);
         }),
         false},
        {"a negative material index", Stored([&](opstream& o) {
             Points(o, 3), Points(o, 0), Points(o, 0);
             o.writeDWord(1);
             // The last word, 0xFFFFFFFF, is -1 when taken as a signed 32-bit number. The unset
             // marker that is fine for texture and normal indices is thus refused as a material.
             face(o, {0, 1, 2, unset, unset, unset, unset, unset, unset, unset});
             o.writeByte(0);
             o.writeDWord(0);
         }),
         false},
        {"keys out of order", Stored([&](opstream& o) {
             Points(o, 0), Points(o, 0), Points(o, 0);
             o.writeDWord(0);
             o.writeByte(0);
             // Two keys follow, each a frame and two point arrays. Both have frame 5, so an equal
             // frame is refused like a falling one.
             o.writeDWord(2);
             o.writeDWord(5), Points(o, 0), Points(o, 0);
             o.writeDWord(5), Points(o, 0), Points(o, 0);
         }),
         false},
        {"2 billion vertices claimed, 1 there", Stored([&](opstream& o) {
             // The count fits a signed 32-bit number, so the sign alone cannot give it away; the
             // stream holds only 24 bytes of points behind it.
             o.writeDWord(0x7FFFFFFFu);
             o << 0.0 << 0.0 << 0.0;
         }),
         false},
        {"a vertex count above 2^31", Stored([&](opstream& o) { o.writeDWord(0x80000000u); }), false},
        {"4 billion keys claimed, none there", Stored([&](opstream& o) {
             Points(o, 0), Points(o, 0), Points(o, 0);
             o.writeDWord(0);
             o.writeByte(0);
             o.writeDWord(0xFFFFFFFFu);
         }),
         false},
    };
    for (const Case& c : cases) {
        Voriz::VorizMesh read;
        ipstream in(c.bytes.data(), c.bytes.size());
        read.read(in);
        EXPECT_EQ(in.good(), c.good) << c.label;
        // The mesh starts out empty, so 0 faces after a failure means that nothing of the bad
        // stream was taken over.
        EXPECT_EQ(read.get_faces_count(), c.good ? 1 : 0) << c.label;
    }
}

TEST_F(VorizMeshStreamTest, ArraysThatCannotBeHadFreeTheGeometry) {
    Voriz::VorizMesh original;
    MakeMesh(original);
    opstream out;
    original.write(out);
    Voriz::VorizMesh read;
    read.set_vertex_count(1);
    // The bytes are complete here, so the failure comes from the array allocation alone. The hook
    // is switched off with -1 straight after the read, before any check runs.
    HostFailMeshArrayForTesting(2);
    ipstream in(out.bytes().data(), out.bytes().size());
    read.read(in);
    HostFailMeshArrayForTesting(-1);
    EXPECT_FALSE(in.good());
    // The earlier single vertex is gone too, unlike after a truncated read: count and pointer are
    // cleared together, so no count is left over a missing array.
    EXPECT_EQ(read.vertexCount, 0);
    EXPECT_EQ(read.vertices, nullptr);
}

}  // namespace
