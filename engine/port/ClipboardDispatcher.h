// The clipboard dispatcher handed to the toolbox library in its start-up
// record: the library's scrap operations reach the Windows clipboard
// through it.
//
// Operations: 0 get data as a format, 1 put data, 2 query a format; 3 and 4
// answer false; any other operation answers the low byte of a.
//
// FIXME: the exchange of pictures and text with the Windows clipboard is
// not here yet: operations 0 to 2 find no data (operation 0 reports the
// size -102 and false), so the library sees an empty clipboard.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxHandles.h"

inline constexpr int32_t kClipboardNoData = -102;

uint8_t ClipboardDispatcher(int32_t operation, intptr_t a, void* b, ToolboxHandle c, uint32_t d, void* e,
                            int32_t* f);
