// EngineGlobalState: one engine universe's set of engine state. Every
// subsystem keeps its universe-level globals in its own state record; the
// block holds one record of each such kind and makes them current by
// installing them, so saving is nothing to copy and a swap moves no data.
//
// Per universe: the port's I/O record (engine current folder, application
// volume, writable folders, clock), the scene record (movie settings,
// document options and colours, current-tool word, image-map library), the
// actor record (current actor, preview and drawing words), the figure record
// (view size, camera words, guide and chain options), the channel record and
// the file reader record (file version, reader and writer flags, sound
// folder, geometry cache, render settings with their two 16.16 values).
// Process-wide, shared by all universes: the port's memory pool,
// out-of-memory flag and context registry, the start-up record, the name
// tables and the math tables.
#pragma once

#include <memory>

struct ActorState;
struct ChannelState;
struct FiguresState;
struct FileIoState;
struct PortState;
struct SceneState;

class EngineGlobalState {
public:
    EngineGlobalState();
    ~EngineGlobalState();
    EngineGlobalState(const EngineGlobalState&) = delete;
    EngineGlobalState& operator=(const EngineGlobalState&) = delete;

    // Fresh default records. The objects the records point to are the
    // universe's and must have been released first.
    void Reset();
    // The records are current while installed: nothing to copy back.
    void Save() {}
    // Installs this block's records.
    void Restore();
    // Whether this block's records are the installed ones.
    bool IsInstalled() const;
    // Installs the process's default records (no universe current).
    static void InstallDefaults();

    PortState& Port() { return *port_; }
    SceneState& Scene() { return *scene_; }
    ActorState& Actors() { return *actors_; }
    FiguresState& Figures() { return *figures_; }
    ChannelState& Channels() { return *channels_; }
    FileIoState& FileIo() { return *fileIo_; }

private:
    std::unique_ptr<PortState> port_;
    std::unique_ptr<SceneState> scene_;
    std::unique_ptr<ActorState> actors_;
    std::unique_ptr<FiguresState> figures_;
    std::unique_ptr<ChannelState> channels_;
    std::unique_ptr<FileIoState> fileIo_;
};
