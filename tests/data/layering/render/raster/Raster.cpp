#include "render/spans/Span.h"
#include "platform/pictures/Tiff.h"
#include "engine/channels/Channel.h"
#include "engine/scenefile/SceneReader.h"  // layering: violation
