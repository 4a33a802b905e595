#include "platform/host/G3D_Importer.h"

G_RTTI_DEFINE(G3D_Importer, "G3D_Importer", nullptr, GRTTIObject)

G3D_Importer::G3D_Importer() = default;

G3D_Importer::~G3D_Importer() = default;

// The base importer knows no file format: nothing is imported.
void G3D_Importer::import_file(const char*, GCollection&) {}

bool G3D_Importer::resource_string(GString& text) {
    text = "";
    return false;
}
