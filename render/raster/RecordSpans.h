// The recorder's span family (see SpanRecorder.h): the context a record
// span is given must be a SpanRecorder. RecordSpanTable lists
// RecordSpanMode0, RecordSpanMode1 and RecordSpanMode2, in mode order.
#pragma once

#include <cstdint>
#include <span>

#include "engine/port/ImageDescriptor.h"
#include "render/raster/SpanTable.h"

std::span<const SpanEntry> RecordSpanTable();
// The span of a recorder mode (2, 0, anything else mode 1).
SpanFunction RecordSpanForMode(uint8_t mode);
// True when a two-layer depth buffer can take every pixel of the target:
// 8 bytes per pixel, at least the target's width and height.
bool TwoLayerDepthCovers(const ImageDescriptor* buffer, const ImageDescriptor& target);
