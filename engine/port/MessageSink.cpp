/*
 * Forwards alerts, questions and notices to the sink pointer held in the shared port state. Each
 * wrapper reads that pointer afresh, so installing or removing a sink takes effect with the next
 * report. The sink is held as a plain pointer and never deleted here, so it has to be removed
 * before it is destroyed.
 */
#include "engine/port/MessageSink.h"

#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

MessageSink* Installed() { return GetPortState().io.messageSink; }

}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) {
    MessageSink* previous = Installed();
    if (sink) GetPortState().io.messageSink = sink;
    return previous;
}

MessageSink* RemoveMessageSink() {
    MessageSink* previous = Installed();
    GetPortState().io.messageSink = nullptr;
    return previous;
}

int32_t SinkAlert(int16_t kind, int16_t alertId, int16_t listId, int16_t index) {
    MessageSink* sink = Installed();
    return sink ? sink->Alert(kind, alertId, listId, index) : 0;
}

int32_t SinkAlertText(int16_t kind, int16_t alertId, const char* text) {
    MessageSink* sink = Installed();
    return sink ? sink->AlertText(kind, alertId, text) : 0;
}

int32_t SinkAsk(int16_t listId, int16_t index) {
    MessageSink* sink = Installed();
    return sink ? sink->Ask(listId, index) : 0;
}

int32_t SinkRequest(int32_t first, int32_t second) {
    MessageSink* sink = Installed();
    return sink ? sink->Request(first, second) : 0;
}

void SinkNotify(int16_t listId, int16_t index) {
    if (MessageSink* sink = Installed()) sink->Notify(listId, index);
}

int32_t SinkShowText(const char* text) { return SinkAlertText(0, 0, text); }

void ShowPStrMessage(unsigned char* text) {
    if (!text) return;
    char* c = reinterpret_cast<char*>(text);
    // The conversion reuses the caller's bytes, so text must be writable and is in C form while
    // the sink runs.
    ToolboxLengthPrefixedToC(text, c);
    SinkShowText(c);
    ToolboxCToLengthPrefixed(c, text);
}
