// ChannelKindIndex: the first channel of each kind asked for in one actor's
// channel list, remembered so that asking again costs the same for any
// number of channels. It gives exactly what a walk of the list in order
// gives: the first channel whose kind equals the number, or null.
//
// In step as the name index is (ChannelNameIndex.h): the index notes the
// list's version (PtrList::version) when it takes the list on. The actor
// reports an insertion or a removal right after it (NoteInserted,
// NoteRemoved) and the answers follow in place: an insertion ahead of every
// channel of its kind, or of a kind none held, becomes the answer; one in the
// middle of the list forgets the answer of its kind, found again when next
// asked. Any other change of the list shows as a version the index did not
// expect and every answer is forgotten.
//
// A channel's kind changes only through Channel::Init and Channel::CopyFrom.
// Every channel of a list the index follows is marked (Channel::kindWatched:
// the whole list when the index takes it on, each reported insertion after
// that); a marked channel whose kind changes raises the process-wide count
// ActorState::ChannelKindChangeCount, and every index taken on before is then
// out of step. Fresh channels take their kind before they join a list, so
// reading a file raises nothing.
//
// Lists of a few channels are walked instead, as for names.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/actors/ChannelListMark.h"

class Channel;

inline constexpr int32_t kChannelKindIndexFrom = 32;

class ChannelKindIndex {
public:
    ChannelKindIndex() = default;
    ChannelKindIndex(const ChannelKindIndex&) = delete;
    ChannelKindIndex& operator=(const ChannelKindIndex&) = delete;

    // The first channel of list of that kind; null when there is none (or
    // for a null list).
    Channel* Find(const ObjList* list, int32_t kind);

    // Reports of the list's owner, right after the change.
    void NoteInserted(const ObjList* list, int32_t position);
    void NoteRemoved(const ObjList* list, const Channel* channel);

    // Whether the index follows list (for tests).
    bool IsInStep(const ObjList* list) const { return InStep(list); }

private:
    bool InStep(const ObjList* list) const;
    // Forgets every answer, marks the channels of list and notes its state.
    void TakeOn(const ObjList* list);

    ChannelListMark mark_;
    bool built_ = false;
    // Kind -> its first channel; null: no channel of the kind.
    std::unordered_map<int32_t, Channel*> first_;
};
