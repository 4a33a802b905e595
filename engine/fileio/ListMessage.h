// Reports whose text is an entry of a string list, shown through the
// engine's message sink (ShowPStrMessage).
#pragma once

#include <cstdint>

// String list of the scene-file reader's messages.
inline constexpr int16_t kReaderMessageList = 1031;
inline constexpr int32_t kListMessageChars = 255;  // a length-prefixed text

// Shows entry index of list. The entry is a pattern, never a printf format:
// its first "%s" is replaced by argument (when given), other '%' sequences
// stay as written, and the result is cut to 255 characters.
void ShowListMessage(int16_t list, int16_t index, const char* argument);
