// Filling a text pattern from a resource, never a printf format: "%c" takes
// the next argument as one character, "%s" as a text and "%d" as a decimal
// number, "%%" gives '%'; any other '%' sequence, and a placeholder whose
// argument is missing or of another kind, is copied as written. A character
// 0 ends the text, as it would in a C text.
#pragma once

#include <cstdint>
#include <string>

struct PatternArgument {
    enum class Kind : uint8_t { Character, Text, Number };
    Kind kind = Kind::Text;
    char character = 0;
    const char* text = nullptr;
    int32_t number = 0;

    static PatternArgument Char(char c) { return {Kind::Character, c, nullptr, 0}; }
    static PatternArgument Str(const char* t) { return {Kind::Text, 0, t, 0}; }
    static PatternArgument Int(int32_t n) { return {Kind::Number, 0, nullptr, n}; }
};

// The filled pattern, at most maxChars characters.
std::string FillTextPattern(const char* pattern, const PatternArgument* arguments, int32_t count, size_t maxChars);
