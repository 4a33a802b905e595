// ChannelNameIndex: an index by internal name of one actor's channel list, so
// that a lookup by name costs the same for any number of channels. It gives
// exactly what a walk of the list in order gives: the first channel whose
// internal name equals the name without regard to ASCII case (each byte
// folded by CrtFoldAscii, as StringsEqualNoCase compares).
//
// In step: the index notes the list's version (PtrList::version) when it is
// built. The actor reports an insertion or a removal right after it
// (NoteInserted, NoteRemoved) and the index follows it in place; any other
// change of the list shows as a version it did not expect and the index is
// built again on its next use. A channel's internal name changes only through
// Channel::Init and Channel::SetInternalName, which report it to the owner
// actor (NoteRenamed). Each indexed channel carries the address of the index
// that holds it and its slot there (Channel::nameIndexHolder, nameIndexSlot),
// so a report finds its entry without a search; a channel renamed while an
// index other than its owner's holds it raises the process-wide rename count
// (ActorState::ChannelRenameCount), and every index built before is then
// built again on its next use. The holder's address is only compared, never
// followed.
//
// Memory: one entry per channel in a vector and one slot per distinct name in
// an open-addressed table, nothing allocated per channel beyond their growth;
// a name held by several channels keeps those in a set ordered by list
// position. List order is kept as an order number per entry with room
// between neighbours; an insertion where there is no room renumbers the
// shorter side of the list, no more than the list itself moves.
//
// Lists of a few channels are walked instead: the index is built only when a
// lookup meets a list longer than kChannelNameIndexFrom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/actors/ChannelListMark.h"

class Channel;

inline constexpr int32_t kChannelNameIndexFrom = 32;

class ChannelNameIndex {
public:
    ChannelNameIndex() = default;
    ChannelNameIndex(const ChannelNameIndex&) = delete;
    ChannelNameIndex& operator=(const ChannelNameIndex&) = delete;

    // The first channel of list whose internal name equals name ignoring
    // case; null when there is none (or for a null list or name).
    Channel* Find(const ObjList* list, const char* name);

    // Reports of the list's owner, right after the change.
    void NoteInserted(const ObjList* list, int32_t position);
    void NoteRemoved(const ObjList* list, Channel* channel);
    // The channel's internal name changed (nothing when it is not indexed).
    void NoteRenamed(Channel* channel);
    // Forget everything; the next use builds the index again.
    void Reset();

    // Whether the index is built and in step with list (for tests).
    bool IsInStep(const ObjList* list) const { return InStep(list); }

private:
    static constexpr int32_t kNone = -1;
    struct Entry {
        Channel* channel = nullptr;  // null: a free entry
        int64_t order = 0;
        uint32_t hash = 0;  // of the folded name the entry is placed under
    };
    struct ByOrder {
        const ChannelNameIndex* index;
        bool operator()(int32_t a, int32_t b) const { return index->entries_[static_cast<size_t>(a)].order <
                                                              index->entries_[static_cast<size_t>(b)].order; }
    };
    using Members = std::set<int32_t, ByOrder>;
    // One slot of the name table: the entries placed under one name.
    struct Slot {
        uint32_t hash = 0;
        int32_t first = kNone;  // the first entry in list order; kNone: an empty slot
        int32_t members = kNone;  // index into members_ when two or more hold the name
    };

    bool InStep(const ObjList* list) const;
    void Rebuild(const ObjList* list);
    // The entry of channel in this index, or kNone.
    int32_t EntryOf(const Channel* channel) const;
    int32_t NewEntry(Channel* channel, int64_t order);
    // Files entry under its channel's current name / takes it out of the
    // slot of its stored hash.
    void Place(int32_t entry);
    void Unplace(int32_t entry);
    // The slot holding entry (searched from its stored hash); kNone if none.
    size_t SlotOf(int32_t entry) const;
    void EraseSlot(size_t at);
    void GrowTable();
    // An order number for the channel at position, between its neighbours';
    // false when a neighbour is not indexed.
    bool Order(int32_t position, int64_t* order);

    ChannelListMark mark_;
    bool built_ = false;
    bool duplicates_ = false;  // a channel held twice: changes rebuild
    std::vector<Entry> entries_;
    std::vector<int32_t> freeEntries_;
    std::vector<Slot> slots_;  // a power of two long, at most half full
    size_t used_ = 0;
    std::vector<Members> members_;
    std::vector<int32_t> freeMembers_;
};
