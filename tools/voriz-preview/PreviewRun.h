// One run of voriz-preview: reads the scene as the host does (a universe
// started on the Voriz folder, the scene loaded through the loaded-scene
// cache), draws the frame with the preview pass (render/preview/ScenePreview.h) and
// writes the picture as a PNG.
//
// The picture is written beside OUT under a temporary name and renamed into
// place once whole (tools/output/OutputFile.h), so a failed run leaves no
// file (and an earlier OUT stays as it was); a signal that ends the run
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2; one the process was
// started with ignored stays ignored) ends it at once, the part file
// removed, with 128 + the signal, and a file size limit is a write error
// like any other. Every write error names its reason. An OUT that is the scene file itself
// (however named) is refused. Messages the engine shows while the scene is
// read or the frame drawn, and image maps whose files cannot be read, are
// warnings (paths as the user would type them): the picture is written and
// the status is kExitIncomplete. A scene that cannot be read or drawn is explained as
// voriz-import explains it (ImportExplanations.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/voriz-preview/PreviewOptions.h"

namespace vorizpreview {

int RunPreview(const PreviewOptions& options, std::ostream& err);

// The whole program: parses args (without the program name), prints usage
// (to out for --help) or usage errors, runs the preview.
int VorizPreviewMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorizpreview
