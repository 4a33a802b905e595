// The host's importer of Voriz scene files, found by the name
// "Voriz::KimbrelImporter". Its menu text, filter and pattern are the
// module's string 1.
#pragma once

#include "platform/host/G3D_Importer.h"

namespace Voriz {

class KimbrelImporter : public G3D_Importer {
    G_RTTI_DECLARE(KimbrelImporter);

public:
    bool resource_string(GString& text) override;
};

}  // namespace Voriz
