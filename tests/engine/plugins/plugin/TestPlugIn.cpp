// The test plug-in: every copy hands each call to the control library under
// its own file name.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "tests/engine/plugins/plugin/TestPlugInControl.h"

extern "C" __attribute__((visibility("default"))) int32_t TestPlugInMain(const char* selector, void* message) {
    Dl_info info{};
    std::string file;
    if (dladdr(reinterpret_cast<void*>(&TestPlugInMain), &info) != 0 && info.dli_fname) {
        file = info.dli_fname;
        file = file.substr(file.find_last_of('/') + 1);
    }
    return TestPlugInDispatch(file.c_str(), selector, message);
}
