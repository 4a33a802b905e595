// The registration call of the textured span families: each family that is
// built registers its groups (RegisterSpanGroup) from here. The render
// context makes the call when it is built; registering again registers the
// same spans.
//
// A family plugs in with an instantiation unit per path under render/spans
// (TexturedRegistration.h tells how it names its pixel policies), listed in
// VORIZ_SPAN_INSTANTIATION_UNITS (cmake/UnityExcluded.cmake), and one call
// from RegisterSpanFamilies.
#pragma once

void RegisterSpanFamilies();
