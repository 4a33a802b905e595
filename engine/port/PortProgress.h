// The progress dialog of the port's toolbox services: an indicator slides
// along a bar as a 16-bit value grows from 0 to 65535, and a cancel check
// looks for Command-'.' (Ctrl-'.') in the library's event queue. One
// progress runs at a time; its state is process-wide (ProgressState in
// PortToolboxState.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxDialogs.h"

inline constexpr int16_t kProgressDialog = 99;
inline constexpr int16_t kProgressBarItem = 3;
inline constexpr int16_t kProgressDialogPercent = 25;
inline constexpr uint16_t kProgressEnd = 65535;
// The indicator travels this many pixels, starting 5 right of the bar's left.
inline constexpr int32_t kProgressTravel = 200;
inline constexpr int32_t kProgressInset = 5;
inline constexpr char kProgressCancelKey = '.';

// Starts a progress: text becomes the fourth parameter text; with secondMode
// 0 dialog 99 is placed a quarter down the main screen, shown and drawn;
// otherwise none is shown. A progress still running is ended first.
void BeginProgress(const char* text, uint32_t secondMode);
// Notes value when it is above the highest so far (the indicator follows
// when the dialog redraws its bar); answers the cancel check's non-zero
// answer, else 0.
int32_t AdvanceProgress(uint16_t value);
// Advances to the end, draws the indicator there, closes the dialog and
// gives the port that was current at the start back.
void EndProgress();
void SetProgressTextStub(const char* text);
// 1 when the cancel key was found in this progress, else 0. The key events
// and mouse events waiting are taken out when it is found.
int32_t CheckProgressCancel();
// The same check without the progress flags.
int32_t IsCancelKeyQueued();
void DrawProgressIndicator();
void ProgressItemProc(ToolboxDialog* dialog, int16_t item);

void SetProgressDisabled(uint32_t value);
void SetProgressNoCancel(uint32_t value);
