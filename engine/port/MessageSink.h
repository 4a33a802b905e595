// MessageSink: the engine's one report interface (reader errors, alerts,
// questions). The process holds at most one sink; none is installed at start
// and the module installs none, so every report is dropped and every wrapper
// answers 0. An embedding program (or a test) that installs one receives the
// reports. Texts are looked up by the sink from string lists (list id and
// index from 1) of the port resource file.
#pragma once

#include <cstdint>

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Slot order of the interface.
    virtual int32_t Alert(int16_t kind, int16_t alertId, int16_t listId, int16_t index) = 0;  // button chosen
    virtual int32_t AlertText(int16_t kind, int16_t alertId, const char* text) = 0;          // button chosen
    virtual int32_t Ask(int16_t listId, int16_t index) = 0;                                  // button chosen
    virtual int32_t Request(int32_t first, int32_t second) = 0;
    virtual void Notify(int16_t listId, int16_t index) = 0;
};

// Installs sink and returns the previous one; null installs nothing and only
// reports the current sink.
MessageSink* SetMessageSink(MessageSink* sink);
// Takes the installed sink out (so that reports are dropped again); returns it.
MessageSink* RemoveMessageSink();

// Each calls the installed sink's operation and returns its answer; 0 (and
// no call) without a sink.
int32_t SinkAlert(int16_t kind, int16_t alertId, int16_t listId, int16_t index);
int32_t SinkAlertText(int16_t kind, int16_t alertId, const char* text);
int32_t SinkAsk(int16_t listId, int16_t index);
int32_t SinkRequest(int32_t first, int32_t second);
void SinkNotify(int16_t listId, int16_t index);
// SinkAlertText (0, 0, text).
int32_t SinkShowText(const char* text);
// Shows a length-prefixed text: converted in place to a C text for the
// sink and back afterwards. Nothing for null.
void ShowPStrMessage(unsigned char* text);
