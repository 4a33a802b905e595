/*
 * Holds a channel's value over time as keys and samples, edits, saves, retimes and transfers them.
 * The shared state is the keys array with its count, sorted by strictly rising frame, which the
 * binary searches need; a key's flags say how the curve runs from it to the next key. Code that
 * changes keys calls NoteEdit afterwards, and for a spline key ValueAt has BuildSplines rebuild
 * the list of runs when changed is set or the list is empty. AddKey samples the curve through
 * ValueAt before it inserts, so a new key starts on the present curve.
 */
#include "engine/channels/KeyTrack.h"

#include <cstring>
#include <new>

#include "engine/channels/CurveBlock.h"
#include "engine/channels/KeySpline.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kSlVersion = 1.3f;  // files above this version carry the "sl" values
// A new track's key array holds a typical keyed channel (a key every few
// frames of a short movie) without growing: one allocation while it is read.
constexpr int32_t kKeyGrowStep = 32;
constexpr float kNeighbourMinGap = 3.0f;  // a closer end neighbour is dropped

bool IsLinearOrConstant(uint32_t keyFlags) { return (keyFlags & (kKeyLinear | kKeyConstant)) != 0; }

// A DynArray of records with room for one more, grown geometrically.
template <typename T>
T* GrowForOneMore(T* array) {
    const int32_t used = DynArray::Count(array);
    if (used < DynArray::Capacity(array)) return array;
    void* grown = DynArray::Reserve(array, used < 8 ? 16 : used * 2);
    if (!grown || DynArray::Capacity(grown) <= used) return nullptr;
    return static_cast<T*>(grown);
}

// Copies raw bytes, so KeyFrame has to stay trivially copyable. With n = 0 the result is an empty
// array, not null.
KeyFrame* CopyKeys(const KeyFrame* source, int32_t n) {
    KeyFrame* copy = DynArray::CreateWithGrowStepOf<KeyFrame>(n, 0);
    if (copy && n > 0) std::memcpy(copy, source, sizeof(KeyFrame) * static_cast<size_t>(n));
    return copy;
}

}  // namespace

int32_t KeyTrackMovieFrameCount() {
    const MovieInfo* movie = CurrentMovieInfo();
    return movie ? movie->GetFrameCount() : 0;
}

bool KeyTrackLoopInterpolation() {
    const Scene* scene = CurrentScene();
    return scene && scene->display.loopInterpolation != 0;
}

// Life and sharing.

KeyTrack* KeyTrack::Create() {
    auto* track = new (std::nothrow) KeyTrack;
    if (!track) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    // The constructor cannot report failure, but it leaves count at 0 when the default key could
    // not be stored.
    if (track->count != 1) {
        delete track;
        return nullptr;
    }
    track->AddRef();
    return track;
}

// On an empty track FitToFrameCount adds the default key, so a track normally starts with one.
KeyTrack::KeyTrack() { FitToFrameCount(1); }

KeyTrack::~KeyTrack() {
    if (keys) DynArray::Free(keys);
    if (savedKeys) DynArray::Free(savedKeys);
    FreeSplines();
}

// Deletes the object with its last reference, so the caller must not touch the track afterwards.
void KeyTrack::Release() {
    if (--refCount <= 0) delete this;
}

void KeyTrack::FreeSplines() {
    while (splines) {
        KeySpline* next = splines->next;
        delete splines;
        splines = next;
    }
}

// Storage.

bool KeyTrack::ResizeKeys(int32_t n) {
    if (!keys) {
        keys = DynArray::CreateWithGrowStepOf<KeyFrame>(0, kKeyGrowStep);
        if (!keys) return false;
    }
    return CurveBlockResize(keys, n);
}

// Makes room before shifting the tail, so a failure leaves the track as it was. The caller chooses
// an index that keeps the frames rising, and key must not refer into keys, since the block may
// move and its records shift.
bool KeyTrack::InsertKeyAt(int32_t index, const KeyFrame& key) {
    if (!ResizeKeys(count + 1)) return false;
    if (index < count)
        std::memmove(keys + index + 1, keys + index, sizeof(KeyFrame) * static_cast<size_t>(count - index));
    keys[index] = key;
    ++count;
    NoteEdit();
    return true;
}

// Does not check the index; callers pass one below count. For the last key the move covers zero
// bytes.
void KeyTrack::RemoveKeyAt(int32_t index) {
    std::memmove(keys + index, keys + index + 1, sizeof(KeyFrame) * static_cast<size_t>(count - index - 1));
    --count;
    ResizeKeys(count);  // shrinking keeps the block
    NoteEdit();
}

bool KeyTrack::EnsureDefaultKey() {
    if (count > 0) return true;
    return InsertKeyAt(0, KeyFrame{});
}

// Looking up keys.

int32_t KeyTrack::IndexOfFrame(int32_t frame) const {
    const int32_t index = IndexAtOrBefore(frame);
    return index >= 0 && keys[index].frame == frame ? index : -1;
}

int32_t KeyTrack::IndexAtOrBefore(int32_t frame) const {
    if (count == 0 || frame < keys[0].frame) return -1;
    // Keys are mostly added and looked up at the end, in frame order.
    if (frame >= keys[count - 1].frame) return count - 1;
    int32_t low = 0, high = count - 1;  // keys[low].frame <= frame
    // mid is rounded up because low = mid must make progress: with low = 0 and high = 1, rounding
    // down would pick 0 again and loop for ever.
    while (low < high) {
        const int32_t mid = low + (high - low + 1) / 2;
        if (keys[mid].frame <= frame)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

uint32_t KeyTrack::KeyFlags(int32_t index) const { return index >= 0 && index < count ? keys[index].flags : 0; }

// A key's flags govern the frames up to the next key, so a frame between keys reports those of the
// key before it.
uint32_t KeyTrack::FlagsAtFrame(int32_t frame) const {
    const int32_t index = IndexAtOrBefore(frame);
    return index < 0 ? 0 : KeyFlags(index);
}

bool KeyTrack::IsSplineAt(int32_t frame) const {
    if (count > 0 && frame > keys[count - 1].frame) return false;
    return (FlagsAtFrame(frame) & kKeySpline) != 0;
}

bool KeyTrack::IsLinearAt(int32_t frame) const {
    if (count > 0 && frame > keys[count - 1].frame) return false;
    return (FlagsAtFrame(frame) & kKeyLinear) != 0;
}

// Beyond the last key the track reports constant, whatever that key's own flags say; the spline
// and linear tests answer false there.
bool KeyTrack::IsConstantAt(int32_t frame) const {
    if (count > 0 && frame > keys[count - 1].frame) return true;
    return (FlagsAtFrame(frame) & kKeyConstant) != 0;
}

bool KeyTrack::IsBreakAt(int32_t frame) const { return (FlagsAtFrame(frame) & kKeyBreak) != 0; }

// Fits the track to the movie first, so a query can move or remove keys past the end. When no
// later key exists it returns frame itself, which CopyKeysFrom uses as its end test.
int32_t KeyTrack::NextKeyFrame(int32_t frame) {
    const int32_t frames = KeyTrackMovieFrameCount();
    if (frames > 0) FitToFrameCount(frames);
    const int32_t next = IndexAtOrBefore(frame) + 1;
    return next < count ? keys[next].frame : frame;
}

// Also fits the track first, then scans back from the end; frame itself comes back when no earlier
// key exists.
int32_t KeyTrack::PreviousKeyFrame(int32_t frame) {
    const int32_t frames = KeyTrackMovieFrameCount();
    if (frames > 0) FitToFrameCount(frames);
    for (int32_t i = count - 1; i >= 0; --i)
        if (keys[i].frame < frame) return keys[i].frame;
    return frame;
}

KeyFrame KeyTrack::GetKey(int32_t index) const { return index >= 0 && index < count ? keys[index] : KeyFrame{}; }

// Adding and removing keys.

int32_t KeyTrack::AddKey(int32_t frame) {
    if (count == 0 && !EnsureDefaultKey()) return kKeyRefused;
    if (flags & (kTrackStatic | kTrackLocked)) return kKeyRefused;
    if (frame < 0) return kKeyRefused;  // key 0 stays first
    // Sampled before the insertion, while the curve still has its old shape.
    const float value = ValueAt(static_cast<float>(frame));
    const int32_t existing = IndexOfFrame(frame);
    if (existing >= 0) return existing;
    const int32_t at = IndexAtOrBefore(frame) + 1;
    // Copies the key before it, so the new key continues the same interpolation. at is at least 1
    // here because the first key stands at frame 0 and negative frames were refused.
    KeyFrame key = keys[at - 1];
    key.frame = frame;
    key.flags &= ~kKeyBreak;
    key.value = value;
    return InsertKeyAt(at, key) ? at : kKeyRefused;
}

// Unlike AddKey, this overwrites the value of an existing key and adds no default key to an empty
// track. created, when given, tells the two outcomes apart.
int32_t KeyTrack::SetOrAddKey(int32_t frame, float value, int32_t* created) {
    if (created) *created = 0;
    if (flags & (kTrackStatic | kTrackLocked)) return kKeyRefused;
    if (frame < 0) return kKeyRefused;
    // Past the last key (keys read in frame order): no key there, and the
    // new one goes last.
    const bool last = count > 0 && frame > keys[count - 1].frame;
    const int32_t existing = last ? -1 : IndexOfFrame(frame);
    if (existing >= 0) {
        keys[existing].value = value;
        NoteEdit();
        return existing;
    }
    const int32_t at = last ? count : IndexAtOrBefore(frame) + 1;
    KeyFrame key = at > 0 ? keys[at - 1] : KeyFrame{};
    key.frame = frame;
    key.flags &= ~kKeyBreak;
    key.value = value;
    if (!InsertKeyAt(at, key)) return kKeyRefused;
    if (created) *created = 1;
    return at;
}

// Lifts the static and locked flags for the one write and then puts the whole flag word back, so
// it also works on a locked track.
bool KeyTrack::SetKey(int32_t frame, float value) {
    const uint32_t kept = flags;
    flags &= ~(kTrackStatic | kTrackLocked);
    const int32_t index = SetOrAddKey(frame, value, nullptr);
    flags = kept;
    return index >= 0;
}

void KeyTrack::DeleteKeyAtFrame(int32_t frame) {
    if (count == 0) {
        EnsureDefaultKey();
        return;
    }
    if (IsLocked() || count == 1 || frame == 0) return;
    const int32_t index = IndexOfFrame(frame);
    // Covers both a frame without a key (-1) and the first key, which has to stay.
    if (index <= 0) return;
    RemoveKeyAt(index);
}

// Judges by the count, so a refusal gives false, and so does an empty track that gains its default
// key.
bool KeyTrack::DeleteKey(int32_t frame) {
    const int32_t before = count;
    DeleteKeyAtFrame(frame);
    return count < before;
}

void KeyTrack::RemoveKeysInRange(int32_t first, int32_t last) {
    if (count == 0) {
        EnsureDefaultKey();
        return;
    }
    if (IsLocked() || count == 1) return;
    // One pass over the keys, whatever the width of the range: the keys in
    // it close up, the key at frame 0 stays, and so does the first key when
    // every key is in the range.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const bool drop = keys[i].frame != 0 && keys[i].frame >= first && keys[i].frame <= last;
        // kept does not overtake i, so records can be moved down within the same array.
        if (!drop) keys[kept++] = keys[i];
    }
    if (kept == count) return;
    // If every key was dropped nothing has been written, so keys[0] is still the old first key and
    // is kept.
    count = kept > 0 ? kept : 1;
    ResizeKeys(count);  // shrinking keeps the block
    NoteEdit();
}

void KeyTrack::AddKeysInRange(int32_t first, int32_t last) {
    for (int32_t f = first; f <= last; ++f) {
        AddKey(f);
        if (f == last) break;  // no overflow at the top of the range
    }
}

void KeyTrack::KeepFirstKeyOnly() {
    if (count == 0) {
        EnsureDefaultKey();
        return;
    }
    if (IsLocked() || count == 1) return;
    count = 1;
    ResizeKeys(1);
    NoteEdit();
}

// Brings the keys into frames 0 to n - 1. With n = 50 and keys at 0, 30, 60 and 80, the key at 80
// is removed because 60 is already beyond frame 48, and the key at 60 then moves to 49, since 30
// leaves that frame free.
void KeyTrack::FitToFrameCount(int32_t n) {
    if (n < 1) n = 1;
    // Tested before the lock, so even a locked track receives its default key.
    if (count == 0) {
        EnsureDefaultKey();
        return;
    }
    if (IsLocked()) return;
    for (int32_t k = count - 1; k > 0 && keys[k].frame >= n; --k) {
        if (keys[k - 1].frame < n - 1) {
            keys[k].frame = n - 1;
            NoteEdit();
            break;
        }
        RemoveKeyAt(k);
    }
}

void KeyTrack::SetValueAtFrame(int32_t frame, float value) {
    if (IsLocked()) return;
    const int32_t at = IndexOfFrame(frame);
    if (at < 0) return;
    keys[at].value = value;
    NoteEdit();
}

// Interpolation and breaks.

void KeyTrack::ClearKeyFlags(int32_t index) {
    if (IsLocked() || index < 0 || index >= count) return;
    keys[index].flags = 0;
    NoteEdit();
}

void KeyTrack::ClearKeyInterp(int32_t index) {
    if (IsLocked() || index < 0 || index >= count) return;
    keys[index].flags &= ~kKeyInterpolationMask;
    NoteEdit();
}

// Replaces the interpolation bits and keeps the key's other flags. bits is not masked, so whatever
// it holds goes into the key.
void KeyTrack::SetKeyInterp(int32_t index, uint32_t bits) {
    if (IsLocked() || index < 0 || index >= count) return;
    keys[index].flags = (keys[index].flags & ~kKeyInterpolationMask) | bits;
    NoteEdit();
}

void KeyTrack::SetInterpAtFrame(int32_t frame, uint32_t bits) { SetKeyInterp(IndexOfFrame(frame), bits); }

// Puts keys on both ends first, so the change starts and stops at exact frames. The key at last
// takes the bits too, and they also govern the stretch after it.
void KeyTrack::SetRange(int32_t first, int32_t last, uint32_t bits) {
    if (IsLocked()) return;
    if (AddKey(first) < 0 || AddKey(last) < 0) return;
    const int32_t i = IndexOfFrame(first);
    const int32_t j = IndexOfFrame(last);
    if (i < 0 || j < 0) return;
    // A track with a locked interpolation style keeps its key types, but the breaks inside the
    // range are still cleared below.
    if (!(flags & kTrackInterpStyleLocked))
        for (int32_t k = i; k <= j; ++k) SetKeyInterp(k, bits);
    // Starts after the first key, whose break separates the range from what comes before it.
    for (int32_t k = i + 1; k <= j; ++k) keys[k].flags &= ~kKeyBreak;
    NoteEdit();
}

void KeyTrack::SetRangeSpline(int32_t first, int32_t last) { SetRange(first, last, kKeySpline); }
void KeyTrack::SetRangeLinear(int32_t first, int32_t last) { SetRange(first, last, kKeyLinear); }
void KeyTrack::SetRangeConstant(int32_t first, int32_t last) { SetRange(first, last, kKeyConstant); }

// Accepts 1, 2 and 4; another kind changes nothing.
void KeyTrack::SetRangeInterp(int32_t first, int32_t last, int32_t kind) {
    if (kind == 1)
        SetRangeSpline(first, last);
    else if (kind == 2)
        SetRangeLinear(first, last);
    else if (kind == 4)
        SetRangeConstant(first, last);
}

// A break is accepted on spline keys alone, since it marks where BuildSplines ends one run and
// starts the next.
void KeyTrack::SetBreak(int32_t index) {
    if (IsLocked() || index < 0 || index >= count || !(keys[index].flags & kKeySpline)) return;
    keys[index].flags |= kKeyBreak;
    NoteEdit();
}

void KeyTrack::ClearBreak(int32_t index) {
    if (IsLocked() || index < 0 || index >= count || !(keys[index].flags & kKeySpline)) return;
    keys[index].flags &= ~kKeyBreak;
    NoteEdit();
}

void KeyTrack::SetBreakAtFrame(int32_t frame) { SetBreak(IndexOfFrame(frame)); }
void KeyTrack::ClearBreakAtFrame(int32_t frame) { ClearBreak(IndexOfFrame(frame)); }

// The test looks at the key at or before the frame, while both setters need a key exactly on it,
// so a frame between keys stays unchanged.
void KeyTrack::ToggleBreakAtFrame(int32_t frame) {
    if (IsBreakAt(frame))
        ClearBreakAtFrame(frame);
    else
        SetBreakAtFrame(frame);
}

void KeyTrack::SetKeySl(int32_t index, float sl) {
    if (IsLocked() || index < 0 || index >= count) return;
    keys[index].sl = sl;
    NoteEdit();
}

void KeyTrack::SetSlAtFrame(int32_t frame, float sl) { SetKeySl(IndexOfFrame(frame), sl); }

// Blends sl linearly between keys: 0 at frame 10 and 1 at frame 20 give 0.5 at frame 15. Before
// the first key and after the last one it is 1.0.
float KeyTrack::SlAt(int32_t frame) const {
    const int32_t i = IndexAtOrBefore(frame);
    if (i < 0 || (i == count - 1 && frame > keys[i].frame)) return 1.0f;
    if (keys[i].frame == frame) return keys[i].sl;
    const KeyFrame& a = keys[i];
    const KeyFrame& b = keys[i + 1];
    if (a.sl == b.sl) return a.sl;
    const float t = static_cast<float>(frame - a.frame) / static_cast<float>(b.frame - a.frame);
    return a.sl + (b.sl - a.sl) * t;
}

void KeyTrack::SetStatic(bool on) {
    if (on)
        flags |= kTrackStatic;
    else
        flags &= ~kTrackStatic;
}

void KeyTrack::SetLocked(bool on) {
    if (on)
        flags |= kTrackLocked;
    else
        flags &= ~kTrackLocked;
}

// Evaluation.

float KeyTrack::ValueAt(float f) {
    if (count == 0) return 0.0f;
    if (count == 1) return keys[0].value;
    int32_t low = 0, high = count - 1, i = -1;
    // At or past the last key (where keys are added): the search ends there.
    if (f >= static_cast<float>(keys[high].frame)) low = high;
    while (low < high) {
        // mid is below high, so keys[mid + 1] exists.
        const int32_t mid = (low + high) / 2;
        const float at = static_cast<float>(keys[mid].frame);
        if (at <= f && f < static_cast<float>(keys[mid + 1].frame)) {
            i = mid;
            break;
        }
        if (at < f)
            low = mid + 1;
        else
            high = mid;
    }
    if (i < 0) i = low;
    const KeyFrame& key = keys[i];
    const float keyFrame = static_cast<float>(key.frame);
    if (f == keyFrame) return key.value;
    const bool pastEnd = i == count - 1 && keyFrame < f;
    const int32_t n = pastEnd ? KeyTrackMovieFrameCount() : 0;
    if (pastEnd) {
        // Looping returns towards the first key by the last movie frame; a
        // last key already there (or beyond) has nowhere to go and holds.
        if (!KeyTrackLoopInterpolation() || key.frame >= n - 1) return key.value;
    }
    if (key.flags & kKeySpline) {
        // Rebuilt on demand, so a series of edits costs one rebuild at the next spline sample.
        if (!splines || changed) {
            BuildSplines();
            changed = 0;
        }
        return SplineValueAt(f);
    }
    if (key.flags & kKeyLinear) {
        // With looping the line heads for the first key's value at the last movie frame. A last
        // key of 10 at frame 80, a first value of 0 and n = 101 give 10 + 10 * (0 - 10) / 20 = 5
        // at frame 90.
        if (pastEnd)
            return key.value + (f - keyFrame) * (keys[0].value - key.value) / (static_cast<float>(n - 1) - keyFrame);
        const KeyFrame& next = keys[i + 1];
        return key.value + (f - keyFrame) * (next.value - key.value) / static_cast<float>(next.frame - key.frame);
    }
    if (key.flags & kKeyConstant) return key.value;
    return 0.0f;
}

// Cuts the keys into runs and makes one KeySpline for each. A run starts at a spline key and goes
// on to the next break, the next key that is not a spline or the last key, and that closing key is
// part of it. For spline keys at 0 and 10 and a linear key at 20, the one run covers all three
// points.
void KeyTrack::BuildSplines() {
    FreeSplines();
    if (count == 0) return;
    // One place more than there are keys, for the point that looping adds at the end. KeySpline
    // does not keep these arrays, so the runs can share them.
    float* xs = DynArray::CreateWithGrowStepOf<float>(count + 1, 0);
    float* ys = DynArray::CreateWithGrowStepOf<float>(count + 1, 0);
    if (!xs || !ys) {
        if (xs) DynArray::Free(xs);
        if (ys) DynArray::Free(ys);
        return;
    }
    const int32_t n = KeyTrackMovieFrameCount();
    const bool loop = KeyTrackLoopInterpolation();
    const int32_t last = count - 1;
    auto frameOf = [&](int32_t k) { return static_cast<float>(keys[k].frame); };

    int32_t i = 0;
    while (i < count) {
        if (!(keys[i].flags & kKeySpline)) {
            ++i;
            continue;
        }
        // A linear or constant key before the run lends its slope to the start, unless a break on
        // the first key asks for a corner.
        const bool hasStart = i > 0 && !(keys[i].flags & kKeyBreak) && IsLinearOrConstant(keys[i - 1].flags);
        const float startX = hasStart ? frameOf(i - 1) : 0.0f;
        const float startY = hasStart ? keys[i - 1].value : 0.0f;
        int32_t points = 0;
        bool hasEnd = false;
        float endX = 0.0f, endY = 0.0f;
        int32_t j = i;
        if (i == last) {
            // To the last movie frame: held, or back to the first value.
            if (n - 1 <= keys[i].frame) break;  // no segment of zero or negative length
            xs[0] = frameOf(i);
            ys[0] = keys[i].value;
            xs[1] = static_cast<float>(n - 1);
            ys[1] = loop ? keys[0].value : keys[i].value;
            points = 2;
        } else {
            j = i + 1;
            while (j < last && (keys[j].flags & kKeySpline) && !(keys[j].flags & kKeyBreak)) ++j;
            for (int32_t k = i; k <= j; ++k) {
                xs[points] = frameOf(k);
                ys[points] = keys[k].value;
                ++points;
            }
            if (j == last && loop && keys[j].frame < n - 1) {
                // Treats the movie as repeating at frame n: the first value returns there and key
                // 1 follows as the neighbour. With n = 100 and key 1 at frame 10, the neighbour
                // stands at 110.
                xs[points] = static_cast<float>(n);
                ys[points] = keys[0].value;
                ++points;
                if (count >= 2 && !((keys[0].flags & kKeySpline) && (keys[0].flags & kKeyBreak))) {
                    hasEnd = true;
                    endX = static_cast<float>(n) + frameOf(1);
                    endY = keys[1].value;
                }
            } else if (j != last && IsLinearOrConstant(keys[j + 1].flags)) {
                // The neighbour's slope is used from a gap of 3 frames up; otherwise the run takes
                // its end slope from its own last pair.
                if (frameOf(j + 1) - frameOf(j) >= kNeighbourMinGap) {
                    hasEnd = true;
                    endX = frameOf(j + 1);
                    endY = keys[j + 1].value;
                }
            } else if (j == last && keys[j].frame < n - 1 && !(keys[j].flags & kKeyBreak)) {
                // A neighbour of equal value gives an end slope of 0, so the run levels out into
                // the held value.
                hasEnd = true;
                endX = static_cast<float>(n - 1);
                endY = keys[j].value;
            }
        }
        auto* segment = new (std::nothrow) KeySpline(xs, ys, points, hasStart, startX, startY, hasEnd, endX, endY);
        if (!segment) {
            OutOfMemoryFlag() = 1;
            break;
        }
        // Stops here but keeps the runs made so far; frames that no run covers evaluate to 0.0.
        if (!segment->IsValid()) {
            delete segment;
            break;
        }
        // New runs go to the front, so SplineValueAt meets later runs first.
        segment->next = splines;
        splines = segment;
        if (i == last) break;
        // The closing key may open the next run, so it is looked at again. j is at least i + 1
        // here, which keeps the loop moving.
        i = j;
    }
    DynArray::Free(xs);
    DynArray::Free(ys);
}

// Takes the first run that covers f and scales f to 0..1 within it. Runs can overlap when looping
// extends one past the last key, and the run built later then wins.
float KeyTrack::SplineValueAt(float f) const {
    for (const KeySpline* s = splines; s; s = s->next) {
        if (f >= s->startX && f <= s->endX) return s->Evaluate((f - s->startX) / (s->endX - s->startX));
    }
    return 0.0f;
}

// Copies.

void KeyTrack::SaveKeys() {
    KeyFrame* copy = CopyKeys(keys, count);
    if (!copy) return;
    if (savedKeys) DynArray::Free(savedKeys);
    savedKeys = copy;
    savedCount = count;
}

// With swap the live and saved arrays trade places, so a second call goes back again. Without it
// the saved keys are copied and can be restored repeatedly.
void KeyTrack::RestoreKeys(bool swap) {
    if (!savedKeys || IsLocked()) return;
    if (swap) {
        KeyFrame* liveKeys = keys;
        const int32_t liveCount = count;
        keys = savedKeys;
        count = savedCount;
        savedKeys = liveKeys;
        savedCount = liveCount;
    } else {
        KeyFrame* copy = CopyKeys(savedKeys, savedCount);
        if (!copy) return;
        if (keys) DynArray::Free(keys);
        keys = copy;
        count = savedCount;
    }
    NoteEdit();
}

// Copies the key at frame onto the key at the movie's current frame. Both must exist, and the
// target keeps its own frame so that the order holds.
void KeyTrack::CopyKeyFrom(int32_t frame) {
    if (IsLocked()) return;
    const MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return;
    const int32_t from = IndexOfFrame(frame);
    const int32_t to = IndexOfFrame(static_cast<int32_t>(movie->GetCurrentFrame()));
    if (from < 0 || to < 0 || from == to) return;
    const int32_t keptFrame = keys[to].frame;
    keys[to] = keys[from];
    keys[to].frame = keptFrame;
    NoteEdit();
}

// Takes over where the other track has keys, not their values: AddKey gives each new key the value
// this track has at that frame. With attributes, the flags and sl of the other track follow.
void KeyTrack::CopyKeysFrom(KeyTrack* other, bool withAttributes) {
    if (!other || other == this || IsLocked()) return;
    if (!(other->flags & kTrackInterpStyleLocked)) {
        SetKeyInterp(0, other->KeyFlags(0));
        SetKeySl(0, other->SlAt(0));
    }
    int32_t f = 0;
    for (;;) {
        const int32_t next = other->NextKeyFrame(f);
        // NextKeyFrame returns its argument when no key follows, which ends the loop.
        if (next <= f) break;
        const int32_t index = AddKey(next);
        if (index >= 0 && withAttributes) {
            keys[index].flags = other->FlagsAtFrame(next);
            keys[index].sl = other->SlAt(next);
            NoteEdit();
        }
        f = next;
    }
}

// Retiming: every key of a..b is placed at g = trunc(c + (d - c) t + 0.49),
// t = (f - a) / (b - a), capped at max(b, d); the later of two keys meeting
// at one frame wins. Keys that stood in c..d and received nothing go; key 0
// keeps frame 0 and its record. The scratch is sized by the keys, not by the
// frame range.
void KeyTrack::RetimeKeys(int32_t a, int32_t b, int32_t c, int32_t d) {
    // The flag set at the end makes further calls return here for as long as it stays set.
    if (flags & (kTrackRetimed | kTrackStatic | kTrackLocked)) return;
    if (a < 0 || b < 0 || c < 0 || d < 0 || b < a || d < c) return;
    const int32_t cap = b > d ? b : d;
    // The records are read from this copy, because AddKey shifts the live keys and the loop
    // overwrites some of them.
    KeyFrame* before = CopyKeys(keys, count);
    if (!before) return;
    const int32_t oldCount = count;
    // Target frame of each key of a..b, -1 for the others.
    int32_t* target = DynArray::CreateWithGrowStepOf<int32_t>(oldCount, 0);
    if (!target) {
        DynArray::Free(before);
        return;
    }
    for (int32_t k = 0; k < oldCount; ++k) {
        const int32_t f = before[k].frame;
        target[k] = -1;
        if (f < a || f > b) continue;
        const double t = a == b ? 0.0 : static_cast<double>(f - a) / static_cast<double>(b - a);
        // Adding 0.49 rounds to the nearest frame with halves going down: 2.5 becomes 2.99 and
        // truncates to 2.
        const double g = static_cast<double>(c) + static_cast<double>(d - c) * t + 0.49;
        int32_t frame = static_cast<int32_t>(g);
        if (frame > cap) frame = cap;
        target[k] = frame;
    }
    // Targets rise with the frame, so keys meeting at one frame are
    // neighbours: the later one wins.
    for (int32_t k = 0; k + 1 < oldCount; ++k)
        if (target[k] >= 0 && target[k] == target[k + 1]) target[k] = -1;
    for (int32_t k = 0; k < oldCount; ++k) {
        if (target[k] <= 0) continue;  // key 0 keeps its record
        // Either inserts a key or finds the one already there; its record is then replaced whole.
        // Source keys outside c..d are not removed, so moving 0..10 to 20..30 leaves a key at 5
        // and puts its copy at 25.
        const int32_t index = AddKey(target[k]);
        if (index < 0) continue;
        keys[index] = before[k];
        keys[index].frame = target[k];
        NoteEdit();
    }
    // Keys that stood in c..d and received no record; both lists rise.
    int32_t m = 0;
    for (int32_t k = 0; k < oldCount; ++k) {
        const int32_t f = before[k].frame;
        if (f < c || f > d) continue;
        while (m < oldCount && (target[m] < 0 || target[m] < f)) ++m;
        if (m < oldCount && target[m] == f) continue;
        // Frame 0 is refused inside this call, so the first key survives even when c is 0.
        DeleteKeyAtFrame(f);
    }
    DynArray::Free(target);
    DynArray::Free(before);
    flags |= kTrackRetimed;
}

// Input and output.

void KeyTrack::WriteInterpInfo(FileStream* stream) const {
    auto failed = [](bool written) {
        if (!written) GetFileIoState().WriteFailedFlag = 1;
        return !written;
    };
    if (!stream) return;
    if (failed(stream->Printf("INTERPINFO \n"))) return;
    if (failed(stream->Printf("NUMKEYS %ld\n", static_cast<long>(count)))) return;
    for (int32_t i = 0; i < count; ++i)
        if (failed(stream->Printf("%ld \n", static_cast<long>(keys[i].frame)))) return;
    // Flags print as the signed 32-bit number that the reader takes back.
    for (int32_t i = 0; i < count; ++i)
        if (failed(stream->Printf("%ld \n", static_cast<long>(static_cast<int32_t>(keys[i].flags))))) return;
    for (int32_t i = 0; i < count; ++i)
        if (failed(stream->Printf("%f \n", static_cast<double>(keys[i].sl)))) return;
}

// Reads one word and the count, so the INTERPINFO line must have been consumed before. It returns
// 0 on success and -1 on failure, and the track's own keys stay untouched until the whole block
// has been read.
int32_t KeyTrack::ReadInterpInfo(FileStream* stream) {
    if (!stream) return -1;
    char word[kInterpInfoWordBytes];
    int32_t n = 0;
    if (!stream->ReadToken(word, sizeof word) || !stream->ReadLong(&n) || n < 1) return -1;
    // The keys are gathered in a temporary array that grows as numbers
    // arrive, so a count larger than the data allocates nothing; a count
    // past the read budget is refused outright.
    if (!CountFitsReadBudget(n, int64_t{sizeof(KeyFrame)})) return -1;
    KeyFrame* read = DynArray::CreateWithGrowStepOf<KeyFrame>(0, 0);
    if (!read) return -1;
    // Captures read by reference, so it frees the current block even after growth has moved it.
    auto fail = [&read]() {
        DynArray::Free(read);
        return -1;
    };
    for (int32_t i = 0; i < n; ++i) {
        int32_t frame = 0;
        if (!stream->ReadLong(&frame)) return fail();
        // Enforces the order that the searches need: the first key at frame 0 and each later one
        // at a higher frame.
        if (i == 0 ? frame != 0 : frame <= read[i - 1].frame) return fail();
        KeyFrame* grown = GrowForOneMore(read);
        if (!grown) return fail();
        read = grown;
        KeyFrame key;
        key.frame = frame;
        // The block has no values, so these come from the present key with the same index; further
        // keys start at 0.0. sl is kept likewise, for files that do not carry it.
        key.sl = i < count ? keys[i].sl : 1.0f;
        key.value = i < count ? keys[i].value : 0.0f;
        int16_t failed = 0;
        KeyFrame* appended = DynArray::AppendOf(read, &key, 1, &failed);
        if (failed) {
            // Even a failed append may hand back a block, and that is then the one to free.
            if (appended) read = appended;
            return fail();
        }
        read = appended;
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t keyFlags = 0;
        if (!stream->ReadLong(&keyFlags)) return fail();
        read[i].flags = static_cast<uint32_t>(keyFlags);
    }
    // Strictly above, so a file of version 1.3 itself ends after the flags.
    if (GetFileIoState().SceneFileVersion > kSlVersion) {
        for (int32_t i = 0; i < n; ++i)
            if (!stream->ReadFloat(&read[i].sl)) return fail();
    }
    if (keys) DynArray::Free(keys);
    keys = read;
    count = n;
    NoteEdit();
    return 0;
}
