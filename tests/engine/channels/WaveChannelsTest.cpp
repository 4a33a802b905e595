/*
 * Checks that applying a wave parameter channel writes its value into the matching field of a wave
 * deformer, and that the same channel on any other kind of actor does nothing.
 */
#include "engine/channels/WaveChannels.h"

#include <gtest/gtest.h>

#include "engine/figures/DeformerProps.h"
#include "tests/engine/figures/DeformerTestSupport.h"

namespace {

class WaveChannelTest : public DeformerTest {};

TEST_F(WaveChannelTest, ApplyCopiesTheValueIntoItsField) {
    auto* wave = NewMade<WaveDeformerProp>(kWaveDeformerPropCode, "wave");
    wave->InitDefaults();
    // Pairs each channel type code with the field it must reach. The first row is the only one
    // whose stored number differs from the channel's value: 0.25 arrives in phase as 0.5.
    const struct {
        TypeCode code;
        float value;
        float WaveDeformerProp::*field;
        float stored;
    } cases[] = {
        {0x8004D, 0.25f, &WaveDeformerProp::phase, 0.5f},
        {0x8004E, 0.3f, &WaveDeformerProp::amplitude, 0.3f},
        {0x80040, 0.0f, &WaveDeformerProp::wavelength, 0.0f},
        {0x80042, -0.5f, &WaveDeformerProp::stretch, -0.5f},
        {0x80041, 2.0f, &WaveDeformerProp::amplitudeNoise, 2.0f},
        {0x80044, 3.0f, &WaveDeformerProp::frequencyNoise, 3.0f},
        {0x80045, 0.0f, &WaveDeformerProp::sinusoidalWeight, 0.0f},
        {0x80046, 1.0f, &WaveDeformerProp::squareWeight, 1.0f},
        {0x80047, 0.7f, &WaveDeformerProp::triangularWeight, 0.7f},
        {0x80048, 4.0f, &WaveDeformerProp::turbulence, 4.0f},
        {0x8004F, 0.0f, &WaveDeformerProp::offset, 0.0f},
    };
    for (const auto& c : cases) {
        // A value no row expects, so that rows storing 0 prove a write too.
        wave->*c.field = 99.0f;
        Channel* channel = AddChannelTo(wave, c.code, "parameter", 0, c.value);
        channel->Apply(0.5f);
        EXPECT_EQ(wave->*c.field, c.stored) << std::hex << c.code;
    }
}

TEST_F(WaveChannelTest, OnAnotherActorNothingChanges) {
    Actor* part = NewActor("hip");
    const Vec3 before = part->translation;
    Channel* channel = AddChannelTo(part, 0x8004E, "waveAmplitude", 50, 0.3f);
    // With this flag a base apply would take the channel off the actor, so finding it still listed
    // shows that the base apply was skipped.
    channel->flags |= kChannelDeleteAfterApply;
    channel->Apply(1.0f);
    EXPECT_EQ(part->translation.x, before.x);
    EXPECT_TRUE(part->channels->Contains(channel)) << "the base apply does not run";
    auto* magnet = NewMade<MagnetDeformerProp>(kMagnetDeformerPropCode, "magnet");
    magnet->InitMagnet();
    // A magnet is a deformer as well, but not a wave, so being a deformer must not be enough for
    // the write.
    AddChannelTo(magnet, 0x8004D, "wavePhase", 62, 0.3f)->Apply(1.0f);
    EXPECT_EQ(magnet->transformPerVertex, 1);
}

}  // namespace
