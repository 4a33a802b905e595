#include "engine/port/DialogPlacement.h"

#include "engine/port/PortScreen.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

constexpr int32_t kBoundsBytes = 8;
constexpr int kTop = 0, kLeft = 1;

}  // namespace

bool ReadTemplateBounds(ToolboxHandle resource, ShortRect* bounds) {
    if (!resource || !*resource || !bounds || ToolboxGetHandleSize(resource) < kBoundsBytes) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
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
    if (!ReadTemplateBounds(resource, &bounds)) return;
    CenterRectOnScreen(&bounds);
    WriteTemplateBounds(resource, bounds);
}

int16_t CenterAlertResource(int16_t id) {
    CenterResourceBounds(kAlertTemplateType, id);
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
    const bool found = ReadTemplateBounds(resource, &bounds);
    ToolboxReleaseResource(resource);
    if (!found) return 0;
    CenterRectOnScreen(&bounds);
    return static_cast<int32_t>(uint32_t{static_cast<uint16_t>(bounds.v[kTop])} |
                                uint32_t{static_cast<uint16_t>(bounds.v[kLeft])} << 16);
}

int32_t CenterDialogTemplate3999() { return CenterDialogTemplate(kDialogTemplate3999); }

int32_t CenterDialogTemplate4000() { return CenterDialogTemplate(kDialogTemplate4000); }
