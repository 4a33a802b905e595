// Emulated3DSMesh: the host's triangle mesh.
//
// Abs3Mesh holds the mesh data, which callers write directly after setting
// the counts: vertices, texture vertices and normals (Vector3D), and per
// face three vertex, three texture-vertex and three normal indices (long),
// a material index and a smoothing mask. Setting a count makes a fresh
// array of that many elements: points at the origin, faces with every index
// kUnsetIndex (texture and normal faces that are never written stay so) and
// material index 0 (entry 0 of the native material), no smoothing masks. A
// negative count is taken as 0. A setter whose arrays cannot be had throws
// std::bad_alloc and leaves the mesh as it was.
//
// set_smooth_group(masks, keep) gives the mesh one mask per face: with keep
// false the mesh takes the array (allocated with new[], face-count long);
// with keep true it copies it and the caller keeps its own.
// set_material_index for a face outside the faces throws
// TGVector_IndexOutOfRange_Exception.
//
// native_material is the first attached shader that is an
// EmulatedMaterial3DS, or null.
//
// Free frees the geometry (every array, counts 0). The host derives its own
// display normals (one per face) when it draws; free_normals frees those
// and never the normals the module set. calculate_bounding_box sets
// boundingBox to the vertices' extent (both corners at the origin without
// vertices). draw hands the mesh to the renderer. gl_init_material gives
// each entry of the native material a texture of an OpenGL renderer and
// records the names in textureNames, in entry order (any other renderer:
// nothing). gl_invalidate_lists drops the display lists: the next draw
// makes them again (listsValid).
#pragma once

#include <memory>
#include <vector>

#include "platform/host/G3D_Object.h"
#include "platform/host/GRenderer.h"
#include "platform/host/HostExport.h"
#include "platform/host/Shader.h"

inline constexpr long kUnsetIndex = -1;

struct HOST_EXPORT MeshFace {
    long index[3] = {kUnsetIndex, kUnsetIndex, kUnsetIndex};
};

class HOST_EXPORT Abs3Mesh {
public:
    Abs3Mesh();
    virtual ~Abs3Mesh();
    Abs3Mesh(const Abs3Mesh&) = delete;
    Abs3Mesh& operator=(const Abs3Mesh&) = delete;

    long vertexCount = 0;
    Vector3D* vertices = nullptr;
    long texvertCount = 0;
    Vector3D* texverts = nullptr;
    long normalsCount = 0;
    Vector3D* normals = nullptr;
    long faceCount = 0;
    MeshFace* faces = nullptr;
    MeshFace* texFaces = nullptr;
    MeshFace* normalFaces = nullptr;
    long* faceMaterials = nullptr;
    unsigned long* smoothGroups = nullptr;  // null until set
};

class HOST_EXPORT Emulated3DSMesh : public RenderableObject, public Abs3Mesh {
    G_RTTI_DECLARE(Emulated3DSMesh);

public:
    Emulated3DSMesh();
    ~Emulated3DSMesh() override;

    EmulatedMaterial3DS* native_material();
    void set_vertex_count(long count);
    void set_face_count(long count);
    void set_texvert_count(long count);
    void set_normals_count(long count);
    void set_material_index(long face, long index);
    void set_smooth_group(unsigned long* masks, bool keep);
    virtual long get_faces_count() const { return faceCount; }

    void Free();
    void free_normals();
    void calculate_bounding_box();
    virtual void draw(GRenderer& renderer, RendererType type);
    virtual void gl_init_material(GRenderer& renderer);
    virtual void gl_invalidate_lists();

    const std::vector<Vector3D>& display_normals() const { return displayNormals_; }

    GBasicBox boundingBox;
    std::vector<unsigned int> textureNames;  // read directly
    bool listsValid = false;

private:
    std::vector<Vector3D> displayNormals_;
};
