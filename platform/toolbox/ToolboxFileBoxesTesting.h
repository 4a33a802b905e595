// Test controls of ToolboxFileBoxes.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/ToolboxFileBoxes.h"

struct ToolboxFileBoxEntry {
    std::string name;
    uint32_t type = 0;
    uint32_t creator = 0;
};
// The next box lists entries (an open box only those of its types that its
// filter shows) and then answers: the chosen name and volume, or a cancel.
struct ToolboxFileBoxScript {
    std::vector<ToolboxFileBoxEntry> entries;
    bool choose = false;
    std::string name;
    int16_t volume = 0;
};
void ToolboxScriptFileBox(const ToolboxFileBoxScript& script);

struct ToolboxFileBoxRun {
    bool save = false;
    ToolboxPoint where;
    std::string prompt;
    std::string defaultName;
    int16_t typeCount = 0;
    std::vector<uint32_t> types;
    std::vector<std::string> listed;  // entries shown, in order
    bool chosen = false;
};
const std::vector<ToolboxFileBoxRun>& ToolboxFileBoxRuns();

void ToolboxSetIndexTest(ToolboxIndexTestProc test);
void ToolboxSetOperation408Answer(int16_t answer);
int32_t ToolboxOperation408Calls();
// The arguments of the last call.
void ToolboxOperation408Arguments(int32_t* first, int32_t* second);
// Calls of operation 483 (first and second argument) and of 242 (the icon),
// oldest first.
const std::vector<std::pair<int32_t, int32_t>>& ToolboxOperation483Calls();
const std::vector<void*>& ToolboxOperation242Calls();
