// Test controls of CrtConsole.h.
#pragma once

#include <string>

#include "base/ProcessState.h"
#include "platform/crt/CrtConsole.h"

// Collects what is written to standard output for the length of a scope.
class CrtConsoleCapture {
public:
    CrtConsoleCapture() { scope_.State().capture = &text_; }
    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    std::string text_;
    ScopedState<CrtConsoleState> scope_;
};
