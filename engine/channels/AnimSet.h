// AnimSet: a named selection of animated material of a scene: entries that
// each name one channel (or, in the file, one actor) with an inclusive frame
// range, plus free-form string attributes. A new set holds the attribute
// "Clamp" with the value "0".
//
// An entry refers to its object by pointer and keeps the object's names, so
// an entry whose object is deleted stays in the set, unbound, and binds again
// to the next object of the same names that FindEntry meets. The object
// refers to the entry (object.AddReference(entry)), so the entry hears when
// the object goes; entries are link holders but no engine objects, so walks
// over link lists skip them.
//
// Both arrays grow to capacity + step + 1 slots when full and shrink to
// exactly their count when fewer than half the slots are used. A growth that
// cannot be had leaves the set as it was.
#pragma once

#include <cstdint>

#include "engine/port/PString.h"
#include "engine/scene/SceneObject.h"

class FileStream;

inline constexpr int32_t kAnimSetNameLength = 128;  // name field bytes

class AnimSetEntry : public ListOwnerBase {
public:
    AnimSetEntry() = default;
    // Stores object (null: unbound, the names stay); a bound object refers to
    // the entry and gives its internal name and its actor's (a channel's
    // owner, or the object itself).
    void SetObject(SceneObject* target);
    // Unbinds the entry when the bound object goes.
    void RemoveDependant(ListOwnerBase* object) override;
    // first = min, last = max.
    void ExtendRange(int32_t from, int32_t to);
    // Cuts from..to out of the range; the range is never split. -1 when the
    // range became empty (first = last = -1), else 0.
    int32_t RemoveRange(int32_t from, int32_t to);
    bool Contains(int32_t frame) const { return frame >= first && frame <= last; }
    // The entry's lines; nothing while unbound. False when a write failed.
    bool Write(FileStream* stream) const;

    char objectName[kObjectNameBytes] = {};
    char actorName[kObjectNameBytes] = {};
    SceneObject* object = nullptr;  // not owned
    int32_t first = 0;
    int32_t last = 0;
};

struct AnimSetAttribute {
    PString name;
    PString value;
};

class AnimSet {
public:
    explicit AnimSet(Scene* scene);
    ~AnimSet();
    AnimSet(const AnimSet&) = delete;
    AnimSet& operator=(const AnimSet&) = delete;

    // Attributes. SetAttribute replaces the value of the attribute of that
    // exact name or appends one: the attribute count, or -1 when no room can
    // be had (the attributes held stay).
    int32_t SetAttribute(const char* attributeName, const char* value);
    // 1 with the value copied into buffer (cut to size - 1 characters and
    // terminated); 0 when there is no such attribute or an argument is null
    // or size is below 1.
    int32_t GetAttribute(const char* attributeName, char* buffer, int32_t size) const;
    // 0-based; 1, or 0 for a position out of range.
    int32_t RemoveAttribute(int32_t position);
    // 1-based; null out of range.
    AnimSetAttribute* GetAttributeAt(int32_t position) const;
    int32_t AttributeCount() const { return attributeCount; }

    // Entries. AddObject adds a channel, or each visible non-driver channel
    // of an actor, with the range; other objects are ignored (0).
    int32_t AddObject(SceneObject* object, int32_t from, int32_t to);
    // Widens the object's entry, or appends a new one: 0, or -1 when no room
    // can be had (the entries held stay).
    int32_t AddObjectRange(SceneObject* object, int32_t from, int32_t to);
    // Cuts the range out of the entry of a channel, or of each visible
    // non-driver channel of an actor; an emptied entry is removed. 0.
    int32_t RemoveObjectRange(SceneObject* object, int32_t from, int32_t to);
    // 0-based position of the object's entry, binding an unbound entry of
    // the same names; -1 when none.
    int32_t FindEntry(SceneObject* object);
    bool ContainsAt(SceneObject* object, int32_t frame);
    // The smallest first and largest last: 0, or -1 (both 0) without
    // entries.
    int32_t GetFrameRange(int32_t* outFirst, int32_t* outLast) const;
    void SetAllFirstFrames(int32_t frame);
    // 1-based; null out of range.
    AnimSetEntry* GetEntryAt(int32_t position) const;
    int32_t EntryCount() const { return entryCount; }

    // The set's lines of the "animSets" block: 0, or -1 when a write failed.
    int32_t Write(FileStream* stream) const;

    char name[kAnimSetNameLength] = {};
    int16_t entryStep = 4;
    int32_t entryCapacity = 0;
    int32_t entryCount = 0;
    AnimSetEntry** entries = nullptr;  // DynArray of owned entries
    int16_t attributeStep = 4;
    int32_t attributeCapacity = 0;
    int32_t attributeCount = 0;
    AnimSetAttribute** attributes = nullptr;  // DynArray of owned records
    Scene* scene = nullptr;  // the scene that keeps the set

private:
    void RemoveEntryAt(int32_t index);
};
