/*
 * Builds dialog records from big-endian templates and runs alerts from queued scripts, all kept in
 * the current library state. A map there owns the dialogs; callers hold plain pointers, which are
 * looked up in the map before the record is read or changed. Dialogs and alerts share the item
 * list reader, but an alert builds a dialog only when it has both a filter and events to give it,
 * and disposes it before returning. Each alert run uses up one script, if there is one, and leaves
 * a record for tests.
 */
#include "platform/toolbox/ToolboxDialogs.h"

#include <algorithm>
#include <cstring>

#include "base/ByteCursor.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxState.h"

namespace {

constexpr uint32_t kAlertType = 0x414C5254;     // 'ALRT'
constexpr uint32_t kDialogType = 0x444C4F47;    // 'DLOG'
constexpr uint32_t kItemListType = 0x4449544C;  // 'DITL'
constexpr size_t kAlertItemsOffset = 8;
// The bounds take 8 bytes, the window kind 2, the visible and close box bytes with their padding
// 4, and the reference value 4, which puts the item list id at 18.
constexpr size_t kDialogItemsOffset = 18;
constexpr size_t kItemReservedBytes = 4;
// Records kept for tests: the newest ones.
constexpr size_t kRecordedRuns = 64;
constexpr size_t kRecordedHighlights = 16;

ToolboxDialogState& Dialogs() { return ToolboxCurrentState().dialogs; }

// A missing resource gives an empty cursor, so callers check Ok() after reading instead of testing
// the handle.
ByteCursor TemplateCursor(ToolboxHandle handle) {
    if (!handle || !*handle) return ByteCursor();
    return ByteCursor(*handle, static_cast<size_t>(std::max(ToolboxGetHandleSize(handle), 0)), ByteOrder::Big);
}

// Each field is read in its own statement because the reads must follow the template's order: top,
// left, bottom, right.
ToolboxRect ReadTemplateRect(ByteCursor& cursor) {
    ToolboxRect rect;
    rect.top = cursor.I16();
    rect.left = cursor.I16();
    rect.bottom = cursor.I16();
    rect.right = cursor.I16();
    return rect;
}

// The items of list id into dialog; false when the list is missing or
// malformed.
bool ReadItems(int16_t id, ToolboxDialog& dialog) {
    ByteCursor cursor = TemplateCursor(ToolboxGetResource(kItemListType, id));
    // The list stores one less than its number of items: 2 means 3 items, and -1 means an empty
    // list, which is refused. The sum is made in 32 bits, so a stored 32767 becomes 32768 and
    // fails the upper limit.
    const int32_t count = int32_t{cursor.I16()} + 1;
    if (!cursor.Ok() || count < 1 || count > kToolboxMaxDialogItems) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<ToolboxDialogItem>();
        cursor.Skip(kItemReservedBytes);
        item->rect = ReadTemplateRect(cursor);
        item->type = cursor.U8();
        const uint8_t length = cursor.U8();
        const uint8_t* text = cursor.Take(length);
        // Checked before text is used, since a truncated list has no full text to copy. Items
        // already added stay in dialog, so the callers clear them or drop the whole dialog.
        if (!cursor.Ok()) return false;
        item->text.assign(reinterpret_cast<const char*>(text), length);
        // A text of 5 bytes is followed by one padding byte, a text of 4 by none. The last item
        // may lack its padding, so a list that ends there is still accepted.
        if (length % 2 != 0 && cursor.Remaining() > 0) cursor.Skip(1);
        dialog.items.push_back(std::move(item));
    }
    return true;
}

// Hands ownership to the map. The pointer is taken before the move and serves as both key and
// result.
ToolboxDialog* KeepDialog(std::unique_ptr<ToolboxDialog> dialog) {
    ToolboxDialog* kept = dialog.get();
    Dialogs().dialogs[kept] = std::move(dialog);
    return kept;
}

// Compares addresses only and never reads through the pointer, so a pointer to a disposed dialog
// can be passed in.
bool IsLiveDialog(const ToolboxDialog* dialog) { return dialog && Dialogs().dialogs.count(dialog) != 0; }

ToolboxDialogItem* DialogItemOf(ToolboxDialog* dialog, int16_t item) {
    if (!IsLiveDialog(dialog) || item < 1 || static_cast<size_t>(item) > dialog->items.size()) return nullptr;
    return dialog->items[static_cast<size_t>(item - 1)].get();
}

// The alert's dialog: its template's bounds and items (none when either is
// missing).
std::unique_ptr<ToolboxDialog> AlertDialog(int16_t id) {
    auto dialog = std::make_unique<ToolboxDialog>();
    ByteCursor cursor = TemplateCursor(ToolboxGetResource(kAlertType, id));
    dialog->bounds = ReadTemplateRect(cursor);
    const int16_t items = cursor.I16();
    // A bad item list drops the items read so far but keeps the bounds, so the alert can still
    // run.
    if (cursor.Ok() && !ReadItems(items, *dialog)) dialog->items.clear();
    return dialog;
}

int16_t RunAlert(int16_t id, ToolboxModalFilter filter, bool plain) {
    ToolboxDialogState& state = Dialogs();
    ToolboxAlertRun run;
    run.id = id;
    run.plain = plain;
    // The texts are copied into the record, so later calls of ToolboxSetAlertTexts do not change
    // what this run reports.
    for (int32_t i = 0; i < 4; ++i) run.texts[i] = state.alertTexts[i];
    run.filter = filter;
    ToolboxAlertScript script;
    if (!state.alertScripts.empty()) {
        // The script leaves the queue before the filter is called, so an alert started inside the
        // filter takes the next script, not this one again.
        script = std::move(state.alertScripts.front());
        state.alertScripts.pop_front();
    }
    run.answer = script.answer;
    if (filter && !script.events.empty()) {
        ToolboxDialog* dialog = KeepDialog(AlertDialog(id));
        // The filter gets a copy of each event, so what it changes does not reach the following
        // events.
        for (ToolboxEventRecord event : script.events) {
            // Reset for each event: a filter that answers true without storing an item ends the
            // run with 0.
            int16_t item = 0;
            if (filter(dialog, &event, &item)) {
                run.answer = item;
                run.filterEnded = true;
                break;
            }
        }
        // Also takes the dialog off the drawing port if the filter made it current. The pointer
        // the filter saw is dead from here on.
        ToolboxDisposeDialog(dialog);
    }
    // The oldest record goes first to keep at most 64. A run is recorded after its filter returns,
    // so an alert started inside the filter comes before the outer one.
    if (state.alertRuns.size() >= kRecordedRuns) state.alertRuns.erase(state.alertRuns.begin());
    state.alertRuns.push_back(run);
    ToolboxCurrentState().screen.lastAlert = id;
    ++ToolboxCurrentState().screen.alertCount;
    return run.answer;
}

}  // namespace

void ToolboxSetAlertTexts(const unsigned char* text0, const unsigned char* text1, const unsigned char* text2,
                          const unsigned char* text3) {
    // The first byte of each text is its length and the characters follow it; a null pointer
    // clears the text left from an earlier call.
    const unsigned char* texts[4] = {text0, text1, text2, text3};
    for (int32_t i = 0; i < 4; ++i)
        Dialogs().alertTexts[i] = texts[i] ? std::string(reinterpret_cast<const char*>(texts[i] + 1), texts[i][0]) : "";
}

const char* ToolboxAlertText(int32_t n) { return n >= 0 && n < 4 ? Dialogs().alertTexts[n].c_str() : ""; }

int16_t ToolboxRunAlert(int16_t id, ToolboxModalFilter filter) { return RunAlert(id, filter, false); }

int16_t ToolboxRunPlainAlert(int16_t id, ToolboxModalFilter filter) { return RunAlert(id, filter, true); }

void ToolboxSignal(int16_t) { ++Dialogs().signals; }

uint32_t ToolboxDelay(uint32_t ticks) {
    Dialogs().delayedTicks += ticks;
    return ToolboxTickCount();
}

ToolboxDialog* ToolboxNewDialog(int16_t id, void*, void*) {
    ByteCursor cursor = TemplateCursor(ToolboxGetResource(kDialogType, id));
    auto dialog = std::make_unique<ToolboxDialog>();
    dialog->bounds = ReadTemplateRect(cursor);
    // Read at its fixed offset because the fields between the bounds and the id are not used. The
    // cast restores the sign: stored bytes FF 80 name list -128.
    const int16_t items = static_cast<int16_t>(cursor.U16At(kDialogItemsOffset));
    if (!cursor.Ok() || !ReadItems(items, *dialog)) return nullptr;
    return KeepDialog(std::move(dialog));
}

void ToolboxDisposeDialog(ToolboxDialog* dialog) {
    if (!dialog) return;
    // The port must let go of the dialog before it is freed, or it would keep a dangling pointer.
    // Freeing the dialog also frees its items, so controls obtained from ToolboxGetDialogItem end
    // with it.
    if (ToolboxCurrentState().screen.port.current == dialog) ToolboxCurrentState().screen.port.current = nullptr;
    Dialogs().dialogs.erase(dialog);
}

void ToolboxMoveWindow(ToolboxDialog* dialog, int16_t h, int16_t v, bool) {
    if (!IsLiveDialog(dialog)) return;
    ToolboxRect& r = dialog->bounds;
    // The new corner is turned into a distance: with left 40 and top 50, a move to (100, 80)
    // shifts the bounds by 60 and 30. The item rectangles are not changed.
    ToolboxOffsetRect(&r, static_cast<int16_t>(h - r.left), static_cast<int16_t>(v - r.top));
}

bool ToolboxDialogBounds(const ToolboxDialog* dialog, ToolboxRect* bounds) {
    if (!IsLiveDialog(dialog) || !bounds) return false;
    *bounds = dialog->bounds;
    return true;
}

void ToolboxShowDialog(ToolboxDialog* dialog) {
    if (IsLiveDialog(dialog)) dialog->shown = true;
}

void ToolboxDrawDialog(ToolboxDialog* dialog) {
    if (!IsLiveDialog(dialog)) return;
    ++dialog->draws;
    for (size_t i = 0; i < dialog->items.size(); ++i) {
        const ToolboxDialogItem& item = *dialog->items[i];
        // The disabled bit is masked off first, so type 128, a disabled user item, is drawn like
        // type 0.
        if ((item.type & ~kToolboxItemDisabled) == kToolboxUserItem && item.procedure)
            item.procedure(dialog, static_cast<int16_t>(i + 1));
    }
}

bool ToolboxGetDialogItem(ToolboxDialog* dialog, int16_t item, int16_t* type, ToolboxDialogItem** control,
                          ToolboxRect* rect) {
    ToolboxDialogItem* found = DialogItemOf(dialog, item);
    if (!found) return false;
    if (type) *type = found->type;
    // The control is the item record itself, owned by the dialog; ToolboxHighlightControl takes
    // the same pointer.
    if (control) *control = found;
    if (rect) *rect = found->rect;
    return true;
}

void ToolboxSetDialogItem(ToolboxDialog* dialog, int16_t item, int16_t type, ToolboxUserItemProc procedure,
                          const ToolboxRect* rect) {
    ToolboxDialogItem* found = DialogItemOf(dialog, item);
    if (!found) return;
    // Type and procedure are replaced on every call, so a null procedure stops the item from being
    // drawn.
    found->type = type;
    found->procedure = procedure;
    if (rect) found->rect = *rect;
}

void ToolboxHighlightControl(ToolboxDialogItem* control, int16_t part) {
    if (!control) return;
    // Looks for the control by address among the items of all live dialogs and writes only to a
    // match. A control of a disposed dialog matches nothing and is not logged.
    for (const auto& [key, dialog] : Dialogs().dialogs) {
        for (const auto& item : dialog->items) {
            if (item.get() != control) continue;
            control->highlight = part;
            std::vector<int16_t>& log = Dialogs().highlights;
            if (log.size() >= kRecordedHighlights) log.erase(log.begin());
            log.push_back(part);
            return;
        }
    }
}

void ToolboxScriptAlert(const ToolboxAlertScript& script) { Dialogs().alertScripts.push_back(script); }
const std::vector<ToolboxAlertRun>& ToolboxAlertRuns() { return Dialogs().alertRuns; }
int32_t ToolboxSignalCount() { return Dialogs().signals; }
uint32_t ToolboxDelayedTicks() { return Dialogs().delayedTicks; }

const std::vector<int16_t>& ToolboxHighlights() { return Dialogs().highlights; }

bool ToolboxDialogShown(const ToolboxDialog* dialog) { return IsLiveDialog(dialog) && dialog->shown; }
int32_t ToolboxDialogDrawCount(const ToolboxDialog* dialog) { return IsLiveDialog(dialog) ? dialog->draws : 0; }
int32_t ToolboxDialogCount() { return static_cast<int32_t>(Dialogs().dialogs.size()); }
