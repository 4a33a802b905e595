#include "platform/host/G3D_Object.h"

#include "platform/host/HostState.h"
#include "platform/host/HostTesting.h"
#include "platform/host/Shader.h"

G_RTTI_DEFINE(G3D_Object, "G3D_Object", nullptr, GRTTIObject)

G3D_Object::G3D_Object() = default;

G3D_Object::~G3D_Object() = default;

void G3D_Object::set_label(const char* text) { label_ = text; }

// A plain host object has no animated parts: nothing to move.
void G3D_Object::go_to_frame(long, GAnimationTrack::Field) {}

G_RTTI_DEFINE(RenderableObject, "RenderableObject", nullptr, G3D_Object)

namespace {

constexpr long kShaderLimit = 4;
constexpr long kShaderDelta = 4;

}  // namespace

RenderableObject::RenderableObject() : shaders(kShaderLimit, kShaderDelta, 1) {}

RenderableObject::~RenderableObject() = default;

void HostFailShaderAttachForTesting(long succeeding) { TheHostState().shaderAttachesBeforeFailure = succeeding; }

void RenderableObject::attach_shader(Shader* shader) {
    if (!shader) return;
    CountDownToFailure(TheHostState().shaderAttachesBeforeFailure);
    shaders.v_insert(static_cast<GRTTIObject*>(shader));
}

// Area editing belongs to the host's editors; the object only records that
// it takes part.
void AreaEditBehaviour::convert_into_areaeditable(RenderableObject* object) {
    if (object) object->areaEditable = true;
}
