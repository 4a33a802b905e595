// The live mesh's materials, three host classes:
//
// - Voriz::VorizNativeMaterial, the mesh's native multi-material: its entries
//   are the mesh's Voriz materials in face-index order. Each material has one
//   owner, the mesh's list: a native material only refers to them
//   (ReferFromNative keeps its table's flag byte clear), so an edit reached
//   through either holds for both. It is rebuilt with the mesh: its stream form is a
//   version byte 0 and nothing else, so a native material read back has no
//   entries, and never a copy of a material.
// - Voriz::VorizMaterial, one Voriz material as a host shader: the host entry
//   built from the Voriz record (its one item), the names of the Voriz object
//   and material it came from, the record itself and two flags, Editable
//   (kept by the user: survives rebuilds, stored in projects) and the
//   Voriz-data flag (the record is present). Stream form: version byte 0,
//   the shader body, the object name and the material name (GString forms);
//   the record and the flags are not stored.
// - Voriz::VorizMatList, the mesh's list of its materials, sorted by label
//   (byte-wise, unsigned: upper case before lower case, a prefix first;
//   equal labels are kept, a new one after the others). It owns its
//   materials. Stream form: version byte 0, a DWord count of the Editable
//   materials, then each of them in list order as a host streamable. Reading
//   takes the count as signed (below 1: nothing more is read) and never
//   trusts it: it stops at the first material that cannot be read, keeping
//   those before it (the stream then stays failed). A material read is
//   Editable and has no record.
// The host calls read and write: an exception inside them (no memory for a
// material) fails the stream and goes no further.
#pragma once

#include <cstdint>

#include "host/MeshBuilder.h"
#include "platform/host/GSortedCollection.h"
#include "platform/host/Shader.h"

namespace Voriz {

class VorizMaterial;

class VorizNativeMaterial : public EmulatedMaterial3DS {
    G_RTTI_DECLARE(VorizNativeMaterial);

public:
    VorizNativeMaterial();
    ~VorizNativeMaterial() override;

    void write(opstream& stream) override;
    void read(ipstream& stream) override;
};

class VorizMaterial : public Shader {
    G_RTTI_DECLARE(VorizMaterial);

public:
    VorizMaterial();
    VorizMaterial(const char* labelText, const char* objectName, const char* materialName);
    ~VorizMaterial() override;

    void write(opstream& stream) override;
    void read(ipstream& stream) override;

    GString vorizObjectName;
    GString vorizMaterialName;
    CollectedMaterial vorizRecord;
    uint8_t hasVorizData = 0;
    uint8_t editable = 0;
};

class VorizMatList : public GSortedCollection {
    G_RTTI_DECLARE(VorizMatList);

public:
    VorizMatList();
    ~VorizMatList() override;

    void write(opstream& stream) override;
    void read(ipstream& stream) override;
    // Deletes a material through its virtual destructor.
    void freeItem(void* item) override;
    // Two materials by their labels, byte-wise: -1, 0 or 1.
    int compare(void* key1, void* key2) const override;

    // Item index (0..count-1) as a material.
    VorizMaterial* Material(long index) const;
    // Puts material (owned from now on) in label order; its index.
    long Insert(VorizMaterial* material);
};

// Adds material, owned by the mesh's list, as the next entry of native,
// which refers to it without taking it over; its entry index.
long ReferFromNative(EmulatedMaterial3DS& native, VorizMaterial* material);

// The item form of a material in the list.
inline void* AsListItem(VorizMaterial* material) { return static_cast<GRTTIObject*>(material); }

}  // namespace Voriz
