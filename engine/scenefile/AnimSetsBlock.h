// Readers of the "animSets" block of the document block and of its named
// "animSet" blocks: each set gets its actors and channels with their frame
// ranges and its (name, value) attributes. Names of actors or channels that
// the scene lacks are passed over without a message.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;

inline constexpr char kAnimSetWithNoName[] = "animSetWithNoName";
// Attribute names and values are read up to this size, then cut to the 255
// characters of their length-prefixed strings.
inline constexpr int32_t kAttributeLineBytes = 1024;
inline constexpr int32_t kAttributeTextChars = 255;

// Handler of "animSets": reads the sets, then makes the first set current.
void* ReadAnimSetsBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
// Handler of the named "animSet": fills the set of that name (made when
// missing; "animSetWithNoName" for a block without a name). Returns null.
void* ReadAnimSetBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                       void* cached);
// "actor first last name", "parm first last actor" with the channel's name
// on the next line, "attrib name" with the value on the next line; each
// adds to the reader's set (its current object), nothing without one.
void* ReadAnimSetActor(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadAnimSetParm(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadAnimSetAttrib(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
