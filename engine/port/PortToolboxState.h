// Process-wide state of the port's toolbox services: the alert mute switch,
// the file box filter and the last chosen volume, the progress dialog and
// the cached version facts. Part of PortProcessState (PortState.h): one
// value for the process whatever engine universe runs.
#pragma once

#include <cstdint>

struct ToolboxDialog;
struct ToolboxRegion;

// The dialog value of a progress that shows none.
inline ToolboxDialog* const kProgressWithoutDialog = reinterpret_cast<ToolboxDialog*>(~uintptr_t{0});

struct ProgressState {
    uint32_t disabled = 0;  // set: every progress call returns at once
    uint32_t noCancel = 0;  // set: the cancel check answers 0
    uint32_t cancelled = 0;
    ToolboxDialog* dialog = nullptr;  // null: none runs; kProgressWithoutDialog: one runs unseen
    uint32_t secondMode = 0;
    void* savedPort = nullptr;
    uint32_t startTicks = 0;
    uint32_t lastTicks = 0;
    uint16_t highest = 0;   // the highest value so far
    int16_t indicator = 0;  // the indicator's position
    uint16_t third = 0;
    int16_t bar[4] = {0, 0, 0, 0};  // top, left, bottom, right
    ToolboxRegion* indicatorRegion = nullptr;
    ToolboxRegion* workRegion = nullptr;
};

struct PortToolboxState {
    uint32_t alertsMuted = 0;
    uint32_t filterType1 = 0;  // file box filter; 0 = none
    uint32_t filterType2 = 0;
    uint32_t filterCreator = 0;
    uint16_t lastVolume = 0;  // the volume of the file last chosen in a box
    ProgressState progress;
    int16_t windows4OrLater = -1;  // cached version facts; -1 until asked
    int16_t windowsNT = -1;
};
