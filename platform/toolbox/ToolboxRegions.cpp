#include "platform/toolbox/ToolboxRegions.h"

#include <algorithm>

#include "platform/toolbox/ToolboxRegionsTesting.h"
#include "platform/toolbox/ToolboxState.h"

namespace {

ToolboxPortRecord& PortRecord() { return ToolboxCurrentState().screen.port; }

int16_t AddWrapped(int16_t a, int16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); }

void AddRegionPoint(int16_t h, int16_t v, bool start) {
    ToolboxPortRecord& port = PortRecord();
    port.pen = ToolboxPoint{v, h};
    if (!port.recording || port.points >= kToolboxMaxRegionPoints) return;
    if (start || port.outlines.empty()) port.outlines.emplace_back();
    port.outlines.back().push_back(port.pen);
    ++port.points;
}

// The region's outlines with its offset applied.
std::vector<std::vector<ToolboxPoint>> PlacedOutlines(const ToolboxRegion& region) {
    std::vector<std::vector<ToolboxPoint>> placed = region.outlines;
    for (auto& outline : placed)
        for (ToolboxPoint& p : outline) p = ToolboxPoint{AddWrapped(p.v, region.dv), AddWrapped(p.h, region.dh)};
    return placed;
}

}  // namespace

void ToolboxSetPort(void* port) { PortRecord().current = port; }

void* ToolboxCurrentPort() { return PortRecord().current; }

ToolboxRegion* ToolboxNewRegion() {
    auto region = std::make_unique<ToolboxRegion>();
    ToolboxRegion* kept = region.get();
    ToolboxCurrentState().dialogs.regions[kept] = std::move(region);
    return kept;
}

void ToolboxDisposeRegion(ToolboxRegion* region) { ToolboxCurrentState().dialogs.regions.erase(region); }

void ToolboxOpenRegion() {
    ToolboxPortRecord& port = PortRecord();
    port.recording = true;
    port.outlines.clear();
    port.points = 0;
}

void ToolboxMoveTo(int16_t h, int16_t v) { AddRegionPoint(h, v, true); }

void ToolboxLineTo(int16_t h, int16_t v) { AddRegionPoint(h, v, false); }

void ToolboxCloseRegion(ToolboxRegion* region) {
    ToolboxPortRecord& port = PortRecord();
    if (region && port.recording) {
        region->outlines = std::move(port.outlines);
        region->dh = 0;
        region->dv = 0;
    }
    port.recording = false;
    port.outlines.clear();
    port.points = 0;
}

void ToolboxOffsetRegion(ToolboxRegion* region, int16_t dh, int16_t dv) {
    if (!region) return;
    region->dh = AddWrapped(region->dh, dh);
    region->dv = AddWrapped(region->dv, dv);
}

void ToolboxCopyRegion(const ToolboxRegion* source, ToolboxRegion* destination) {
    if (source && destination && source != destination) *destination = *source;
}

void ToolboxCombineRegions(const ToolboxRegion* a, const ToolboxRegion* b, ToolboxRegion* destination) {
    if (!a || !b || !destination) return;
    std::vector<std::vector<ToolboxPoint>> united = PlacedOutlines(*a);
    std::vector<std::vector<ToolboxPoint>> second = PlacedOutlines(*b);
    united.insert(united.end(), second.begin(), second.end());
    destination->outlines = std::move(united);
    destination->dh = 0;
    destination->dv = 0;
}

ToolboxRect ToolboxRegionBounds(const ToolboxRegion* region) {
    ToolboxRect bounds;
    if (!region) return bounds;
    bool any = false;
    for (const auto& outline : PlacedOutlines(*region)) {
        for (const ToolboxPoint& p : outline) {
            if (!any) {
                bounds = ToolboxRect{p.v, p.h, p.v, p.h};
                any = true;
            }
            bounds.top = std::min(bounds.top, p.v);
            bounds.left = std::min(bounds.left, p.h);
            bounds.bottom = std::max(bounds.bottom, p.v);
            bounds.right = std::max(bounds.right, p.h);
        }
    }
    return bounds;
}

void ToolboxEraseRegion(const ToolboxRegion* region) {
    ++PortRecord().drawing.erases;
    PortRecord().drawing.lastErased = ToolboxRegionBounds(region);
}

void ToolboxPaintRegion(const ToolboxRegion* region) {
    ++PortRecord().drawing.paints;
    PortRecord().drawing.lastPainted = ToolboxRegionBounds(region);
}

ToolboxDrawingLog ToolboxDrawing() { return PortRecord().drawing; }
