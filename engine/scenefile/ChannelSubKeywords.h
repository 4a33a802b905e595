// Handlers of the zone and morph-target lines of a channel block. The channel
// block reader registers them (unnamed) beside its common lines; each works on
// the sub-reader's current object, the channel.
#pragma once
#include "engine/fileio/KeywordReader.h"

class Channel;

// The channel a channel block's reader (or a reader nested in it) fills: its
// current object; null without a reader.
Channel* ReaderChannel(const KeywordReader* reader);

// The handler of a zone line ("angles", "center", "sphereMatsRaw", ...), or
// null for any other word.
BlockHandler ZoneSubKeywordHandler(const char* keyword);

// The handler of a morph-target line ("indexes", "numbDeltas", "deltas", ...),
// or null for any other word ("d" too: only the "deltas" block reads it).
BlockHandler MorphTargetSubKeywordHandler(const char* keyword);
