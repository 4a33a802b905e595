#include "engine/scenefile/KeysBlockReader.h"

#include <algorithm>
#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/ChannelSubKeywords.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "engine/scenefile/NestedReader.h"

namespace keys_block {
namespace {

constexpr int32_t kNoKey = -1;

// The block's reader: it keeps the key its "k" lines last stored.
class KeysBlockReader : public KeywordReader {
public:
    using KeywordReader::KeywordReader;
    int32_t currentKey = kNoKey;
};

uint32_t Options() { return GetFileIoState().SceneFileOptions; }

bool LinesIgnored() { return (Options() & kOptionKeysOnlyIntoNewChannels) != 0; }

KeyTrack* BlockTrack(const KeywordReader* reader) {
    Channel* channel = ReaderChannel(reader);
    return channel ? channel->keyTrack : nullptr;
}

// The key the shaping lines act on, or null.
KeyFrame* CurrentKey(const KeywordReader* reader) {
    KeyTrack* track = BlockTrack(reader);
    const int32_t index = static_cast<const KeysBlockReader*>(reader)->currentKey;
    return track && index >= 0 && index < track->count ? &track->keys[index] : nullptr;
}

// The frame a "k" line stores at, or false when it stores nothing: a frame
// below 0, or with the current-frame offset a sum outside the movie's frames.
bool KeyFrameOf(uint32_t options, int32_t read, int32_t* frame) {
    if (options & (kOptionKeysFromCurrentFrame | kOptionKeysInFrameRange)) {
        // The sum in double: no overflow, and exact for every int32 frame.
        const double sum = std::trunc(static_cast<double>(CurrentMovieFrame()) + read);
        if (sum < 0.0 || sum >= static_cast<double>(CurrentMovieFrameCount())) return false;
        *frame = static_cast<int32_t>(sum);
        return true;
    }
    if (read < 0) return false;  // a key before frame 0 would break the track's first key
    *frame = read;
    return true;
}

void WidenReadFrames(FileIoState& io, int32_t frame) {
    io.ReadFrameLow = std::min(io.ReadFrameLow, frame);
    io.ReadFrameHigh = std::max(io.ReadFrameHigh, frame);
}

// The index of the key a value set at frame stored, or kNoKey: the frame
// lies in the movie and neither the track nor the actor refuses edits.
int32_t StoredKey(const Channel* channel, const KeyTrack* track, int32_t frame) {
    if (frame >= CurrentMovieFrameCount() || track->IsLocked()) return kNoKey;
    if (channel->ownerActor && channel->ownerActor->IsLocked()) return kNoKey;
    const int32_t index = track->IndexOfFrame(frame);
    return index >= 0 ? index : kNoKey;
}

void* StaticLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t value = 0;
    if (!stream->ReadLong(&value) || LinesIgnored()) return nullptr;
    if (KeyTrack* track = BlockTrack(reader)) track->SetFlag0((value & 0xFF) != 0);
    return nullptr;
}

void* KeyLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t read = 0;
    float value = 0.0f;
    if (!stream->ReadLong(&read) || !stream->ReadFloat(&value)) return nullptr;
    auto* keys = static_cast<KeysBlockReader*>(reader);
    Channel* channel = ReaderChannel(reader);
    KeyTrack* track = channel ? channel->keyTrack : nullptr;
    if (!track) return nullptr;
    if (channel->IsDriver()) value = 0.0f;  // hand-pose drivers keep their keys at 0
    FileIoState& io = GetFileIoState();
    const uint32_t options = io.SceneFileOptions;
    if ((options & kOptionKeysOnlyIntoNewChannels) && !(options & kOptionChannelMadeByBlock)) return nullptr;
    int32_t frame = 0;
    if (!KeyFrameOf(options, read, &frame)) {
        keys->currentKey = kNoKey;
        return nullptr;
    }
    WidenReadFrames(io, frame);

    // Setting a value adds a key with the flags of the key before it, so the
    // key an offset frame asks for needs no separate step.
    const bool wasStatic = track->GetFlag0();
    track->SetFlag0(false);
    if (options & kOptionKeysAtEveryKey) {
        channel->SetValueAtAllKeys(value);
    } else {
        channel->SetValueAtFrame(value, frame);
        // The channel may have dropped its track while setting the value.
        keys->currentKey = channel->keyTrack == track ? StoredKey(channel, track, frame) : kNoKey;
    }
    if (channel->keyTrack == track) track->SetFlag0(wasStatic);
    return nullptr;
}

void* SlLine(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float sl = 0.0f;
    if (!stream->ReadFloat(&sl) || LinesIgnored()) return nullptr;
    if (KeyFrame* key = CurrentKey(reader)) {
        key->sl = sl;
        BlockTrack(reader)->NoteEdit();
    }
    return nullptr;
}

template <uint32_t Bits>
void* InterpolationLine(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    if (LinesIgnored() || !CurrentKey(reader)) return nullptr;
    BlockTrack(reader)->SetKeyInterp(static_cast<KeysBlockReader*>(reader)->currentKey, Bits);
    return nullptr;
}

void* BreakLine(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    if (LinesIgnored() || !CurrentKey(reader)) return nullptr;
    BlockTrack(reader)->SetBreak(static_cast<KeysBlockReader*>(reader)->currentKey);
    return nullptr;
}

void* SmoothLine(FileStream*, KeywordReader* reader, const char*, const char*, void*) {
    if (LinesIgnored()) return nullptr;
    if (KeyFrame* key = CurrentKey(reader)) {
        key->flags &= ~kKeyBreak;
        BlockTrack(reader)->NoteEdit();
    }
    return nullptr;
}

constexpr KeywordRegistration kKeysKeywords[] = {
    {"static", StaticLine},
    {"k", KeyLine},
    {"sl", SlLine},
    {"spl", InterpolationLine<kKeySpline>},
    {"lin", InterpolationLine<kKeyLinear>},
    {"con", InterpolationLine<kKeyConstant>},
    {"br", BreakLine},
    {"sm", SmoothLine},
};

// The scene whose key-clear range applies: the channel's, else the read's.
const Scene* ClearRangeScene(const Channel* channel, const KeywordReader* reader) {
    if (channel && channel->scene) return channel->scene;
    return reader ? reader->scene : nullptr;
}

}  // namespace

void ReadKeysBlockBody(FileStream* stream, KeywordReader* outer) {
    static const KeywordTable kTable(kKeysKeywords, static_cast<int32_t>(std::size(kKeysKeywords)));
    KeysBlockReader block(kTable);
    if (!block.IsValid()) return;
    KeysBlockReader* reader = &block;
    if (outer) {
        reader->scene = outer->scene;
        reader->SetName(outer->name);
        reader->SetCurrentObject(outer->currentObject);
    }

    Channel* channel = ReaderChannel(reader);
    const Scene* scene = ClearRangeScene(channel, outer);
    if (channel && channel->keyTrack && scene && scene->keyClearLast > 0)
        channel->keyTrack->RemoveKeysInRange(scene->keyClearFirst, scene->keyClearLast);

    reader->ReadBlock(stream);
}

}  // namespace keys_block

void* ReadKeysBlock(FileStream* stream, KeywordReader* outer, const char*, const char*, void*) {
    keys_block::ReadKeysBlockBody(stream, outer);
    return nullptr;
}
