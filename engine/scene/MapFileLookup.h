// Where the file of an image or bump map is looked for: the one rule that
// the import (VorizSceneInterface's map files) and the preview's renderer
// (MapBufferMaker, and the naming of a map it could not read) both follow,
// so that one scene finds one file in both programs, or both name one
// missing file.
//
// A map's library entry keeps the map's name as the scene gives it, in
// Windows form: "Runtime\textures\Sample\Shirt.bmp", "Skin.tif",
// "D:\maps\skin.tif" (a ':' path of the scene is taken in the Voriz
// folder). LookUpMapFile resolves such a name against the Voriz folder:
//   1. a name of at most 2 characters, or a full Windows path (a letter, ':'
//      and a separator), stands as it is;
//   2. otherwise each map folder (kMapFolderEntries of string list
//      kMapFolderList, kDefaultMapFolder for an entry the list leaves empty)
//      is tried in turn: the Voriz folder, the map folder unless the name
//      already holds it (compared in ASCII lower case with '/' as '\'), then
//      the name; the first path where a file or folder exists is the map's;
//   3. then the name in the Voriz folder itself;
//   4. otherwise the map is missing, and named by the first map folder's
//      path.
// Parts are joined with exactly one '\' (separators at their ends are
// trimmed); the Voriz folder keeps its own spelling. A path that does not
// fit a record's Windows path is not tried: a cut name could name another
// file.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/port/DualPathSpec.h"

// The map folders: entries of string list 2032, each standing for the
// default folder when the list gives an empty text.
inline constexpr int16_t kMapFolderList = 2032;
inline constexpr int16_t kMapFolderEntries[] = {13, 68, 77};
inline constexpr char kDefaultMapFolder[] = "\\Runtime\\textures\\";

enum class MapFileLookup : uint8_t {
    Found,    // path names an existing file or folder
    Missing,  // nothing exists: path is the first map folder's path, or the
              // name when no map folder's path fits or the folder is empty
    AsNamed,  // a name of at most 2 characters or a full Windows path: path
              // is the name
};

// Resolves name (a map entry's Windows path; at most kDualPathBytes - 1
// characters are taken) against vorizFolder into path. name may be path
// itself.
MapFileLookup LookUpMapFile(const char* name, std::string_view vorizFolder, char (&path)[kDualPathBytes]);

// The file the engine reads for a map entry's name: LookUpMapFile in the
// engine current folder (the Voriz folder the universe started the engine
// on), and a path the rule leaves relative (a short name, or a name no map
// folder's path fits) taken in that folder too, never in the working
// folder. False (path empty) for an empty name, or a relative path that
// cannot be joined to the folder.
bool EngineMapFile(const char* name, char (&path)[kDualPathBytes]);
