#include "platform/host/Emulated3DSMesh.h"

#include <gtest/gtest.h>

#include <new>

#include "platform/host/GException.h"
#include "platform/host/HostTesting.h"

namespace {

TEST(Emulated3DSMeshTest, CountsMakeFreshArraysWithFacesMarkedUnset) {
    Emulated3DSMesh mesh;
    mesh.set_vertex_count(4);
    mesh.set_face_count(2);
    mesh.set_texvert_count(3);
    mesh.set_normals_count(5);
    ASSERT_EQ(mesh.vertexCount, 4);
    ASSERT_EQ(mesh.get_faces_count(), 2);
    ASSERT_EQ(mesh.texvertCount, 3);
    ASSERT_EQ(mesh.normalsCount, 5);
    EXPECT_EQ(mesh.vertices[3].x, 0.0);
    EXPECT_EQ(mesh.normals[4].z, 0.0);

    mesh.faces[0] = {{0, 1, 2}};
    mesh.texFaces[0] = {{0, 1, 2}};
    mesh.vertices[1] = Vector3D(1, -3, 2);
    for (long f = 0; f < 2; ++f) {
        for (long k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh.normalFaces[f].index[k], kUnsetIndex);  // never set
            if (f == 1) {
                EXPECT_EQ(mesh.faces[f].index[k], kUnsetIndex);
                EXPECT_EQ(mesh.texFaces[f].index[k], kUnsetIndex);
            }
        }
        EXPECT_EQ(mesh.faceMaterials[f], 0);  // entry 0 without set_material_index
    }
    EXPECT_EQ(mesh.smoothGroups, nullptr);
    EXPECT_EQ(mesh.vertices[1].y, -3.0);

    // A new count starts again.
    mesh.set_face_count(1);
    EXPECT_EQ(mesh.faces[0].index[0], kUnsetIndex);
    mesh.set_vertex_count(-2);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.vertices, nullptr);
}

TEST(Emulated3DSMeshTest, MaterialIndexesAndSmoothingGroups) {
    Emulated3DSMesh mesh;
    mesh.set_face_count(3);
    mesh.set_material_index(1, 2);
    EXPECT_EQ(mesh.faceMaterials[1], 2);
    EXPECT_THROW(mesh.set_material_index(3, 0), TGVector_IndexOutOfRange_Exception);
    EXPECT_THROW(mesh.set_material_index(-1, 0), TGVector_IndexOutOfRange_Exception);

    auto* handed = new unsigned long[3]{1, 2, 4};
    mesh.set_smooth_group(handed, false);
    EXPECT_EQ(mesh.smoothGroups, handed);  // the mesh frees it

    unsigned long kept[3] = {8, 16, 32};
    mesh.set_smooth_group(kept, true);
    ASSERT_NE(mesh.smoothGroups, kept);
    EXPECT_EQ(mesh.smoothGroups[2], 32u);
    kept[2] = 0;
    EXPECT_EQ(mesh.smoothGroups[2], 32u);
}

// The test control throws at the chosen array, once; a setter that throws
// keeps the mesh's counts and arrays as they were.
TEST(Emulated3DSMeshTest, ASetterThatCannotMakeItsArraysChangesNothing) {
    HostResetStateForTesting();
    Emulated3DSMesh mesh;
    mesh.set_vertex_count(2);
    mesh.set_face_count(2);
    mesh.faces[1] = {{0, 1, 1}};
    const MeshFace* faces = mesh.faces;
    const MeshFace* texFaces = mesh.texFaces;

    HostFailMeshArrayForTesting(2);  // faces and texture faces made, the normal faces throw
    EXPECT_THROW(mesh.set_face_count(5), std::bad_alloc);
    EXPECT_EQ(mesh.faceCount, 2);
    EXPECT_EQ(mesh.faces, faces);
    EXPECT_EQ(mesh.texFaces, texFaces);
    EXPECT_EQ(mesh.faces[1].index[1], 1);

    HostFailMeshArrayForTesting(0);
    EXPECT_THROW(mesh.set_vertex_count(7), std::bad_alloc);
    EXPECT_EQ(mesh.vertexCount, 2);
    unsigned long masks[2] = {1, 2};
    HostFailMeshArrayForTesting(0);
    EXPECT_THROW(mesh.set_smooth_group(masks, true), std::bad_alloc);
    EXPECT_EQ(mesh.smoothGroups, nullptr);

    mesh.set_face_count(5);  // once only
    EXPECT_EQ(mesh.faceCount, 5);
    HostFailMeshArrayForTesting(-1);
    HostResetStateForTesting();
}

TEST(Emulated3DSMeshTest, NativeMaterialIsTheFirstAttachedEmulatedMaterial) {
    Emulated3DSMesh mesh;
    EXPECT_EQ(mesh.native_material(), nullptr);
    mesh.attach_shader(new Shader(Shader::MaterialShader, "plain"));
    EXPECT_EQ(mesh.native_material(), nullptr);
    auto* native = new EmulatedMaterial3DS();
    mesh.attach_shader(native);
    mesh.attach_shader(new EmulatedMaterial3DS("second"));
    EXPECT_EQ(mesh.native_material(), native);
    EXPECT_STREQ(native->label, "");
    EXPECT_EQ(mesh.shaders.count, 3);

    EXPECT_FALSE(mesh.areaEditable);
    AreaEditBehaviour::convert_into_areaeditable(&mesh);
    EXPECT_TRUE(mesh.areaEditable);
    AreaEditBehaviour::convert_into_areaeditable(nullptr);
}

TEST(Emulated3DSMeshTest, LabelAndFactory) {
    GRTTIObject* object = Emulated3DSMesh::metaclass_.create();
    auto* mesh = static_cast<Emulated3DSMesh*>(object->cast_to_(Emulated3DSMesh::gTypeInfo_));
    ASSERT_NE(mesh, nullptr);
    mesh->set_label("walk.pz3");
    EXPECT_TRUE(mesh->label() == "walk.pz3");
    mesh->set_vertex_count(1);
    mesh->go_to_frame(3, GAnimationTrack::FirstField);  // nothing animated: nothing moves
    EXPECT_EQ(mesh->vertices[0].x, 0.0);
    Emulated3DSMesh::metaclass_.destroy(object);
}

}  // namespace
