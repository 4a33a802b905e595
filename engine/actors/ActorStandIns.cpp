// Loud stand-ins for actor operations that the key and channel-set work
// builds; the figure code calls them. Each reports itself once.
#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"

void Actor::HideTranslationChannels() { ReportUnbuiltActorOperation("HideTranslationChannels"); }
void Actor::ShowTranslationChannels() { ReportUnbuiltActorOperation("ShowTranslationChannels"); }
void Actor::KeyTransformChannelsAtCurrentFrame() { ReportUnbuiltActorOperation("KeyTransformChannelsAtCurrentFrame"); }
void Actor::KeyChannelsAtCurrentFrame(bool) { ReportUnbuiltActorOperation("KeyChannelsAtCurrentFrame"); }
void Actor::ReduceKeysInRange(int32_t, int32_t) { ReportUnbuiltActorOperation("ReduceKeysInRange"); }
void Actor::ResampleKeysInRange(int32_t, int32_t, int32_t) { ReportUnbuiltActorOperation("ResampleKeysInRange"); }
