// Map lines: a map keyword ("textureMap", "bumpMap", "reflectionMap",
// "transparencyMap"), the map file's name (canonical, ':'-separated, or a
// string-resource reference; "NO_MAP" for none) and two numbers on the next
// line. A map that is read is registered in the engine's image-map library
// (GetSceneState().ImageMaps), whose last index the material reader then
// stores. The top-level "textureInfo" block lists maps to register.
#pragma once

#include <cstddef>
#include <cstdint>

class FileStream;
class KeywordReader;

inline constexpr char kNoMapName[] = "NO_MAP";
inline constexpr int32_t kMapNameBytes = 256;  // every step of the name's conversion

// Brings a map name (a buffer of kMapNameBytes) into the form the engine
// opens: localised, a 3- or 4-character extension kept through a second
// translation of the stem, "PICT"/"pict" pictures to "tif", then the Windows
// form. False, the name then unusable, when a step does not fit the buffer.
bool ConvertMapName(char* name);

// The map line handler: reads the rest of the line and, unless it is
// "NO_MAP", two integers; registers the converted name in the library's
// bump list (bumpMap) or image list (the three others) and sets the file
// state's MapFoundFlag. Nothing is registered (the flag stays clear) for
// "NO_MAP", a line without its numbers, another keyword, a name that does
// not fit, or without a library. Returns null.
void* FindMapFile(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);

// The top-level "textureInfo" block: "textureMap" and "bumpMap" lines.
// Returns null.
void* ReadTextureInfo(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                      void* cached);
