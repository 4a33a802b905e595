/*
 * Answers lookups by name from hash buckets whose objects are sorted by list position, so the
 * first object of a bucket is the one a walk of the list would meet first. Each lookup passes
 * through Sync, which follows a single append or rebuilds the index when the list has moved on.
 * The entries hold the order number and the names as they were indexed; buckets and census are
 * undone from these stored names, not from the object's present ones. An entry must exist, with
 * its order set, before its object enters a bucket and until it has left, because ByOrder reads
 * it.
 */
#include "engine/scene/ActorNameIndex.h"

#include <atomic>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/port/ObjList.h"
#include "engine/scene/TypeCode.h"

namespace {

// Room between the order numbers of neighbours after a build: 24 halvings
// before an insertion between the same two actors renumbers.
constexpr int64_t kOrderGap = int64_t{1} << 24;

// One count for the actor and the figure indexes together. Relaxed order is enough, as readers
// only compare the number and no other data is published through it.
std::atomic<uint64_t> forgottenNames{0};

template <class Object>
const Object* ObjectAt(const ObjList* list, int32_t position) {
    // Positions start at 1. The cast is unchecked, so an index must be used with a list that holds
    // its own Object type.
    return static_cast<const Object*>(list->GetAt(position));
}

// Held apart from the owner's body parts.
bool HeldApart(const Actor* actor, const void* owner) {
    // An actor that names no figure is not held apart unless it is a prop, camera or light.
    return IsLooseActor(actor) || (actor->figure && actor->figure != owner);
}
bool HeldApart(const Figure*, const void*) { return false; }

// The figure the object names besides the owner of its index.
const void* NamedFigure(const Actor* actor, const void* owner) {
    return actor->figure != owner ? actor->figure : nullptr;
}
const void* NamedFigure(const Figure*, const void*) { return nullptr; }

bool EraseHolder(std::unordered_map<std::string, NameCensus::Holders, NameTextHash, std::equal_to<>>& names,
                 const std::string& name, NameCensus::Holder holder) {
    const auto found = names.find(name);
    if (found == names.end()) return false;
    const bool erased = found->second.erase(holder) != 0;
    // A name without holders is dropped, so a name that is found has at least one. The result
    // tells Remove whether the holder was really there.
    if (found->second.empty()) names.erase(found);
    return erased;
}

}  // namespace

bool IsLooseActor(const Actor* actor) {
    return actor->IsKind(kPropFamily) || actor->GetTypeCode() == kCameraCode || actor->GetTypeCode() == kLightCode;
}

void NameCensus::Add(NameKind kind, const std::string& name, Holder holder, bool apart) {
    // fresh is false when the holder already had this name, which keeps a repeated Add from
    // listing the owner twice.
    const bool fresh = names_[kind][name].insert(holder).second;
    if (apart) apart_[kind][name].insert(holder);
    // Each entry of an index holds one stem: the stems count the owners.
    if (fresh && kind == kStemName) owners_[holder.second].push_back(holder.first);
}

void NameCensus::Remove(NameKind kind, const std::string& name, Holder holder) {
    // The apart set is cleared before the early return below, which would otherwise skip it for
    // names other than stems.
    EraseHolder(apart_[kind], name, holder);
    if (!EraseHolder(names_[kind], name, holder) || kind != kStemName) return;
    const auto owners = owners_.find(holder.second);
    if (owners == owners_.end()) return;
    std::vector<const void*>& list = owners->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != holder.first) continue;
        // The last owner fills the hole, so the order of owners is not kept: removing A from A, B,
        // C leaves C, B.
        list[i] = list.back();
        list.pop_back();
        break;
    }
    if (list.empty()) owners_.erase(owners);
}

void NameCensus::SetApart(NameKind kind, const std::string& name, Holder holder, bool apart) {
    // Only the apart set changes here; the holder's place among all holders of the name is left to
    // Add and Remove.
    if (apart)
        apart_[kind][name].insert(holder);
    else
        EraseHolder(apart_[kind], name, holder);
}

const NameCensus::Holders* NameCensus::Find(NameKind kind, std::string_view name, bool apartOnly) const {
    const Names& names = apartOnly ? apart_[kind] : names_[kind];
    const auto found = names.find(name);
    // The pointer leads into the map and is good until the last holder of that name is removed.
    return found == names.end() ? nullptr : &found->second;
}

std::vector<const void*> NameCensus::OwnersOf(const void* object) const {
    // The result is a copy, so a caller may change the census while going through it.
    const auto found = owners_.find(object);
    return found == owners_.end() ? std::vector<const void*>{} : found->second;
}

void NameCensus::SetNamed(Holder holder, const void* before, const void* now) {
    // before has to be the figure told last time. With another value the holder would stay listed
    // under the old figure; Entry::named keeps it for this purpose.
    if (before == now) return;
    if (before) {
        const auto found = namers_.find(before);
        if (found != namers_.end()) {
            found->second.erase(holder);
            if (found->second.empty()) namers_.erase(found);
        }
    }
    if (now) namers_[now].insert(holder);
}

std::vector<NameCensus::Holder> NameCensus::NamersOf(const void* figure) const {
    const auto found = namers_.find(figure);
    return found == namers_.end() ? std::vector<Holder>{}
                                  : std::vector<Holder>(found->second.begin(), found->second.end());
}

template <class Object>
uint64_t ObjectNameIndex<Object>::ForgottenNames() {
    return forgottenNames.load(std::memory_order_relaxed);
}

template <class Object>
void ObjectNameIndex<Object>::ReportTo(NameCensus* census, const void* owner) {
    // Reset runs while the old census and owner are still set, so that the entries are withdrawn
    // from where they were reported.
    Reset();
    census_ = census;
    censusOwner_ = owner;
}

template <class Object>
bool ObjectNameIndex<Object>::ByOrder::operator()(const Object* a, const Object* b) const {
    // Neither lookup is checked: both objects must have entries. Order numbers of objects in
    // buckets may change only if their sequence stays the same, or the sets would no longer be
    // sorted.
    return index->entries_.find(a)->second.order < index->entries_.find(b)->second.order;
}

template <class Object>
std::string_view ObjectNameIndex<Object>::KeyOf(const Object* actor, Kind kind) {
    // The view points into the object's own name, so callers copy it into the entry. The stem of
    // "hero:arm:2" is "hero:arm".
    switch (kind) {
        case kStem: return NameStem(actor->internalName);
        case kInternal: return std::string_view(actor->internalName);
        case kDisplay:
        case kKinds: break;
    }
    return std::string_view(actor->displayName);
}

template <class Object>
void ObjectNameIndex<Object>::Reset() {
    // One step for the whole index is enough, since users of the count only ask whether it
    // changed.
    if (!entries_.empty()) forgottenNames.fetch_add(1, std::memory_order_relaxed);
    if (census_) {
        // The census is told before the entries are cleared, as their stored names and figures are
        // what has to be withdrawn.
        for (const auto& [object, entry] : entries_) {
            for (int k = 0; k < kKinds; ++k)
                census_->Remove(static_cast<Kind>(k), entry.key[k], {censusOwner_, object});
            census_->SetNamed({censusOwner_, object}, entry.named, nullptr);
        }
    }
    list_ = nullptr;
    built_ = false;
    duplicates_ = false;
    for (Buckets& b : buckets_) b.clear();
    entries_.clear();
}

template <class Object>
bool ObjectNameIndex<Object>::InStep(const ObjList* list) const {
    // The count is compared besides the version, so a list is taken as unchanged only if both
    // agree.
    return built_ && list == list_ && list->version == version_ && list->Count() == count_;
}

template <class Object>
void ObjectNameIndex<Object>::Adopt(const ObjList* list) {
    list_ = list;
    version_ = list->version;
    count_ = list->Count();
}

template <class Object>
void ObjectNameIndex<Object>::Place(const Object* actor, Kind kind, const std::string& key) {
    // A new bucket's comparator holds the address of this index, which is one reason the index
    // cannot be copied.
    buckets_[kind].try_emplace(key, ByOrder{this}).first->second.insert(actor);
    if (census_) census_->Add(kind, key, {censusOwner_, actor}, HeldApart(actor, censusOwner_));
}

template <class Object>
void ObjectNameIndex<Object>::Unplace(const Object* actor, Kind kind, const std::string& key) {
    forgottenNames.fetch_add(1, std::memory_order_relaxed);
    if (census_) census_->Remove(kind, key, {censusOwner_, actor});
    const auto found = buckets_[kind].find(key);
    if (found == buckets_[kind].end()) return;
    // The erase finds the object by its order number, so its entry must still be there.
    found->second.erase(actor);
    if (found->second.empty()) buckets_[kind].erase(found);
}

template <class Object>
void ObjectNameIndex<Object>::Name(const Object* object, Entry& entry) {
    if (!census_) return;
    const void* now = NamedFigure(object, censusOwner_);
    census_->SetNamed({censusOwner_, object}, entry.named, now);
    entry.named = now;
}

template <class Object>
void ObjectNameIndex<Object>::Sync(const ObjList* list) {
    if (InStep(list)) return;
    // An append nobody reported is followed in place like a reported one.
    if (built_) NoteInserted(list, list->Count());
    if (!InStep(list)) Rebuild(list);
}

template <class Object>
void ObjectNameIndex<Object>::Rebuild(const ObjList* list) {
    Reset();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const Object* actor = ObjectAt<Object>(list, i);
        if (!actor) continue;
        const auto [entry, fresh] = entries_.try_emplace(actor);
        if (!fresh) {
            duplicates_ = true;  // the first place counts, as in a walk
            continue;
        }
        // Positions 1, 2, 3 get 1, 2 and 3 times the gap; a skipped null or repeated object merely
        // leaves a wider one.
        entry->second.order = i * kOrderGap;
        for (int k = 0; k < kKinds; ++k) {
            const Kind kind = static_cast<Kind>(k);
            entry->second.key[k] = std::string(KeyOf(actor, kind));
            Place(actor, kind, entry->second.key[k]);
        }
        Name(actor, entry->second);
    }
    Adopt(list);
    built_ = true;
}

template <class Object>
const typename ObjectNameIndex<Object>::Bucket* ObjectNameIndex<Object>::Find(const ObjList* list, Kind kind,
                                                                              std::string_view name) {
    if (!list) return nullptr;
    // A bucket found earlier may be gone after this call if the list changed in between, so
    // callers use the pointer at once.
    Sync(list);
    const auto found = buckets_[kind].find(name);
    return found == buckets_[kind].end() || found->second.empty() ? nullptr : &found->second;
}

template <class Object>
Object* ObjectNameIndex<Object>::FindByStem(const ObjList* list, const char* name) {
    // The suffix of the name asked for is cut as well, so "Box:2" finds the first of "Box",
    // "Box:1" and the like.
    const Bucket* bucket = name ? Find(list, kStem, NameStem(name)) : nullptr;
    return bucket ? const_cast<Object*>(*bucket->begin()) : nullptr;
}

template <class Object>
Object* ObjectNameIndex<Object>::FindByDisplayName(const ObjList* list, const char* name) {
    const Bucket* bucket = name ? Find(list, kDisplay, name) : nullptr;
    return bucket ? const_cast<Object*>(*bucket->begin()) : nullptr;
}

template <class Object>
Object* ObjectNameIndex<Object>::FindByStemOrDisplayName(const ObjList* list, const char* name) {
    if (!name) return nullptr;
    const Bucket* stem = Find(list, kStem, NameStem(name));
    // The first Find has put the index in step, so this one changes nothing and the stem bucket
    // stays valid.
    const Bucket* display = Find(list, kDisplay, name);
    if (!stem || !display) {
        const Bucket* either = stem ? stem : display;
        return either ? const_cast<Object*>(*either->begin()) : nullptr;
    }
    const Object* first = *stem->begin();
    // Both buckets start with their earliest object, so comparing these two is enough to find the
    // earliest of all.
    if (ByOrder{this}(*display->begin(), first)) first = *display->begin();
    return const_cast<Object*>(first);
}

template <class Object>
Object* ObjectNameIndex<Object>::FindByInternalName(const ObjList* list, const char* name) {
    const Bucket* bucket = name ? Find(list, kInternal, name) : nullptr;
    return bucket ? const_cast<Object*>(*bucket->begin()) : nullptr;
}

template <class Object>
bool ObjectNameIndex<Object>::Holds(const ObjList* list, const Object* actor) {
    if (!list || !actor) return false;
    Sync(list);
    return entries_.contains(actor);
}

template <class Object>
bool ObjectNameIndex<Object>::Order(int32_t position, int64_t* order) {
    // The new object is already in the list at position, so its neighbours are at position - 1 and
    // position + 1.
    const int32_t count = list_->Count();
    auto orderAt = [this](int32_t at, int64_t* out) {
        const Object* actor = ObjectAt<Object>(list_, at);
        const auto found = actor ? entries_.find(actor) : entries_.end();
        if (found == entries_.end()) return false;
        *out = found->second.order;
        return true;
    };
    int64_t before = 0, after = 0;
    const bool hasBefore = position > 1, hasAfter = position < count;
    // A neighbour that is null or not indexed has no number to go by, and the caller then leaves
    // the index to be rebuilt.
    if ((hasBefore && !orderAt(position - 1, &before)) || (hasAfter && !orderAt(position + 1, &after))) return false;
    // Numbers may reach 0 and go below it: inserting before a first object numbered with one gap
    // gives 0, the next insertion there minus one gap.
    if (!hasBefore) {
        *order = hasAfter ? after - kOrderGap : 0;
        return true;
    }
    if (!hasAfter) {
        *order = before + kOrderGap;
        return true;
    }
    // A whole number strictly between needs a difference of at least 2: 10 and 12 leave room for
    // 11, 10 and 11 for nothing.
    if (after - before >= 2) {
        *order = before + (after - before) / 2;
        return true;
    }
    // No room: the shorter side moves away by whole gaps, keeping its order.
    if (position - 1 <= count - position) {
        *order = after - kOrderGap;
        // The new object took the place one gap before after, so its neighbour starts at two gaps
        // and the ones further left follow. The sequence stays the same, so the buckets remain
        // sorted. If this stops halfway, the caller marks the index as not built and the uneven
        // numbers are discarded.
        for (int32_t i = position - 1, step = 2; i >= 1; --i, ++step) {
            const Object* actor = ObjectAt<Object>(list_, i);
            const auto found = actor ? entries_.find(actor) : entries_.end();
            if (found == entries_.end()) return false;
            found->second.order = after - step * kOrderGap;
        }
    } else {
        *order = before + kOrderGap;
        for (int32_t i = position + 1, step = 2; i <= count; ++i, ++step) {
            const Object* actor = ObjectAt<Object>(list_, i);
            const auto found = actor ? entries_.find(actor) : entries_.end();
            if (found == entries_.end()) return false;
            found->second.order = before + step * kOrderGap;
        }
    }
    return true;
}

template <class Object>
void ObjectNameIndex<Object>::NoteInserted(const ObjList* list, int32_t position) {
    // Exactly one change may lie between the index and the list. Two insertions before the first
    // report put the version two ahead, and the index is rebuilt on its next use.
    if (!built_ || duplicates_ || list != list_ || list->version != version_ + 1 || list->Count() != count_ + 1) {
        built_ = false;
        return;
    }
    const Object* actor = ObjectAt<Object>(list, position);
    int64_t order = 0;
    if (!actor || entries_.contains(actor) || !Order(position, &order)) {
        // A null, a second entry of one actor, a neighbour the index does
        // not know: built afresh when next used.
        built_ = false;
        return;
    }
    Entry& entry = entries_[actor];
    // The order is set before Place, whose insertion into a sorted bucket compares by it.
    entry.order = order;
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        entry.key[k] = std::string(KeyOf(actor, kind));
        Place(actor, kind, entry.key[k]);
    }
    Name(actor, entry);
    Adopt(list);
}

template <class Object>
void ObjectNameIndex<Object>::NoteRemoved(const ObjList* list, const Object* actor) {
    // With an object held twice, removing one place would drop its only entry although the list
    // still holds it, so such an index is rebuilt.
    if (!built_ || duplicates_ || list != list_ || list->version != version_ + 1 || list->Count() != count_ - 1) {
        built_ = false;
        return;
    }
    const auto found = entries_.find(actor);
    if (found == entries_.end()) {
        built_ = false;
        return;
    }
    // Only the pointer and the stored names are used; the object's fields are not read. The entry
    // goes last because the buckets still sort by it. The others keep their numbers, since a
    // removal just widens a gap.
    for (int k = 0; k < kKinds; ++k) Unplace(actor, static_cast<Kind>(k), found->second.key[k]);
    if (census_) census_->SetNamed({censusOwner_, actor}, found->second.named, nullptr);
    entries_.erase(found);
    Adopt(list);
}

template <class Object>
void ObjectNameIndex<Object>::NoteRenamed(const Object* actor) {
    if (!built_) return;
    const auto found = entries_.find(actor);
    if (found == entries_.end()) return;
    // The list changed without the index following; the rebuild will read the new names anyway.
    if (list_->version != version_ || list_->Count() != count_) {
        built_ = false;
        return;
    }
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        const std::string_view now = KeyOf(actor, kind);
        // A name that stayed the same is left alone, which also keeps the count of forgotten names
        // still: from "Box:1" to "Box:2" the internal name moves but the stem "Box" does not.
        if (found->second.key[k] == now) continue;
        // The old name must be taken out before it is overwritten, as it is the key to its bucket.
        // The order number is kept, so the object takes its list position in the new bucket.
        Unplace(actor, kind, found->second.key[k]);
        found->second.key[k] = std::string(now);
        Place(actor, kind, found->second.key[k]);
    }
}

template <class Object>
void ObjectNameIndex<Object>::NoteFigureSet(const Object* object) {
    // Without a census there is nothing to update, since the buckets do not depend on the figure.
    const auto found = census_ ? entries_.find(object) : entries_.end();
    if (found == entries_.end()) return;
    const bool apart = HeldApart(object, censusOwner_);
    for (int k = 0; k < kKinds; ++k)
        census_->SetApart(static_cast<Kind>(k), found->second.key[k], {censusOwner_, object}, apart);
    Name(object, found->second);
}

// The member functions are defined in this source file, so an index over another object type needs
// its own instantiation here.
template class ObjectNameIndex<Actor>;
template class ObjectNameIndex<Figure>;
