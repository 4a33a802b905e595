/*
 * Fills a scene's animation sets from nested blocks of the text stream. The outer block hands its
 * "animSet" keyword to a handler that finds or makes the set, then reads the inner block with that
 * set as the reader's current object. The entry handlers take the set back from the reader, look
 * up actors and channels in the block's scene, and add what they find. They share the stream
 * position, so an entry has to consume its lines in file order.
 */
#include "engine/scenefile/AnimSetsBlock.h"

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/channels/AnimSet.h"
#include "engine/channels/Channel.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/NestedBlockReader.h"

namespace {

constexpr KeywordRegistration kAnimSetsKeywords[] = {
    {"animSet", ReadAnimSetBlock, 1},
};

constexpr KeywordRegistration kAnimSetKeywords[] = {
    {"actor", ReadAnimSetActor},
    {"parm", ReadAnimSetParm},
    {"attrib", ReadAnimSetAttrib},
};

AnimSet* ReaderSet(const KeywordReader* reader) {
    return reader ? static_cast<AnimSet*>(reader->currentObject) : nullptr;
}

// The frame range at the start of an entry line; false when either number
// is missing.
bool ReadRange(FileStream* stream, int32_t* first, int32_t* last) {
    // The && stops at the first missing number, so the second read is not tried.
    return stream->ReadInt(first) && stream->ReadInt(last);
}

// The actor of an entry line: its name is the rest of the line.
Actor* ReadEntryActor(FileStream* stream, const Scene* scene) {
    char name[kRestOfLineBytes];
    stream->ReadRestOfLine(name, sizeof name);
    return scene ? scene->FindActorByName(name) : nullptr;
}

// A line of at most kAttributeLineBytes - 1 characters, cut to a
// length-prefixed string's 255.
void ReadAttributeText(FileStream* stream, char* out, size_t capacity) {
    char line[kAttributeLineBytes];
    stream->ReadRestOfLine(line, sizeof line);
    CopyToField(out, capacity, line);
}

}  // namespace

void* ReadAnimSetsBlock(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    // A block that fails to read leaves the scene's current set as it was.
    if (!ReadNestedBlock(stream, reader, nullptr, kAnimSetsKeywords)) return nullptr;
    if (Scene* scene = BlockScene(reader)) scene->SelectAnimSet(0);
    return nullptr;
}

void* ReadAnimSetBlock(FileStream* stream, KeywordReader* reader, const char*, const char* name, void* cached) {
    char setName[kReaderNameBytes];
    CopyToField(setName, sizeof setName, name && name[0] != '\0' ? name : kAnimSetWithNoName);
    auto* set = static_cast<AnimSet*>(cached);
    Scene* scene = BlockScene(reader);
    if (!set && scene) set = scene->AnimSetAt(scene->AddAnimSet(setName));  // the set of that name, or a new one
    // The block is read even when there is no set, for instance without a scene; its lines are
    // consumed and the entry handlers then add nothing.
    ReadNestedBlock(stream, reader, set, kAnimSetKeywords, NestedBlock::kRead, setName);
    return nullptr;
}

void* ReadAnimSetActor(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t first = 0, last = 0;
    // Without both numbers the entry is dropped here, before its name is read.
    if (!ReadRange(stream, &first, &last)) return nullptr;
    Actor* actor = ReadEntryActor(stream, BlockScene(reader));
    if (AnimSet* set = ReaderSet(reader); set && actor) set->AddObject(actor, first, last);
    return nullptr;
}

void* ReadAnimSetParm(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t first = 0, last = 0;
    if (!ReadRange(stream, &first, &last)) return nullptr;
    Actor* actor = ReadEntryActor(stream, BlockScene(reader));
    char channelName[kRestOfLineBytes];
    // Read before the actor is tested: the channel name has its own line, which would otherwise
    // stay in the stream and be met as a keyword when the actor is unknown.
    stream->ReadRestOfLine(channelName, sizeof channelName);
    Channel* channel = actor ? actor->FindChannelByName(channelName) : nullptr;
    if (AnimSet* set = ReaderSet(reader); set && channel) set->AddObject(channel, first, last);
    return nullptr;
}

void* ReadAnimSetAttrib(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    char name[kAttributeTextChars + 1];
    char value[kAttributeTextChars + 1];
    // Name first, then value: the two calls take consecutive lines, so their order is the file
    // format.
    ReadAttributeText(stream, name, sizeof name);
    ReadAttributeText(stream, value, sizeof value);
    if (AnimSet* set = ReaderSet(reader)) set->SetAttribute(name, value);
    return nullptr;
}
