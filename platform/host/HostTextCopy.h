// Terminated text copies inside the host library (new[], freed with delete[]).
#pragma once

#include <cstddef>

// A copy of length characters of text (which may be null when length is 0).
char* CopyHostText(const char* text, size_t length);
// A copy of a terminated text; null gives "".
char* CopyHostText(const char* text);
