/*
 * Appends text to the capture string when one is set and otherwise writes it to stdout with a
 * flush; the fail-fast path reports on stderr and aborts.
 */
#include "platform/crt/CrtConsole.h"

#include <cstdio>
#include <cstdlib>

void CrtWriteStandardOutput(const char* text, size_t length) {
    if (!text) return;
    if (std::string* capture = GetCrtConsoleState().capture) {
        capture->append(text, length);
        return;
    }
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void CrtWriteStandardOutput(const std::string& text) { CrtWriteStandardOutput(text.data(), text.size()); }

void CrtFailFast(const char* message) {
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::fflush(stderr);
    std::abort();
}
