/*
 * Keeps a scene object's label and a renderable object's shaders and edit flag, and moves them to
 * and from a stream. write and read must handle the fields in the same order, since nothing in the
 * stream names them. The shaders come last and go through the host object stream helpers.
 */
#include "platform/host/G3D_Object.h"

#include "platform/host/HostObjectStream.h"
#include "platform/host/HostState.h"
#include "platform/host/HostTesting.h"
#include "platform/host/Shader.h"

G_RTTI_DEFINE(G3D_Object, "G3D_Object", nullptr, GStreamable)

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
    // Comes before the insert, so a failure raised here leaves the collection as it was, without
    // the shader.
    CountDownToFailure(TheHostState().shaderAttachesBeforeFailure);
    // The collection frees its items as GRTTIObject, so the pointer is converted before it becomes
    // void*.
    shaders.v_insert(static_cast<GRTTIObject*>(shader));
}

namespace {

constexpr uint8_t kRenderableVersion = 0;

}  // namespace

void RenderableObject::write(opstream& stream) {
    stream.writeByte(kRenderableVersion);
    stream << label();
    stream.writeByte(areaEditable ? 1 : 0);
    WriteHostObjects(stream, shaders);
}

void RenderableObject::read(ipstream& stream) {
    stream.readByte();
    GString text;
    stream >> text;
    const uint8_t editable = stream.readByte();
    // The object is still untouched here: a stream that fails in the label or the flag leaves the
    // old label, flag and shaders.
    if (!stream.good()) return;
    set_label(text.str);
    areaEditable = editable != 0;
    ReadHostObjects(stream, shaders, &Shader::metaclass_);
}

// Area editing belongs to the host's editors; the object only records that
// it takes part.
void AreaEditBehaviour::convert_into_areaeditable(RenderableObject* object) {
    if (object) object->areaEditable = true;
}
