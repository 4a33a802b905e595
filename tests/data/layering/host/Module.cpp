#include "platform/quillon/Quillon.h"
#include "platform/host/Host.h"
#include "engine/scenefile/SceneReader.h"
#include "engine/plugins/PluginHost.h"
#include "render/Preview.h"
#include "tools/rsrc/Rsrc.h"  // layering: violation
