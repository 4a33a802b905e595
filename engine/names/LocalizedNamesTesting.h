// Test-only control of the localised name buffers.
#pragma once

#include <cstdint>

// Sets the text of loaded entry (list, index), cut to 95 characters, as a
// load would; an entry that is not loaded is ignored.
void SetLocalizedNameForTesting(int16_t list, int16_t index, const char* text);
