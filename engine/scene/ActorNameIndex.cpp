#include "engine/scene/ActorNameIndex.h"

#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/port/ObjList.h"

namespace {

// Room between the order numbers of neighbours after a build: 24 halvings
// before an insertion between the same two actors renumbers.
constexpr int64_t kOrderGap = int64_t{1} << 24;

const Actor* ActorAt(const ObjList* list, int32_t position) {
    return static_cast<const Actor*>(list->GetAt(position));
}

// The name up to its last ':'.
std::string_view Stem(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(name, static_cast<size_t>(colon - name)) : std::string_view(name);
}

}  // namespace

bool ActorNameIndex::ByOrder::operator()(const Actor* a, const Actor* b) const {
    return index->entries_.find(a)->second.order < index->entries_.find(b)->second.order;
}

std::string_view ActorNameIndex::KeyOf(const Actor* actor, Kind kind) {
    switch (kind) {
        case kStem: return Stem(actor->internalName);
        case kInternal: return std::string_view(actor->internalName);
        case kDisplay:
        case kKinds: break;
    }
    return std::string_view(actor->displayName);
}

void ActorNameIndex::Reset() {
    list_ = nullptr;
    built_ = false;
    duplicates_ = false;
    for (Buckets& b : buckets_) b.clear();
    entries_.clear();
}

bool ActorNameIndex::InStep(const ObjList* list) const {
    return built_ && list == list_ && list->version == version_ && list->Count() == count_;
}

void ActorNameIndex::Adopt(const ObjList* list) {
    list_ = list;
    version_ = list->version;
    count_ = list->Count();
}

void ActorNameIndex::Place(const Actor* actor, Kind kind, const std::string& key) {
    buckets_[kind].try_emplace(key, ByOrder{this}).first->second.insert(actor);
}

void ActorNameIndex::Unplace(const Actor* actor, Kind kind, const std::string& key) {
    const auto found = buckets_[kind].find(key);
    if (found == buckets_[kind].end()) return;
    found->second.erase(actor);
    if (found->second.empty()) buckets_[kind].erase(found);
}

void ActorNameIndex::Rebuild(const ObjList* list) {
    Reset();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const Actor* actor = ActorAt(list, i);
        if (!actor) continue;
        const auto [entry, fresh] = entries_.try_emplace(actor);
        if (!fresh) {
            duplicates_ = true;  // the first place counts, as in a walk
            continue;
        }
        entry->second.order = i * kOrderGap;
        for (int k = 0; k < kKinds; ++k) {
            const Kind kind = static_cast<Kind>(k);
            entry->second.key[k] = std::string(KeyOf(actor, kind));
            Place(actor, kind, entry->second.key[k]);
        }
    }
    Adopt(list);
    built_ = true;
}

const ActorNameIndex::Bucket* ActorNameIndex::Find(const ObjList* list, Kind kind, std::string_view name) {
    if (!list) return nullptr;
    if (!InStep(list)) Rebuild(list);
    const auto found = buckets_[kind].find(name);
    return found == buckets_[kind].end() || found->second.empty() ? nullptr : &found->second;
}

Actor* ActorNameIndex::FindByStem(const ObjList* list, const char* name) {
    const Bucket* bucket = name ? Find(list, kStem, Stem(name)) : nullptr;
    return bucket ? const_cast<Actor*>(*bucket->begin()) : nullptr;
}

Actor* ActorNameIndex::FindByDisplayName(const ObjList* list, const char* name) {
    const Bucket* bucket = name ? Find(list, kDisplay, name) : nullptr;
    return bucket ? const_cast<Actor*>(*bucket->begin()) : nullptr;
}

Actor* ActorNameIndex::FindByStemOrDisplayName(const ObjList* list, const char* name) {
    if (!name) return nullptr;
    const Bucket* stem = Find(list, kStem, Stem(name));
    const Bucket* display = Find(list, kDisplay, name);
    if (!stem || !display) {
        const Bucket* either = stem ? stem : display;
        return either ? const_cast<Actor*>(*either->begin()) : nullptr;
    }
    const Actor* first = *stem->begin();
    if (ByOrder{this}(*display->begin(), first)) first = *display->begin();
    return const_cast<Actor*>(first);
}

Actor* ActorNameIndex::FindByInternalName(const ObjList* list, const char* name) {
    const Bucket* bucket = name ? Find(list, kInternal, name) : nullptr;
    return bucket ? const_cast<Actor*>(*bucket->begin()) : nullptr;
}

bool ActorNameIndex::Holds(const ObjList* list, const Actor* actor) {
    if (!list || !actor) return false;
    if (!InStep(list)) Rebuild(list);
    return entries_.contains(actor);
}

bool ActorNameIndex::Order(int32_t position, int64_t* order) {
    const int32_t count = list_->Count();
    auto orderAt = [this](int32_t at, int64_t* out) {
        const Actor* actor = ActorAt(list_, at);
        const auto found = actor ? entries_.find(actor) : entries_.end();
        if (found == entries_.end()) return false;
        *out = found->second.order;
        return true;
    };
    int64_t before = 0, after = 0;
    const bool hasBefore = position > 1, hasAfter = position < count;
    if ((hasBefore && !orderAt(position - 1, &before)) || (hasAfter && !orderAt(position + 1, &after))) return false;
    if (!hasBefore) {
        *order = hasAfter ? after - kOrderGap : 0;
        return true;
    }
    if (!hasAfter) {
        *order = before + kOrderGap;
        return true;
    }
    if (after - before >= 2) {
        *order = before + (after - before) / 2;
        return true;
    }
    // No room: the shorter side moves away by whole gaps, keeping its order.
    if (position - 1 <= count - position) {
        *order = after - kOrderGap;
        for (int32_t i = position - 1, step = 2; i >= 1; --i, ++step) {
            const Actor* actor = ActorAt(list_, i);
            const auto found = actor ? entries_.find(actor) : entries_.end();
            if (found == entries_.end()) return false;
            found->second.order = after - step * kOrderGap;
        }
    } else {
        *order = before + kOrderGap;
        for (int32_t i = position + 1, step = 2; i <= count; ++i, ++step) {
            const Actor* actor = ActorAt(list_, i);
            const auto found = actor ? entries_.find(actor) : entries_.end();
            if (found == entries_.end()) return false;
            found->second.order = before + step * kOrderGap;
        }
    }
    return true;
}

void ActorNameIndex::NoteInserted(const ObjList* list, int32_t position) {
    if (!built_ || duplicates_ || list != list_ || list->version != version_ + 1 || list->Count() != count_ + 1) {
        built_ = false;
        return;
    }
    const Actor* actor = ActorAt(list, position);
    int64_t order = 0;
    if (!actor || entries_.contains(actor) || !Order(position, &order)) {
        // A null, a second entry of one actor, a neighbour the index does
        // not know: built afresh when next used.
        built_ = false;
        return;
    }
    Entry& entry = entries_[actor];
    entry.order = order;
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        entry.key[k] = std::string(KeyOf(actor, kind));
        Place(actor, kind, entry.key[k]);
    }
    Adopt(list);
}

void ActorNameIndex::NoteRemoved(const ObjList* list, const Actor* actor) {
    if (!built_ || duplicates_ || list != list_ || list->version != version_ + 1 || list->Count() != count_ - 1) {
        built_ = false;
        return;
    }
    const auto found = entries_.find(actor);
    if (found == entries_.end()) {
        built_ = false;
        return;
    }
    for (int k = 0; k < kKinds; ++k) Unplace(actor, static_cast<Kind>(k), found->second.key[k]);
    entries_.erase(found);
    Adopt(list);
}

void ActorNameIndex::NoteRenamed(const Actor* actor) {
    if (!built_) return;
    const auto found = entries_.find(actor);
    if (found == entries_.end()) return;
    if (list_->version != version_ || list_->Count() != count_) {
        built_ = false;
        return;
    }
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        const std::string_view now = KeyOf(actor, kind);
        if (found->second.key[k] == now) continue;
        Unplace(actor, kind, found->second.key[k]);
        found->second.key[k] = std::string(now);
        Place(actor, kind, found->second.key[k]);
    }
}
