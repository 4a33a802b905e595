// Animation: tracks of keys, their interpolators and their owners.
//
// A GAnimationTrack belongs to an animatable object (its owner) and owns its
// interpolator (set_interpolator deletes the one before). GDoubleAnimationTrack
// keeps double keys (GDoubleAnimatableParameter: a frame and a value) sorted
// by frame, one key per frame.
//
// go_to_frame (frame, field): a track without keys does nothing. Otherwise
// the time is the frame, half a frame later for the second field; a key at
// that time gives its value, else the interpolator computes one from the
// keys; a value found is handed to apply_value. add_key stores the track's
// current_value as the key at a frame (replacing a key there). A track's
// class gives current_value and apply_value meaning; the base keeps the last
// value applied (0 at first).
//
// Interpolators: GLinearDoubleInterpolator is linear between the keys around
// the time and holds the first (last) key's value before (after) them.
// GDoubleLoopInterpolator (inner) wraps the time into the keys' span, from
// the first key's frame up to the last's, and asks its inner interpolator
// (which it owns; linear when null) at the wrapped time. A double track
// starts with a linear interpolator; without a double interpolator (none
// set, or one of another kind) the previous key's value holds.
//
// Stream form (write, read): version byte 0, a DWord key count, then each
// key as version byte 0, the frame as a double and the value as a double.
// The version bytes are read and ignored. A key count is never trusted for
// an allocation; keys read out of order are sorted, a later key at a frame
// replaces an earlier one, and a failed read leaves the track without keys.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/host/GRTTIObject.h"
#include "platform/host/HostExport.h"

class opstream;
class ipstream;

// The host's animatable objects: what a track belongs to.
class HOST_EXPORT GAnimatableObject {
public:
    GAnimatableObject();
    virtual ~GAnimatableObject();
    GAnimatableObject(const GAnimatableObject&) = delete;
    GAnimatableObject& operator=(const GAnimatableObject&) = delete;
};

struct HOST_EXPORT GDoubleAnimatableParameter {
    double frame = 0.0;
    double value = 0.0;
};

class HOST_EXPORT GAnimationInterpolator : public GRTTIObject {
    G_RTTI_DECLARE(GAnimationInterpolator);

public:
    GAnimationInterpolator();
    ~GAnimationInterpolator() override;
};

class HOST_EXPORT GDoubleInterpolator : public GAnimationInterpolator {
    G_RTTI_DECLARE(GDoubleInterpolator);

public:
    GDoubleInterpolator();
    ~GDoubleInterpolator() override;

    // The value at time from count keys sorted by frame (count > 0); false
    // when there is none. The base holds the previous key's value.
    virtual bool value_at(const GDoubleAnimatableParameter* keys, size_t count, double time, double& value) const;
};

class HOST_EXPORT GLinearDoubleInterpolator : public GDoubleInterpolator {
    G_RTTI_DECLARE(GLinearDoubleInterpolator);

public:
    GLinearDoubleInterpolator();
    ~GLinearDoubleInterpolator() override;

    bool value_at(const GDoubleAnimatableParameter* keys, size_t count, double time, double& value) const override;
};

class HOST_EXPORT GDoubleLoopInterpolator : public GDoubleInterpolator {
    G_RTTI_DECLARE(GDoubleLoopInterpolator);

public:
    explicit GDoubleLoopInterpolator(GDoubleInterpolator* inner = nullptr);
    ~GDoubleLoopInterpolator() override;

    bool value_at(const GDoubleAnimatableParameter* keys, size_t count, double time, double& value) const override;
    const GDoubleInterpolator* inner() const { return inner_.get(); }

private:
    std::unique_ptr<GDoubleInterpolator> inner_;
};

class HOST_EXPORT GAnimationTrack {
public:
    // The two fields of a frame: the second lies half a frame later.
    enum Field { FirstField = 0, SecondField = 1 };

    explicit GAnimationTrack(GAnimatableObject& owner);
    virtual ~GAnimationTrack();
    GAnimationTrack(const GAnimationTrack&) = delete;
    GAnimationTrack& operator=(const GAnimationTrack&) = delete;

    GAnimatableObject& owner() const { return owner_; }
    // Takes interpolator (null: none) and deletes the previous one.
    void set_interpolator(GAnimationInterpolator* interpolator);
    GAnimationInterpolator* interpolator() const { return interpolator_.get(); }

    virtual size_t key_count() const = 0;
    virtual void go_to_frame(long frame, Field field) = 0;
    virtual void write(opstream& stream) = 0;
    virtual void read(ipstream& stream) = 0;

    // The time of a frame's field.
    static double FieldTime(long frame, Field field);

private:
    GAnimatableObject& owner_;
    std::unique_ptr<GAnimationInterpolator> interpolator_;
};

class HOST_EXPORT GDoubleAnimationTrack : public GAnimationTrack {
public:
    explicit GDoubleAnimationTrack(GAnimatableObject& owner);
    ~GDoubleAnimationTrack() override;

    virtual double current_value() const { return value_; }
    virtual void apply_value(double value) { value_ = value; }

    // Stores current_value() as the key at frame.
    void add_key(double frame);
    void remove_keys() { keys_.clear(); }
    const std::vector<GDoubleAnimatableParameter>& keys() const { return keys_; }
    // The value at time; false without keys or without an answer.
    bool value_at(double time, double& value) const;

    size_t key_count() const override { return keys_.size(); }
    void go_to_frame(long frame, Field field) override;
    void write(opstream& stream) override;
    void read(ipstream& stream) override;

private:
    std::vector<GDoubleAnimatableParameter> keys_;
    double value_ = 0.0;
};
