#include "host/KimbrelImporter.h"

#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"

namespace Voriz {

G_RTTI_DEFINE(KimbrelImporter, "Voriz::KimbrelImporter", &gVorizModuleInstance, G3D_Importer)

bool KimbrelImporter::resource_string(GString& text) { return load_string(text, kStringImporterTexts); }

}  // namespace Voriz
