// ActorNameIndex: an index by name of one actor list (the scene's
// universe-level list or a figure's list), so that the scene's lookups by
// name and its clash tests cost the same for any number of actors. It gives
// exactly what a walk of the list in order gives: the first actor whose
// internal name matches ignoring an instance suffix, the first whose display
// name is equal, whether an actor other than a given one holds a name.
//
// In step: the index notes the list's version (PtrList::version) when it is
// built. The list's owner reports an insertion or a removal right after it
// (NoteInserted, NoteRemoved) and the index follows it in place; any other
// change of the list shows as a version it did not expect and the index is
// built again on its next use. A listed actor's names change only through
// the scene (Actor::SetInternalName, Actor::SetDisplayName, the unique-name
// passes), which reports it (NoteRenamed).
//
// List order is kept as an order number per actor, with room between
// neighbours; an insertion where there is no room renumbers the shorter side
// of the list, no more than the list itself moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

class Actor;
class ObjList;

class ActorNameIndex {
public:
    ActorNameIndex() = default;
    ActorNameIndex(const ActorNameIndex&) = delete;
    ActorNameIndex& operator=(const ActorNameIndex&) = delete;

    Actor* FindByStem(const ObjList* list, const char* name);
    Actor* FindByDisplayName(const ObjList* list, const char* name);
    // The first actor in list order of either kind: display name equal, or
    // internal name matching ignoring an instance suffix.
    Actor* FindByStemOrDisplayName(const ObjList* list, const char* name);
    // The first actor whose internal name equals name exactly.
    Actor* FindByInternalName(const ObjList* list, const char* name);
    // Whether list holds actor (ObjList::Contains without the walk).
    bool Holds(const ObjList* list, const Actor* actor);
    // Whether an actor of list other than self with accept(actor) has that
    // internal (display) name exactly.
    template <class Accept>
    bool HasOther(const ObjList* list, bool display, const char* name, const Actor* self, Accept&& accept) {
        const Bucket* bucket = Find(list, display ? kDisplay : kInternal, name);
        if (!bucket) return false;
        for (const Actor* other : *bucket)
            if (other != self && accept(other)) return true;
        return false;
    }

    // Reports of the list's owner, right after the change.
    void NoteInserted(const ObjList* list, int32_t position);
    void NoteRemoved(const ObjList* list, const Actor* actor);
    // The actor's names changed (nothing when it is not indexed).
    void NoteRenamed(const Actor* actor);
    // Forget everything; the next use builds the index again.
    void Reset();

private:
    enum Kind { kStem, kInternal, kDisplay, kKinds };
    struct Entry {
        int64_t order = 0;
        std::string key[kKinds];
    };
    // Actors in list order (by their entries' order numbers).
    struct ByOrder {
        const ActorNameIndex* index;
        bool operator()(const Actor* a, const Actor* b) const;
    };
    using Bucket = std::set<const Actor*, ByOrder>;
    // Looked up by string_view, without a string made per lookup.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Buckets = std::unordered_map<std::string, Bucket, TextHash, std::equal_to<>>;

    static std::string_view KeyOf(const Actor* actor, Kind kind);
    const Bucket* Find(const ObjList* list, Kind kind, std::string_view name);
    bool InStep(const ObjList* list) const;
    void Rebuild(const ObjList* list);
    void Adopt(const ObjList* list);
    // An order number for the actor at position, between its neighbours';
    // false when there is no room even after renumbering.
    bool Order(int32_t position, int64_t* order);
    void Place(const Actor* actor, Kind kind, const std::string& key);
    void Unplace(const Actor* actor, Kind kind, const std::string& key);

    const ObjList* list_ = nullptr;
    uint32_t version_ = 0;
    int32_t count_ = 0;
    bool built_ = false;
    bool duplicates_ = false;  // an actor held twice: changes rebuild
    Buckets buckets_[kKinds];
    std::unordered_map<const Actor*, Entry> entries_;
};
