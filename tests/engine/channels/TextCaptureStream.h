// A FileStream that keeps what is written to it as text, for tests of
// writers; failAfter makes every write after that many fail.
#pragma once

#include <cstdarg>
#include <string>

#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/FileStream.h"

class TextCaptureStream : public FileStream {
public:
    bool VPrintf(const char* format, va_list arguments) override {
        if (failAfter >= 0 && writes >= failAfter) return false;
        ++writes;
        char buffer[1024];
        const int32_t n = FormatTextV(buffer, sizeof buffer, format, arguments);
        if (n < 0) return false;
        text.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
        return true;
    }
    std::string text;
    int writes = 0;
    int failAfter = -1;
};
