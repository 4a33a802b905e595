/*
 * Keeps each string in its own heap buffer and replaces that buffer whole on a change, building
 * the new text before freeing the old. Constructors and Assign allocate through CopyHostText,
 * while Format and format hand their argument lists to FormatV. A pointer taken from str is stale
 * after such a change.
 */
#include "platform/host/GString.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/HostModule.h"
#include "platform/host/HostTextCopy.h"

// The caller owns the result and must release it with delete[]. Length excludes the terminator, so
// length 3 allocates 4 bytes.
char* CopyHostText(const char* text, size_t length) {
    char* copy = new char[length + 1];
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* CopyHostText(const char* text) { return text ? CopyHostText(text, std::strlen(text)) : CopyHostText("", 0); }


GString::GString() : str(CopyHostText("", 0)) {}

GString::GString(const GString& other) : str(CopyHostText(other.str, std::strlen(other.str))) {}

GString::GString(const char* text) : str(CopyHostText(text)) {}

GString::GString(HINSTANCE instance, uint32_t id) : str(CopyHostText("", 0)) {
    std::string text;
    if (HostLoadString(instance, id, &text)) Assign(text.data(), text.size());
}

GString::~GString() { delete[] str; }

GString& GString::operator=(const GString& other) {
    if (this != &other) Assign(other.str, std::strlen(other.str));
    return *this;
}

GString& GString::operator=(const char* text) {
    // Assigning a string's own pointer to it changes nothing and keeps the buffer.
    if (text != str) {
        if (text) {
            Assign(text, std::strlen(text));
        } else {
            Assign("", 0);
        }
    }
    return *this;
}

bool GString::operator==(const char* text) const { return std::strcmp(str, text ? text : "") == 0; }

size_t GString::length() const { return std::strlen(str); }

void GString::Assign(const char* text, size_t length) {
    char* copy = CopyHostText(text, length);  // text may lie inside str
    delete[] str;
    str = copy;
}

bool GString::FormatV(const char* format, va_list arguments) {
    if (!format) {
        Assign("", 0);
        return false;
    }
    va_list measure;
    // vsnprintf uses up the list it is given, so measuring runs on a copy and arguments stays
    // fresh for the real pass.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        Assign("", 0);
        return false;
    }
    // vsnprintf's count leaves out the terminator, hence the extra byte.
    char* text = new char[static_cast<size_t>(length) + 1];
    std::vsnprintf(text, static_cast<size_t>(length) + 1, format, arguments);
    // Freed after formatting, so an argument may point into this string's old text.
    delete[] str;
    str = text;
    return true;
}

GString GString::Format(const char* format, ...) {
    GString result;
    va_list arguments;
    va_start(arguments, format);
    result.FormatV(format, arguments);
    va_end(arguments);
    return result;
}

bool GString::format(HINSTANCE instance, uint32_t id, ...) {
    std::string pattern;
    if (!HostLoadString(instance, id, &pattern)) {
        Assign("", 0);
        return false;
    }
    va_list arguments;
    va_start(arguments, id);
    const bool done = FormatV(pattern.c_str(), arguments);
    va_end(arguments);
    return done;
}
