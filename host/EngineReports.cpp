#include "host/EngineReports.h"

#include "base/ProcessState.h"
#include "engine/port/IndexedString.h"
#include "platform/host/GString.h"
#include "platform/host/HostUi.h"

namespace {

struct EngineReportsState {
    EngineReportObserver* observer = nullptr;
};

EngineReportsState& TheEngineReportsState() { return ProcessState<EngineReportsState>::Current(); }

// One line: a trailing line break dropped, inner ones made blanks.
std::string OneLine(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

std::string ListEntry(int16_t listId, int16_t index) {
    char text[kIndexedStringBytes];
    GetIndexedString(text, listId, index);
    return OneLine(text);
}

void Observe(const std::string& text) {
    if (EngineReportObserver* observer = CurrentEngineReportObserver(); observer && !text.empty())
        observer->Report(text);
}

// Answers as no sink does (0) and shows the observer what was reported.
class ObservingSink : public MessageSink {
public:
    int32_t Alert(int16_t, int16_t alertId, int16_t listId, int16_t index) override {
        // GString formats the number: std::to_string would bring a unique
        // symbol into the module, and such a module is never unloaded.
        Observe(listId != 0 ? ListEntry(listId, index)
                            : std::string(GString::Format("the engine's alert %d", static_cast<int>(alertId)).str));
        return 0;
    }
    int32_t AlertText(int16_t, int16_t, const char* text) override {
        Observe(OneLine(text));
        return 0;
    }
    int32_t Ask(int16_t listId, int16_t index) override {
        Observe(ListEntry(listId, index));
        return 0;
    }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t listId, int16_t index) override { Observe(ListEntry(listId, index)); }
};

}  // namespace

EngineReportObserver::EngineReportObserver() : previous_(TheEngineReportsState().observer) {
    TheEngineReportsState().observer = this;
}

EngineReportObserver::~EngineReportObserver() { TheEngineReportsState().observer = previous_; }

void EngineReportObserver::Report(const std::string& text) { MsgBox::PutInfo(text.c_str()); }

EngineReportObserver* CurrentEngineReportObserver() { return TheEngineReportsState().observer; }

MessageSink& EngineReportSink() {
    static ObservingSink sink;  // holds nothing: every universe shares it
    return sink;
}
