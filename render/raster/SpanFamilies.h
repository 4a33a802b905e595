// The registration call of the textured span families: each family that is
// built registers its groups (RegisterSpanGroup) from here. The render
// context makes the call when it is built; registering again registers the
// same spans.
#pragma once

void RegisterSpanFamilies();
