/*
 * Looks a part name up in one column of a pair table and returns the other column's entry. Both
 * public functions share that lookup and differ only in the column they search, so a name already
 * on the target side is not found and is copied through.
 */
#include "engine/actors/HandPartNames.h"

#include <cstring>

#include "base/FixedField.h"
#include "engine/scene/SceneObject.h"

namespace {

constexpr const char* kHandParts[][2] = {
    {"rHand", "lHand"},       {"rPalm", "lPalm"},   {"rKnuckles", "lKnuckles"}, {"rThumb1", "lThumb1"},
    {"rThumb2", "lThumb2"},   {"rThumb3", "lThumb3"}, {"rIndex1", "lIndex1"},   {"rIndex2", "lIndex2"},
    {"rIndex3", "lIndex3"},   {"rMid1", "lMid1"},   {"rMid2", "lMid2"},         {"rMid3", "lMid3"},
    {"rRing1", "lRing1"},     {"rRing2", "lRing2"}, {"rRing3", "lRing3"},       {"rPinky1", "lPinky1"},
    {"rPinky2", "lPinky2"},   {"rPinky3", "lPinky3"},
};

void MirrorHand(const char* name, char* out, size_t capacity, int from) {
    char stem[kObjectNameBytes];
    CopyToField(stem, sizeof stem, name);
    // "rThumb1:3" is looked up as "rThumb1" and gives "lThumb1", without the suffix; an unlisted
    // name keeps its suffix.
    stem[std::strcspn(stem, ":")] = '\0';
    for (const auto& pair : kHandParts) {
        if (std::strcmp(stem, pair[from]) == 0) {
            CopyToField(out, capacity, pair[1 - from]);
            return;
        }
    }
    CopyToField(out, capacity, name);
}

}  // namespace

void MirrorHandPartName(const char* name, char* out, size_t capacity) { MirrorHand(name, out, capacity, 0); }

void MirrorHandPartNameBack(const char* name, char* out, size_t capacity) { MirrorHand(name, out, capacity, 1); }
