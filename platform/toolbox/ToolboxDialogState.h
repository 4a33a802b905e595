// Library-internal: the records of the toolbox emulation library's alerts,
// dialogs, event queue, file boxes and drawing port. Not for callers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxFileBoxes.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxRegionsTesting.h"

struct ToolboxDialogItem {
    int16_t type = 0;
    ToolboxRect rect;
    std::string text;
    ToolboxUserItemProc procedure = nullptr;
    int16_t highlight = 0;
};

struct ToolboxDialog {
    ToolboxRect bounds;
    std::vector<std::unique_ptr<ToolboxDialogItem>> items;  // item n at n - 1
    bool shown = false;
    int32_t draws = 0;
};

// The drawing port: which one is current and the region being recorded.
struct ToolboxPortRecord {
    void* current = nullptr;
    bool recording = false;
    ToolboxPoint pen;
    ToolboxPattern penPattern = kToolboxBlackPattern;
    std::vector<std::vector<ToolboxPoint>> outlines;
    int32_t points = 0;
    ToolboxDrawingLog drawing;
};

struct ToolboxDialogState {
    std::string alertTexts[4];
    std::deque<ToolboxAlertScript> alertScripts;
    std::vector<ToolboxAlertRun> alertRuns;
    std::vector<int16_t> highlights;  // parts given to controls (the newest few)
    int32_t signals = 0;
    uint32_t delayedTicks = 0;
    // Live dialogs and regions: the library owns them until they are
    // disposed, so a state reset frees what callers left behind.
    std::unordered_map<const ToolboxDialog*, std::unique_ptr<ToolboxDialog>> dialogs;
    std::unordered_map<const ToolboxRegion*, std::unique_ptr<ToolboxRegion>> regions;

    std::deque<std::unique_ptr<ToolboxQueuedEvent>> events;  // oldest first, linked through next

    std::deque<ToolboxFileBoxScript> fileBoxScripts;
    std::vector<ToolboxFileBoxRun> fileBoxRuns;
    ToolboxIndexTestProc indexTest = nullptr;
    int16_t operation408Answer = 0;
    int32_t operation408Calls = 0;
    int32_t operation408Arguments[2] = {0, 0};
    std::vector<std::pair<int32_t, int32_t>> operation483Calls;
    std::vector<void*> operation242Calls;
};
