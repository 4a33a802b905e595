// What an error of the module that ends in a bare status means for the
// user, worked out from the status and what the program can see itself.
//
//   "Can't open Voriz file 'F': S"  the scene F is read again by the program
//       (through zlib, so a compressed scene is looked into as well): an
//       empty file, a file that does not start with a block, a compressed
//       file that does not decompress, a file that ends inside a block, or,
//       when the text looks whole, the status and a pointer to the warnings;
//   "Can't create Voriz Universe: S"  the engine did not start: the Voriz
//       folder is not set (-1), or what the status says.
#pragma once

#include <string>

#include "tools/voriz-import/ImportOptions.h"

namespace vorizimport {

// The one line that explains message; empty for any other message.
std::string ExplainStatusMessage(const std::string& message, const ImportOptions& options);

// What it means that the scene file at path (a host path) could not be read
// with status: what the program sees in the file, or, when its text looks
// whole, the status and a pointer to the warnings.
std::string ExplainSceneReadFailure(const std::string& path, long status);

}  // namespace vorizimport
