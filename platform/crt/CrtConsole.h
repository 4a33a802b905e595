// The C runtime's standard output as the engine writes its trace lines:
// text written and flushed at once, so that lines of the engine and of the
// host stay in order.
#pragma once

#include <cstddef>
#include <string>

#include "base/ProcessState.h"

struct CrtConsoleState {
    std::string* capture = nullptr;  // set: text goes here instead (tests)
};

inline CrtConsoleState& GetCrtConsoleState() { return ProcessState<CrtConsoleState>::Current(); }

// Writes length bytes of text to standard output and flushes it.
void CrtWriteStandardOutput(const char* text, size_t length);
void CrtWriteStandardOutput(const std::string& text);

// Writes the message and a line end to standard error and ends the process
// at once (abort): for checks of the test builds that find the engine's own
// state broken, where going on would hide the fault.
[[noreturn]] void CrtFailFast(const char* message);
