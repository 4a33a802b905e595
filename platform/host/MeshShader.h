// MeshShader: a shader that divides a mesh into areas, each with its
// contents; FloraContents, contents that hold further shaders.
//
// get_area_collection gives the areas (MeshArea objects, owned). An area's
// `contents` holds streamable objects (owned), among them FloraContents,
// whose `items` hold shaders (owned).
//
// Stream bodies, each starting with a version byte 0: MeshShader, the
// Shader body and the areas; MeshArea, its contents; FloraContents, its
// items; each collection as in HostObjectStream.h (a DWord count, then
// each object's class name and body). Reading checks each object's class
// (areas must be MeshAreas, flora items Shaders).
#pragma once

#include "platform/host/GCollection.h"
#include "platform/host/GStream.h"
#include "platform/host/HostExport.h"
#include "platform/host/Shader.h"

class HOST_EXPORT MeshArea : public GStreamable {
    G_RTTI_DECLARE(MeshArea);

public:
    MeshArea();
    ~MeshArea() override;
    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    GCollection contents;
};

class HOST_EXPORT FloraContents : public GStreamable {
    G_RTTI_DECLARE(FloraContents);

public:
    FloraContents();
    ~FloraContents() override;
    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    GCollection items;  // of Shader
};

class HOST_EXPORT MeshShader : public Shader {
    G_RTTI_DECLARE(MeshShader);

public:
    MeshShader();
    ~MeshShader() override;
    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    GCollection* get_area_collection() { return &areas_; }

private:
    GCollection areas_;
};
