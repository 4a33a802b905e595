// Reports whose text is an entry of a string list, shown through the
// engine's message sink (ShowPStrMessage).
#pragma once

#include <cstdint>

// String list of the scene-file reader's messages.
inline constexpr int16_t kReaderMessageList = 1031;
inline constexpr int32_t kListMessageChars = 255;  // a length-prefixed text

// Shows entry index of list. The entry is a pattern, never a printf format:
// its first "%s" is replaced by argument (when given) and other '%' sequences
// stay as written. The result holds at most kListMessageChars characters.
// A text that does not fit keeps the whole pattern and shortens the argument
// in its middle: its head, "...", and its tail, which starts at a path
// separator (':', '\' or '/') where one lies in the part kept and holds the
// file's name whole where it fits, so a long path still shows its drive, its
// last folders and its file in the whole sentence. Where the room left is
// too small for "..." and one character each side, the argument is cut at
// its end; the pattern is cut, at its end, only if it alone does not fit.
// No cut parts a UTF-8 character: what is kept ends before a character a
// cut would split, and the argument's tail starts after it.
void ShowListMessage(int16_t list, int16_t index, const char* argument);
