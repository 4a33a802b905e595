// ObjectNameIndex: an index by name of one list of scene objects (the
// scene's universe-level actors, a figure's actors, the scene's figures), so
// that the scene's lookups by name and its clash tests cost the same for any
// number of objects. It gives exactly what a walk of the list in order
// gives: the first object whose internal name matches ignoring an instance
// suffix, the first whose display name is equal, whether an object other
// than a given one holds a name.
//
// In step: the index notes the list's version (PtrList::version) when it is
// built. The list's owner reports an insertion or a removal right after it
// (NoteInserted, NoteRemoved) and the index follows it in place; an append
// not reported is followed in place too. Any other change of the list shows
// as a version it did not expect and the index is built again on its next
// use. A listed object's names change only through the scene
// (Actor::SetInternalName, Actor::SetDisplayName, Figure::SetName, the
// unique-name passes), which reports it (NoteRenamed).
//
// The indexes of the figures' actor lists also report what they hold to the
// scene's NameCensus, so that "does an actor of any figure hold this name"
// costs the same for any number of figures. An actor put in a figure's list
// behind the figure's back is in the census once that figure's index is
// next used. The census keeps apart the holders that a body part of another
// figure clashes with (props, cameras, lights, actors naming a figure other
// than the one whose list holds them, as Actor::SetFigure reports), so that
// a name many figures' body parts share costs nothing to check. It also
// keeps, for each figure, the actors of other figures' lists that name it,
// so that a figure going away can tell them (Scene::NoteFigureGone).
//
// List order is kept as an order number per object, with room between
// neighbours; an insertion where there is no room renumbers the shorter side
// of the list, no more than the list itself moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Actor;
class Figure;
class ObjList;

// A prop, camera or light: its name clashes with actors of any figure.
bool IsLooseActor(const Actor* actor);

enum NameKind { kStemName, kInternalName, kDisplayName, kNameKinds };

// The name up to its last ':'.
inline std::string_view NameStem(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(name, static_cast<size_t>(colon - name)) : std::string_view(name);
}

// Looked up by string_view, without a string made per lookup.
struct NameTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The names that several indexes hold together: for each name, the objects
// holding it and the owner of the index each was seen in. An entry stays as
// long as its index holds it; callers check that the holder still holds the
// name where the index may lag.
class NameCensus {
public:
    using Holder = std::pair<const void*, const void*>;  // index owner, object
    using Holders = std::set<Holder>;

    NameCensus() = default;
    NameCensus(const NameCensus&) = delete;
    NameCensus& operator=(const NameCensus&) = delete;

    // apart: the holder is one a body part of another figure clashes with.
    void Add(NameKind kind, const std::string& name, Holder holder, bool apart);
    void Remove(NameKind kind, const std::string& name, Holder holder);
    void SetApart(NameKind kind, const std::string& name, Holder holder, bool apart);
    // The holders of that name (only those held apart); null when none.
    const Holders* Find(NameKind kind, std::string_view name, bool apartOnly = false) const;
    // The owners of the indexes that hold object.
    std::vector<const void*> OwnersOf(const void* object) const;
    // The holder names figure `now` instead of `before` (null: none, or the
    // owner of its index).
    void SetNamed(Holder holder, const void* before, const void* now);
    // The holders naming figure.
    std::vector<Holder> NamersOf(const void* figure) const;

private:
    using Names = std::unordered_map<std::string, Holders, NameTextHash, std::equal_to<>>;
    Names names_[kNameKinds];
    Names apart_[kNameKinds];
    std::unordered_map<const void*, std::vector<const void*>> owners_;
    std::unordered_map<const void*, std::set<Holder>> namers_;
};

template <class Object>
class ObjectNameIndex {
public:
    ObjectNameIndex() = default;
    ~ObjectNameIndex() { Reset(); }
    ObjectNameIndex(const ObjectNameIndex&) = delete;
    ObjectNameIndex& operator=(const ObjectNameIndex&) = delete;

    // From now on the index reports what it holds to census, as owner's.
    // The census outlives the index.
    void ReportTo(NameCensus* census, const void* owner);
    // Grows each time an index forgets a name it held: a name found held
    // stays held as long as this count does not change.
    static uint64_t ForgottenNames();

    Object* FindByStem(const ObjList* list, const char* name);
    Object* FindByDisplayName(const ObjList* list, const char* name);
    // The first object in list order of either kind: display name equal, or
    // internal name matching ignoring an instance suffix.
    Object* FindByStemOrDisplayName(const ObjList* list, const char* name);
    // The first object whose internal name equals name exactly.
    Object* FindByInternalName(const ObjList* list, const char* name);
    // Whether list holds object (ObjList::Contains without the walk).
    bool Holds(const ObjList* list, const Object* object);
    // Whether an object of list other than self with accept(object) has
    // that internal (display) name exactly.
    template <class Accept>
    bool HasOther(const ObjList* list, bool display, const char* name, const Object* self, Accept&& accept) {
        const Bucket* bucket = Find(list, display ? kDisplay : kInternal, name);
        if (!bucket) return false;
        for (const Object* other : *bucket)
            if (other != self && accept(other)) return true;
        return false;
    }

    // Puts the index in step with list, built afresh when the change cannot
    // be followed.
    void Sync(const ObjList* list);

    // Reports of the list's owner, right after the change.
    void NoteInserted(const ObjList* list, int32_t position);
    void NoteRemoved(const ObjList* list, const Object* object);
    // The object's names changed (nothing when it is not indexed).
    void NoteRenamed(const Object* object);
    // The actor's figure field changed: the census learns whether it is
    // held apart and which figure it names.
    void NoteFigureSet(const Object* object);
    // Forget everything; the next use builds the index again.
    void Reset();

private:
    using Kind = NameKind;
    static constexpr Kind kStem = kStemName, kInternal = kInternalName, kDisplay = kDisplayName;
    static constexpr int kKinds = kNameKinds;
    struct Entry {
        int64_t order = 0;
        std::string key[kKinds];
        const void* named = nullptr;  // the figure named, as told to the census
    };
    // Objects in list order (by their entries' order numbers).
    struct ByOrder {
        const ObjectNameIndex* index;
        bool operator()(const Object* a, const Object* b) const;
    };
    using Bucket = std::set<const Object*, ByOrder>;
    using Buckets = std::unordered_map<std::string, Bucket, NameTextHash, std::equal_to<>>;

    static std::string_view KeyOf(const Object* object, Kind kind);
    const Bucket* Find(const ObjList* list, Kind kind, std::string_view name);
    bool InStep(const ObjList* list) const;
    void Rebuild(const ObjList* list);
    void Adopt(const ObjList* list);
    // An order number for the object at position, between its neighbours';
    // false when there is no room even after renumbering.
    bool Order(int32_t position, int64_t* order);
    void Place(const Object* object, Kind kind, const std::string& key);
    void Unplace(const Object* object, Kind kind, const std::string& key);
    // The census learns which figure the object names now.
    void Name(const Object* object, Entry& entry);

    const ObjList* list_ = nullptr;
    uint32_t version_ = 0;
    int32_t count_ = 0;
    bool built_ = false;
    bool duplicates_ = false;  // an object held twice: changes rebuild
    Buckets buckets_[kKinds];
    std::unordered_map<const Object*, Entry> entries_;
    NameCensus* census_ = nullptr;
    const void* censusOwner_ = nullptr;
};

using ActorNameIndex = ObjectNameIndex<Actor>;
using FigureNameIndex = ObjectNameIndex<Figure>;
