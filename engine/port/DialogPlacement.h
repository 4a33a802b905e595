// Placement of alert ('ALRT') and dialog ('DLOG') templates on the active
// screen.
//
// A template starts with its bounds: four 16-bit values top, left, bottom,
// right. Templates are not among the engine's byte-order types, so a loaded
// template keeps the resource file's big-endian order; the bounds are read
// and written in that order. A template shorter than its bounds counts as
// absent.
#pragma once

#include <cstdint>

#include "engine/port/ShortRect.h"
#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxHandles.h"

inline constexpr uint32_t kAlertTemplateType = 0x414C5254;   // 'ALRT'
inline constexpr uint32_t kDialogTemplateType = 0x444C4F47;  // 'DLOG'
inline constexpr int16_t kDialogTemplate3999 = -3999;
inline constexpr int16_t kDialogTemplate4000 = -4000;

// The bounds at the start of a template's bytes; false when the handle is
// null or too short.
bool ReadTemplateBounds(ToolboxHandle resource, ShortRect* bounds);
bool WriteTemplateBounds(ToolboxHandle resource, const ShortRect& bounds);

// Centres the bounds of resource (type, id) in place (CenterRectOnScreen);
// the resource stays loaded. Nothing happens when it is absent.
void CenterResourceBounds(uint32_t type, int16_t id);
// CenterResourceBounds for 'ALRT' and 'DLOG'; they answer id.
int16_t CenterAlertResource(int16_t id);
int16_t CenterDialogResource(int16_t id);
// The top-left corner of a centred copy of a 'DLOG' template's bounds: top
// in the low and left in the high 16 bits; 0 when absent. The template is
// released and stays as it was.
int32_t CenterDialogTemplate(int16_t id);
int32_t CenterDialogTemplate3999();
int32_t CenterDialogTemplate4000();

// --- Placement on the main screen ---
inline constexpr int16_t kCentredPercent = 50;

// The main device's rectangle; the rectangle of the last other device and
// *hasOther 1 when there is one (0 otherwise). Null outputs are skipped.
void GetScreenRects(ShortRect* main, ShortRect* other, int16_t* hasOther);
// rect's size placed on screen: centred horizontally, and vertically at
// percent of the room between the screen's top (moved down by the library's
// top margin) and its bottom. Each division truncates toward zero;
// coordinates wrap at 16 bits.
ShortRect PlaceOnScreen(const ShortRect& screen, const ShortRect& rect, int16_t percent);
// ToolboxNewDialog (id, storage, behind), moved to its place on the main
// screen at percent; null when the dialog cannot be made.
ToolboxDialog* NewPlacedDialog(int16_t id, void* storage, void* behind, int16_t percent);
