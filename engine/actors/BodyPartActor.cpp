#include "engine/actors/BodyPartActor.h"

BodyPartActor::~BodyPartActor() = default;

int32_t BodyPartActor::NotifyOwner(int32_t message, int32_t argument) { return Actor::NotifyOwner(message, argument); }
