// Material records of figures and actors: random default colours.
// The record itself (CreateMaterialRecord, FreeMaterialRecord) is in
// engine/math/MaterialRecord.h; the figure's chain in Figure.h.
#pragma once

struct MaterialRecord;

// Seeds the random generator from the millisecond clock (on every call, so
// records made within one millisecond get the same colours), then KdColor
// red, green and blue in [0, 1], KaColor (0, 0, 0, 1) and KsColor red,
// green and blue in [0, 0.2], both other fourth components 1. Every other
// field keeps its value. Nothing for null.
void RandomizeMaterialColours(MaterialRecord* record);
