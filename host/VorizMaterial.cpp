#include "host/VorizMaterial.h"

#include <cstring>
#include <memory>

#include "host/EngineBoundary.h"

// The type records and metaclasses of the three classes are defined in
// KimbrelMesh.cpp, beside the mesh's: the classes register in one order.

namespace Voriz {

namespace {

constexpr uint8_t kMaterialVersion = 0;
constexpr long kMatListLimit = 0;
constexpr long kMatListDelta = 4;

}  // namespace

VorizNativeMaterial::VorizNativeMaterial() : EmulatedMaterial3DS(nullptr) {}

VorizNativeMaterial::~VorizNativeMaterial() = default;

long ReferFromNative(EmulatedMaterial3DS& native, VorizMaterial* material) {
    const long index = native.add_material(material);
    // The table is made by its first entry, owning what it holds: here it
    // holds the list's materials and never owns them.
    if (GCollection* entries = native.get_entries_table()) entries->shouldDelete = 0;
    return index;
}

// The entries are made again by the mesh's next full build.
void VorizNativeMaterial::write(opstream& stream) { stream.writeByte(kMaterialVersion); }

void VorizNativeMaterial::read(ipstream& stream) { stream.readByte(); }

VorizMaterial::VorizMaterial() : Shader(MaterialShader, nullptr) {}

VorizMaterial::VorizMaterial(const char* labelText, const char* objectName, const char* materialName)
    : Shader(MaterialShader, labelText), vorizObjectName(objectName), vorizMaterialName(materialName) {}

VorizMaterial::~VorizMaterial() = default;

void VorizMaterial::write(opstream& stream) {
    HostStreamEntry(stream, [&] {
        stream.writeByte(kMaterialVersion);
        Shader::write(stream);
        stream << vorizObjectName << vorizMaterialName;
    });
}

void VorizMaterial::read(ipstream& stream) {
    HostStreamEntry(stream, [&] {
        stream.readByte();
        Shader::read(stream);
        stream >> vorizObjectName >> vorizMaterialName;
    });
}

VorizMatList::VorizMatList() : GSortedCollection(kMatListLimit, kMatListDelta, 1) { duplicates = 1; }

VorizMatList::~VorizMatList() { shut_down(); }

void VorizMatList::freeItem(void* item) { delete static_cast<GRTTIObject*>(item); }

int VorizMatList::compare(void* key1, void* key2) const {
    const int order = std::strcmp(static_cast<VorizMaterial*>(static_cast<GRTTIObject*>(key1))->label,
                                  static_cast<VorizMaterial*>(static_cast<GRTTIObject*>(key2))->label);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

VorizMaterial* VorizMatList::Material(long index) const {
    return static_cast<VorizMaterial*>(static_cast<GRTTIObject*>(at(index)));
}

long VorizMatList::Insert(VorizMaterial* material) { return v_insert(AsListItem(material)); }

void VorizMatList::write(opstream& stream) {
    HostStreamEntry(stream, [&] {
        stream.writeByte(kMaterialVersion);
        uint32_t editable = 0;
        for (long i = 0; i < count; ++i) editable += Material(i)->editable ? 1u : 0u;
        stream.writeDWord(editable);
        for (long i = 0; i < count; ++i)
            if (Material(i)->editable) stream.writeStreamable(*Material(i));
    });
}

void VorizMatList::read(ipstream& stream) {
    HostStreamEntry(stream, [&] {
        stream.readByte();
        const auto stored = static_cast<int32_t>(stream.readDWord());
        // The count is not trusted: each material is made as its bytes
        // come, and the first that cannot be read ends the list.
        for (int32_t i = 0; i < stored && stream.good(); ++i) {
            auto material = std::make_unique<VorizMaterial>();
            stream.readStreamable(*material);
            if (!stream.good()) break;
            material->editable = 1;
            Insert(material.get());  // owned by the list once in
            static_cast<void>(material.release());
        }
    });
}

}  // namespace Voriz
