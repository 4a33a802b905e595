// Renderers: boxes, the renderer base and the OpenGL renderer.
//
// No picture is drawn here. GRenderer records what it is asked to draw (the
// boxes through draw_box, the meshes through draw_mesh) for the host
// program and its tests to read. OpenGLRenderer is found through the class
// system's type query (cast_to_ with OpenGLRenderer::gTypeInfo_). Its two
// queries answer what the host program sets: need_recalculate_list, and
// is_texture for the names that make_texture handed out and that were not
// deleted since (delete_texture).
#pragma once

#include <set>
#include <vector>

#include "platform/host/G3D_Object.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/HostExport.h"

class Emulated3DSMesh;

// The kind of view a renderer draws: 0 to 2 are the host's wire-frame,
// flat and smooth views; higher kinds are its other passes.
using RendererType = int;

struct HOST_EXPORT GBasicBox {
    Vector3D min;
    Vector3D max;

    GBasicBox() = default;
    GBasicBox(const Vector3D& low, const Vector3D& high) : min(low), max(high) {}
};

struct HOST_EXPORT GBox : GBasicBox {
    GBox() = default;
    explicit GBox(const GBasicBox& box) : GBasicBox(box) {}
};

class HOST_EXPORT GRenderer : public GRTTIObject {
    G_RTTI_DECLARE(GRenderer);

public:
    GRenderer();
    ~GRenderer() override;

    virtual void draw_box(const GBox& box);
    virtual void draw_mesh(const Emulated3DSMesh& mesh);

    std::vector<GBox> boxes;                      // drawn so far
    std::vector<const Emulated3DSMesh*> meshes;  // drawn so far
};

class HOST_EXPORT OpenGLRenderer : public GRenderer {
    G_RTTI_DECLARE(OpenGLRenderer);

public:
    OpenGLRenderer();
    ~OpenGLRenderer() override;

    bool need_recalculate_list() const { return recalculate_; }
    bool is_texture(unsigned int name) const { return textures_.count(name) != 0; }

    // Host-program side: what the queries answer.
    void set_need_recalculate_list(bool recalculate) { recalculate_ = recalculate; }
    // A new texture name (never 0, never one handed out before).
    unsigned int make_texture();
    void delete_texture(unsigned int name) { textures_.erase(name); }

private:
    bool recalculate_ = false;
    unsigned int nextName_ = 1;
    std::set<unsigned int> textures_;
};
