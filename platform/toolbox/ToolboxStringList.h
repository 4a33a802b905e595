// String lists of the port resource file.
//
// A string list is a 'STR#' resource: a big-endian u16 count, then that many
// length-prefixed strings. The lists are read from the port resource file
// ("ASIPORT.RSR"), which the port's start-up names through
// ToolboxSetPortResourceFile.
#pragma once

#include <cstdint>

inline constexpr char kPortResourceFileName[] = "ASIPORT.RSR";

// Opens the port resource file at a Windows path (it joins the chain and
// becomes current, like any opened resource file) and keeps it for
// ToolboxGetListString. A port file set before is closed first; a null path
// only closes it. Returns the file's reference, or -1 (ToolboxResourceError
// tells why).
int16_t ToolboxSetPortResourceFile(const char* winPath);
// The same for a host path: the port resource file found beside the module.
int16_t ToolboxSetPortResourceFileAtHostPath(const char* hostPath);
// The reference of the port resource file, -1 when none is set.
int16_t ToolboxPortResourceFile();

// Fills destination (256 bytes) with entry index (from 1) of string list
// listId as a length-prefixed string. An absent list or entry, or one cut
// short in the file, gives the empty string and status
// kToolboxResourceNotFound; the current resource file does not change.
void ToolboxGetListString(unsigned char* destination, int16_t listId, int16_t index);
