// Alerts of the port's toolbox services: a process-wide mute switch, alerts
// built from the port resource file's string lists 25 (formats that carry a
// four-character code) and 27 (messages), from a C text or from an alert
// template centred on the main screen, reports of what is not implemented,
// and the key filter handed to every alert run.
//
// With alerts muted every alert routine beeps (MessageBeep) and answers 1 at
// once. Each routine answers the number of the button chosen.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxDialogs.h"

inline constexpr int16_t kCodeAlertList = 25;
inline constexpr int16_t kMessageAlertList = 27;
inline constexpr int16_t kPortAlert = 6;
// Entry of list 27: the pattern of a call that is not implemented.
inline constexpr int16_t kNotImplementedMessage = 3;
inline constexpr int16_t kCallbackCodeFormat = 8;
// '!IMP'.
inline constexpr uint32_t kNotImplementedCode = 0x21494D50;
// The answer of an alert whose template is missing.
inline constexpr int16_t kAlertMissingAnswer = 2;
inline constexpr int32_t kAlertTextChars = 255;

uint32_t SetAlertsMuted(uint32_t value);
uint32_t AlertsMutedValue();

// Entry index of list 25, filled with the code's four characters in reading
// order (most significant first), then text (when not empty), cut to 255
// characters, becomes the first parameter text of alert 6, which runs
// centred (ShowCenteredAlert).
int16_t ShowCodeAlert(int16_t index, uint32_t code, const char* text);
// Entry index of list 27 as the first parameter text of alert 6, run centred
// and plain (ShowCenteredPlainAlert).
int16_t ShowListAlert(int16_t index);
// text (cut to 255 characters) as the first parameter text of alert 6, run
// plain where its template places it.
int16_t ShowTextAlert(const char* text);
// Centres alert id's template on the main screen (below the library's top
// margin) and runs it. A missing template shows "ALRT not found"
// (ShowCenteredAlert) or signals (ShowCenteredPlainAlert) and answers 2.
int16_t ShowCenteredAlert(int16_t id);
int16_t ShowCenteredPlainAlert(int16_t id);
// "<name> is not implemented" as a code alert; answer '!IMP'.
uint32_t ReportNotImplemented(int16_t index, uint32_t code, const char* name);
// Entry 3 of list 27 filled with "CALLBACK" as code alert 8 of '!IMP';
// answers '!IMP'.
uint32_t ReportCallbackNotImplemented();
uint32_t NotImplementedCode();
// Return and Enter choose button 1, Escape button 2: the button is
// highlighted for 8 ticks, its number stored in item, and the answer is
// true. Any other event, or an item that is not a button: false, item
// untouched.
bool AlertKeyFilter(ToolboxDialog* dialog, ToolboxEventRecord* event, int16_t* item);
