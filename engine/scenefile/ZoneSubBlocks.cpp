#include "engine/scenefile/ChannelSubKeywords.h"

BlockHandler ZoneSubKeywordHandler(const char*) { return nullptr; }
