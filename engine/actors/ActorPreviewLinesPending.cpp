// The line side of the preview, until the edge drawing comes: each
// reports itself once and draws nothing.
#include "engine/actors/ActorPreview.h"
#include "engine/actors/ActorState.h"

void DrawPreviewEdgePass(PreviewPass&) { ReportUnbuiltActorOperation("DrawPreviewEdgePass"); }

void DrawPreviewLinePath(PreviewPass&) { ReportUnbuiltActorOperation("DrawPreviewLinePath"); }
