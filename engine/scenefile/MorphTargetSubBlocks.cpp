#include "engine/scenefile/ChannelSubKeywords.h"

BlockHandler MorphTargetSubKeywordHandler(const char*) { return nullptr; }
