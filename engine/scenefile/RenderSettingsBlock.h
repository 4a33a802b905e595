// Reader of the "renderDefaults" block: the universe's renderer defaults
// (RenderSettings in the file reader's state) and the size and resolution of
// a render into a new window. The block is read only; while
// KeepSceneSettings is set it is passed over whole. A keyword whose value
// cannot be read changes nothing, except "renderOver", which clears its
// three choices first.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;

inline constexpr int32_t kRenderOverWordBytes = 256;  // at most 255 characters

// Handler of "renderDefaults"; returns null.
void* ReadRenderSettings(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
// "Kd", "Ks", "Ns", "textureStrength", "bumpStrength" and "newWinDPI".
void* ReadRenderValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
// "antialiasing", "useTexture", "useBump", "castShadows", "toNewWindow",
// "newWinWidth" and "newWinHeight".
void* ReadRenderSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
// "renderOver": "bgpic" the background picture, "black" black, any other
// word the background colour (all three cleared when no word follows).
void* ReadRenderOver(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
