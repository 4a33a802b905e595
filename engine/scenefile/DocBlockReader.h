// Reader of the "doc" block: which universe-level actors, cameras and lights
// belong to the scene, the root actor, the camera roles and the camera in
// use, the picked actor, the cameras of the layout regions, the document
// display mode and options, the document colours, the background picture,
// the animation sets and the startup script. The block comes after the
// object blocks of a file, so its handlers find the objects they name in the
// caches of the file's top-level reader; names not found there are passed
// over. After the block the view-region layouts are set up.
//
// While KeepSceneSettings is set, "displayMode", "dimensions" and the option
// keywords change nothing; the other keywords still apply.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;

inline constexpr int32_t kDisplayWordBytes = 32;        // at most 31 characters
inline constexpr float kShadedModeVersion = 3.0f;       // "SHADED" means flat shading before it
inline constexpr char kUniverseParentName[] = "UNIVERSE";
inline constexpr char kGroundActorName[] = "GROUND";

// Display mode codes of the document.
inline constexpr int32_t kDocWireframe = 1;
inline constexpr int32_t kDocSmoothShaded = 5;
inline constexpr int32_t kDocFlatShaded = 8;

// A colour component (1.0 full) as a 16-bit value: the low 16 bits of
// component x 65535 truncated toward zero, computed in 64 bits (beyond that
// range the value saturates); NaN gives 0.
uint16_t ColorComponentToShort(float component);

// Handler of "doc"; returns null.
void* ReadDocBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);

// The handlers of the block's keywords, each returning null.
void* ReadDocAddActor(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocRootActor(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocAddCamera(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocAddLight(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocUseCamera(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocPickActor(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocSetLight(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocCameraRole(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadDocDisplayMode(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
void* ReadDocDimensions(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadDocScreenPlace(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
void* ReadDocPaperTexture(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                          void* cached);
void* ReadDocOption(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocBackgroundFile(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
void* ReadDocColor(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadDocStartupScript(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                           void* cached);
void* ReadDocViewRegionCamera(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                              void* cached);
