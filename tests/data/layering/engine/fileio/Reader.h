#include "engine/names/Names.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Scene.h"  // layering: violation
