// Writing actor-like sections of the scene text format: the common body that
// every kind's section holds (ActorSectionWriter.cpp), the body-part
// section, the display-mode line, the geometry lines of the declaration
// block and the alternate-geometry blocks.
//
// Numbers go through SceneNumberText, so every written number reads back;
// names are translated into copies, so a write leaves the actor as it was.
// Lines are not checked one by one: the stream keeps its first write error.
#pragma once

#include <cstddef>
#include <cstdint>

class Actor;
class FileStream;
struct AlternateGeom;

// Bits of the option word that only the section writers test (the others
// are the channel writers', ChannelWriter.h).
inline constexpr uint32_t kWriteSkipBody = 0x8000;         // the actor "BODY" is not written
inline constexpr uint32_t kWriteNoHelperProps = 0x80000;   // no data section for deformer, zone, base props
inline constexpr uint32_t kWriteHandsMirrored = 0x20000;   // hand-part section names mirrored back

// String tables that the body writer looks display names up in, in order.
inline constexpr int32_t kActorNameTables[] = {1024, 1025, 1026, 1027, 1052};
// The string table of geometry names.
inline constexpr int32_t kGeometryNameTable = 1037;

// The scene writer's per-actor step for the data sections: the IK-channels
// write passes only actors on chains that are all on, 0x80000 passes no
// deformer, zone or base prop; the rest get their own Write. 0, or the
// writer's result.
int32_t WriteActorSectionCallback(Actor* actor, FileStream* stream);

// One "displayMode" line for the codes 1 to 10 and 14 to 16; nothing for
// any other code.
void WriteDisplayMode(FileStream* stream, int32_t mode);

// An "alternateGeom" block of the record: its name (or the geometry-name
// table's reference), then "objFile" with number and path, or, without a
// path, "actrResIndex" with the number.
void WriteAlternateGeomBlock(const AlternateGeom* record, FileStream* stream);

// A section: "\n<keyword> <internal name>\n\t{\n", the actor's body, the
// kind's own lines after it (none for null), "\t}\n". 0, or -1 when the
// body or the stream failed.
int32_t WriteActorSection(Actor* actor, FileStream* stream, const char* keyword,
                          void (*ownLines)(Actor* actor, FileStream* stream) = nullptr);

// False for an untagged actor under the tagged write (0x200000): its kind
// writes no section.
bool PassesTaggedWrite(const Actor* actor);

// Whether the body's groups pass under the option word's library-file mode
// (the figure-prop and deformer exceptions); the first group also under the
// custom-geometry exception.
bool ActorBodyGroupsPass(uint32_t options, const Actor* actor, bool firstGroup);

// The name as it is written: the first of the tables that holds it gives
// its reference ("GetStringRes(table,index)"), else the name itself.
void NameReference(const char* name, const int32_t* tables, size_t tableCount, char* out, size_t capacity);

// The written volume and folder numbers: the engine's current ones as 0.
long WrittenVolume(int32_t volume);
long WrittenFolder(int32_t folder);

// Whether a startup-script path outside the current folder is quoted: the
// figure block quotes it, the document block does not.
enum class StartupScriptQuotes : uint8_t { kAlways, kRelativeOnly };

// The "pythonStartupScript" line of a script at path in (volume, folder):
// a script below the engine's current folder as 0, 0 and its quoted
// ':'-separated path from there; any other as its volume and folder (0 for
// the current ones) and the stored path. False when the line failed.
bool WriteStartupScriptLine(FileStream* stream, int16_t volume, int32_t folder, const char* path,
                            StartupScriptQuotes quotes);
