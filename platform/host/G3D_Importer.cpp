/*
 * Runs an import by first letting import_file fill a temporary collection and then moving the
 * objects into the scene, so that import_it inserts nothing until import_file has returned.
 */
#include "platform/host/G3D_Importer.h"

#include <string>

#include "platform/host/G3D_Creator.h"
#include "platform/host/G3D_Object.h"
#include "platform/host/HostCommands.h"

G_RTTI_DEFINE(G3D_Importer, "G3D_Importer", nullptr, GRTTIObject)

G3D_Importer::G3D_Importer() = default;

G3D_Importer::~G3D_Importer() = default;

// The base importer knows no file format: nothing is imported.
void G3D_Importer::import_file(const char*, GCollection&) {}

bool G3D_Importer::resource_string(GString& text) {
    text = "";
    return false;
}

GString G3D_Importer::menu_name() {
    GString text;
    if (resource_string(text) && !text.empty()) {
        const std::string all(text.str);
        // Keeps the part before the first bar: "Mesh|Mesh files|*.msh" gives Mesh. Without a bar,
        // find returns npos and substr keeps the whole text.
        return GString(all.substr(0, all.find('|')).c_str());
    }
    return HostClassMenuName(*this);
}

long G3D_Importer::getObjectType() const { return 0; }

long G3D_Importer::GetHelpID() const { return 0; }

long G3D_Importer::import_it(const char* file) {
    GCollection received(4, 4, 0);
    import_file(file, received);
    long inserted = 0;
    for (long i = 0; i < received.count; ++i) {
        // The item comes back from void*, so import_file must have stored it as a GRTTIObject
        // pointer.
        auto* item = static_cast<GRTTIObject*>(received.items[i]);
        if (!item) continue;
        if (auto* object = OfClass<G3D_Object>(item)) {
            HostSceneInsert(object);
            ++inserted;
        } else {
            delete item;
        }
    }
    return inserted;
}
