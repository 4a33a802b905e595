// VorizSceneReader: the host-side handle on one Voriz scene file. It finds
// the Voriz folder, starts the engine universe on first use, takes the scene
// from the loaded-scene cache, lists its objects for the selection tree,
// describes it in a statistics text and builds host meshes from it (the
// mesh-building half it inherits). A failure leaves a formatted error text.
#pragma once

#include <cstdint>

#include "host/MeshBuilder.h"
#include "host/ObjectEnumeration.h"
#include "platform/host/GFile.h"
#include "platform/host/GString.h"

class VorizSceneInterface;

inline constexpr char kVorizProfileSection[] = "Advanced";
inline constexpr char kVorizPathKey[] = "VorizPath";
inline constexpr char kVorizProgramFile[] = "Voriz.exe";
inline constexpr char kVorizLocationTitle[] = "Set Voriz Location";
inline constexpr char kVorizLocationFilter[] = "Voriz executable (Voriz.exe)|Voriz.exe||";

class VorizSceneReader : public MeshBuilder {
public:
    VorizSceneReader();
    ~VorizSceneReader() override;
    VorizSceneReader(const VorizSceneReader&) = delete;
    VorizSceneReader& operator=(const VorizSceneReader&) = delete;

    // Closes, then opens file through the cache: true (an empty name opens
    // nothing), or false with status and errorText set and no scene.
    bool Open(const GFile& file);
    // Closes, then reads the same file anew (a scene another holder keeps
    // is not shared; that holder keeps its own): Open's results, errors and
    // error text. False with nothing open (status and errorText unchanged).
    bool Reopen();
    // Gives back the scene's use; status and errorText stay.
    void Close();
    // Fills items with the scene's objects of the option kinds, selected as
    // the collector's list says: true, or false with text 16.
    bool EnumerateObjects(ObjectTreeItemList* items, uint32_t options);
    // The load time and the scene's counts, parted by separator; empty
    // without a scene.
    GString SceneStatisticsText(const char* separator);
    // After an exception broke off work on file: status -1024 and text 12
    // (the failed build) with the file's name; the collector is emptied.
    void SetExceptionFailure(const GFile& file);

    VorizSceneInterface* sceneInterface = nullptr;
    uint32_t loadTime = 0;

private:
    // Open, through a fresh load of the cache when fresh is set.
    bool OpenFile(const GFile& file, bool fresh);
};

// The Voriz folder: the folder of the program file the host profile names,
// asked for with a file box when missing; empty when there is none.
GString VorizLocation();
