// Test controls of ToolboxDialogs.h: scripts of alert runs and what the
// library recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxEvents.h"

// The next alert run hands events to its filter in order (a filter that
// answers true ends the run with its item) and then answers answer. Scripts
// are used oldest first; a run without one answers 1.
struct ToolboxAlertScript {
    std::vector<ToolboxEventRecord> events;
    int16_t answer = 1;
};
void ToolboxScriptAlert(const ToolboxAlertScript& script);

struct ToolboxAlertRun {
    int16_t id = 0;
    bool plain = false;  // ToolboxRunPlainAlert
    std::string texts[4];
    ToolboxModalFilter filter = nullptr;
    bool filterEnded = false;  // the filter chose the item
    int16_t answer = 0;
};
// The alert runs since the last reset, oldest first.
const std::vector<ToolboxAlertRun>& ToolboxAlertRuns();
// Beeps of ToolboxSignal and ticks of ToolboxDelay since the last reset.
int32_t ToolboxSignalCount();
uint32_t ToolboxDelayedTicks();
// The highlight parts given to controls, oldest first (the newest 16).
const std::vector<int16_t>& ToolboxHighlights();
// Whether the dialog was shown, and how often it was drawn.
bool ToolboxDialogShown(const ToolboxDialog* dialog);
int32_t ToolboxDialogDrawCount(const ToolboxDialog* dialog);
// Live dialogs.
int32_t ToolboxDialogCount();
