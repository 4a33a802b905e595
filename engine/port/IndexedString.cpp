/*
 * Fetches a list entry and converts it within the caller's buffer, from length-prefixed to
 * zero-terminated to Windows text, which GetIndexedNumber then parses.
 */
#include "engine/port/IndexedString.h"

#include <cstring>

#include "base/LocaleFreeNumbers.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

int32_t GetIndexedString(char* buffer, int16_t listId, int16_t index) {
    if (!buffer) return 0;
    unsigned char* pascal = reinterpret_cast<unsigned char*>(buffer);
    ToolboxGetListString(pascal, listId, index);
    ToolboxLengthPrefixedToC(pascal, buffer);
    int16_t n = ToolboxConvertText(buffer, buffer, static_cast<int32_t>(std::strlen(buffer)), kConvertTextForWindows);
    // A negative result or a length without room for the terminator gives the empty text; 255 is
    // the longest kept.
    if (n < 0 || n >= kIndexedStringBytes) n = 0;
    buffer[n] = '\0';
    return n;
}

int32_t GetIndexedNumber(int16_t listId, int16_t index) {
    char text[kIndexedStringBytes];
    GetIndexedString(text, listId, index);
    return TextToInt32(text);
}
