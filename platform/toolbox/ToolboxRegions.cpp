/*
 * Keeps one port record in the library state with the pen, its pattern, the outlines being
 * recorded and a log of drawing calls. Moves and lines pass through the same steps: they are
 * logged, then they move the pen and, while a region is open, add a point. With no region open a
 * line also writes pixels to the port's map. Closing hands the outlines to a region, which later
 * calls offset, copy, combine or measure. Erasing and painting a region only log its bounds.
 */
#include "platform/toolbox/ToolboxRegions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/toolbox/ToolboxRegionsTesting.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxState.h"

namespace {

ToolboxPortRecord& PortRecord() { return ToolboxCurrentState().screen.port; }

// The sum is formed in int and cut to 16 bits, so 32767 + 1 gives -32768.
int16_t AddWrapped(int16_t a, int16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); }

void AddRegionPoint(int16_t h, int16_t v, bool start) {
    ToolboxPortRecord& port = PortRecord();
    // The pen moves even when no region is open or the point limit is reached, so later lines
    // start from the right place.
    port.pen = ToolboxPoint{v, h};
    if (!port.recording || port.points >= kToolboxMaxRegionPoints) return;
    // A line as the first call after opening has no outline to join, so it starts one with its end
    // point.
    if (start || port.outlines.empty()) port.outlines.emplace_back();
    port.outlines.back().push_back(port.pen);
    ++port.points;
}

void RecordPen(ToolboxPenCall call, int16_t h, int16_t v) {
    ToolboxPortRecord& port = PortRecord();
    if (port.drawing.pen.size() >= kToolboxMaxPenRecords) return;
    ToolboxPenRecord record;
    record.call = call;
    record.h = h;
    record.v = v;
    // Colour and pattern are captured at the time of the call; later changes to the port do not
    // alter earlier records.
    ToolboxGetForeColor(record.fore);
    record.pattern = port.penPattern.mask;
    port.drawing.pen.push_back(record);
}

// Where the pen may draw: the pixel map's bounds, cut by the port's clip
// rectangle when that is not empty. Right and bottom exclusive.
ToolboxRect PenLimits(const ToolboxPixelMap& map) {
    // A clip that misses the map leaves right <= left or bottom <= top here, and then no pixel
    // passes the test in DrawPenLine.
    ToolboxRect limits = map.bounds;
    ToolboxRect clip;
    ToolboxGetClip(&clip);
    if (clip.right > clip.left && clip.bottom > clip.top) {
        limits.top = std::max(limits.top, clip.top);
        limits.left = std::max(limits.left, clip.left);
        limits.bottom = std::min(limits.bottom, clip.bottom);
        limits.right = std::min(limits.right, clip.right);
    }
    return limits;
}

// One pixel of the foreground colour: 5-5-5 in 16 bits, 0x00RRGGBB in 32.
void PutPenPixel(const ToolboxPixelMap& map, int32_t h, int32_t v, uint32_t pixel) {
    const int32_t rowBytes = map.rowBytes & kToolboxRowBytesMask;
    // Coordinates are relative to the bounds' corner, which the base address holds: with left 10,
    // h 12 lies 4 bytes into a 16-bit row. The caller has already checked the limits.
    auto* row = static_cast<uint8_t*>(map.baseAddress) + static_cast<ptrdiff_t>(v - map.bounds.top) * rowBytes;
    if (map.pixelSize == 16) {
        const auto value = static_cast<uint16_t>(pixel);
        std::memcpy(row + static_cast<ptrdiff_t>(h - map.bounds.left) * 2, &value, 2);
    } else {
        std::memcpy(row + static_cast<ptrdiff_t>(h - map.bounds.left) * 4, &pixel, 4);
    }
}

// Draws the line from (h0, v0) to (h1, v1), both ends included, one pixel
// a step of the longer axis; the pattern counts every step, clipped or not.
void DrawPenLine(int32_t h0, int32_t v0, int32_t h1, int32_t v1) {
    const ToolboxPixelMap& map = ToolboxPortPixelMap();
    if (!map.baseAddress || !map.direct || (map.pixelSize != 16 && map.pixelSize != 32)) return;
    if ((map.rowBytes & kToolboxRowBytesMask) == 0) return;
    uint16_t fore[3];
    ToolboxGetForeColor(fore);
    // Each 16-bit channel keeps its top bits: full red is 31 << 10 = 0x7C00 at 16 bits and
    // 0xFF0000 at 32.
    const uint32_t pixel = map.pixelSize == 16
                               ? uint32_t(fore[0] >> 11) << 10 | uint32_t(fore[1] >> 11) << 5 | uint32_t(fore[2] >> 11)
                               : uint32_t(fore[0] >> 8) << 16 | uint32_t(fore[1] >> 8) << 8 | uint32_t(fore[2] >> 8);
    const ToolboxRect limits = PenLimits(map);
    const uint8_t mask = PortRecord().penPattern.mask;
    // Integer line stepping with dv held negative, so one error term serves both axes. From (0, 0)
    // to (3, 1), dh is 3, dv is -1 and the error starts at 2; the pixels are (0, 0), (1, 0), (2,
    // 1) and (3, 1).
    const int32_t dh = std::abs(h1 - h0), dv = -std::abs(v1 - v0);
    const int32_t sh = h0 < h1 ? 1 : -1, sv = v0 < v1 ? 1 : -1;
    int32_t error = dh + dv;
    for (int32_t step = 0;; ++step) {
        // The mask is read from its high bit down: 0xF0 draws steps 0 to 3, skips 4 to 7, then
        // repeats.
        const bool on = (mask >> (7 - step % 8) & 1) != 0;
        if (on && h0 >= limits.left && h0 < limits.right && v0 >= limits.top && v0 < limits.bottom)
            PutPenPixel(map, h0, v0, pixel);
        // Tested after drawing, so the end point is included and a line of no length still gives
        // one pixel.
        if (h0 == h1 && v0 == v1) break;
        // Taken once before either axis moves; both tests must see the same error for a diagonal
        // step to work.
        const int32_t twice = 2 * error;
        if (twice >= dv) {
            error += dv;
            h0 += sh;
        }
        if (twice <= dh) {
            error += dh;
            v0 += sv;
        }
    }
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
    // The map entry owns the region and the returned pointer is its key; ToolboxDisposeRegion
    // destroys it by erasing the entry.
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

void ToolboxMoveTo(int16_t h, int16_t v) {
    RecordPen(ToolboxPenCall::kMove, h, v);
    AddRegionPoint(h, v, true);
}

void ToolboxLineTo(int16_t h, int16_t v) {
    RecordPen(ToolboxPenCall::kLine, h, v);
    // The start has to be read before AddRegionPoint moves the pen to the end.
    const ToolboxPoint from = PortRecord().pen;
    const bool recording = PortRecord().recording;
    AddRegionPoint(h, v, false);
    if (!recording) DrawPenLine(from.h, from.v, h, v);
}

void ToolboxPenPattern(const ToolboxPattern& pattern) {
    // Set before the call is logged, so the record carries the new mask.
    PortRecord().penPattern = pattern;
    RecordPen(ToolboxPenCall::kPattern, 0, 0);
}

void ToolboxCloseRegion(ToolboxRegion* region) {
    ToolboxPortRecord& port = PortRecord();
    // Without an open region the target keeps what it held. Recorded points are in port
    // coordinates, hence the offset of 0.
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
    // Only the offset changes; the stored points stay as recorded until PlacedOutlines adds it to
    // a copy.
    region->dh = AddWrapped(region->dh, dh);
    region->dv = AddWrapped(region->dv, dv);
}

void ToolboxCopyRegion(const ToolboxRegion* source, ToolboxRegion* destination) {
    if (source && destination && source != destination) *destination = *source;
}

void ToolboxCombineRegions(const ToolboxRegion* a, const ToolboxRegion* b, ToolboxRegion* destination) {
    if (!a || !b || !destination) return;
    // Both inputs are copied with their offsets applied before destination is written, so it may
    // be a or b. The union is a plain joining of the lists: overlapping outlines are all kept.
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
            // The first point seeds the rectangle; growing from the zero default would always pull
            // in the origin. Points (h 10, v 20) and (h 30, v 40) give top 20, left 10, bottom 40,
            // right 30.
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

// Refers to the live log, so later pen calls and ToolboxClearPenCalls change what the caller sees;
// ToolboxDrawing returns a copy.
const std::vector<ToolboxPenRecord>& ToolboxPenCalls() { return PortRecord().drawing.pen; }

void ToolboxClearPenCalls() { PortRecord().drawing.pen.clear(); }

std::vector<ToolboxPenLine> ToolboxPenLines() {
    std::vector<ToolboxPenLine> lines;
    const std::vector<ToolboxPenRecord>& calls = PortRecord().drawing.pen;
    for (size_t i = 1; i < calls.size(); ++i) {
        const ToolboxPenRecord& move = calls[i - 1];
        const ToolboxPenRecord& line = calls[i];
        // Only a line logged directly after a move counts, since its start is taken from that
        // move. A move followed by two lines yields one entry, and a pattern call in between
        // yields none.
        if (line.call != ToolboxPenCall::kLine || move.call != ToolboxPenCall::kMove) continue;
        lines.push_back({move.h, move.v, line.h, line.v, {line.fore[0], line.fore[1], line.fore[2]}, line.pattern});
    }
    return lines;
}
