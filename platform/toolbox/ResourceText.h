// Text description of a resource file: the source language of the rsrc tool,
// and its dump form.
//
// One statement per line; blank lines and lines whose first non-blank
// character is '#' are ignored. Tokens are separated by blanks.
//
//   file-attributes <number>
//   resource '<type>' <id> [name "<text>"] [attributes <number>]
//     <content line> ...
//   end
//   strings <id> [name "<text>"] [attributes <number>]
//     "<entry>" ...
//   end
//
// A resource's content lines hold hex bytes (pairs of hex digits; a token
// may hold several pairs, as in 0001 or 0a0b0c) and quoted texts (their bytes,
// without a count); both may mix on a line. A 'strings' block is a 'STR#'
// string list: one quoted entry per line, in order (the big-endian u16 count
// and the length-prefixed entries are made from them).
//
// Numbers are decimal or 0x-prefixed hex. Ids are -32768..32767, attributes
// 0..255, file attributes 0..65535; a type is four characters and a name or
// a list entry at most 255 bytes.
//
// Quoted texts are UTF-8 in the description and Windows-1252 in the file
// (see TextEncoding.h); a character outside Windows-1252 is an error. Escapes:
// \\ \" \' \n \r \t, and \xHH for one raw byte.
//
// The dump writes every resource in file order: a 'STR#' resource whose
// bytes are exactly a string list as a 'strings' block, every other resource
// with 16 hex bytes per line; controls, the C1 range and the bytes 0xA0 and
// 0xAD as \xHH, other characters as UTF-8. Compiling a dump gives the same
// file back; dumping the file of a description written in the dump's form
// gives that description back.
#pragma once

#include "base/ResourceFork.h"

#include <string>
#include <string_view>

struct ResourceTextError {
    int line = 0;  // 1-based; 0 when not tied to a line
    std::string message;
};

// Compiles text into fork (replacing its contents). False with error filled
// on the first problem.
bool ParseResourceText(std::string_view text, ResourceFork& fork, ResourceTextError& error);
// The description of fork.
std::string FormatResourceText(const ResourceFork& fork);
