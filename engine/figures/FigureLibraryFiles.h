// Library files of a figure: pose (".pz2"), face (".fc2"), hand (".hd2"),
// figure (".cr2") and generic library files, written from the current scene
// and read back onto it, in the scene text format.
//
// Paths: the kind's root folder (string list kLibraryRootList) + name, or
// root + subfolder + ":" + name; with fullPath the name is the whole path.
// Pose, face and hand names get the kind's plain extension appended unless
// their last '.' starts one of its four extensions. Paths are built in the
// writer's own buffer of kLibraryPathBytes; one that does not fit is refused
// (the operation answers 0), never cut.
//
// Writers go through the safe write path (OpenSceneStream): the file is
// replaced only on a clean close, so a failure leaves an existing file
// whole and creates none; the compressed twin goes only after success.
// They stamp the written file with type and creator (creator 'DA3D').
// Every writer and reader leaves SceneFileOptions at 0x21, also on failure.
// Readers answer 0 when the file could not be read (a missing file is also
// reported by OpenSceneStream), after their clean-up steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class Actor;
class Figure;
class FileStream;

inline constexpr int16_t kLibraryRootList = 1032;
inline constexpr int16_t kPoseRootEntry = 47;  // also the generic library files'
inline constexpr int16_t kFigureRootEntry = 50;
inline constexpr int16_t kHandRootEntry = 57;
inline constexpr int16_t kFaceRootEntry = 58;
inline constexpr int32_t kLibraryPathBytes = 256;  // at most 255 characters
inline constexpr const char* kTempPoseName = "_DADAD_EDU_";

// SceneFileOptions values of the library writers and readers.
inline constexpr uint32_t kPoseWriteOptions = 0x35;
inline constexpr uint32_t kLibraryWriteOptions = 0x2035;
inline constexpr uint32_t kFaceWriteOptions = 0x10025;
inline constexpr uint32_t kHandWriteOptions = 0x40025;
inline constexpr uint32_t kFigureWriteOptions = 0x33;
inline constexpr uint32_t kPoseReadOptions = 0x425;
inline constexpr uint32_t kLibraryReadOptions = 0x2425;
inline constexpr uint32_t kFaceReadOptions = 0x35;
inline constexpr uint32_t kHandReadOptions = 0x35;
inline constexpr uint32_t kLeftHandOption = 0x20000;     // rotateY and rotateZ mirrored
inline constexpr uint32_t kSkipCamerasOption = 0x40000;  // WriteActorSubtree leaves cameras out
inline constexpr uint32_t kRememberedRangeOption = 0x400000;

// Four-character codes stamped on written files.
inline constexpr uint32_t kLibraryCreator = 0x44413344;  // 'DA3D'

// --- Shared by the library writers ---

// root, then subfolder and ":" when given, then name, into out; false, out
// empty, when it does not fit capacity bytes or root or name is null.
bool JoinLibraryPath(const char* root, const char* subfolder, const char* name, char* out, int32_t capacity);
// path with the extension after its last '.' of the last path element
// replaced by extension (added when there is none); false when it does not fit.
bool ReplacePathExtension(const char* path, const char* extension, char* out, size_t capacity);
// Sets the write-error byte when the stream has a write error; answers it.
bool LibraryWriteFailed(FileStream* stream);
// Opens path through the safe write path, writes "{\n\n", the version
// block, content (false on a failed write) and "}\n", closes, removes the
// compressed twin and stamps the file with type and kLibraryCreator. Any
// failure leaves the old file and its twin whole; a failed close raises
// alert 156. opened tells whether the file could be opened.
uint8_t WriteLibraryTextFile(const char* path, uint32_t type, const std::function<bool(FileStream*)>& content,
                             bool* opened = nullptr);
// "\nclearFigureKeys n\n", n the count of the write range; false on a failed write.
bool WriteClearKeysLine(FileStream* stream);
// Runs after a light library file is written; nothing to do here.
void AfterLibraryWrite(const char* path);

enum class LibraryKind { Pose, Face, Hand, Figure, Generic };

// The library path of name (see above) into out; false, out empty, when it
// does not fit capacity bytes, the root cannot be had, or name is null.
bool BuildLibraryPath(LibraryKind kind, const char* name, const char* subfolder, bool fullPath, char* out,
                      int32_t capacity);

// A pose file of the figure (name null: kTempPoseName). The range: with
// baseOptions 0x400000 the remembered one; with wholeAnimation every frame
// as keys (remembered); with currentFrameOnly the remembered range becomes
// 0..0; otherwise, in a scene of more than one frame, the scene's frame
// range unless keepRange (remembered). Without wholeAnimation the file
// holds the current pose. With useIk the chains are engaged around the
// figure's blocks; withBody 0 leaves "BODY" out. 1 written, 0 not.
uint8_t WritePoseFile(Figure* figure, const char* name, const char* subfolder, uint8_t wholeAnimation,
                      uint32_t baseOptions, uint8_t useIk, int32_t withBody, uint8_t fullPath,
                      uint8_t currentFrameOnly, uint8_t taggedOnly, uint8_t keepRange);
uint8_t ReadPoseFile(Figure* figure, const char* name, const char* subfolder, int32_t unused, uint8_t useIk,
                     uint32_t baseOptions, uint8_t fullPath, uint8_t showChannelWarning);

// The figure file (figure root, name as given); with related figures the
// whole family of the figure, in the scene's figure order. Custom body-part
// geometry is first stored as an OBJ beside it, which the parts then name.
uint8_t WriteFigureFile(Figure* figure, const char* name, const char* subfolder, uint8_t withRelated,
                        uint8_t fullPath);

// The face actor's data block; 0 at once without a face actor.
uint8_t WriteFaceFile(Figure* figure, const char* name, const char* subfolder, Actor* face, uint8_t taggedOnly,
                      uint8_t fullPath, uint8_t keepRange);
uint8_t ReadFaceFile(Figure* figure, const char* name, const char* subfolder, uint8_t fullPath);

// The scene's "lHand" (left) or "rHand" subtree, cameras left out; a left
// hand is written mirrored into the right-hand form. 0 without the hand.
uint8_t WriteHandFile(Figure* figure, const char* name, const char* subfolder, uint8_t leftHand, uint8_t fullPath,
                      uint8_t keepRange);
uint8_t ReadHandFile(Figure* figure, const char* name, const char* subfolder, uint8_t leftHand, uint8_t fullPath);

// The actor's data block (unless it is never written) and its children's
// subtrees in order; under option 0x40000 a camera and all below it are
// left out. Walks with its own stack.
void WriteActorSubtree(Actor* actor, FileStream* stream);
// Marks the actor for a new deformation pass.
void InvalidateActorDeformersCallback(Actor* actor);
// InvalidateActorDeformersCallback on the actor and everything below it.
void InvalidateDeformersInSubtree(Actor* actor);
