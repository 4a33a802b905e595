/*
 * Finds channels by hashing the folded name and probing a table whose slots each stand for one
 * name and point to its first holder in list order. Rebuild fills everything from the list; after
 * that, insertions, removals and renames move single entries between slots through Place and
 * Unplace. Those two depend on data stored in the entry: its order number sorts it among holders
 * of the same name, and its hash leads back to its slot. A report that does not fit the noted
 * state only clears built_, leaving the work to the next lookup that needs the index.
 */
#include "engine/actors/ChannelNameIndex.h"

#include <limits>

#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/names/NameIndex.h"
#include "engine/port/ObjList.h"
#include "engine/port/PortStrings.h"
#include "platform/crt/CrtStrings.h"

namespace {

// Room between the order numbers of neighbours after a build: 24 halvings
// before an insertion between the same two channels renumbers.
constexpr int64_t kChannelOrderGap = int64_t{1} << 24;
// A power of two, kept so by doubling, because slots are picked with hash & (size - 1).
constexpr size_t kFirstTableSize = 64;
constexpr size_t kNoNameSlot = std::numeric_limits<size_t>::max();

char FoldByte(char c) { return CrtFoldAscii(c); }

// The folded form of text in out (kObjectNameBytes); its length, or -1 when
// text is longer than any channel name can be.
int32_t FoldName(const char* text, char* out) {
    for (int32_t i = 0; i < kObjectNameBytes; ++i) {
        out[i] = FoldByte(text[i]);
        if (text[i] == '\0') return i;
    }
    return -1;
}

// Whether name equals the folded text ignoring case.
bool MatchesFolded(const char* name, const char* folded) {
    // A shorter name fails at its terminator, before anything past it is read. Folded text from
    // FoldName ends within kObjectNameBytes, so no more than that many bytes of name are read.
    for (int32_t i = 0;; ++i) {
        if (FoldByte(name[i]) != folded[i]) return false;
        if (folded[i] == '\0') return true;
    }
}

uint32_t FoldedHash(const char* folded, int32_t length) { return NameHash(folded, static_cast<size_t>(length)); }

}  // namespace

// The channels keep their old holder and slot number. With entries_ empty, EntryOf rejects those,
// and Rebuild relies on this to tell a channel already met in its own pass from one indexed
// earlier.
void ChannelNameIndex::Reset() {
    mark_ = {};
    built_ = false;
    duplicates_ = false;
    entries_.clear();
    freeEntries_.clear();
    slots_.clear();
    used_ = 0;
    members_.clear();
    freeMembers_.clear();
}

bool ChannelNameIndex::InStep(const ObjList* list) const {
    return built_ && mark_.Shows(list, GetActorState().ChannelRenameCount);
}

int32_t ChannelNameIndex::EntryOf(const Channel* channel) const {
    if (!channel || channel->nameIndexHolder != this) return kNone;
    const int32_t at = channel->nameIndexSlot;
    // The slot number may date from an earlier build, so it counts only if it is in range and its
    // entry points back to this channel.
    if (at < 0 || static_cast<size_t>(at) >= entries_.size() || entries_[static_cast<size_t>(at)].channel != channel)
        return kNone;
    return at;
}

int32_t ChannelNameIndex::NewEntry(Channel* channel, int64_t order) {
    int32_t at;
    if (!freeEntries_.empty()) {
        at = freeEntries_.back();
        freeEntries_.pop_back();
    } else {
        at = static_cast<int32_t>(entries_.size());
        entries_.emplace_back();
    }
    // The hash stays 0 until Place files the entry; the order must be set here, since the sets of
    // shared names sort by it.
    entries_[static_cast<size_t>(at)] = Entry{channel, order, 0};
    channel->nameIndexHolder = this;
    channel->nameIndexSlot = at;
    return at;
}

void ChannelNameIndex::GrowTable() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? kFirstTableSize : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    // Slots stand for distinct names, so they are moved by stored hash without comparing names,
    // and used_ stays as it is.
    for (const Slot& slot : old) {
        if (slot.first == kNone) continue;
        size_t at = slot.hash & mask;
        while (slots_[at].first != kNone) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void ChannelNameIndex::Place(int32_t entry) {
    Entry& e = entries_[static_cast<size_t>(entry)];
    char folded[kObjectNameBytes];
    int32_t length = FoldName(e.channel->internalName, folded);
    if (length < 0) {  // an unterminated field: its stored bytes
        length = kObjectNameBytes - 1;
        folded[length] = '\0';
    }
    e.hash = FoldedHash(folded, length);
    // Growing comes before the search because it moves the slots. With 64 slots, the table grows
    // when used_ is 32, as 33 * 2 exceeds 64. The empty slots this leaves are what ends each probe
    // loop.
    if ((used_ + 1) * 2 > slots_.size()) GrowTable();
    const size_t mask = slots_.size() - 1;
    size_t at = e.hash & mask;
    for (; slots_[at].first != kNone; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.hash != e.hash ||
            !MatchesFolded(entries_[static_cast<size_t>(slot.first)].channel->internalName, folded))
            continue;
        // A second holder of the name: the slot's holders go into a set.
        if (slot.members == kNone) {
            if (!freeMembers_.empty()) {
                slot.members = freeMembers_.back();
                freeMembers_.pop_back();
            } else {
                slot.members = static_cast<int32_t>(members_.size());
                members_.emplace_back(ByOrder{this});
            }
            // The holder so far must join the new set first, or it would be lost when the slot's
            // first is taken from the set below.
            members_[static_cast<size_t>(slot.members)].insert(slot.first);
        }
        Members& members = members_[static_cast<size_t>(slot.members)];
        members.insert(entry);
        slot.first = *members.begin();
        return;
    }
    slots_[at] = Slot{e.hash, entry, kNone};
    ++used_;
}

// Searches by stored hash and entry number, never by name: during a rename the channel already
// bears its new name while the entry still sits under the old one.
size_t ChannelNameIndex::SlotOf(int32_t entry) const {
    if (slots_.empty()) return kNoNameSlot;
    const uint32_t hash = entries_[static_cast<size_t>(entry)].hash;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].first != kNone; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash != hash) continue;
        if (slot.first == entry) return at;
        if (slot.members != kNone && members_[static_cast<size_t>(slot.members)].contains(entry)) return at;
    }
    return kNoNameSlot;
}

void ChannelNameIndex::EraseSlot(size_t at) {
    // Backward shift: later slots of the probe run move into the hole when
    // their home is not between the hole and them.
    const size_t mask = slots_.size() - 1;
    size_t hole = at;
    for (size_t next = (hole + 1) & mask; slots_[next].first != kNone; next = (next + 1) & mask) {
        const size_t home = slots_[next].hash & mask;
        // Compares distances with wraparound. With 64 slots, a hole at 63 and a slot at 0: home 63
        // gives 1 >= 1 and moves back, while home 0 gives 0 >= 1 and stays, since a probe starting
        // at 0 would miss it at 63.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = Slot{};
    --used_;
}

void ChannelNameIndex::Unplace(int32_t entry) {
    const size_t at = SlotOf(entry);
    if (at == kNoNameSlot) return;
    Slot& slot = slots_[at];
    if (slot.members == kNone) {
        EraseSlot(at);
        return;
    }
    Members& members = members_[static_cast<size_t>(slot.members)];
    members.erase(entry);
    // A set holds at least two entries before the erase, so one is left to read here. When just
    // one remains, the set is emptied for reuse and the slot's first alone names the holder.
    slot.first = *members.begin();
    if (members.size() == 1) {
        members.clear();
        freeMembers_.push_back(slot.members);
        slot.members = kNone;
    }
}

void ChannelNameIndex::Rebuild(const ObjList* list) {
    Reset();
    const int32_t count = list->Count();
    entries_.reserve(static_cast<size_t>(count));
    // Sized so that no growth occurs while filling: 100 channels need 200 slots, giving 256.
    size_t size = kFirstTableSize;
    while (size < static_cast<size_t>(count) * 2) size *= 2;
    slots_.assign(size, Slot{});
    for (int32_t i = 1; i <= count; ++i) {
        Channel* channel = ChannelInList(list, i);
        if (!channel) continue;
        if (EntryOf(channel) != kNone) {
            duplicates_ = true;  // the first place counts, as in a walk
            continue;
        }
        Place(NewEntry(channel, i * kChannelOrderGap));
    }
    mark_.Note(list, GetActorState().ChannelRenameCount);
    built_ = true;
}

Channel* ChannelNameIndex::Find(const ObjList* list, const char* name) {
    if (!list || !name) return nullptr;
    // An index still in step is used even for a short list; only an index that would have to be
    // built is avoided here.
    if (list->Count() <= kChannelNameIndexFrom && !InStep(list)) {
        for (int32_t i = 1; i <= list->Count(); ++i) {
            Channel* c = ChannelInList(list, i);
            if (c && StringsEqualNoCase(c->internalName, name)) return c;
        }
        return nullptr;
    }
    if (!InStep(list)) Rebuild(list);
    char folded[kObjectNameBytes];
    const int32_t length = FoldName(name, folded);
    if (length < 0 || slots_.empty()) return nullptr;
    const uint32_t hash = FoldedHash(folded, length);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].first != kNone; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash != hash) continue;
        Channel* first = entries_[static_cast<size_t>(slot.first)].channel;
        // Testing the first holder is enough, as the others in the slot were filed under the same
        // folded name.
        if (MatchesFolded(first->internalName, folded)) return first;
    }
    return nullptr;
}

// Runs after the list has taken the new channel in, so the neighbours are at position - 1 and
// position + 1. A lone channel gets 0; at either end the number lies one whole gap beyond the
// neighbour.
bool ChannelNameIndex::Order(int32_t position, int64_t* order) {
    const int32_t count = mark_.list->Count();
    auto orderAt = [this](int32_t at) -> Entry* {
        const int32_t entry = EntryOf(ChannelInList(mark_.list, at));
        return entry == kNone ? nullptr : &entries_[static_cast<size_t>(entry)];
    };
    const bool hasBefore = position > 1, hasAfter = position < count;
    const Entry* before = hasBefore ? orderAt(position - 1) : nullptr;
    const Entry* after = hasAfter ? orderAt(position + 1) : nullptr;
    if ((hasBefore && !before) || (hasAfter && !after)) return false;
    if (!before) {
        *order = after ? after->order - kChannelOrderGap : 0;
        return true;
    }
    if (!after) {
        *order = before->order + kChannelOrderGap;
        return true;
    }
    // Neighbours at 100 and 103 give 101; at 100 and 101 no whole number lies between, so one side
    // must be renumbered.
    if (after->order - before->order >= 2) {
        *order = before->order + (after->order - before->order) / 2;
        return true;
    }
    // No room: the shorter side moves away by whole gaps, keeping its order
    // (so the sets of the names stay sorted).
    const int64_t low = before->order, high = after->order;
    // For position 3 of 10 the two channels before it move: the new one gets high minus one gap,
    // position 2 minus two, position 1 minus three. Numbers are out of order while the loop runs,
    // but no set is searched until it ends.
    if (position - 1 <= count - position) {
        *order = high - kChannelOrderGap;
        for (int32_t i = position - 1, step = 2; i >= 1; --i, ++step) {
            Entry* e = orderAt(i);
            // Some numbers may already have changed by now; the caller then clears built_, so they
            // are not used.
            if (!e) return false;
            e->order = high - step * kChannelOrderGap;
        }
    } else {
        *order = low + kChannelOrderGap;
        for (int32_t i = position + 1, step = 2; i <= count; ++i, ++step) {
            Entry* e = orderAt(i);
            if (!e) return false;
            e->order = low + step * kChannelOrderGap;
        }
    }
    return true;
}

void ChannelNameIndex::NoteInserted(const ObjList* list, int32_t position) {
    if (!built_) return;
    if (duplicates_ || !mark_.ShowsOneChange(list, 1, GetActorState().ChannelRenameCount)) {
        built_ = false;
        return;
    }
    Channel* channel = ChannelInList(list, position);
    int64_t order = 0;
    if (!channel || EntryOf(channel) != kNone || !Order(position, &order)) {
        // A null, a second entry of one channel, a neighbour the index does
        // not know: built afresh when next used.
        built_ = false;
        return;
    }
    // Order has to come first, because Place may insert the entry into a set sorted by that
    // number.
    Place(NewEntry(channel, order));
    mark_.Note(list);
}

void ChannelNameIndex::NoteRemoved(const ObjList* list, Channel* channel) {
    if (!built_) return;
    const int32_t entry = EntryOf(channel);
    if (duplicates_ || entry == kNone || !mark_.ShowsOneChange(list, -1, GetActorState().ChannelRenameCount)) {
        built_ = false;
        return;
    }
    // The entry must leave its slot before its channel is cleared, since Place reads names through
    // a slot's first entry, and before it is freed, since reuse overwrites the order and hash
    // needed to find it.
    Unplace(entry);
    entries_[static_cast<size_t>(entry)].channel = nullptr;
    freeEntries_.push_back(entry);
    channel->nameIndexHolder = nullptr;
    channel->nameIndexSlot = kNone;
    mark_.Note(list);
}

void ChannelNameIndex::NoteRenamed(Channel* channel) {
    if (!built_) return;
    const int32_t entry = EntryOf(channel);
    if (entry == kNone) return;
    if (!InStep(mark_.list)) {
        built_ = false;
        return;
    }
    // Unplace needs the old hash, which Place overwrites, so the two cannot be swapped. The order
    // number is kept: a rename does not move the channel in the list.
    Unplace(entry);
    Place(entry);
}
