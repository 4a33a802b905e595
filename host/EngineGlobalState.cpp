/*
 * Owns six engine state records and makes them the process's current ones by pointer. Reset builds
 * fresh records, Restore installs them, and IsInstalled compares all six addresses, so a block
 * counts as installed only when every record is its own. The destructor and Reset both rely on
 * that test to keep the current pointers off freed records.
 */
#include "host/EngineGlobalState.h"

#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelState.h"
#include "engine/figures/FiguresState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/port/PortState.h"
#include "engine/scene/SceneState.h"

EngineGlobalState::EngineGlobalState() { Reset(); }

EngineGlobalState::~EngineGlobalState() {
    // A block that is not installed leaves the current pointers alone, since they may belong to
    // another block.
    if (IsInstalled()) InstallDefaults();
}

void EngineGlobalState::Reset() {
    // Asked before the records are replaced, because afterwards the addresses would no longer
    // match. During construction port_ is still null, so a new block does not install itself.
    const bool installed = port_ != nullptr && IsInstalled();
    port_ = std::make_unique<PortState>();
    scene_ = std::make_unique<SceneState>();
    actors_ = std::make_unique<ActorState>();
    figures_ = std::make_unique<FiguresState>();
    channels_ = std::make_unique<ChannelState>();
    fileIo_ = std::make_unique<FileIoState>();
    if (installed) Restore();
}

void EngineGlobalState::Restore() {
    ProcessState<PortState>::SetCurrent(port_.get());
    ProcessState<SceneState>::SetCurrent(scene_.get());
    ProcessState<ActorState>::SetCurrent(actors_.get());
    ProcessState<FiguresState>::SetCurrent(figures_.get());
    ProcessState<ChannelState>::SetCurrent(channels_.get());
    ProcessState<FileIoState>::SetCurrent(fileIo_.get());
}

bool EngineGlobalState::IsInstalled() const {
    return &ProcessState<PortState>::Current() == port_.get() && &ProcessState<SceneState>::Current() == scene_.get() &&
           &ProcessState<ActorState>::Current() == actors_.get() &&
           &ProcessState<FiguresState>::Current() == figures_.get() &&
           &ProcessState<ChannelState>::Current() == channels_.get() &&
           &ProcessState<FileIoState>::Current() == fileIo_.get();
}

void EngineGlobalState::InstallDefaults() {
    ProcessState<PortState>::SetCurrent(nullptr);
    ProcessState<SceneState>::SetCurrent(nullptr);
    ProcessState<ActorState>::SetCurrent(nullptr);
    ProcessState<FiguresState>::SetCurrent(nullptr);
    ProcessState<ChannelState>::SetCurrent(nullptr);
    ProcessState<FileIoState>::SetCurrent(nullptr);
}
