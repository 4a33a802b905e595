// voriz-preview: draws a frame of a Voriz scene into a PNG (PreviewRun.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/voriz-preview/PreviewRun.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vorizpreview::VorizPreviewMain(args, std::cout, std::cerr);
}
