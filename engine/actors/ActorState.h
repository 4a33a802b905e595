// Process-wide state of the actor subsystem, kept in one record: the
// selected actor and the unbuilt operations already reported. Tests get a
// fresh record through ActorStateScope.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ProcessState.h"
#include "engine/math/Vec3.h"

class Actor;

inline constexpr int32_t kMaxReportedUnbuilt = 128;

struct ActorState {
    Actor* CurrentActor = nullptr;  // the selected actor, none when nothing is selected
    // Names of the unbuilt operations reported so far (each once).
    const char* reportedUnbuilt[kMaxReportedUnbuilt] = {};
    int32_t reportedUnbuiltCount = 0;
    // The twist axis of the last twisting drag (RotateByDrag).
    Vec3 LastTwistAxis;
    // Set while SetParent moves an actor between parents.
    uint8_t ReparentGuard = 0;
    // While Actor::SetUpdatePending spreads a mark: the actors newly marked
    // by the calls it makes, waiting for their own dependants' turn.
    std::vector<Actor*>* UpdateSpread = nullptr;
    // Raised when a channel is renamed while an index other than its owner
    // actor's holds it: every channel name index built before is then out
    // of step (ChannelNameIndex.h).
    uint64_t ChannelRenameCount = 0;
    // Raised when a channel that sits in a list a channel kind index follows
    // changes kind: every such index is then out of step
    // (ChannelKindIndex.h).
    uint64_t ChannelKindChangeCount = 0;

    // The scratch vertex array the deformation passes of every actor share
    // (a DynArray sized to the mesh at hand); it goes with the record.
    Vec3* ScratchVertices = nullptr;
    // Document state the mesh work reads: textures are shown in the
    // preview. (The shadow-pass state is the depth-pass flag of the
    // figures state, FiguresState::inDepthPass.)
    uint8_t TextureDisplay = 0;

    // --- Universe defaults of the preview and drawing (host universe start) ---
    int32_t PreviewWord = 0;       // read by the preview drawing and the movie-settings writer
    int32_t PreviewSpareWord = 0;  // no reader
    int32_t PreviewOptionA = 1;    // both read by the preview drawing
    int32_t PreviewOptionB = 1;
    int32_t DeformOption = 0;    // read by the drawing deformation
    uint8_t DrawingOption = 0;   // read by the drawing deformation and the preview

    ActorState() = default;
    ActorState(const ActorState&) = delete;
    ActorState& operator=(const ActorState&) = delete;
    ~ActorState();  // frees the scratch array (ActorDeform.cpp)
};

inline ActorState& GetActorState() { return ProcessState<ActorState>::Current(); }
inline ActorState* SetActorState(ActorState* state) { return ProcessState<ActorState>::SetCurrent(state); }
inline Actor* CurrentActor() { return GetActorState().CurrentActor; }

// Reports an operation whose behaviour is not built yet through the message
// sink, once per operation name (compared as text); later calls are quiet.
// True when this call reported it.
bool ReportUnbuiltActorOperation(const char* operation);

using ActorStateScope = ScopedState<ActorState>;
