// The keys sub-block of a channel block (ChannelWriter.h).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/SceneNumberText.h"
#include "engine/port/DynArray.h"

namespace keys_writer {
namespace {

// The values the block writes. Under the mirrored-rotation option the keys
// of the write range count as negated: a copy of the track with those values
// negated answers, so the channel's own keys are never touched (and values
// between keys interpolate as the negated keys would).
class KeyValues {
public:
    KeyValues(KeyTrack& track, bool mirrored, int32_t first, int32_t last)
        : track_(track), first_(first), last_(last), mirrored_(mirrored) {
        if (mirrored_) copy_ = MirroredCopy();
    }
    ~KeyValues() {
        if (copy_) copy_->Release();
    }
    KeyValues(const KeyValues&) = delete;
    KeyValues& operator=(const KeyValues&) = delete;

    float At(float frame) {
        if (copy_) return copy_->ValueAt(frame);
        // Without a copy (no memory for it), values at the keys are still
        // exact: they are the keys' own values.
        const float value = track_.ValueAt(frame);
        return mirrored_ && InRange(frame) ? -value : value;
    }

private:
    bool InRange(float frame) const {
        return static_cast<double>(frame) >= first_ && static_cast<double>(frame) <= last_;
    }
    // The keys copied whole (one pass, whatever their number), then the
    // range's values negated.
    KeyTrack* MirroredCopy() const {
        if (track_.count < 1 || !track_.keys) return nullptr;
        KeyTrack* copy = KeyTrack::Create();
        KeyFrame* keys = copy ? DynArray::CreateWithGrowStepOf<KeyFrame>(track_.count, 0) : nullptr;
        if (!keys) {
            if (copy) copy->Release();
            return nullptr;
        }
        std::memcpy(keys, track_.keys, sizeof(KeyFrame) * static_cast<size_t>(track_.count));
        for (int32_t i = 0; i < track_.count; ++i)
            if (keys[i].frame >= first_ && keys[i].frame <= last_) keys[i].value = -keys[i].value;
        DynArray::Free(copy->keys);
        copy->keys = keys;
        copy->count = track_.count;
        copy->NoteEdit();
        return copy;
    }

    KeyTrack& track_;
    KeyTrack* copy_ = nullptr;
    int32_t first_;
    int32_t last_;
    bool mirrored_;
};

SceneNumberText Number(float value) { return SceneNumber(static_cast<double>(value)); }

bool StaticLineWritten(uint32_t options, const Actor* owner) {
    if (!(options & kWriteLibraryFile)) return true;
    return FigurePropException(options, owner) || DeformerException(options, owner);
}

bool KeysMirrored(const Channel& channel, uint32_t options) {
    const ChannelClassInfo* row = FindChannelClass(channel.GetTypeCode());
    return (options & kWriteMirroredRotations) && row && row->ownLines == ChannelOwnLines::MirroredKeys;
}

}  // namespace
}  // namespace keys_writer

void WriteKeyFlagLines(FileStream* stream, const KeyTrack& track, int32_t index) {
    if (!stream || index < 0 || index >= track.count) return;
    const KeyFrame& key = track.keys[index];
    stream->Printf("\t\t\t\tsl  %s\n", keys_writer::Number(key.sl).c_str());
    if (key.flags & kKeySpline)
        stream->Printf("\t\t\t\tspl\n");
    else if (key.flags & kKeyLinear)
        stream->Printf("\t\t\t\tlin\n");
    else if (key.flags & kKeyConstant)
        stream->Printf("\t\t\t\tcon\n");
    stream->Printf((key.flags & kKeyBreak) ? "\t\t\t\tbr\n" : "\t\t\t\tsm\n");
}

void WriteKeysBlock(FileStream* stream, const Channel& channel) {
    KeyTrack* track = channel.keyTrack;
    if (!stream || !track) return;
    const FileIoState& io = GetFileIoState();
    const uint32_t options = io.SceneFileOptions;
    const int32_t first = io.WriteFrameFirst;
    const int32_t last = io.WriteFrameLast;
    keys_writer::KeyValues values(*track, keys_writer::KeysMirrored(channel, options), first, last);
    auto keyLine = [&](int64_t frame, float value) {
        stream->Printf("\t\t\t\tk  %lld  %s\n", static_cast<long long>(frame), keys_writer::Number(value).c_str());
    };

    stream->Printf("\t\t\tkeys\n\t\t\t\t{\n");
    if (keys_writer::StaticLineWritten(options, channel.ownerActor))
        stream->Printf("\t\t\t\tstatic  %ld\n", static_cast<long>(track->GetFlag0() ? 1 : 0));
    if (options & kWriteCurrentPose) {
        keyLine(0, values.At(std::trunc(CurrentMovieFrame())));
    } else if (options & kWriteFrameRange) {
        // The range's first frame becomes frame 0, with the flags of the key
        // in force there.
        const int32_t start = track->IndexAtOrBefore(first);
        keyLine(0, values.At(static_cast<float>(first)));
        WriteKeyFlagLines(stream, *track, start);
        const int32_t end = track->IndexAtOrBefore(last);
        for (int32_t i = start + 1; i <= end && i < track->count; ++i) {
            const int32_t frame = track->keys[i].frame;
            keyLine(static_cast<int64_t>(frame) - first, values.At(static_cast<float>(frame)));
            WriteKeyFlagLines(stream, *track, i);
        }
    } else {
        for (int32_t i = 0; i < track->count; ++i) {
            const int32_t frame = track->keys[i].frame;
            keyLine(frame, values.At(static_cast<float>(frame)));
            WriteKeyFlagLines(stream, *track, i);
        }
    }
    stream->Printf("\t\t\t\t}\n");
}
