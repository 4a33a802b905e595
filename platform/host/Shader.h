// Shaders and materials: Shader, the material entry MatEntry with its
// picture maps, and the 3DS-style material EmulatedMaterial3DS.
//
// Collections here hold GRTTIObject pointers (as void*): a Shader's `items`
// and a material's entries table own what they hold while their flag byte
// says so (GCollection.h).
//
// A picture map names a picture file; PixelMapLocation::get_map gives the
// map's picture when that file exists (through the Windows stand-in's path
// mapping) and null otherwise. No picture is decoded: the picture record
// names the file only.
//
// Stream bodies (write, read), each starting with a version byte 0:
//   Shader               the label (GString form), the kind as a DWord, a
//                        DWord item count and each item as its class name
//                        (GString form) and body (items are Shaders);
//   MatEntry             the Shader body, the name, then the fields in
//                        declaration order (floats as single precision,
//                        integers little-endian at their size), each map
//                        as its picture file (GFile form) and amount;
//   EmulatedMaterial3DS  the Shader body, a DWord entry count and each
//                        entry as its class name and body.
// Reading replaces what the shader holds; an item of a class that is not a
// registered Shader fails the stream, and nesting is bounded
// (HostObjectStream.h).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host/GCollection.h"
#include "platform/host/GFile.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/GStream.h"
#include "platform/host/HostExport.h"

class MatEntry;

class HOST_EXPORT Shader : public GStreamable {
    G_RTTI_DECLARE(Shader);

public:
    enum Kind { MaterialShader = 1 };

    explicit Shader(Kind kind = MaterialShader, const char* labelText = nullptr);
    ~Shader() override;

    void set_label(const char* text);
    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    char* label;       // read directly; never null
    Kind kind;
    GCollection items;  // of MatEntry and other shaders
};

// The loaded picture of a map: here only the file it came from.
struct HOST_EXPORT PixelMap {
    GFile file;
};

class HOST_EXPORT PixelMapLocation {
public:
    void set_file(const char* path);
    const GFile& file() const { return file_; }
    // The picture, or null when the file does not exist.
    PixelMap* get_map();

private:
    GFile file_;
    std::unique_ptr<PixelMap> map_;
};

class HOST_EXPORT AbstractMap {
public:
    void set_picture_filename(const char* path) { location.set_file(path); }

    PixelMapLocation location;
    int16_t amount = 0;  // percent
};

// A material entry. The fields are the host's, in the host's order; the
// names say what the host's renderers make of them.
class HOST_EXPORT MatEntry : public Shader {
    G_RTTI_DECLARE(MatEntry);

public:
    MatEntry();
    ~MatEntry() override;

    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    GString name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    uint8_t options[4] = {0, 0, 0, 0};
    int32_t shading = 0;
    int16_t shininess = 0;
    int16_t shininessStrength = 0;
    int16_t transparency = 0;
    int16_t falloff = 0;
    int16_t falloffIn = 0;
    int16_t selfIllumination = 0;
    float selfIlluminationColor[3] = {0, 0, 0};
    AbstractMap textureMap;
    float textureTint[3][3] = {};
    uint8_t textureTinted = 0;
    AbstractMap specularMap;
    float specularTint[3][3] = {};
    uint8_t specularTinted = 0;
    AbstractMap opacityMap;
    AbstractMap bumpMap;
};

class HOST_EXPORT EmulatedMaterial3DS : public Shader {
    G_RTTI_DECLARE(EmulatedMaterial3DS);

public:
    explicit EmulatedMaterial3DS(const char* name = nullptr);
    ~EmulatedMaterial3DS() override;

    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    // The entries table, made by the first entry added; null before.
    GCollection* get_entries_table() { return entries_.get(); }
    // Adds an entry (the table owns it while its flag byte says so);
    // returns its index, -1 for null.
    long add_mat_entry(MatEntry* entry);
    long add_material(Shader* shader);
    long entryCount() const;
    // Entry index, or null outside the table.
    Shader* get_entry(long index) const;

private:
    long Add(Shader* shader);

    std::unique_ptr<GCollection> entries_;
};
