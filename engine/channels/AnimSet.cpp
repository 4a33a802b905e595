/*
 * Keeps the entries and attributes of an AnimSet in two arrays of owned pointers that share the
 * MoveToNewArray, MakeRoom and RemoveSlot helpers. Calls that take an actor are broken down into
 * its visible non-driver channels, and each channel then goes through FindEntry, which matches by
 * pointer first and by stored names for entries that lost their object. Because FindEntry may bind
 * such an entry, even a query like ContainsAt can change the set. Ranges are inclusive, and an
 * entry whose range is cut to nothing is deleted by RemoveObjectRange.
 */
#include "engine/channels/AnimSet.h"

#include <cstring>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/fileio/FileStream.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int32_t kFirstEntryCapacity = 4;
constexpr int32_t kFirstAttributeCapacity = 8;

// Props share the channel family bits: a channel is a channel code outside
// the actor family.
bool IsChannel(const SceneObject* object) { return IsChannelCode(object->GetTypeCode()); }
bool IsActor(const SceneObject* object) { return object->IsKind(kActorFamily); }

// Visible channels that drive no others: the ones an actor stands for.
bool CountsForActor(const Channel* channel) { return channel && !channel->IsHidden() && !channel->IsDriver(); }

// Positions are 1-based, as the loops over 1..ChannelCount show. The channel list is not tested
// for null here, so callers must bound position by ChannelCount, which gives 0 for an actor
// without a list. Null comes back for an object that is no channel.
Channel* ChannelAt(const Actor* actor, int32_t position) {
    SceneObject* object = AsSceneObject(actor->channels->GetAt(position));
    return object && IsChannel(object) ? static_cast<Channel*>(object) : nullptr;
}

int32_t ChannelCount(const Actor* actor) { return actor->channels ? actor->channels->Count() : 0; }

// A pointer array of capacity slots holding the first count of old.
template <class T>
T** MoveToNewArray(T** old, int32_t count, int32_t capacity) {
    // The old array is left allocated and unchanged, so a caller can still fall back on it when
    // this returns null; freeing it after a success is the caller's part.
    auto** grown = DynArray::CreateOf<T*>(capacity, 0);
    if (!grown) return nullptr;
    // The test also keeps a null old array, which goes with a count of 0, away from memcpy.
    if (count > 0) std::memcpy(grown, old, sizeof(T*) * static_cast<size_t>(count));
    return grown;
}

// Removes slot index of an array of count pointers (the record is the
// caller's), then shrinks the array to exactly the count when fewer than
// half the slots remain in use (freed at 0). A shrink that cannot be had
// keeps the larger array.
template <class T>
void RemoveSlot(T**& array, int32_t& count, int32_t& capacity, int32_t index) {
    // The pointers behind the slot move down by one, so their order stays but their positions
    // change. Positions held from before the call are stale for everything after index.
    std::memmove(array + index, array + index + 1, sizeof(T*) * static_cast<size_t>(count - index - 1));
    --count;
    // With 8 slots, going from 5 to 4 pointers keeps the array (4 * 2 = 8), while going from 4 to
    // 3 shrinks it to exactly 3 slots (3 * 2 = 6).
    if (count * 2 >= capacity) return;
    if (count == 0) {
        // Null array and capacity 0 go together; MakeRoom takes this state as full and allocates
        // afresh.
        DynArray::Free(array);
        array = nullptr;
        capacity = 0;
        return;
    }
    if (T** smaller = MoveToNewArray(array, count, count)) {
        DynArray::Free(array);
        array = smaller;
        capacity = count;
    }
}

// Room for one more pointer: grows to capacity + step + 1 slots when full.
template <class T>
bool MakeRoom(T**& array, int32_t count, int32_t& capacity, int16_t step) {
    // A null array counts as full. With a step of 4, a capacity of 4 grows to 9, and a freed array
    // of capacity 0 starts again at 5.
    if (array && count < capacity) return true;
    const int32_t larger = capacity + step + 1;
    T** grown = MoveToNewArray(array, count, larger);
    // Nothing has been written yet at this point, so a failed growth leaves array and capacity as
    // they were.
    if (!grown) return false;
    if (array) DynArray::Free(array);
    array = grown;
    capacity = larger;
    return true;
}

}  // namespace

// Entries.

void AnimSetEntry::SetObject(SceneObject* target) {
    // The old object must drop its reference before the pointer is overwritten, or it would go on
    // referring to an entry that no longer belongs to it. Setting the same object again skips
    // this.
    if (object && object != target) object->UnlinkReference(this);
    object = target;
    if (!target) return;
    target->AddReference(this);
    CopyFixedText(objectName, target->internalName);
    const Actor* actor = nullptr;
    // A channel may have no owner actor, in which case actor stays null and there is no actor name
    // to copy. For an object that is no channel, both names are its own.
    if (IsChannel(target)) actor = static_cast<const Channel*>(target)->ownerActor;
    CopyFixedText(actorName, IsChannel(target) ? (actor ? actor->internalName : nullptr) : target->internalName);
}

// Clears the pointer directly instead of calling SetObject(nullptr), which would call
// UnlinkReference on the object that is going away. The names stay untouched, and FindEntry needs
// them to bind the entry again.
void AnimSetEntry::RemoveDependant(ListOwnerBase* gone) {
    if (gone && gone == static_cast<ListOwnerBase*>(object)) object = nullptr;
    ListOwnerBase::RemoveDependant(gone);
}

// The result is one unbroken range, so any gap gets filled: 1..10 extended by 20..30 becomes
// 1..30.
void AnimSetEntry::ExtendRange(int32_t from, int32_t to) {
    if (from < first) first = from;
    if (to > last) last = to;
}

// For a range of 10..20, cutting 5..12 leaves 13..20, cutting 15..30 leaves 10..14, and cutting
// 5..30 empties it. Cutting 12..15 changes nothing, since both ends lie outside the cut and the
// range is never split.
int32_t AnimSetEntry::RemoveRange(int32_t from, int32_t to) {
    if (last < from || first > to) return 0;
    // A cut that covers the whole range pushes first past last here, which the next test takes as
    // empty.
    if (first >= from) first = to + 1;
    if (last < first) {
        first = last = -1;
        return -1;
    }
    if (last <= to) last = from - 1;
    if (last < first) {
        first = last = -1;
        return -1;
    }
    return first == -1 || last == -1 ? -1 : 0;
}

// An entry without an object, or a channel without an owner actor, writes no lines and still
// counts as success, so it does not stop the rest of the set from being written.
bool AnimSetEntry::Write(FileStream* stream) const {
    if (!object) return true;
    if (IsActor(object)) return stream->Printf("\t\t\tactor %d %d %s\n", first, last, object->internalName);
    if (IsChannel(object)) {
        const Actor* actor = static_cast<const Channel*>(object)->ownerActor;
        if (actor)
            return stream->Printf("\t\t\tparm %d %d %s\n\t\t\t\t\t%s\n", first, last, actor->internalName,
                                  object->internalName);
    }
    return true;
}

// The set.

AnimSet::AnimSet(Scene* owningScene) : scene(owningScene) {
    entries = DynArray::CreateOf<AnimSetEntry*>(kFirstEntryCapacity, 0);
    // A failed allocation is recorded as capacity 0, so the first addition tries again through
    // MakeRoom.
    entryCapacity = entries ? kFirstEntryCapacity : 0;
    attributes = DynArray::CreateOf<AnimSetAttribute*>(kFirstAttributeCapacity, 0);
    attributeCapacity = attributes ? kFirstAttributeCapacity : 0;
    SetAttribute("Clamp", "0");
}

AnimSet::~AnimSet() {
    for (int32_t i = 0; i < entryCount; ++i) delete entries[i];
    for (int32_t i = 0; i < attributeCount; ++i) delete attributes[i];
    if (entries) DynArray::Free(entries);
    if (attributes) DynArray::Free(attributes);
}

// Names are compared exactly, including case. Replacing a value returns the unchanged count, so
// the result does not tell a replacement from an addition.
int32_t AnimSet::SetAttribute(const char* attributeName, const char* value) {
    if (!attributeName) return -1;
    for (int32_t i = 0; i < attributeCount; ++i) {
        if (std::strcmp(attributes[i]->name.CString(), attributeName) == 0) {
            attributes[i]->value.Assign(value);
            return attributeCount;
        }
    }
    auto* record = new (std::nothrow) AnimSetAttribute;
    if (!record) {
        OutOfMemoryFlag() = 1;
        return -1;
    }
    record->name.Assign(attributeName);
    record->value.Assign(value);
    // Room is made only after the record is complete, so on failure the record is simply deleted
    // and the array has not been touched.
    if (!MakeRoom(attributes, attributeCount, attributeCapacity, attributeStep)) {
        delete record;
        return -1;
    }
    attributes[attributeCount++] = record;
    return attributeCount;
}

int32_t AnimSet::GetAttribute(const char* attributeName, char* buffer, int32_t size) const {
    if (!attributeName || !buffer || size < 1) return 0;
    for (int32_t i = 0; i < attributeCount; ++i) {
        if (std::strcmp(attributes[i]->name.CString(), attributeName) == 0) {
            CopyFixedText(buffer, static_cast<size_t>(size), attributes[i]->value.CString());
            return 1;
        }
    }
    return 0;
}

int32_t AnimSet::RemoveAttribute(int32_t position) {
    if (position < 0 || position >= attributeCount) return 0;
    delete attributes[position];
    RemoveSlot(attributes, attributeCount, attributeCapacity, position);
    return 1;
}

AnimSetAttribute* AnimSet::GetAttributeAt(int32_t position) const {
    return position >= 1 && position <= attributeCount ? attributes[position - 1] : nullptr;
}

int32_t AnimSet::AddObject(SceneObject* object, int32_t from, int32_t to) {
    if (!object) return 0;
    if (IsChannel(object)) return AddObjectRange(object, from, to);
    if (!IsActor(object)) return 0;
    const auto* actor = static_cast<const Actor*>(object);
    // The result is that of the last channel added, or 0 when the actor has no channel that
    // counts.
    int32_t result = 0;
    for (int32_t i = 1; i <= ChannelCount(actor); ++i) {
        Channel* channel = ChannelAt(actor, i);
        if (CountsForActor(channel)) result = AddObjectRange(channel, from, to);
    }
    return result;
}

int32_t AnimSet::AddObjectRange(SceneObject* object, int32_t from, int32_t to) {
    if (!object) return -1;
    // The entry found may be an unbound one that FindEntry has just bound by name; it keeps its
    // earlier range and is widened from there.
    const int32_t found = FindEntry(object);
    if (found >= 0) {
        entries[found]->ExtendRange(from, to);
        return 0;
    }
    auto* entry = new (std::nothrow) AnimSetEntry;
    if (!entry) {
        OutOfMemoryFlag() = 1;
        return -1;
    }
    if (!MakeRoom(entries, entryCount, entryCapacity, entryStep)) {
        delete entry;
        return -1;
    }
    entry->first = from;
    entry->last = to;
    // Binding comes after MakeRoom has succeeded, so the failure path above deletes an entry that
    // no object refers to yet.
    entry->SetObject(object);
    entries[entryCount++] = entry;
    return 0;
}

void AnimSet::RemoveEntryAt(int32_t index) {
    // The entry is deleted first because RemoveSlot only overwrites the pointer.
    delete entries[index];
    RemoveSlot(entries, entryCount, entryCapacity, index);
}

int32_t AnimSet::RemoveObjectRange(SceneObject* object, int32_t from, int32_t to) {
    if (!object) return 0;
    auto cut = [&](SceneObject* channel) {
        // The position is looked up anew for each channel, since removing an entry shifts the ones
        // behind it.
        const int32_t at = FindEntry(channel);
        if (at >= 0 && entries[at]->RemoveRange(from, to) != 0) RemoveEntryAt(at);
    };
    if (IsChannel(object)) {
        cut(object);
    } else if (IsActor(object)) {
        const auto* actor = static_cast<const Actor*>(object);
        for (int32_t i = 1; i <= ChannelCount(actor); ++i) {
            Channel* channel = ChannelAt(actor, i);
            if (CountsForActor(channel)) cut(channel);
        }
    }
    return 0;
}

// The first match in array order wins. An entry matches by pointer, by names while it is unbound,
// or, when an actor is sought, by being bound to one of that actor's channels.
int32_t AnimSet::FindEntry(SceneObject* object) {
    if (!object) return -1;
    const bool isActor = IsActor(object);
    const bool isChannel = IsChannel(object);
    const Actor* owner = isChannel ? static_cast<const Channel*>(object)->ownerActor : nullptr;
    for (int32_t i = 0; i < entryCount; ++i) {
        AnimSetEntry* entry = entries[i];
        if (entry->object == object) return i;
        // An object with an empty internal name never claims an unbound entry.
        if (!entry->object && object->internalName[0] != '\0') {
            if (isActor && NameMatchesIgnoringSuffix(entry->actorName, object->internalName)) {
                entry->SetObject(object);
                return i;
            }
            if (owner && NameMatchesIgnoringSuffix(entry->actorName, owner->internalName) &&
                NameMatchesIgnoringSuffix(entry->objectName, object->internalName)) {
                entry->SetObject(object);
                return i;
            }
        }
        if (isActor && entry->object && IsChannel(entry->object) &&
            static_cast<const Channel*>(entry->object)->ownerActor == object)
            return i;
    }
    return -1;
}

bool AnimSet::ContainsAt(SceneObject* object, int32_t frame) {
    if (!object) return false;
    if (IsChannel(object)) {
        const int32_t at = FindEntry(object);
        return at >= 0 && entries[at]->Contains(frame);
    }
    if (!IsActor(object)) return false;
    const auto* actor = static_cast<const Actor*>(object);
    // One covering channel is enough: the actor counts as contained as soon as any of its visible
    // non-driver channels has an entry that includes the frame.
    for (int32_t i = 1; i <= ChannelCount(actor); ++i) {
        Channel* channel = ChannelAt(actor, i);
        if (!CountsForActor(channel)) continue;
        const int32_t at = FindEntry(channel);
        if (at >= 0 && entries[at]->Contains(frame)) return true;
    }
    return false;
}

int32_t AnimSet::GetFrameRange(int32_t* outFirst, int32_t* outLast) const {
    int32_t lo = 0;
    int32_t hi = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        // The first entry seeds both ends, so the starting 0 does not leak into the result:
        // entries 5..10 and 8..20 give 5 and 20, not 0 and 20.
        if (i == 0 || entries[i]->first < lo) lo = entries[i]->first;
        if (i == 0 || entries[i]->last > hi) hi = entries[i]->last;
    }
    if (outFirst) *outFirst = lo;
    if (outLast) *outLast = hi;
    return entryCount > 0 ? 0 : -1;
}

void AnimSet::SetAllFirstFrames(int32_t frame) {
    // The last frames stay as they are, so an entry whose last lies below frame contains no frame
    // afterwards.
    for (int32_t i = 0; i < entryCount; ++i) entries[i]->first = frame;
}

AnimSetEntry* AnimSet::GetEntryAt(int32_t position) const {
    return position >= 1 && position <= entryCount ? entries[position - 1] : nullptr;
}

int32_t AnimSet::Write(FileStream* stream) const {
    bool ok = stream->Printf("\t\tanimSet %s\n\t\t\t{\n", name);
    // Once a write fails, ok stops both loops and the closing brace is not written either.
    for (int32_t i = 0; ok && i < attributeCount; ++i)
        ok = stream->Printf("\t\t\tattrib %s\n\t\t\t\t%s\n", attributes[i]->name.CString(),
                            attributes[i]->value.CString());
    for (int32_t i = 0; ok && i < entryCount; ++i) ok = entries[i]->Write(stream);
    if (ok) ok = stream->Printf("\t\t\t}\n");
    return ok ? 0 : -1;
}
