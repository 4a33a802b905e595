// The actor classes that the object factory makes besides the figure: body
// parts, props and their kinds (curve, base, magnet and wave deformers,
// sphere zones), cameras, lights and the mirror.
#pragma once

#include "engine/actors/BodyPartActor.h"
#include "engine/figures/Camera.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
