/*
 * Tests the mesh that a module fills with vertices, faces, normals and materials. The count
 * setters allocate the arrays and the tests then write into them directly; drawing, the bounding
 * box and texture setup work from that data. Normals derived for display are kept apart from those
 * the module sets. Other tests cover failed allocations, ownership of the smoothing groups and
 * creation through the metaclass.
 */
#include "platform/host/Emulated3DSMesh.h"

#include <gtest/gtest.h>

#include <cmath>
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

    // Only face 0 is filled in. Face 1 shows what a fresh entry holds: kUnsetIndex rather than 0,
    // which would pass for a real vertex.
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
    // A negative count is taken as 0 and leaves no array.
    mesh.set_vertex_count(-2);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.vertices, nullptr);
}

TEST(Emulated3DSMeshTest, MaterialIndexesAndSmoothingGroups) {
    Emulated3DSMesh mesh;
    mesh.set_face_count(3);
    // The arguments are the face and then the material entry. With three faces, 0 to 2 are valid,
    // so 3 and -1 throw.
    mesh.set_material_index(1, 2);
    EXPECT_EQ(mesh.faceMaterials[1], 2);
    EXPECT_THROW(mesh.set_material_index(3, 0), TGVector_IndexOutOfRange_Exception);
    EXPECT_THROW(mesh.set_material_index(-1, 0), TGVector_IndexOutOfRange_Exception);

    // With false the mesh takes over the array itself, so it has to come from new[] and must not
    // be deleted here.
    auto* handed = new unsigned long[3]{1, 2, 4};
    mesh.set_smooth_group(handed, false);
    EXPECT_EQ(mesh.smoothGroups, handed);  // the mesh frees it

    unsigned long kept[3] = {8, 16, 32};
    // With true the mesh makes a copy. A local array is then allowed, and changing it afterwards
    // does not reach the mesh.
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
    // The old addresses are kept to show that the same arrays stay in place, not merely equal
    // ones.
    const MeshFace* faces = mesh.faces;
    const MeshFace* texFaces = mesh.texFaces;

    // The number says how many arrays succeed before one throws. With 2, the failure comes after
    // two new arrays exist, so a setter that replaced the old arrays one at a time would leave the
    // mesh half changed.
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
    // Armed again because the previous failure was used up by set_vertex_count.
    HostFailMeshArrayForTesting(0);
    EXPECT_THROW(mesh.set_smooth_group(masks, true), std::bad_alloc);
    EXPECT_EQ(mesh.smoothGroups, nullptr);

    mesh.set_face_count(5);  // once only
    EXPECT_EQ(mesh.faceCount, 5);
    HostFailMeshArrayForTesting(-1);
    HostResetStateForTesting();
}

// A plain Shader is passed over although it is attached first; of the two emulated materials, the
// earlier one wins.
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
    // A null mesh is accepted and ignored.
    AreaEditBehaviour::convert_into_areaeditable(nullptr);
}

TEST(Emulated3DSMeshTest, LabelAndFactory) {
    // The factory hands back the base type, so the mesh is reached by a run-time cast. The object
    // goes back to the same metaclass to be destroyed.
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

namespace {

// A triangle in the z = 0 plane with vertices (0,0,0), (2,0,0), (0,3,-1).
void MakeTriangle(Emulated3DSMesh& mesh) {
    // The normal set here has length 7 and points straight along z, so it cannot be mistaken for
    // the unit normal that drawing derives from the face.
    mesh.set_vertex_count(3);
    mesh.set_face_count(1);
    mesh.set_normals_count(1);
    mesh.vertices[0] = Vector3D(0, 0, 0);
    mesh.vertices[1] = Vector3D(2, 0, 0);
    mesh.vertices[2] = Vector3D(0, 3, -1);
    mesh.faces[0] = {{0, 1, 2}};
    mesh.normals[0] = Vector3D(0, 0, 7);  // the module's own
}

TEST(Emulated3DSMeshTest, FreeNormalsKeepsTheNormalsTheModuleSet) {
    Emulated3DSMesh mesh;
    MakeTriangle(mesh);
    GRenderer renderer;
    // Drawing fills display_normals and marks the lists valid; the normals array is left alone.
    mesh.draw(renderer, 1);
    ASSERT_EQ(renderer.meshes.size(), 1u);
    // Face normal: (2,0,0) x (0,3,-1) = (0*-1 - 0*3, 0*0 - 2*-1, 2*3 - 0) =
    // (0, 2, 6), of length sqrt(40).
    ASSERT_EQ(mesh.display_normals().size(), 1u);
    EXPECT_DOUBLE_EQ(mesh.display_normals()[0].y, 2.0 / std::sqrt(40.0));
    EXPECT_TRUE(mesh.listsValid);

    // Drops the derived normals only. The module's own normal, with z = 7, is still there.
    mesh.free_normals();
    EXPECT_TRUE(mesh.display_normals().empty());
    EXPECT_EQ(mesh.normalsCount, 1);
    EXPECT_EQ(mesh.normals[0].z, 7.0);

    mesh.gl_invalidate_lists();
    EXPECT_FALSE(mesh.listsValid);
}

TEST(Emulated3DSMeshTest, FreeAndTheBoundingBox) {
    Emulated3DSMesh mesh;
    MakeTriangle(mesh);
    // The limits come from different vertices: min z of -1 and max y of 3 from the third, max x of
    // 2 from the second, and max z of 0 from the first two.
    mesh.calculate_bounding_box();
    EXPECT_EQ(mesh.boundingBox.min.z, -1.0);
    EXPECT_EQ(mesh.boundingBox.max.x, 2.0);
    EXPECT_EQ(mesh.boundingBox.max.y, 3.0);
    EXPECT_EQ(mesh.boundingBox.max.z, 0.0);

    mesh.Free();
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.get_faces_count(), 0);
    EXPECT_EQ(mesh.normalsCount, 0);
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.faceMaterials, nullptr);
    // With no vertices the box goes back to 0 instead of keeping the old maximum of 2.
    mesh.calculate_bounding_box();
    EXPECT_EQ(mesh.boundingBox.max.x, 0.0);
    // Drawing an empty mesh derives nothing.
    GRenderer renderer;
    mesh.draw(renderer, 0);
    EXPECT_TRUE(mesh.display_normals().empty());
}

TEST(Emulated3DSMeshTest, MaterialTexturesOnlyForAnOpenGLRenderer) {
    Emulated3DSMesh mesh;
    auto* material = new EmulatedMaterial3DS;
    material->add_mat_entry(new MatEntry);
    material->add_mat_entry(new MatEntry);
    mesh.attach_shader(material);

    GRenderer plain;
    // A renderer that does not cast to OpenGLRenderer gets no textures, and the mesh stays without
    // names.
    mesh.gl_init_material(plain);
    EXPECT_TRUE(mesh.textureNames.empty());
    EXPECT_EQ(plain.cast_to_(OpenGLRenderer::gTypeInfo_), nullptr);

    OpenGLRenderer opengl;
    GRenderer& asBase = opengl;
    EXPECT_EQ(asBase.cast_to_(OpenGLRenderer::gTypeInfo_), &opengl);
    // Passed as the base type, so the mesh has to find the OpenGL renderer by its run-time type.
    // Two material entries give two distinct texture names.
    mesh.gl_init_material(asBase);
    ASSERT_EQ(mesh.textureNames.size(), 2u);
    EXPECT_TRUE(opengl.is_texture(mesh.textureNames[0]));
    EXPECT_NE(mesh.textureNames[0], mesh.textureNames[1]);
    opengl.delete_texture(mesh.textureNames[1]);
    EXPECT_FALSE(opengl.is_texture(mesh.textureNames[1]));
    EXPECT_FALSE(opengl.need_recalculate_list());
    opengl.set_need_recalculate_list(true);
    EXPECT_TRUE(opengl.need_recalculate_list());
}

}  // namespace
