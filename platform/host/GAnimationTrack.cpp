/*
 * Turns a frame and field into a time, gets a double value for it from sorted keys, and applies
 * that value to the track. go_to_frame asks the track's value_at, which answers from a key at
 * exactly that time and otherwise passes the key array to an interpolator. The binary searches
 * need keys sorted by frame and free of NaN frames, which add_key and read ensure.
 */
#include "platform/host/GAnimationTrack.h"

#include <algorithm>
#include <cmath>

#include "platform/host/GStream.h"

namespace {

constexpr uint8_t kTrackVersion = 0;
constexpr uint8_t kKeyVersion = 0;

// Makes lower_bound find the first key at or after the time.
bool FrameBefore(const GDoubleAnimatableParameter& key, double time) { return key.frame < time; }

}  // namespace

GAnimatableObject::GAnimatableObject() = default;

GAnimatableObject::~GAnimatableObject() = default;

G_RTTI_DEFINE(GAnimationInterpolator, "GAnimationInterpolator", nullptr, GRTTIObject)

GAnimationInterpolator::GAnimationInterpolator() = default;

GAnimationInterpolator::~GAnimationInterpolator() = default;

G_RTTI_DEFINE(GDoubleInterpolator, "GDoubleInterpolator", nullptr, GAnimationInterpolator)

GDoubleInterpolator::GDoubleInterpolator() = default;

GDoubleInterpolator::~GDoubleInterpolator() = default;

bool GDoubleInterpolator::value_at(const GDoubleAnimatableParameter* keys, size_t count, double time,
                                   double& value) const {
    // NaN compares false with every frame, so the search would land on the first key; it is
    // refused instead.
    if (!keys || count == 0 || std::isnan(time)) return false;
    const auto* after = std::lower_bound(keys, keys + count, time, FrameBefore);
    if (after != keys + count && after->frame == time) {
        value = after->value;
    } else {
        // The search stopped past the time, so the key before it holds: with keys at 0 and 10,
        // time 4 stops at 10 and takes the value at 0. Before the first key there is no earlier
        // one, so the first is used.
        value = after == keys ? keys[0].value : after[-1].value;
    }
    return true;
}

G_RTTI_DEFINE(GLinearDoubleInterpolator, "GLinearDoubleInterpolator", nullptr, GDoubleInterpolator)

GLinearDoubleInterpolator::GLinearDoubleInterpolator() = default;

GLinearDoubleInterpolator::~GLinearDoubleInterpolator() = default;

bool GLinearDoubleInterpolator::value_at(const GDoubleAnimatableParameter* keys, size_t count, double time,
                                         double& value) const {
    if (!keys || count == 0 || std::isnan(time)) return false;
    const auto* after = std::lower_bound(keys, keys + count, time, FrameBefore);
    if (after == keys) {
        value = keys[0].value;  // at or before the first key
    } else if (after == keys + count) {
        value = keys[count - 1].value;
    } else {
        const GDoubleAnimatableParameter& before = after[-1];
        // before.frame < time <= after->frame, so the span is positive.
        const double t = (time - before.frame) / (after->frame - before.frame);
        // Keys (0, 2) and (10, 6) at time 5 give t = 0.5 and the value 2 + 0.5 * 4 = 4.
        value = before.value + t * (after->value - before.value);
    }
    return true;
}

G_RTTI_DEFINE(GDoubleLoopInterpolator, "GDoubleLoopInterpolator", nullptr, GDoubleInterpolator)

GDoubleLoopInterpolator::GDoubleLoopInterpolator(GDoubleInterpolator* inner) : inner_(inner) {}

GDoubleLoopInterpolator::~GDoubleLoopInterpolator() = default;

bool GDoubleLoopInterpolator::value_at(const GDoubleAnimatableParameter* keys, size_t count, double time,
                                       double& value) const {
    // Infinity is refused as well as NaN, since fmod of an infinite time is NaN.
    if (!keys || count == 0 || !std::isfinite(time)) return false;
    const double first = keys[0].frame;
    const double span = keys[count - 1].frame - first;
    double wrapped = first;
    // A single key has span 0, and fmod by 0 is NaN, so the time then stays at that key's frame.
    if (span > 0.0) {
        // fmod keeps the sign of its first argument: a time before the first
        // key wraps from the end of the span.
        double offset = std::fmod(time - first, span);
        if (offset < 0.0) offset += span;
        // With keys from 10 to 30, time 35 has offset 5 and becomes 15; time 5 has offset -5 + 20
        // = 15 and becomes 25. Time 30 has offset 0 and becomes 10, the first key.
        wrapped = first + offset;
    }
    if (inner_) return inner_->value_at(keys, count, wrapped, value);
    return GLinearDoubleInterpolator().value_at(keys, count, wrapped, value);
}

// --- tracks ---

GAnimationTrack::GAnimationTrack(GAnimatableObject& owner) : owner_(owner) {}

GAnimationTrack::~GAnimationTrack() = default;

void GAnimationTrack::set_interpolator(GAnimationInterpolator* interpolator) {
    // Resetting to the pointer already held would delete the interpolator and leave the track
    // pointing at it.
    if (interpolator != interpolator_.get()) interpolator_.reset(interpolator);
}

double GAnimationTrack::FieldTime(long frame, Field field) {
    // Frame 7 is time 7.0 in the first field and 7.5 in the second.
    return static_cast<double>(frame) + (field == SecondField ? 0.5 : 0.0);
}

GDoubleAnimationTrack::GDoubleAnimationTrack(GAnimatableObject& owner) : GAnimationTrack(owner) {
    set_interpolator(new GLinearDoubleInterpolator);
}

GDoubleAnimationTrack::~GDoubleAnimationTrack() = default;

void GDoubleAnimationTrack::add_key(double frame) {
    // A NaN frame has no place in the sorted order and would upset later searches.
    if (std::isnan(frame)) return;
    const GDoubleAnimatableParameter key{frame, current_value()};
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), frame, FrameBefore);
    if (at != keys_.end() && at->frame == frame)
        *at = key;
    else
        keys_.insert(at, key);
}

bool GDoubleAnimationTrack::value_at(double time, double& value) const {
    if (keys_.empty()) return false;
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), time, FrameBefore);
    // A key at exactly this time answers before an interpolator is asked, so with a looping one
    // the last key still gives its own value at its frame instead of wrapping to the first.
    if (at != keys_.end() && at->frame == time) {
        value = at->value;
        return true;
    }
    GAnimationInterpolator* own = interpolator();
    auto* doubles = OfClass<GDoubleInterpolator>(own);
    // Without a double interpolator the previous key holds.
    if (!doubles) return GDoubleInterpolator().value_at(keys_.data(), keys_.size(), time, value);
    return doubles->value_at(keys_.data(), keys_.size(), time, value);
}

void GDoubleAnimationTrack::go_to_frame(long frame, Field field) {
    double value = 0.0;
    if (value_at(FieldTime(frame, field), value)) apply_value(value);
}

void GDoubleAnimationTrack::write(opstream& stream) {
    stream.writeByte(kTrackVersion);
    stream.writeDWord(static_cast<uint32_t>(keys_.size()));
    for (const GDoubleAnimatableParameter& key : keys_) {
        stream.writeByte(kKeyVersion);
        stream << key.frame << key.value;
    }
}

void GDoubleAnimationTrack::read(ipstream& stream) {
    keys_.clear();
    stream.readByte();
    const uint32_t count = stream.readDWord();
    // Keys gather in a local list, so a failure part way leaves none of them in the track.
    std::vector<GDoubleAnimatableParameter> read;
    // One key at a time: the count says nothing about the data that is there.
    for (uint32_t i = 0; i < count && stream.good(); ++i) {
        GDoubleAnimatableParameter key;
        stream.readByte();
        stream >> key.frame >> key.value;
        if (std::isnan(key.frame)) stream.fail();
        if (stream.good()) read.push_back(key);
    }
    if (!stream.good()) return;
    // Sorted by frame; of keys at one frame the last read stays.
    std::stable_sort(read.begin(), read.end(),
                     [](const GDoubleAnimatableParameter& a, const GDoubleAnimatableParameter& b) {
                         return a.frame < b.frame;
                     });
    // Frames read as 5, 2, 5 are sorted to 2, 5, 5, and the second 5 overwrites the first. This
    // relies on the stable sort, which keeps equal frames in reading order.
    for (const GDoubleAnimatableParameter& key : read) {
        if (!keys_.empty() && keys_.back().frame == key.frame)
            keys_.back() = key;
        else
            keys_.push_back(key);
    }
}
