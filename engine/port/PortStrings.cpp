#include "engine/port/PortStrings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

char* PortStrDup(const char* text) {
    if (!text) return nullptr;
    size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

int32_t StringsEqualNoCase(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
        if (*a == '\0') return 1;
    }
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

int32_t LengthPrefixedToCString(char* destination, const unsigned char* source) {
    if (!destination || !source) return -1;
    std::memmove(destination, source + 1, source[0]);
    destination[source[0]] = '\0';
    return 0;
}
