/*
 * Builds alert messages from string lists or C texts, stores them as the toolbox's first parameter
 * text and runs an alert that shows them. The message routines set that text before the run, since
 * the alert receives only its id. Code and list alerts go on to RunCentred, which moves the
 * template to its place on the screen, while ShowTextAlert runs alert 6 directly. The mute switch
 * lives in the process-wide port state and is tested before any text is replaced.
 */
#include "engine/port/PortAlerts.h"

#include <string>

#include "engine/port/DialogPlacement.h"
#include "engine/port/PortState.h"
#include "engine/port/PortText.h"
#include "engine/port/TextPattern.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

constexpr uint32_t kPlainBeep = 0xFFFFFFFF;
constexpr char kTemplateMissingText[] = "ALRT not found";
constexpr char kCallbackName[] = "CALLBACK";
constexpr char kNotImplementedSuffix[] = " is not implemented";
constexpr uint8_t kReturnKey = 13;
constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kEscapeKey = 27;
constexpr int16_t kHighlightButton = 10;
constexpr uint32_t kHighlightTicks = 8;

PortToolboxState& Toolbox() { return GetPortProcessState().toolbox; }

// Beeps when alerts are muted.
bool MutedBeep() {
    if (!Toolbox().alertsMuted) return false;
    MessageBeep(kPlainBeep);
    return true;
}

std::string ListEntry(int16_t list, int16_t index) {
    // Zeroed so that an entry the toolbox does not fill in reads as length 0, an empty text.
    unsigned char entry[kPortPStringBytes] = {};
    ToolboxGetListString(entry, list, index);
    return std::string(reinterpret_cast<const char*>(entry + 1), entry[0]);
}

// text, cut to 255 characters, as the first parameter text; the others empty.
void SetFirstAlertText(const std::string& text) {
    unsigned char first[kPortPStringBytes];
    // The cut is needed because a length-prefixed string keeps its length in one byte.
    ToolboxCToLengthPrefixed(text.substr(0, kAlertTextChars).c_str(), first);
    const unsigned char empty[1] = {0};
    ToolboxSetAlertTexts(first, empty, empty, empty);
}

// plain selects both the toolbox call that runs the alert and the answer to a missing template: a
// signal when plain, a text alert otherwise.
int16_t RunCentred(int16_t id, bool plain) {
    ShortRect screen, other;
    int16_t hasOther = 0;
    GetScreenRects(&screen, &other, &hasOther);
    if (MutedBeep()) return 1;
    ToolboxHandle resource = ToolboxGetResource(kAlertTemplateType, id);
    ShortRect bounds;
    if (!ReadTemplateBounds(resource, &bounds)) {
        if (plain) {
            ToolboxSignal(1);
        } else {
            // ShowTextAlert does not come back through RunCentred, so a missing template for alert
            // 6 itself cannot cause endless recursion.
            ShowTextAlert(kTemplateMissingText);
        }
        return kAlertMissingAnswer;
    }
    // The new bounds are written into the loaded resource, not passed to the run, which gets only
    // the id. The handle therefore stays locked from the write until the alert has ended.
    ToolboxLockHandle(resource);
    WriteTemplateBounds(resource, PlaceOnScreen(screen, bounds, kCentredPercent));
    const int16_t button =
        plain ? ToolboxRunPlainAlert(id, AlertKeyFilter) : ToolboxRunAlert(id, AlertKeyFilter);
    ToolboxUnlockHandle(resource);
    return button;
}

}  // namespace

uint32_t SetAlertsMuted(uint32_t value) { return Toolbox().alertsMuted = value; }

uint32_t AlertsMutedValue() { return Toolbox().alertsMuted; }

int16_t ShowCodeAlert(int16_t index, uint32_t code, const char* text) {
    // Tested here as well as in RunCentred, so a muted call leaves the parameter texts alone. It
    // still beeps only once, because it returns at once.
    if (MutedBeep()) return 1;
    const std::string format = ListEntry(kCodeAlertList, index);
    const PatternArgument characters[4] = {
        PatternArgument::Char(static_cast<char>(code >> 24)), PatternArgument::Char(static_cast<char>(code >> 16)),
        PatternArgument::Char(static_cast<char>(code >> 8)), PatternArgument::Char(static_cast<char>(code))};
    std::string message = FillTextPattern(format.c_str(), characters, 4, kAlertTextChars);
    // The pattern has already been limited to 255 characters, and SetFirstAlertText cuts the sum
    // again: after a pattern of 250 characters only the first 5 of text are shown.
    if (text && *text) message += text;
    SetFirstAlertText(message);
    return ShowCenteredAlert(kPortAlert);
}

int16_t ShowListAlert(int16_t index) {
    if (MutedBeep()) return 1;
    SetFirstAlertText(ListEntry(kMessageAlertList, index));
    return ShowCenteredPlainAlert(kPortAlert);
}

int16_t ShowTextAlert(const char* text) {
    if (MutedBeep()) return 1;
    SetFirstAlertText(text ? text : "");
    return ToolboxRunPlainAlert(kPortAlert, AlertKeyFilter);
}

int16_t ShowCenteredAlert(int16_t id) { return RunCentred(id, false); }

int16_t ShowCenteredPlainAlert(int16_t id) { return RunCentred(id, true); }

uint32_t ReportNotImplemented(int16_t index, uint32_t code, const char* name) {
    const std::string text = std::string(name ? name : "") + kNotImplementedSuffix;
    ShowCodeAlert(index, code, text.c_str());
    // The answer does not depend on the code shown or the button chosen.
    return kNotImplementedCode;
}

uint32_t ReportCallbackNotImplemented() {
    const std::string format = ListEntry(kMessageAlertList, kNotImplementedMessage);
    const PatternArgument name = PatternArgument::Str(kCallbackName);
    // The filled message becomes the tail of another pattern: ShowCodeAlert appends it to entry 8
    // of list 25.
    ShowCodeAlert(kCallbackCodeFormat, kNotImplementedCode, FillTextPattern(format.c_str(), &name, 1, kAlertTextChars).c_str());
    return kNotImplementedCode;
}

uint32_t NotImplementedCode() { return kNotImplementedCode; }

bool AlertKeyFilter(ToolboxDialog* dialog, ToolboxEventRecord* event, int16_t* item) {
    if (!event || event->what != kToolboxKeyDown) return false;
    int16_t button = 0;
    switch (static_cast<uint8_t>(event->message & kToolboxCharacterMask)) {
        case kReturnKey:
        case kEnterKey: button = 1; break;
        case kEscapeKey: button = 2; break;
        default: return false;
    }
    int16_t type = 0;
    ToolboxDialogItem* control = nullptr;
    // An alert without a second button lets Escape through here: false leaves the event to the
    // toolbox.
    if (!ToolboxGetDialogItem(dialog, button, &type, &control, nullptr)) return false;
    // The disabled flag is masked out first, so a disabled button is still accepted.
    if ((type & ~kToolboxItemDisabled) != kToolboxButtonItem) return false;
    ToolboxHighlightControl(control, kHighlightButton);
    ToolboxDelay(kHighlightTicks);
    ToolboxHighlightControl(control, 0);
    if (item) *item = button;
    return true;
}
