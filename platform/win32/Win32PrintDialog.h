// The print dialog record of the Windows stand-in (the fields a print-dialog
// hook reads and writes). The stand-in shows no print dialog.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

inline constexpr uint32_t PD_NOSELECTION = 0x00000004;
inline constexpr uint32_t PD_NOPAGENUMS = 0x00000008;
inline constexpr uint32_t PD_PRINTSETUP = 0x00000040;
inline constexpr uint32_t PD_RETURNDEFAULT = 0x00000400;

struct PRINTDLGA {
    uint32_t lStructSize = sizeof(PRINTDLGA);
    HWND hwndOwner = nullptr;
    void* hDevMode = nullptr;
    void* hDevNames = nullptr;
    HDC hDC = nullptr;
    uint32_t Flags = 0;
    uint16_t nFromPage = 0;
    uint16_t nToPage = 0;
    uint16_t nMinPage = 0;
    uint16_t nMaxPage = 0;
    uint16_t nCopies = 0;
};
