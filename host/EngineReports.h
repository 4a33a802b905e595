// EngineReports: the engine's reports (its message sink) reach the host as
// information texts while an EngineReportObserver lives.
//
// Every universe carries EngineReportSink() as its message sink. The sink
// only observes: each operation answers 0, exactly what the engine gets
// with no sink installed, so no answer of the engine changes whether a
// report is observed or not. With an observer alive, each report's text
// (a text report as given, a list entry looked up in the port resource
// file, one line, without the engine's trailing line break) is handed to
// the host with MsgBox::PutInfo; without one it is dropped, as before.
#pragma once

#include <string>

#include "engine/port/MessageSink.h"

class EngineReportObserver {
public:
    EngineReportObserver();
    ~EngineReportObserver();
    EngineReportObserver(const EngineReportObserver&) = delete;
    EngineReportObserver& operator=(const EngineReportObserver&) = delete;

    // Hands one report's text to the host; also for the module's own
    // reports of what the engine left unsaid.
    void Report(const std::string& text);

private:
    EngineReportObserver* previous_;
};

// The observer alive now (the innermost), or null.
EngineReportObserver* CurrentEngineReportObserver();

// The observing sink every universe installs.
MessageSink& EngineReportSink();
