// Whether the engine can be asked to read a scene file, checked by the
// programs before they start the engine, with the reason when not.
//
// The file is looked at with stat only, never opened: a FIFO that nobody
// writes to cannot hold the program up. It must be a regular file (links
// followed), and its absolute path must hold no '\': the engine's paths are
// Windows paths, which take '\' as a folder separator as they take '/', so a
// host name with one in it cannot be named to the engine at all (every byte
// but '/' and NUL may stand in a host name, so no other byte could stand in
// for it without mistaking some other file for this one).
#pragma once

#include <cstddef>
#include <string>

namespace vorizimport {

struct SceneFileCheck {
    enum class Fault {
        None,
        Missing,     // nothing of that name (or a link to nothing)
        Unreachable, // stat failed otherwise (a folder on the way cannot be searched, ...)
        NotRegular,  // a folder, a FIFO, a device, a socket
        Unnamable,   // the path holds '\'
    };
    Fault fault = Fault::None;
    // What is wrong, to follow "cannot read the scene 'PATH': ": "no such
    // file", "it is a directory", "it is not a regular file (a FIFO)", ...;
    // empty when nothing is.
    std::string reason;

    bool Ok() const { return fault == Fault::None; }
};

// The check of the scene at path, as the user gave it (relative to the
// working folder).
SceneFileCheck CheckSceneFile(const std::string& path);

// Why the engine cannot name the host path (a file or a folder, as the user
// gave it): "its path /abs/a\b/Wave.pz3 holds a '\' ..."; empty when it can.
std::string EngineCannotNameReason(const std::string& path);

// The longest Voriz folder path the engine carries (the module refuses a
// longer one, as the engine names its current folder in a catalogue name of
// at most 255 characters).
inline constexpr size_t kLongestVorizFolderPath = 255;
// Why the engine cannot take a Voriz folder, its path as the engine is given
// it: "the engine would be given a path of 300 characters ..."; empty when it
// can.
std::string VorizFolderTooLongReason(const std::string& path);

}  // namespace vorizimport
