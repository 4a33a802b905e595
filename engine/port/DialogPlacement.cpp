/*
 * Works out where dialogs and alerts appear on the screen. One group of functions centres the
 * bounds stored at the start of a template resource, either by rewriting the loaded resource or by
 * answering just the corner. The other reads the screen devices and moves a newly created dialog
 * to a chosen height on the main screen. Rectangles are held as top, left, bottom, right
 * throughout.
 */
#include "engine/port/DialogPlacement.h"

#include "engine/port/PortScreen.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxScreen.h"

namespace {

constexpr int32_t kBoundsBytes = 8;
constexpr int kTop = 0, kLeft = 1, kBottom = 2, kRight = 3;
constexpr int32_t kWholePercent = 100;

ShortRect FromToolbox(const ToolboxRect& r) { return ShortRect{{r.top, r.left, r.bottom, r.right}}; }

}  // namespace

bool ReadTemplateBounds(ToolboxHandle resource, ShortRect* bounds) {
    if (!resource || !*resource || !bounds || ToolboxGetHandleSize(resource) < kBoundsBytes) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    // Values are stored high byte first, so they are assembled by hand whatever the machine's byte
    // order: bytes 0x01, 0x2C give 300, and 0xFF, 0xFE give -2.
    for (int i = 0; i < 4; ++i) bounds->v[i] = static_cast<int16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return true;
}

bool WriteTemplateBounds(ToolboxHandle resource, const ShortRect& bounds) {
    if (!resource || !*resource || ToolboxGetHandleSize(resource) < kBoundsBytes) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(*resource);
    for (int i = 0; i < 4; ++i) {
        const auto value = static_cast<uint16_t>(bounds.v[i]);
        bytes[2 * i] = static_cast<uint8_t>(value >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(value);
    }
    return true;
}

void CenterResourceBounds(uint32_t type, int16_t id) {
    ToolboxHandle resource = ToolboxGetResource(type, id);
    ShortRect bounds;
    // A missing resource is caught here too, because ReadTemplateBounds refuses a null handle.
    if (!ReadTemplateBounds(resource, &bounds)) return;
    CenterRectOnScreen(&bounds);
    // This changes the resource in memory; nothing here writes it back to its file.
    WriteTemplateBounds(resource, bounds);
}

int16_t CenterAlertResource(int16_t id) {
    CenterResourceBounds(kAlertTemplateType, id);
    // The id comes back whether or not the template was found, so the answer says nothing about
    // success.
    return id;
}

int16_t CenterDialogResource(int16_t id) {
    CenterResourceBounds(kDialogTemplateType, id);
    return id;
}

int32_t CenterDialogTemplate(int16_t id) {
    ToolboxHandle resource = ToolboxGetResource(kDialogTemplateType, id);
    if (!resource) return 0;
    ShortRect bounds;
    // The bounds are copied out before the release, after which the handle must not be used.
    // Unlike CenterResourceBounds, this leaves the template's bytes unchanged.
    const bool found = ReadTemplateBounds(resource, &bounds);
    ToolboxReleaseResource(resource);
    if (!found) return 0;
    CenterRectOnScreen(&bounds);
    // Top goes in the low half and left in the high half: top 100 and left 200 give 200 x 65536 +
    // 100 = 13107300. Going through uint16_t stops a negative top from spreading its sign bits
    // over left. The answer 0 can mean a missing template or a corner at 0, 0.
    return static_cast<int32_t>(uint32_t{static_cast<uint16_t>(bounds.v[kTop])} |
                                uint32_t{static_cast<uint16_t>(bounds.v[kLeft])} << 16);
}

int32_t CenterDialogTemplate3999() { return CenterDialogTemplate(kDialogTemplate3999); }

int32_t CenterDialogTemplate4000() { return CenterDialogTemplate(kDialogTemplate4000); }

void GetScreenRects(ShortRect* main, ShortRect* other, int16_t* hasOther) {
    const ToolboxDevice* mainDevice = ToolboxMainDevice();
    if (main) *main = mainDevice ? FromToolbox(mainDevice->rect) : ShortRect();
    const ToolboxDevice* last = nullptr;
    for (ToolboxDevice* d = ToolboxFirstDevice(); d; d = ToolboxNextDevice(d))
        if (d != mainDevice) last = d;
    // Without a second screen *other is left untouched, so callers must look at *hasOther first.
    if (other && last) *other = FromToolbox(last->rect);
    if (hasOther) *hasOther = last ? 1 : 0;
}

// Centres rect across the screen and puts percent of the free height above it, below the top
// margin. For a screen of 600 by 800 (height by width), a margin of 20, a rect of 200 by 300 and
// 50 percent, left is 250 and top is 20 + 380 x 50 / 100 = 210. A rect taller than the space makes
// the free height negative and moves it up.
ShortRect PlaceOnScreen(const ShortRect& screen, const ShortRect& rect, int16_t percent) {
    const int32_t width = rect.v[kRight] - rect.v[kLeft];
    const int32_t height = rect.v[kBottom] - rect.v[kTop];
    const int32_t top = screen.v[kTop] + ToolboxScreenTopMargin();
    const int32_t left = screen.v[kLeft] + (screen.v[kRight] - screen.v[kLeft] - width) / 2;
    const int32_t placedTop = top + (screen.v[kBottom] - top - height) * percent / kWholePercent;
    // Coordinates outside 16 bits keep their low 16 bits.
    auto wrap = [](int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); };
    return ShortRect{{wrap(placedTop), wrap(left), wrap(placedTop + height), wrap(left + width)}};
}

ToolboxDialog* NewPlacedDialog(int16_t id, void* storage, void* behind, int16_t percent) {
    ToolboxDialog* dialog = ToolboxNewDialog(id, storage, behind);
    if (!dialog) return nullptr;
    ShortRect screen;
    GetScreenRects(&screen, nullptr, nullptr);
    ToolboxRect bounds;
    ToolboxDialogBounds(dialog, &bounds);
    const ShortRect placed = PlaceOnScreen(screen, FromToolbox(bounds), percent);
    // Only the corner is passed on, so the dialog keeps its size.
    ToolboxMoveWindow(dialog, placed.v[kLeft], placed.v[kTop], true);
    return dialog;
}
