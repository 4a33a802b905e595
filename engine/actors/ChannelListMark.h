// ChannelListMark: the state of an actor's channel list that an index of it
// last saw: the list's address, its version (PtrList::version) and length,
// and a process-wide count of the changes the list cannot report (renames
// for the name index, kind changes for the kind index). An index is in step
// while the list still shows that state; a change the list's owner reports
// moves the version on by one and the length by one.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"

struct ChannelListMark {
    const ObjList* list = nullptr;
    uint32_t version = 0;
    int32_t count = 0;
    uint64_t changes = 0;

    // Notes list as it is now (changes: the count's value now).
    void Note(const ObjList* now) {
        list = now;
        version = now->version;
        count = now->Count();
    }
    void Note(const ObjList* now, uint64_t changesNow) {
        Note(now);
        changes = changesNow;
    }
    // Whether now is the noted list, unchanged.
    bool Shows(const ObjList* now, uint64_t changesNow) const { return After(now, 0, 0, changesNow); }
    // Whether now is the noted list after one reported change that moved its
    // length by step.
    bool ShowsOneChange(const ObjList* now, int32_t step, uint64_t changesNow) const {
        return After(now, 1, step, changesNow);
    }

private:
    bool After(const ObjList* now, uint32_t versions, int32_t step, uint64_t changesNow) const {
        return now && now == list && now->version == version + versions && now->Count() == count + step &&
               changesNow == changes;
    }
};
