/*
 * Rewrites a zero-terminated name in place, keeping its length unchanged.
 */
#include "engine/math/SanitizeName.h"

char* SanitizeName(char* text) {
    if (!text) return nullptr;
    for (char* p = text; *p; ++p)
        if (*p == ' ' || *p == ':') *p = '_';
    return text;
}
