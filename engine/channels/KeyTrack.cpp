#include "engine/channels/KeyTrack.h"

#include <new>

#include "engine/port/DynArray.h"

KeyTrack* KeyTrack::Create() {
    auto* track = new (std::nothrow) KeyTrack;
    if (!track) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    track->keys = DynArray::CreateWithGrowStepOf<KeyFrame>(0, 8);
    if (!track->keys) {
        delete track;
        return nullptr;
    }
    return track;
}

KeyTrack::~KeyTrack() { DynArray::Free(keys); }

void KeyTrack::Release() {
    if (--useCount <= 0) delete this;
}

const KeyFrame* KeyTrack::KeyAt(int32_t index) const {
    return index >= 0 && index < count ? &keys[index] : nullptr;
}

int32_t KeyTrack::FindKey(int32_t frame) const {
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i].frame == frame) return i;
        if (keys[i].frame > frame) break;
    }
    return -1;
}

bool KeyTrack::SetKey(int32_t frame, float value) {
    int32_t at = 0;
    while (at < count && keys[at].frame < frame) ++at;
    if (at < count && keys[at].frame == frame) {
        keys[at].value = value;
        changed = 1;
        return true;
    }
    if (!keys) return false;
    const KeyFrame key{frame, kKeySpline, value};
    int16_t failed = 0;
    KeyFrame* grown = DynArray::AppendOf(keys, &key, 1, &failed);
    if (failed) {
        if (grown) keys = grown;
        return false;
    }
    keys = grown;
    for (int32_t i = count; i > at; --i) keys[i] = keys[i - 1];
    keys[at] = key;
    ++count;
    changed = 1;
    return true;
}

bool KeyTrack::DeleteKey(int32_t frame) {
    const int32_t at = FindKey(frame);
    if (at < 0) return false;
    for (int32_t i = at; i + 1 < count; ++i) keys[i] = keys[i + 1];
    --count;
    if (void* shrunk = DynArray::Resize(keys, count)) keys = static_cast<KeyFrame*>(shrunk);
    changed = 1;
    return true;
}

float KeyTrack::ValueAt(float frame) const {
    if (count == 0) return 0.0f;
    if (frame <= static_cast<float>(keys[0].frame)) return keys[0].value;
    for (int32_t i = 1; i < count; ++i) {
        const KeyFrame& b = keys[i];
        if (frame <= static_cast<float>(b.frame)) {
            const KeyFrame& a = keys[i - 1];
            if (a.flags & kKeyConstant) return a.value;
            const float t = (frame - static_cast<float>(a.frame)) / static_cast<float>(b.frame - a.frame);
            return a.value + (b.value - a.value) * t;
        }
    }
    return keys[count - 1].value;
}

void KeyTrack::SetFlag0(bool on) {
    if (on)
        flags |= kTrackStatic;
    else
        flags &= ~kTrackStatic;
}

int32_t KeyTrack::NextKeyFrame(int32_t frame) const {
    for (int32_t i = 0; i < count; ++i)
        if (keys[i].frame > frame) return keys[i].frame;
    return frame;
}

int32_t KeyTrack::PreviousKeyFrame(int32_t frame) const {
    for (int32_t i = count - 1; i >= 0; --i)
        if (keys[i].frame < frame) return keys[i].frame;
    return frame;
}

void KeyTrack::SetBreakAtFrame(int32_t frame) {
    const int32_t at = FindKey(frame);
    if (at >= 0) keys[at].flags |= kKeyBreak;
}

void KeyTrack::ClearBreakAtFrame(int32_t frame) {
    const int32_t at = FindKey(frame);
    if (at >= 0) keys[at].flags &= ~kKeyBreak;
}

void KeyTrack::SetRangeInterp(int32_t first, int32_t last, int32_t kind) {
    if (locked) return;
    uint32_t bits = 0;
    if (kind == 1) bits = kKeySpline;
    else if (kind == 2) bits = kKeyLinear;
    else if (kind == 4) bits = kKeyConstant;
    else return;
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i].frame < first || keys[i].frame > last) continue;
        keys[i].flags = (keys[i].flags & ~kKeyInterpolationMask) | bits;
        if (kind == 4) keys[i].flags &= ~kKeyBreak;
    }
    changed = 1;
}

void KeyTrack::SetValueAtFrame(int32_t frame, float value) {
    if (locked) return;
    const int32_t at = FindKey(frame);
    if (at < 0) return;
    keys[at].value = value;
    changed = 1;
}

void KeyTrack::RetimeRange(int32_t fromFirst, int32_t fromLast, int32_t toFirst, int32_t toLast) {
    if ((flags & (kTrackRetimed | kTrackStatic)) || locked) return;
    const float span = static_cast<float>(fromLast - fromFirst);
    const float target = static_cast<float>(toLast - toFirst);
    for (int32_t i = 0; i < count; ++i) {
        KeyFrame& key = keys[i];
        if (key.frame < fromFirst || key.frame > fromLast) continue;
        const float t = span != 0.0f ? static_cast<float>(key.frame - fromFirst) / span : 0.0f;
        key.frame = static_cast<int32_t>(static_cast<float>(toFirst) + t * target + 0.49f);
    }
    // Back into frame order (stable), then one key per frame: the later one.
    for (int32_t i = 1; i < count; ++i) {
        const KeyFrame key = keys[i];
        int32_t j = i;
        for (; j > 0 && keys[j - 1].frame > key.frame; --j) keys[j] = keys[j - 1];
        keys[j] = key;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (kept > 0 && keys[kept - 1].frame == keys[i].frame)
            keys[kept - 1] = keys[i];
        else
            keys[kept++] = keys[i];
    }
    count = kept;
    if (void* shrunk = DynArray::Resize(keys, count)) keys = static_cast<KeyFrame*>(shrunk);
    flags |= kTrackRetimed;
    changed = 1;
}
