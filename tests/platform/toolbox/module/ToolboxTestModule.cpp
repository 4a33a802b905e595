// A module that holds its own copy of the toolbox library. The toolbox tests
// copy it into folders with and without a port resource file and load it.
#include <cstdint>
#include <cstring>

#include "platform/toolbox/ToolboxStartup.h"
#include "platform/toolbox/ToolboxStringList.h"

// Starts the module's library with a record naming the port resource file,
// copies text 1 of string list 27 into entry (empty when there is none),
// shuts the library down and answers the start-up's status.
extern "C" __attribute__((visibility("default"))) int32_t ToolboxModuleStartup(char* entry, int32_t entryBytes) {
    static ToolboxStartupRecord record;
    record.resourceFile = kPortResourceFileName;
    const int16_t status = ToolboxStartup(&record);
    unsigned char text[256] = {};
    ToolboxGetListString(text, 27, 1);
    if (entry && entryBytes > 0) {
        const int32_t n = text[0] < entryBytes ? text[0] : entryBytes - 1;
        std::memcpy(entry, text + 1, static_cast<size_t>(n));
        entry[n] = '\0';
    }
    ToolboxShutdown();
    return status;
}
