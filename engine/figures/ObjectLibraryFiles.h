// Library files of props, hair, cameras and lights, in the scene text
// format: prop (".pp2", ".ppz") and hair (".hr2", ".hrz") files of the
// current prop or of the included objects, camera library files of the
// scene's cameras, and light library files of the scene's lights.
//
// Paths are built in a buffer of kLibraryPathBytes; one that does not fit
// is refused (false), never cut. Writers go through the safe write path
// (WriteLibraryTextFile): a failure (refused frame range, failed section,
// failed close) leaves an existing file and its compressed twin whole and
// creates none. Every writer and reader leaves SceneFileOptions at 0x21.
#pragma once

#include <cstdint>

class Actor;
class Scene;

inline constexpr int16_t kCameraRootEntry = 48;  // of kLibraryRootList
inline constexpr int16_t kLightRootEntry = 49;
// The prop writer's question: keep the prop's own parent?
inline constexpr int16_t kKeepParentAlert = 138;
inline constexpr int16_t kKeepParentList = 3014;
inline constexpr int16_t kKeepParentEntry = 4;

inline constexpr uint32_t kPropWriteOptions = 0x31;
inline constexpr uint32_t kCameraWriteOptions = 0x25;
inline constexpr uint32_t kCameraReadOptions = 0x425;
inline constexpr uint32_t kLightWriteOptions = 0x21;
inline constexpr uint32_t kLightReadOptions = 0x4000425;
inline constexpr uint32_t kIncludedOnlyOption = 0x200000;
inline constexpr uint32_t kCurrentCameraOnlyOption = 0x200;

// Includes (or excludes) every deformer acting on the actor, with its
// zones and base prop; for a deformer itself, its zones and base prop.
void SetDeformersIncluded(Actor* actor, bool include);

// The current prop with what belongs to it (includedGiven 0), or the
// included objects (includedGiven 1), as a prop or hair file. fullPath:
// name is the path; else folder + name, or folder + subfolder + ":" + name;
// the extension becomes the type's. fileType is 'pp2T', 'pp2Z', 'hr2T' or
// 'hr2Z'; any other is refused before anything changes. A plain prop with
// a parent other than "UNIVERSE" is written under "UNIVERSE" unless the
// user keeps its parent (alert 138 answered 1; no sink: 0); either way the
// prop stays where it is in the scene. Inclusions, channel tags,
// customMaterial and smart-parent flags set here stay set.
bool WritePropLibraryFile(Scene* scene, const char* name, const char* subfolder, const char* folder,
                          uint32_t fileType, uint8_t includedGiven, uint8_t fullPath);

// The scene's cameras (currentOnly: the current one) as a camera library
// file: camera root + folder + ":" + name, or name without a folder.
// In a movie of more than one frame, unless currentOnly or noRange, the
// scene's frame range becomes the written range; a refused range fails.
bool WriteCameraLibraryFile(Scene* scene, const char* name, const char* folder, uint8_t currentOnly,
                            uint8_t includedOnly, uint8_t noRange);
// Keys every channel of every universe-level camera at the current frame,
// then reads the file onto the scene. False when the file could not be read.
bool ReadCameraLibraryFile(Scene* scene, const char* name, const char* folder);

// Keys the universe-level lights' channels, switches every light off and
// reads the file, whose lights join the scene. rawPath: name is the path;
// else light root + name, or light root + folder + ":" + name. False when
// the file could not be read.
bool LoadLightSet(Scene* scene, const char* name, const char* folder, uint8_t rawPath);
// Every light of the scene (universe level, then each figure's), each after
// its shadow camera, as a light library file at LoadLightSet's path.
// taggedOnly writes only tagged objects; in a movie of more than one frame,
// unless singleFrame, the scene's frame range becomes the written range.
bool WriteLightLibraryFile(Scene* scene, const char* name, const char* folder, uint8_t taggedOnly, uint8_t rawPath,
                           uint8_t singleFrame);
