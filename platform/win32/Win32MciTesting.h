// Test controls of Win32Mci.h and Win32Mmio.h: what the silent sound device
// did, the wave output count, and how often files were opened for RIFF
// reading.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Mci.h"

// Plays, stops and closes since the last state reset, oldest first.
WIN32_EXPORT const std::vector<Win32MciEvent>& Win32MciEvents();
WIN32_EXPORT void Win32ClearMciEvents();
// Devices open now.
WIN32_EXPORT int32_t Win32OpenMciDevices();
// waveOutGetNumDevs answers count from now on.
WIN32_EXPORT void Win32SetWaveOutDeviceCount(uint32_t count);
// Successful mmioOpenA calls since the last state reset.
WIN32_EXPORT uint32_t Win32MmioOpenCount();
