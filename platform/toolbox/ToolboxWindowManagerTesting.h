// Test controls of ToolboxWindowManager.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A recorded window-manager call: its name, its arguments as words, and the
// text argument (a dropped file's name).
struct ToolboxWindowManagerCall {
    std::string name;
    std::vector<intptr_t> arguments;
    std::string text;
};

// The calls so far, oldest first; the list is emptied.
std::vector<ToolboxWindowManagerCall> ToolboxTakeWindowManagerCalls();
// The answer of the call of that name from now on (0 until set).
void ToolboxSetWindowManagerAnswer(const char* name, intptr_t answer);
// Every call answers 0 again.
void ToolboxClearWindowManagerAnswers();
