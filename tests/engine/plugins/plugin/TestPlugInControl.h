// The control of the test plug-in: a shared library (one copy per process)
// linked by the plug-in host's tests and by the test plug-in, so that the
// script and the log outlive each load of the plug-in.
//
// Every copy of the plug-in file (under any name) calls TestPlugInDispatch
// with its own file name; the script of that name says what it does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/plugins/PluginInterface.h"

#define TEST_PLUGIN_CONTROL_EXPORT __attribute__((visibility("default")))

// A registration made on "AI Startup Plug-in".
struct TestPlugInFormat {
    bool extended = false;  // "DUV File Format Suite", else "AI File Format Suite"
    int32_t suiteVersion = 1;
    int32_t options = 0;
    uint32_t fileType = 0;
    std::string name;       // made length-prefixed
    std::string extension;  // made length-prefixed (DUV)
    uint32_t typeByExtension = 0;
    uint32_t secondFileType = 0;
    uintptr_t reference = 0;
};

struct TestPlugInScript {
    std::vector<TestPlugInFormat> formats;
    std::map<std::string, int32_t> results;  // by selector; 0 when absent
    uintptr_t globals = 0;                   // set into the message on start-up when not 0
    std::string throwOn;                     // the selector on which the entry point throws
    // Runs inside every call, before the result is given.
    std::function<void(const char* selector, PlugInMessage* message)> during;
};

struct TestPlugInCall {
    std::string file;
    std::string selector;
    uintptr_t reference = 0;
    uintptr_t globals = 0;  // as the message came in
    const BasicSuite* basic = nullptr;
    int32_t result = 0;
};

TEST_PLUGIN_CONTROL_EXPORT TestPlugInScript& TestPlugInScriptFor(const std::string& file);
TEST_PLUGIN_CONTROL_EXPORT const std::vector<TestPlugInCall>& TestPlugInCalls();
// Empties the scripts and the log.
TEST_PLUGIN_CONTROL_EXPORT void TestPlugInReset();
// The plug-in's whole work.
TEST_PLUGIN_CONTROL_EXPORT int32_t TestPlugInDispatch(const char* file, const char* selector, void* message);
