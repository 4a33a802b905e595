// voriz-import: imports a Voriz scene into OBJ and MTL files (ImportRun.h).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/voriz-import/ImportRun.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vorizimport::VorizImportMain(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
