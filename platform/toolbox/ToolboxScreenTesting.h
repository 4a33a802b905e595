// Test controls of ToolboxScreen.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxScreen.h"

// Test control.
struct ToolboxDeviceFacts {
    ToolboxRect rect;
    uint16_t attributes = 0;
};
// Replaces the device list by count devices in that order; count 0 gives the
// default list back.
void ToolboxSetScreenDevices(const ToolboxDeviceFacts* devices, int32_t count);
void ToolboxSetCurrentPoint(ToolboxPoint point);
void ToolboxSetScreenTopMargin(int16_t margin);
// The last alert run (ToolboxDialogs.h; 0: none) and how many ran.
int16_t ToolboxLastAlert();
int32_t ToolboxAlertCount();
