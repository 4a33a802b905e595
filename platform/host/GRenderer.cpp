/*
 * Draw calls just append to lists: a box is copied in, a mesh is kept by address.
 */
#include "platform/host/GRenderer.h"

G_RTTI_DEFINE(GRenderer, "GRenderer", nullptr, GRTTIObject)

GRenderer::GRenderer() = default;

GRenderer::~GRenderer() = default;

void GRenderer::draw_box(const GBox& box) { boxes.push_back(box); }

// The mesh must outlive any use of this entry.
void GRenderer::draw_mesh(const Emulated3DSMesh& mesh) { meshes.push_back(&mesh); }

G_RTTI_DEFINE(OpenGLRenderer, "OpenGLRenderer", nullptr, GRenderer)

OpenGLRenderer::OpenGLRenderer() = default;

OpenGLRenderer::~OpenGLRenderer() = default;

unsigned int OpenGLRenderer::make_texture() {
    const unsigned int name = nextName_++;
    textures_.insert(name);
    return name;
}
