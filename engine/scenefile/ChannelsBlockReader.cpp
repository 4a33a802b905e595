#include "engine/scenefile/ChannelsBlockReader.h"

#include <cstring>
#include <memory>
#include <utility>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Camera.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/port/ObjList.h"
#include "engine/scene/TypeCode.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/ChannelBlockReader.h"
#include "engine/scenefile/NestedReader.h"

namespace channels_block {
namespace {

constexpr char kAxisLetters[] = "xyz";

// Every channel keyword of the class table, each read by ReadChannel and
// named, in table order.
KeywordTable MakeChannelKeywordTable() {
    KeywordRegistration rows[kChannelKeywordCount];
    int32_t n = 0;
    for (const ChannelClassInfo& row : ChannelClassTable())
        for (int32_t i = 0; i < row.keywordCount && n < kChannelKeywordCount; ++i)
            rows[n++] = {row.keywords[i].text, ReadChannel, 1};
    return KeywordTable(rows, n);
}

// The first frame after frame that holds a key of one of the actor's
// channels; false when there is none.
bool NextActorKeyFrame(const Actor* actor, int32_t frame, int32_t* next) {
    bool found = false;
    const ObjList* channels = actor->channels;
    for (int32_t i = 1; channels && i <= channels->Count(); ++i) {
        const auto* channel = static_cast<const Channel*>(static_cast<SceneObject*>(channels->GetAt(i)));
        const KeyTrack* track = channel ? channel->keyTrack : nullptr;
        if (!track) continue;
        const KeyFrame* key = track->KeyAt(track->IndexAtOrBefore(frame) + 1);
        if (key && key->frame > frame && (!found || key->frame < *next)) {
            *next = key->frame;
            found = true;
        }
    }
    return found;
}

// At the current frame: the rotation the file composed in its recorded axis
// order, decomposed in the actor's order into the actor's rotate channels.
void ReexpressRotation(const int32_t actorOrder[3], Channel* const rotation[3], const int32_t recorded[3]) {
    Matrix4 m;
    MatIdentity(m);
    double reference[3] = {0.0, 0.0, 0.0};  // by axis; 0 for an axis the record does not name
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t axis = recorded[i];
        float v = 0.0f;
        if (rotation[axis]) rotation[axis]->GetValue(&v);
        reference[axis] = v;
        Matrix4 turn;
        MatRotateAxis(kAxisLetters[axis], static_cast<float>(v * kDegToRad), turn);
        MatMultiply(m, turn, m);  // row vectors: the first recorded axis turns first
    }
    float angles[3];  // by position in the actor's order
    for (int32_t i = 0; i < 3; ++i) angles[i] = static_cast<float>(reference[actorOrder[i]]);
    MatToEulerOrder(m, angles, actorOrder, reference[0], reference[1], reference[2]);
    for (int32_t i = 0; i < 3; ++i)
        if (Channel* channel = rotation[actorOrder[i]]) channel->SetValue(angles[i]);
}

// The rotations a library file wrote in its own axis order, re-expressed in
// the actor's order at every key frame of the actor in the range of keys
// read. Nothing when the orders agree or no key was read.
void ReconcileRotationOrder(Actor* actor) {
    const FileIoState& io = GetFileIoState();
    int32_t order[3];
    Channel* rotation[3] = {};
    actor->GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    int32_t recorded[3];
    std::memcpy(recorded, io.LoadedRotationOrder, sizeof recorded);
    if (std::memcmp(order, recorded, sizeof order) == 0) return;
    const int32_t lowest = io.ReadFrameLow;
    const int32_t highest = io.ReadFrameHigh;
    if (lowest > highest) return;  // no key read since the range was reset

    const auto remembered = static_cast<float>(static_cast<int32_t>(CurrentMovieFrame()));
    SetCurrentMovieFrame(static_cast<float>(lowest));
    for (;;) {
        ReexpressRotation(order, rotation, recorded);
        const auto frame = static_cast<int32_t>(CurrentMovieFrame());
        int32_t next = 0;
        if (!NextActorKeyFrame(actor, frame, &next)) break;
        SetCurrentMovieFrame(static_cast<float>(next));
        const float now = CurrentMovieFrame();
        // A key past the movie's end clamps back: stop rather than revisit.
        if (now <= static_cast<float>(frame)) break;
        if (!(static_cast<float>(lowest) < now && now <= static_cast<float>(highest))) break;
    }
    actor->AfterLoad();
    SetCurrentMovieFrame(remembered);
}

}  // namespace

void ReadBlockOfChannels(FileStream* stream, KeywordReader* outer, const char* keyword) {
    Actor* actor = SectionActor(outer);
    if (!actor) return;
    const bool ikOptions = (GetFileIoState().SceneFileOptions & kOptionIkChannelsRead) != 0;
    if ((ikOptions && keyword && std::strcmp(keyword, "channels") == 0) ||
        (!ikOptions && keyword && std::strcmp(keyword, "ikchannels") == 0)) {
        SkipBlock(stream);
        return;
    }
    static const KeywordTable kChannelKeywords = MakeChannelKeywordTable();
    const std::unique_ptr<KeywordReader> reader = NewNestedReader(outer, kChannelKeywords);
    if (!reader) return;
    reader->SetName(outer->name);
    reader->SetCurrentObject(static_cast<SceneObject*>(actor));

    FileIoState& io = GetFileIoState();
    io.LoadedRotationCount = 0;
    io.LoadedRotationOrder[0] = 0;
    io.LoadedRotationOrder[1] = 1;
    io.LoadedRotationOrder[2] = 2;
    reader->ReadBlock(stream);

    const FileIoState& after = GetFileIoState();
    const bool library = (after.SceneFileOptions & kOptionLibraryFile) != 0;
    if (IsExactType(actor, kCameraCode)) {
        static_cast<Camera*>(actor)->ConvertLoadedChannels(!library);
        // Compared in double, as the camera section decides on the
        // conversion: a file of 3.8 counts as older.
        if (static_cast<double>(after.SceneFileVersion) < kCameraRotationOrderVersion) {
            FileIoState& state = GetFileIoState();
            std::swap(state.LoadedRotationOrder[0], state.LoadedRotationOrder[2]);
        }
    }
    if (GetFileIoState().LoadedRotationCount > 2 && library) ReconcileRotationOrder(actor);
    actor->UpdateHierarchy();
}

}  // namespace channels_block

void* ReadChannelsBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    channels_block::ReadBlockOfChannels(stream, reader, keyword);
    return nullptr;
}
