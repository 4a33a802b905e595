// One run of voriz-import: loads the module through the host stand-in,
// finds "Voriz::KimbrelImporter", imports the scene with the answers of
// ImportAnswers.h and writes STEM.mtl and STEM_NNNN.obj for every frame
// that has a key (ObjFrameWriter.h). Files are written only into the output
// folder, by the program itself.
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
