// Host scene objects: points, labelled objects, renderable objects.
//
// G3D_Object carries a label and receives go_to_frame; it is a streamable
// and an animatable object. RenderableObject holds the shaders attached to
// it (it owns them: the collection `shaders` frees them with the object) and
// whether it was made area-editable.
//
// RenderableObject's stream body (write, read): version byte 0, the label
// (GString form), the area-editable byte, a DWord shader count and each
// shader as its class name (GString form) and its own body. Reading
// replaces the label, the flag and the shaders; a shader of a class that
// is not a registered Shader, or one whose body fails, fails the stream,
// which then holds the shaders read before it. No mesh data is streamed.
#pragma once

#include "platform/host/GCollection.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/GSUSInfo.h"
#include "platform/host/GStream.h"
#include "platform/host/GString.h"
#include "platform/host/HostExport.h"

class Shader;

struct HOST_EXPORT Vector3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector3D() = default;
    Vector3D(double px, double py, double pz) : x(px), y(py), z(pz) {}
};

class HOST_EXPORT G3D_Object : public GStreamable, public GAnimatableObject {
    G_RTTI_DECLARE(G3D_Object);

public:
    G3D_Object();
    ~G3D_Object() override;

    void set_label(const char* text);
    const GString& label() const { return label_; }
    // Sends the object's animated parts to frame.
    virtual void go_to_frame(long frame, GAnimationTrack::Field field);

private:
    GString label_;
};

class HOST_EXPORT RenderableObject : public G3D_Object {
    G_RTTI_DECLARE(RenderableObject);

public:
    RenderableObject();
    ~RenderableObject() override;

    // Attaches shader (the object owns it from now on).
    void attach_shader(Shader* shader);

    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    GCollection shaders;  // of Shader*, read directly
    bool areaEditable = false;
};

class HOST_EXPORT AreaEditBehaviour {
public:
    // Makes object area-editable.
    static void convert_into_areaeditable(RenderableObject* object);
};
