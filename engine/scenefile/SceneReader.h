// The top-level scene reader: reads one file of the scene text format (a
// scene or any library file sharing the format, plain or gzip-compressed)
// into an existing Scene, and the fix-ups after the read.
//
// A file is one top-level block in braces (two while SceneFileOptions has
// 0x400000). The top-level table lists the keywords in their order; the
// handlers of sections read by other parts of the library join it as they
// are written, and until then their blocks are skipped.
//
// Every read starts at SceneFileVersion 0, the engine's start value, so the
// version of one file never carries over to the next.
#pragma once

#include <cstdint>

#include "engine/fileio/PathLine.h"  // kPathTooLongMessage

class FileStream;
class KeywordReader;
class Scene;
struct MaterialRecord;

// Results.
inline constexpr int32_t kSceneReadFailed = -1;      // not opened, no "{", or the input broke off or was cut
inline constexpr int32_t kSceneReadNoMemory = -2;    // the engine's failure flag was set
inline constexpr int32_t kSceneReadNoReader = -2;    // the top-level reader could not be made

// Messages and alerts of list 1031.
inline constexpr int16_t kResourceFileNotOpenedMessage = 37;  // "%s": the Windows path
// An actor left without geometry ("%s": the actor, the group and the file).
inline constexpr int16_t kGroupFileUnreadMessage = 70;  // the file could not be read
inline constexpr int16_t kNoSuchGroupMessage = 71;      // the file holds no such group
inline constexpr int16_t kNewerVersionMessage = 41;
inline constexpr int16_t kExtendFramesMessage = 64;
inline constexpr int16_t kExtendFramesAlert = 138;
inline constexpr int16_t kChannelWarningAlert = 169;
// Sent to the scene's owner when a read has finished.
inline constexpr int32_t kSceneReadMessage = 1038;
inline constexpr float kNewestSceneVersion = 4.2f;
inline constexpr float kResourcePathVersion = 3.0f;  // older files name resource files by old paths

// Reads path (an engine path) or, when given, nativePath (a Windows path)
// into scene. 0 on success; kSceneReadFailed when the file cannot be opened,
// its first token is not "{" (an empty file too), its input broke off
// (truncated or corrupt gzip) or ended inside a block (message 39), after
// the fix-ups; kSceneReadNoMemory when the engine's failure flag is set;
// kSceneReadNoReader when the reader cannot be made. With warn, the channel
// warning is cleared first and alert 169 is run when the file set it; with
// report, a file that does not open is reported. An included file that ends
// inside a block is reported the same way, and the including file reads on
// (as after an include that does not open).
int32_t ReadSceneFile(Scene* scene, const char* path, uint8_t warn, const char* nativePath, uint8_t report);
// Reads an open stream into scene and runs the fix-ups; results as above
// (kSceneReadFailed also for a null stream).
int32_t ParseScene(Scene* scene, FileStream* stream);
// Makes the scene's top-level reader with the top-level table; null (and
// nothing kept) when it cannot be made.
KeywordReader* RegisterSceneKeywords(Scene* scene);
// Destroys the scene's top-level reader (and the "vertex" and "matrix"
// objects it holds), takes the objects that no list took out of their
// parents' hierarchy (the scene keeps them, unlisted) and renumbers the
// figure actors' internal names:
// "name:n" with the figure's number n, the stem cut so that it fits.
void EndSceneRead(Scene* scene);

// Marks every material of a chain as settled (kMaterialSettled).
void SettleMaterials(MaterialRecord* first);
// Gives each material of a chain that has a name, is not "Preview" and is
// not settled the settings of the chain's "Preview" material, under its own
// name, and marks it settled. Nothing for a chain without "Preview".
void ApplyPreviewMaterial(MaterialRecord* first);

// Installs ReadSceneFile as the scene's reader (Scene::ReadFile and
// Scene::ReadUniverseFile read through it) in the scene state in use.
void InstallSceneFileReader();

// The top-level handlers of this file.
void* ReadVersionBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadVersionNumber(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadDemoOnly(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadSetGeomHandlerOffset(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                               void* cached);
void* ReadUseResFile(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadFigureResFile(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadClearFigureKeys(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                          void* cached);
void* ReadDisableGenitals(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                          void* cached);
void* ReadSetChannelWarning(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
void* ReadThighLength(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
