// The actor section of the scene text format: one handler reads the
// "actor", "prop", "curveProp", "baseProp", "magnetDeformerProp",
// "waveDeformerProp", "sphereZoneProp" and "spheres2ZoneProp" sections. It
// finds or makes the actor the section names, reads the common actor body
// (the prop keywords included) and finishes the actor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/actors/HandPartNames.h"
#include "engine/fileio/KeywordReader.h"

class Actor;
class FileStream;
class KeywordReader;
class Scene;
class SceneObject;

// SceneFileOptions bits the section reader tests.
inline constexpr uint32_t kOptionLibraryRead = 0x1;
inline constexpr uint32_t kOptionFigurePropsInFull = 0x1000;
inline constexpr uint32_t kOptionLibraryNewProps = 0x4000;
inline constexpr uint32_t kOptionFigureHelperPropsInFull = 0x100000;
inline constexpr uint32_t kOptionMirrorHands = 0x20000;
inline constexpr uint32_t kOptionIkChannelsRead = 0x400000;
inline constexpr uint32_t kOptionIgnoreSmartParent = 0x800000;
inline constexpr uint32_t kOptionLibraryNewHelperProps = 0x1000000;
inline constexpr uint32_t kOptionParentByActorNames = 0x4000000;

inline constexpr char kActorWithNoName[] = "actorWithNoName";
inline constexpr char kNoNameWarning[] = "Warning; creating an actor with no name!";
inline constexpr char kNoActorWarning[] = "Warning: cannot process commands if actor data is NULL";
inline constexpr int32_t kSectionTokenBytes = 32;  // tokens of at most 31 characters
inline constexpr int32_t kTranslateYKind = 5;
inline constexpr float kGroundLevel = -0.001f;

// The actor a section reader fills (its current object), or null.
Actor* SectionActor(const KeywordReader* reader);

// The section handler (a block handler of the top-level table).
void* ReadActorSection(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                       void* cached);
// The object that the scene's file reader cached under a section keyword
// and exactly that name, trying "actor", "light", "prop", "curveProp",
// "baseProp", "magnetDeformerProp", "waveDeformerProp", "sphereZoneProp" and
// "camera" in turn; null without a reader or a hit.
SceneObject* FindSceneObjectByName(const Scene* scene, const char* name);
// The "displayMode" handler.
void* ParseDisplayMode(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                       void* cached);
// The display-mode code of a "displayMode" word; 1 for a word not listed.
int32_t DisplayModeOfWord(const char* token);

// The geometry lines of the section (ActorGeometryLines.cpp).
void* ReadGeomResourceLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                           void* cached);
void* ReadGeomHandlerGeomLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                              void* cached);
void* ReadGeomGroupFromFileLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                                void* cached);
void* ReadObjFileGeomLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                          void* cached);
void* ReadStorageOffsetLine(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
// The "alternateGeom" block: one alternate geometry of the actor.
void* ReadAlternateGeomBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                             void* cached);
// "geomCustom": an inline geometry block becomes the actor's mesh
// (InlineGeometry.cpp).
void* ReadGeomCustomKeyword(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
// The handler of a keyword of the common actor body (null for none or for
// a keyword whose reader is not built yet); camera and light sections
// register the ones they accept.
BlockHandler ActorSectionHandler(const char* keyword);

// The "camera" section (CameraSectionReader.cpp) and its own lines.
void* ReadCameraSection(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadCameraKeywordPort(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
void* ReadCameraKeywordModel(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                             void* cached);

// The "light" section (LightSectionReader.cpp) and its own lines.
void* ReadLightSection(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                       void* cached);
void* ReadLightDepthMapSize(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
void* ReadLightDepthCamera(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                           void* cached);
void* ReadLightDoShadow(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadLightOn(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadLightType(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
