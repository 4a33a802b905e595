/*
 * Prints a value through FormatText, then squeezes the plus sign out of its exponent in place.
 */
#include "engine/fileio/SceneNumberText.h"

#include "base/LocaleFreeNumbers.h"

SceneNumberText SceneNumber(double value, int32_t digits) {
    SceneNumberText out;
    if (FormatText(out.text, sizeof out.text, "%.*g", static_cast<int>(digits), value) < 0) return out;
    // Drop the '+' that follows the exponent's 'e'.
    char* to = out.text;
    for (const char* from = out.text; *from; ++from) {
        // Testing from > out.text first keeps from[-1] inside the buffer.
        if (*from == '+' && from > out.text && from[-1] == 'e') continue;
        *to++ = *from;
    }
    *to = '\0';
    return out;
}
