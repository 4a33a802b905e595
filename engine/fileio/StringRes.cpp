#include "engine/fileio/StringRes.h"

void ExpandStringRes(char* text, size_t capacity) {
    (void)text;
    (void)capacity;
}
