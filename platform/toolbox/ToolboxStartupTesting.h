// Test controls of ToolboxStartup.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxStartup.h"

// Inspection (tests): the registered tables (null before a registration),
// the start-up and binding records in use (null when none), the number of
// installed handlers.
const ToolboxFileTypeRecord* ToolboxRegisteredFileTypes();
const ToolboxCommandEntry* ToolboxRegisteredCommands();
const ToolboxStartupRecord* ToolboxStartupRecordInUse();
const ToolboxBindingRecord* ToolboxBindingRecordInUse();
int32_t ToolboxHandlerCount();
