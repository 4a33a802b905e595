/*
 * Runs one progress at a time on a state record shared by the whole process. BeginProgress closes
 * what is left of an earlier run, saves the current port and, in the mode with a dialog, hooks a
 * draw routine onto the bar item. AdvanceProgress polls for the cancel key and only raises the
 * highest value; the indicator moves when the bar item is drawn. EndProgress draws once more
 * itself, then frees the dialog and regions and restores the port.
 */
#include "engine/port/PortProgress.h"

#include "engine/port/DialogPlacement.h"
#include "engine/port/PortState.h"
#include "engine/port/PortText.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr int kBarTop = 0, kBarLeft = 1, kBarBottom = 2, kBarRight = 3;
constexpr uint32_t kCharacterWithoutBit7 = 0x7F;
// Mouse down, mouse up and key down.
constexpr uint16_t kCancelTakeMask = 14;
// One more than the travel, so that the end value reaches the last pixel after the shift: 65535 *
// 201 >> 16 is 200, while a factor of 200 would stop at 199.
constexpr int32_t kValueScale = kProgressTravel + 1;
constexpr int32_t kValueShift = 16;
void* const kInFrontOfAll = reinterpret_cast<void*>(~uintptr_t{0});

ProgressState& Progress() { return GetPortProcessState().toolbox.progress; }

// The dialog field has three states: null, the marker for a run without a dialog, and a real
// dialog. Only the last may be handed to toolbox calls.
bool HasDialog(const ProgressState& p) { return p.dialog && p.dialog != kProgressWithoutDialog; }

// Keeps the low 16 bits, so 32768 becomes -32768, as 16-bit coordinate arithmetic does.
int16_t Wrap16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); }

// Finds Command-'.' in the queue; when found, takes the key and mouse events
// out and answers true.
bool TakeCancelKey() {
    // Brings waiting input into the queue first; otherwise a key just pressed would be missed
    // until a later check.
    ToolboxPumpEvents();
    bool found = false;
    for (const ToolboxQueuedEvent* e = ToolboxEventQueue(); e && !found; e = e->next) {
        found = e->what == kToolboxKeyDown &&
                (e->message & kCharacterWithoutBit7) == static_cast<uint32_t>(kProgressCancelKey) &&
                (e->modifiers & kToolboxCommandModifier) != 0;
    }
    if (found) {
        // Empties the queue of all waiting clicks and keys, not just the cancel key, so that input
        // typed during the run does not reach what follows. Other event kinds stay.
        while (ToolboxTakeEvent(kCancelTakeMask, nullptr)) {
        }
    }
    return found;
}

// Closes what a running progress holds.
void CloseProgress(ProgressState& p) {
    if (HasDialog(p)) ToolboxDisposeDialog(p.dialog);
    ToolboxDisposeRegion(p.indicatorRegion);
    ToolboxDisposeRegion(p.workRegion);
    p.indicatorRegion = nullptr;
    p.workRegion = nullptr;
    // The marker counts here too, since BeginProgress saved a port for it as well. The field is
    // cleared last because this test still needs it.
    if (p.dialog) ToolboxSetPort(p.savedPort);
    p.dialog = nullptr;
}

// The indicator's outline at x above the bar's bottom b.
void RecordIndicator(ToolboxRegion* region, int16_t x, int16_t b) {
    // Between open and close the lines are recorded, not drawn. For b = 20 the corners are (x,
    // 19), (x + 3, 16), (x, 13) and (x - 3, 16), a diamond.
    ToolboxOpenRegion();
    ToolboxMoveTo(x, Wrap16(b - 1));
    ToolboxLineTo(Wrap16(x + 3), Wrap16(b - 4));
    ToolboxLineTo(x, Wrap16(b - 7));
    ToolboxLineTo(Wrap16(x - 3), Wrap16(b - 4));
    ToolboxLineTo(x, Wrap16(b - 1));
    ToolboxCloseRegion(region);
}

}  // namespace

void BeginProgress(const char* text, uint32_t secondMode) {
    ProgressState& p = Progress();
    if (p.disabled) return;
    // Has to precede saving the port: closing restores the port of the earlier run, and saving
    // first would keep that run's dialog, which is about to be disposed.
    CloseProgress(p);
    p.cancelled = 0;
    p.savedPort = ToolboxCurrentPort();
    unsigned char fourth[kPortPStringBytes];
    ToolboxCToLengthPrefixed(text ? text : "", fourth);
    const unsigned char empty[1] = {0};
    ToolboxSetAlertTexts(empty, empty, empty, fourth);
    p.secondMode = secondMode;
    p.startTicks = p.lastTicks = ToolboxTickCount();
    p.highest = 0;
    p.indicator = 0;
    p.third = 0;
    if (secondMode != 0) {
        p.dialog = kProgressWithoutDialog;
        return;
    }
    ToolboxDialog* dialog = NewPlacedDialog(kProgressDialog, nullptr, kInFrontOfAll, kProgressDialogPercent);
    if (!dialog) return;  // no template: the progress runs without a dialog
    p.dialog = dialog;
    ToolboxSetPort(dialog);
    int16_t type = 0;
    ToolboxRect bar;
    ToolboxGetDialogItem(dialog, kProgressBarItem, &type, nullptr, &bar);
    p.bar[kBarTop] = bar.top;
    p.bar[kBarLeft] = bar.left;
    p.bar[kBarBottom] = bar.bottom;
    p.bar[kBarRight] = bar.right;
    // Type and rectangle go back unchanged; only the draw routine is new.
    ToolboxSetDialogItem(dialog, kProgressBarItem, type, ProgressItemProc, &bar);
    p.indicatorRegion = ToolboxNewRegion();
    p.workRegion = ToolboxNewRegion();
    // Recorded at x 0, matching the indicator field, so the first draw shifts it to its real
    // start. The regions must exist before the dialog is drawn, or the draw routine returns
    // without painting.
    RecordIndicator(p.indicatorRegion, p.indicator, p.bar[kBarBottom]);
    ToolboxShowDialog(dialog);
    ToolboxDrawDialog(dialog);
}

int32_t AdvanceProgress(uint16_t value) {
    ProgressState& p = Progress();
    if (p.disabled) return 0;
    const int32_t cancel = CheckProgressCancel();
    // After a cancel the value is not noted, so the indicator stays where it was.
    if (cancel != 0) return cancel;
    p.lastTicks = ToolboxTickCount();
    // Lower values are ignored: 100 after 300 leaves 300, and the indicator never runs backward.
    if (p.dialog && value > p.highest) p.highest = value;
    return 0;
}

void EndProgress() {
    ProgressState& p = Progress();
    if (p.disabled) return;
    if (HasDialog(p)) {
        AdvanceProgress(kProgressEnd);
        // Headless there is no update to redraw the bar: draw it here.
        DrawProgressIndicator();
    }
    CloseProgress(p);
}

void SetProgressTextStub(const char*) {}

int32_t CheckProgressCancel() {
    ProgressState& p = Progress();
    if (p.disabled) return 0;
    if (p.noCancel) {
        p.cancelled = 0;
        return 0;
    }
    // The flag is sticky: once set, later checks answer 1 until BeginProgress or the no-cancel
    // setting clears it, although the key has already left the queue.
    if (TakeCancelKey()) p.cancelled = 1;
    return static_cast<int32_t>(p.cancelled);
}

int32_t IsCancelKeyQueued() { return TakeCancelKey() ? 1 : 0; }

void DrawProgressIndicator() {
    ProgressState& p = Progress();
    if (p.disabled || !HasDialog(p) || !p.indicatorRegion) return;
    // With the bar's left at 20, a highest value of 32768 gives 100 + 20 + 5 = 125, and 65535
    // gives 225.
    const int16_t x = Wrap16(((int32_t{p.highest} * kValueScale) >> kValueShift) + p.bar[kBarLeft] + kProgressInset);
    const int16_t shift = Wrap16(x - p.indicator);
    if (p.secondMode == 0) {
        // Erased at the old place before the move; afterwards the region no longer covers the old
        // pixels.
        ToolboxEraseRegion(p.indicatorRegion);
        ToolboxOffsetRegion(p.indicatorRegion, shift, 0);
    } else {
        ToolboxCopyRegion(p.indicatorRegion, p.workRegion);
        ToolboxOffsetRegion(p.indicatorRegion, shift, 0);
        ToolboxCombineRegions(p.indicatorRegion, p.workRegion, p.workRegion);
        ToolboxEraseRegion(p.workRegion);
    }
    // Must stay equal to the region's real position, because the next shift is computed from it.
    p.indicator = x;
    ToolboxPaintRegion(p.indicatorRegion);
}

void ProgressItemProc(ToolboxDialog*, int16_t) { DrawProgressIndicator(); }

// Takes effect at once, also on EndProgress: set during a run, it leaves the dialog open and the
// port unrestored until it is cleared and the run is closed.
void SetProgressDisabled(uint32_t value) { Progress().disabled = value; }

void SetProgressNoCancel(uint32_t value) { Progress().noCancel = value; }
