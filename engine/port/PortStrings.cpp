/*
 * Duplicates, compares and rewrites C strings; each copy comes from PortStrDup, so it belongs to
 * the port allocator and must be released through PortFreeString.
 */
#include "engine/port/PortStrings.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "engine/port/DynArray.h"
#include "platform/crt/CrtStrings.h"

char* PortStrDup(const char* text) {
    if (!text) return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    // DynArray takes a signed 32-bit count, so a larger size would not survive the cast below; the
    // flag is set here because the allocator is never reached.
    if (bytes > static_cast<size_t>(INT32_MAX)) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    // A char array of the port allocator, which sets OutOfMemoryFlag when it fails.
    char* copy = DynArray::CreateWithGrowStepOf<char>(static_cast<int32_t>(bytes), 0);
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

void PortFreeString(char* text) {
    if (text) DynArray::Free(text);
}

int32_t StringsEqualNoCase(const char* a, const char* b) {
    if (!a || !b) return 0;
    return CrtStricmp(a, b) == 0 ? 1 : 0;
}

char* ReplaceChar(char from, char to, char* text) {
    if (!text) return nullptr;
    for (size_t i = 0; i < std::strlen(text); ++i) {
        if (text[i] == from) text[i] = to;
    }
    return text;
}

char* SpacesToUnderscores(char* text) { return ReplaceChar(' ', '_', text); }

char* LowercaseCopy(const char* text) {
    char* copy = PortStrDup(text);
    if (!copy) return nullptr;
    for (char* p = copy; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return copy;
}

// A count byte of 3 followed by abc gives "abc"; the largest count, 255, puts the NUL at index
// 255, the last of the 256 bytes.
int32_t LengthPrefixedToCString(char* destination, const unsigned char* source) {
    if (!destination || !source) return -1;
    std::memmove(destination, source + 1, source[0]);
    destination[source[0]] = '\0';
    return 0;
}
