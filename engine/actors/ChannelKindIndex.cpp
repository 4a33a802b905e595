/*
 * Once a list is taken on, walks it for a kind the first time that kind is asked for and answers
 * from a map after that, even when the answer is that no channel has it. The two Note methods
 * carry the map over one reported change, or clear built_ so that the next lookup cannot use it.
 * Each change needs its own report before the next one, because the mark accepts a single step.
 */
#include "engine/actors/ChannelKindIndex.h"

#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/port/ObjList.h"

namespace {

Channel* WalkForKind(const ObjList* list, int32_t kind) {
    for (int32_t i = 1; i <= list->Count(); ++i) {
        Channel* c = ChannelInList(list, i);
        if (c && c->kind == kind) return c;
    }
    return nullptr;
}

}  // namespace

bool ChannelKindIndex::InStep(const ObjList* list) const {
    return built_ && mark_.Shows(list, GetActorState().ChannelKindChangeCount);
}

void ChannelKindIndex::TakeOn(const ObjList* list) {
    first_.clear();
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (Channel* c = ChannelInList(list, i)) c->kindWatched = 1;
    mark_.Note(list, GetActorState().ChannelKindChangeCount);
    built_ = true;
}

Channel* ChannelKindIndex::Find(const ObjList* list, int32_t kind) {
    if (!list) return nullptr;
    // A short list is walked only while out of step; an index taken on earlier still answers after
    // removals shorten its list.
    if (list->Count() <= kChannelKindIndexFrom && !InStep(list)) return WalkForKind(list, kind);
    if (!InStep(list)) TakeOn(list);
    auto [at, added] = first_.try_emplace(kind, nullptr);
    if (added) at->second = WalkForKind(list, kind);
    return at->second;
}

void ChannelKindIndex::NoteInserted(const ObjList* list, int32_t position) {
    if (!built_) return;
    if (!mark_.ShowsOneChange(list, 1, GetActorState().ChannelKindChangeCount)) {
        built_ = false;
        return;
    }
    mark_.Note(list);
    Channel* channel = ChannelInList(list, position);
    if (!channel) return;
    channel->kindWatched = 1;
    const auto at = first_.find(channel->kind);
    if (at == first_.end()) return;
    // With the answer at position 5 of 10, an insertion at 1 replaces it, one at the end leaves
    // it, and one at 3 or 8 drops it, since the answer's position is not stored.
    if (!at->second || position == 1)
        at->second = channel;
    else if (position < list->Count())
        first_.erase(at);  // ahead of the answer or not: found again when asked
}

void ChannelKindIndex::NoteRemoved(const ObjList* list, const Channel* channel) {
    if (!built_) return;
    if (!channel || !mark_.ShowsOneChange(list, -1, GetActorState().ChannelKindChangeCount)) {
        built_ = false;
        return;
    }
    mark_.Note(list);
    // Only the answer itself changes: another channel of its kind comes later.
    const auto at = first_.find(channel->kind);
    if (at != first_.end() && at->second == channel) first_.erase(at);
}
