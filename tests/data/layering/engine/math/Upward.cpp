#include "engine/math/Local.h"
#include "engine/port/DynArray.h"
#include "base/ProcessState.h"
#include "engine/fileio/FileStream.h"  // layering: violation
#include "Local.h"
#include "zlib.h"
#include <cstdio>
#include <engine/port/PortState.h>
#include <engine/scene/Scene.h>  // layering: violation
#include <platform/host/Host.h>  // layering: violation
