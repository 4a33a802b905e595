// The host's importer of Voriz scene files, found by the name
// "Voriz::KimbrelImporter". Its menu text, filter and pattern are the
// module's string 1.
//
// import_file turns one scene into one new Voriz::VorizMesh: after the host's
// import/export ratio (which becomes the input scale) it opens the scene,
// asks for the frames (1-based) and the objects in the two import dialogs,
// builds the mesh at the first frame, stores a vertex key for it and for
// every further frame, and inserts the mesh into the collection. The user
// hears of every failure through a message box:
//   - ratio question cancelled: nothing happens;
//   - the scene cannot be opened or listed: the reader's text, nothing made;
//   - either dialog cancelled: nothing made;
//   - the first frame cannot be built: the reader's text, the mesh deleted;
//   - a further frame cannot be built: the reader's text, that frame gets no
//     key and the import goes on;
//   - a key cannot be stored: the question of string 8; the answer 1 goes
//     on, any other deletes the mesh.
// What the engine reports while the scene is opened and imported (files it
// could not read) reaches the host as information texts (EngineReports.h),
// and so does each map picture of the mesh's materials that is missing or
// spoiled, once per file (MapPictures.h).
// The wait cursor is shown from the opening to the end; the scene is given
// back to the loaded-scene cache when the import ends. No exception leaves
// either operation: one raised during the import (a mesh that cannot be
// allocated, a dialog whose handler failed) is a failed build, shown as
// string 12 with status -1024; nothing is inserted and everything is freed.
#pragma once

#include <cstdint>

#include "platform/host/G3D_Importer.h"

class GFile;
class VorizSceneReader;

namespace Voriz {

class KimbrelImporter : public G3D_Importer {
    G_RTTI_DECLARE(KimbrelImporter);

public:
    void import_file(const char* file, GCollection& objects) override;
    bool resource_string(GString& text) override;

private:
    int32_t ImportScene(const GFile& path, VorizSceneReader& reader, GCollection& objects);
};

}  // namespace Voriz
