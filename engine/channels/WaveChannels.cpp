/*
 * Routes a channel's value into the one wave deformer field that its type code selects; an owner
 * of another type is left alone.
 */
#include "engine/channels/WaveChannels.h"

#include "engine/actors/ActorKinds.h"
#include "engine/figures/DeformerProps.h"

void WaveChannel::Apply(float) {
    // Only a wave deformer has the fields.
    if (!IsExactType(ownerActor, kWaveDeformerPropCode)) return;
    // The exact type test above is what makes this cast valid, since ownerActor is not declared as
    // a wave deformer.
    auto* wave = static_cast<WaveDeformerProp*>(ownerActor);
    float v = 0.0f;
    GetValue(&v);
    switch (GetTypeCode()) {
        case 0x8004D: wave->phase = 2.0f * v; break;
        case 0x8004E: wave->amplitude = v; break;
        case 0x80040: wave->wavelength = v; break;
        case 0x80042: wave->stretch = v; break;
        case 0x80041: wave->amplitudeNoise = v; break;
        case 0x80044: wave->frequencyNoise = v; break;
        case 0x80045: wave->sinusoidalWeight = v; break;
        case 0x80046: wave->squareWeight = v; break;
        case 0x80047: wave->triangularWeight = v; break;
        case 0x80048: wave->turbulence = v; break;
        case 0x8004F: wave->offset = v; break;
        default: break;
    }
}
