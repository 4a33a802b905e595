#include "engine/fileio/ListMessage.h"

#include <cstring>

#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "platform/toolbox/ToolboxText.h"

void ShowListMessage(int16_t list, int16_t index, const char* argument) {
    char pattern[kIndexedStringBytes];
    GetIndexedString(pattern, list, index);
    char text[kListMessageChars + 1];
    size_t n = 0;
    auto put = [&](const char* from, size_t count) {
        const size_t room = kListMessageChars - n;
        if (count > room) count = room;
        std::memcpy(text + n, from, count);
        n += count;
    };
    const char* at = argument ? std::strstr(pattern, "%s") : nullptr;
    if (at) {
        put(pattern, static_cast<size_t>(at - pattern));
        put(argument, std::strlen(argument));
        put(at + 2, std::strlen(at + 2));
    } else {
        put(pattern, std::strlen(pattern));
    }
    text[n] = '\0';
    unsigned char message[kListMessageChars + 1];
    ToolboxCToLengthPrefixed(text, message);
    ShowPStrMessage(message);
}
