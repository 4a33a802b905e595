// Alerts, dialogs and their items in the toolbox emulation library.
//
// The library has no screen. Dialogs are records built from their 'DLOG'
// template and its 'DITL' item list; they are never shown, but keep their
// place, their items and what is done to them, and drawing a dialog calls
// the drawing procedures of its user items. Alerts are scripted: a run
// records its id, the four parameter texts and the filter, hands the
// script's key events to the filter (as a real alert would on key presses)
// and answers the item the filter chose, else the script's answer (1 when
// there is no script). ToolboxDialogsTesting.h holds the scripts and the
// records.
//
// Templates (big-endian):
//   'ALRT': bounds (top, left, bottom, right: four i16), item list id (i16),
//           stages (u16).
//   'DLOG': bounds, window kind (i16), visible (u8), 0, close box (u8), 0,
//           reference value (u32), item list id (i16), title (length-prefixed).
//   'DITL': item count - 1 (i16), then per item: 4 reserved bytes, its
//           rectangle (four i16), its type (u8), a length-prefixed data text
//           padded to an even length.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxScreen.h"

// Item types; bit 7 marks a disabled item.
inline constexpr int16_t kToolboxUserItem = 0;
inline constexpr int16_t kToolboxButtonItem = 4;
inline constexpr int16_t kToolboxCheckBoxItem = 5;
inline constexpr int16_t kToolboxStaticTextItem = 8;
inline constexpr int16_t kToolboxEditTextItem = 16;
inline constexpr int16_t kToolboxItemDisabled = 128;
// Items of a dialog are numbered from 1; a list holds at most this many.
inline constexpr int16_t kToolboxMaxDialogItems = 256;

struct ToolboxDialog;
struct ToolboxDialogItem;

// Drawing procedure of a user item.
using ToolboxUserItemProc = void (*)(ToolboxDialog* dialog, int16_t item);
// Event filter of a modal run: true when it handled the event and stored the
// item that ends the run.
using ToolboxModalFilter = bool (*)(ToolboxDialog* dialog, ToolboxEventRecord* event, int16_t* item);

// The four texts (length-prefixed; null: empty) that "^0" to "^3" in alert
// and dialog texts stand for.
void ToolboxSetAlertTexts(const unsigned char* text0, const unsigned char* text1, const unsigned char* text2,
                          const unsigned char* text3);
// The parameter text n (0..3) as a zero-terminated text; "" for other n.
const char* ToolboxAlertText(int32_t n);

// Runs alert id with filter (may be null) and answers the item that ended it
// (see above). An alert whose template is missing still runs, without items.
int16_t ToolboxRunAlert(int16_t id, ToolboxModalFilter filter);
// The same alert without an icon.
int16_t ToolboxRunPlainAlert(int16_t id, ToolboxModalFilter filter);
// The system alert sound (a count of beeps); recorded, silent.
void ToolboxSignal(int16_t beeps);
// Waits ticks sixtieths of a second and answers the tick count after them.
// Headless: nothing waits; the ticks are recorded.
uint32_t ToolboxDelay(uint32_t ticks);

// A dialog from template id (storage and behind are accepted as the library
// takes them and play no part here); null when the template or its item
// list is missing or malformed. Dispose it with ToolboxDisposeDialog.
ToolboxDialog* ToolboxNewDialog(int16_t id, void* storage, void* behind);
void ToolboxDisposeDialog(ToolboxDialog* dialog);
// Moves the dialog's top-left corner to (h, v), keeping its size.
void ToolboxMoveWindow(ToolboxDialog* dialog, int16_t h, int16_t v, bool bringToFront);
// The dialog's bounds (global coordinates); false for null.
bool ToolboxDialogBounds(const ToolboxDialog* dialog, ToolboxRect* bounds);
void ToolboxShowDialog(ToolboxDialog* dialog);
// Draws the dialog: each user item with a drawing procedure is drawn.
void ToolboxDrawDialog(ToolboxDialog* dialog);
// Item n's type, control and rectangle (each may be null); false when the
// dialog has no item n (the outputs are then untouched).
bool ToolboxGetDialogItem(ToolboxDialog* dialog, int16_t item, int16_t* type, ToolboxDialogItem** control,
                          ToolboxRect* rect);
// Sets item n's type, drawing procedure and rectangle (rect null: kept).
void ToolboxSetDialogItem(ToolboxDialog* dialog, int16_t item, int16_t type, ToolboxUserItemProc procedure,
                          const ToolboxRect* rect);
// Highlights a control (part 0: none; 10 a button's whole face).
void ToolboxHighlightControl(ToolboxDialogItem* control, int16_t part);
