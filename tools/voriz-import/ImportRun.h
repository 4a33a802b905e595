// One run of voriz-import: loads the module through the host stand-in,
// finds "Voriz::KimbrelImporter", imports the scene with the answers of
// ImportAnswers.h and writes STEM.mtl and STEM_NNNN.obj for every frame
// that has a key (ObjFrameWriter.h).
//
// Frames are written as the importer makes them: the program receives each
// vertex key from the host stand-in (VertexKeyReceiver) and writes its OBJ
// file at once, so a run holds the mesh and one frame, whatever the frame
// count. Files go first into a staging folder inside the output folder
// (made and checked before the import starts) and are renamed into place
// one by one only when the import has succeeded; a failed, stopped or
// interrupted run removes its staging folder and leaves the output folder as
// it was (a folder the run made is removed again when it stays empty). A
// signal that ends a run (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2;
// tools/output/EndingSignals.h) stops it at the next frame with 128 + the
// signal; a file size limit is a write error like a full disc.
// Files of an earlier run that this run did not write are kept and named
// in one note (not a warning: the status stays 0). Every warning printed
// makes the status kExitIncomplete or worse, --list's too.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/voriz-import/ImportOptions.h"

namespace vorizimport {

// The exit status (ImportOptions.h); err receives every message, out the
// output of --list. interactive: err is a terminal.
int RunImport(const ImportOptions& options, std::ostream& out, std::ostream& err, bool interactive);

// The whole program: parses args (without the program name), prints usage
// or usage errors, runs the import.
int VorizImportMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool interactive);

}  // namespace vorizimport
