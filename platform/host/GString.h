// GString: the host's text string.
//
// The first word of a GString is `str`, its character pointer, which callers
// read directly: it is never null (an empty string points at "") and always
// terminated. Format and format follow printf rules in the process's
// locale (ANSIDecimalPoint fixes the decimal point), with no length limit.
// A string loaded by (module instance, id) comes from that module's string
// table (HostModule.h); an absent entry gives the empty string.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class HOST_EXPORT GString {
public:
    char* str;  // first word: the text

    GString();
    GString(const GString& other);
    GString(const char* text);  // NOLINT: converts like the host's
    GString(HINSTANCE instance, uint32_t id);
    ~GString();

    GString& operator=(const GString& other);
    GString& operator=(const char* text);
    bool operator==(const char* text) const;
    operator const char*() const { return str; }  // NOLINT: read like the host's

    bool empty() const { return str[0] == '\0'; }
    size_t length() const;

    static GString Format(const char* format, ...) __attribute__((format(__printf__, 1, 2)));
    // Formats string id of the module with the arguments; false (and the
    // empty string) when the module has no such string.
    bool format(HINSTANCE instance, uint32_t id, ...);
    // Formats with an argument list; false when the format is refused.
    bool FormatV(const char* format, va_list arguments);

private:
    void Assign(const char* text, size_t length);
};
