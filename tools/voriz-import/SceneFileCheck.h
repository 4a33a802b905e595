// Whether the engine can be asked to read a scene file, and to start on a
// Voriz folder, checked by both programs before they start the engine, with
// the reason when not.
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
        TooLong,     // longer than kLongestScenePath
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

// The longest scene path (absolute, normalised, as both programs hand it to
// the engine) the engine carries: its path buffers hold 511 characters.
inline constexpr size_t kLongestScenePath = 511;

// The longest Voriz folder path the engine carries (the module refuses a
// longer one, as the engine names its current folder in a catalogue name of
// at most 255 characters).
inline constexpr size_t kLongestVorizFolderPath = 255;

// A Voriz folder as both programs take it: voriz-import from --voriz-dir,
// voriz-preview from --voriz-dir or its default beside the scene. Both hand
// the engine the folder's host path, absolute and normalised, so one check
// of that one form decides for both, and the length a refusal names is the
// length of the path it quotes, never of a form the user does not see.
struct VorizFolderCheck {
    enum class Fault {
        None,
        Missing,      // nothing of that name (or a link to nothing)
        Unreachable,  // the folder, or its Voriz.exe by the listing and by its path, out of reach
        NotAFolder,   // a file, a FIFO, ...
        NoProgram,    // a folder without Voriz.exe: not a Voriz folder
        Unnamable,    // the path holds '\'
        TooLong,      // longer than kLongestVorizFolderPath
    };
    Fault fault = Fault::None;
    // The absolute, normalised host path (no trailing separator) that the
    // engine is given; empty only when the working folder cannot be found.
    std::string folder;
    // Voriz.exe in it, its name in the case found (as spelt here when the
    // folder cannot be listed); set when Ok.
    std::string program;
    // "cannot use the Voriz folder '/abs/Voriz': no such folder", to follow
    // the program's name; empty when Ok.
    std::string message;

    bool Ok() const { return fault == Fault::None; }
};

// The check of the Voriz folder at path, as the user gave it (relative to
// the working folder). The folder is looked at, never changed; Voriz.exe is
// matched without regard to ASCII case, as the module matches it. A folder
// that can be searched but not listed is taken when it holds a Voriz.exe of
// that very name, the one name that can be tried without a listing.
VorizFolderCheck CheckVorizFolder(const std::string& path);

// The host path the engine is given for the Voriz folder at path (as
// VorizFolderCheck::folder), without looking at the file system; empty for
// an empty path.
std::string VorizFolderEnginePath(const std::string& path);

}  // namespace vorizimport
