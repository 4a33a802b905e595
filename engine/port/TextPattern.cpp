/*
 * Builds a string from a pattern by replacing %c, %s and %d with the arguments in order. An
 * argument is used up only when its kind fits the placeholder.
 */
#include "engine/port/TextPattern.h"

namespace {

bool Fits(char placeholder, PatternArgument::Kind kind) {
    switch (placeholder) {
        case 'c': return kind == PatternArgument::Kind::Character;
        case 's': return kind == PatternArgument::Kind::Text;
        case 'd': return kind == PatternArgument::Kind::Number;
        default: return false;
    }
}

}  // namespace

std::string FillTextPattern(const char* pattern, const PatternArgument* arguments, int32_t count, size_t maxChars) {
    std::string out;
    int32_t next = 0;
    for (const char* p = pattern ? pattern : ""; *p && out.size() < maxChars; ++p) {
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // On a mismatch only the '%' is copied; the letter follows as ordinary text on the next
        // turn, and the argument waits for a later placeholder.
        if (!arguments || next >= count || !Fits(p[1], arguments[next].kind)) {
            out += *p;
            continue;
        }
        const PatternArgument& argument = arguments[next++];
        ++p;
        if (argument.kind == PatternArgument::Kind::Character) {
            // A NUL character argument ends the whole text, not just this placeholder.
            if (argument.character == '\0') break;
            out += argument.character;
        } else if (argument.kind == PatternArgument::Kind::Text) {
            out += argument.text ? argument.text : "";
        } else {
            out += std::to_string(argument.number);
        }
    }
    // The loop tests the length only between steps, so one long argument can overshoot and is cut
    // here.
    if (out.size() > maxChars) out.resize(maxChars);
    return out;
}
