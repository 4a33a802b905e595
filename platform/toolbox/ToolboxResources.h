// Resource files of the toolbox emulation library.
//
// Open resource files form a chain, most recently opened first. One of them
// is current (reference -1 when none is open). Opening a file puts it at the
// head of the chain and makes it current. ToolboxGetResource searches the
// current file and then every file opened before it, newest first (the
// classic chain); ToolboxGetResourceInCurrentFile only the current one.
// Closing the current file makes the file opened before it current, or else
// the most recently opened file that is left.
//
// A resource is loaded into a handle the first time it is asked for; later
// requests give the same handle until it is released. Changes reach the disk
// when the file is updated or closed: ToolboxWriteResource copies a
// handle's bytes into the file's image, ToolboxUpdateResourceFile and
// ToolboxCloseResourceFile write the image (the whole file) to disk.
//
// Byte order: resources are stored big-endian. For the types registered with
// ToolboxSetByteOrderCallback the library calls the callback on every load
// (direction 1: file order to memory order, on the new handle's bytes) and
// every store (direction 0: memory order to file order, on a copy, so the
// handle keeps memory order). A callback answer of 0 means the bytes are
// malformed: the load or store fails with kToolboxResourceDataError.
//
// Every operation sets the status that ToolboxResourceError reports: 0 or
// one of the codes below. File names are length-prefixed Windows paths,
// mapped to the host by platform/win32 (see ResourceFileIo.h). Only regular
// files open; anything else at the path is not found.
#pragma once

#include "platform/toolbox/ToolboxHandles.h"

#include <cstdint>

// Status codes (the classic toolbox values).
inline constexpr int16_t kToolboxResourceIoError = -36;        // the file could not be written
inline constexpr int16_t kToolboxFileTooLarge = -41;           // open: the file does not fit in memory
                                                               // (over kResourceMaxFileBytes)
inline constexpr int16_t kToolboxTooManyOpenFiles = -42;
inline constexpr int16_t kToolboxFileNotFound = -43;
inline constexpr int16_t kToolboxDuplicateFile = -48;          // create: the file exists
inline constexpr int16_t kToolboxResourceNotFound = -192;
inline constexpr int16_t kToolboxResourceFileNotFound = -193;  // no such open file
inline constexpr int16_t kToolboxAddResourceFailed = -194;
inline constexpr int16_t kToolboxRemoveResourceFailed = -196;
inline constexpr int16_t kToolboxMapReadError = -199;          // malformed resource file
inline constexpr int16_t kToolboxResourceDataError = -200;     // the library's own: resource bytes malformed

inline constexpr int16_t kToolboxNoResourceFile = -1;
inline constexpr int32_t kToolboxMaxOpenResourceFiles = 64;

// Resource attribute bits kept in the map.
inline constexpr uint8_t kResourceProtected = 0x08;  // cannot be removed

// File order to memory order: direction != 0; memory to file order: 0.
inline constexpr int32_t kByteOrderToFile = 0;
inline constexpr int32_t kByteOrderToMemory = 1;

// Called with the index of the type in the registered table. Returns 1 when
// the bytes were converted, 0 when they are malformed.
using ToolboxByteOrderCallback = int32_t (*)(int32_t direction, int32_t typeIndex, int32_t size, void* data);

// Registers the callback and its table of types (copied; at most 16).
// A null callback removes it.
void ToolboxSetByteOrderCallback(ToolboxByteOrderCallback callback, const uint32_t* types, int32_t typeCount);

int16_t ToolboxResourceError();
int16_t ToolboxCurrentResourceFile();
// Makes an open file current; an unknown reference leaves the current file.
void ToolboxUseResourceFile(int16_t reference);
// Opens (and makes current) the resource file; -1 on failure. A file that is
// already open keeps its reference and becomes current.
int16_t ToolboxOpenResourceFile(const unsigned char* name);
// Makes a new, empty resource file. An existing empty file is given an empty
// map; any other existing file is left alone (kToolboxDuplicateFile).
void ToolboxCreateResourceFile(const unsigned char* name);
// Writes pending changes and closes the file; its loaded resources' handles
// are disposed.
void ToolboxCloseResourceFile(int16_t reference);
// Writes pending changes of the open file to disk.
void ToolboxUpdateResourceFile(int16_t reference);

// Resources: a handle of the loaded resource, or null.
ToolboxHandle ToolboxGetResource(uint32_t type, int16_t id);
ToolboxHandle ToolboxGetResourceInCurrentFile(uint32_t type, int16_t id);
// Disposes the handle of a loaded resource; a resource added or changed
// since its last store is stored first, so no change is lost.
void ToolboxReleaseResource(ToolboxHandle handle);
// Makes a plain handle a resource of the current file (name: length-prefixed
// or null). Fails for a handle that already is a resource and for a type and
// id the current file already holds.
void ToolboxAddResource(ToolboxHandle handle, uint32_t type, int16_t id, const unsigned char* name);
// Stores the handle's bytes as the resource's data (on disk at the next
// update or close).
void ToolboxWriteResource(ToolboxHandle handle);
// Removes the resource from its file; the handle becomes a plain handle that
// the caller disposes. Protected resources are not removed.
void ToolboxRemoveResource(ToolboxHandle handle);

