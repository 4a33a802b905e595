#include "platform/toolbox/ResourceFork.h"
#include "engine/scenefile/SceneReader.h"
