#include "engine/actors/ActorPreview.h"

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"

void Actor::DrawPreview(Geometry*, GeometryWorkingCopy*, uint8_t) { ReportUnbuiltActorOperation("DrawPreview"); }
