/*
 * Acts as a scripted plug-in and logs each call it gets. A test fills in the script of a file name
 * through TestPlugInScriptFor; TestPlugInDispatch looks that script up, logs the call, on start-up
 * registers formats and sets globals, then runs the script's hook and returns or throws. Scripts
 * and log share one object that keeps its content until TestPlugInReset.
 */
#include "tests/engine/plugins/plugin/TestPlugInControl.h"

#include <stdexcept>

namespace {

struct Control {
    std::map<std::string, TestPlugInScript> scripts;
    std::vector<TestPlugInCall> calls;
};

Control& State() {
    static Control control;
    return control;
}

// The first byte is the length: "abc" becomes the four bytes 3, 'a', 'b', 'c'.
std::string LengthPrefixed(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

// A refused or null suite ends the work with nothing registered and nothing to release. The
// strings handed over are locals, so their pointers hold only until this returns.
void Register(const TestPlugInFormat& format, PlugInMessage* message) {
    const void* table = nullptr;
    const char* suite = format.extended ? "DUV File Format Suite" : "AI File Format Suite";
    if (message->basic->AcquireSuite(suite, format.suiteVersion, &table) != 0 || !table) return;
    const std::string name = LengthPrefixed(format.name);
    const auto* text = reinterpret_cast<const unsigned char*>(name.c_str());
    auto* reference = reinterpret_cast<void*>(format.reference);
    if (format.extended) {
        FileFormatDataEx data{};
        data.fileType = format.fileType;
        data.formatName = text;
        data.typeByExtension = format.typeByExtension;
        const std::string extension = LengthPrefixed(format.extension);
        for (size_t i = 0; i < extension.size() && i < sizeof data.extension; ++i)
            data.extension[i] = static_cast<unsigned char>(extension[i]);
        data.secondFileType = format.secondFileType;
        static_cast<const FileFormatSuiteEx*>(table)->RegisterFileFormatEx(reference, 0, &data, format.options);
    } else {
        FileFormatData data{};
        data.fileType = format.fileType;
        data.formatName = text;
        static_cast<const FileFormatSuite*>(table)->RegisterFileFormat(reference, 0, &data, format.options);
    }
    message->basic->ReleaseSuite(suite, format.suiteVersion);
}

}  // namespace

TestPlugInScript& TestPlugInScriptFor(const std::string& file) { return State().scripts[file]; }

const std::vector<TestPlugInCall>& TestPlugInCalls() { return State().calls; }

void TestPlugInReset() {
    State().scripts.clear();
    State().calls.clear();
}

int32_t TestPlugInDispatch(const char* file, const char* selector, void* message) {
    auto* head = static_cast<PlugInMessage*>(message);
    // A file name without a script gets an empty one here: no formats, result 0. The reference is
    // used to the end, so the hook may add scripts but must not reset them.
    const TestPlugInScript& script = State().scripts[file];
    TestPlugInCall call;
    call.file = file;
    call.selector = selector ? selector : "";
    call.reference = reinterpret_cast<uintptr_t>(head->plugInReference);
    call.globals = reinterpret_cast<uintptr_t>(head->globals);
    call.basic = head->basic;
    const auto found = script.results.find(call.selector);
    call.result = found == script.results.end() ? 0 : found->second;
    // Logged before the script acts, so that the entry keeps the incoming globals and is there
    // even when the call throws.
    State().calls.push_back(call);
    if (call.selector == "AI Startup Plug-in") {
        for (const TestPlugInFormat& format : script.formats) Register(format, head);
        if (script.globals != 0) head->globals = reinterpret_cast<void*>(script.globals);
    }
    if (script.during) script.during(selector, head);
    // Without the empty check a null selector, logged as "", would match a throwOn that was not
    // set.
    if (!script.throwOn.empty() && script.throwOn == call.selector) throw std::runtime_error("thrown by the test plug-in");
    return call.result;
}
