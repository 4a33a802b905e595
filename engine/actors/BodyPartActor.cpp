/*
 * Defines the destructor out of line, with no cleanup beyond the base's.
 */
#include "engine/actors/BodyPartActor.h"

BodyPartActor::~BodyPartActor() = default;
