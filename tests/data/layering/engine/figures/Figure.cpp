#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/fileio/Reader.h"
#include "render/Preview.h"  // layering: violation
