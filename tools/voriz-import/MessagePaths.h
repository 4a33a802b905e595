// The paths in the module's messages, as the user would type them.
//
// The engine names files in its own spellings: Windows paths with a drive
// ("C:\tmp\voriz\Runtime\loop.cr2") and resource paths taken in the Voriz
// folder (":Runtime:geometries:props:ball.obj"). WithHostPaths puts the host
// path (Win32EnginePathToHostPath) in place of each such path of a message;
// the rest of the text stays as it is, and so does a path that cannot be
// mapped.
//
// A path starts a word (at the start of the text, after white space, a quote
// or '('): a letter, ':' and '\' or '/' (a drive path), or ':' and a name
// character (a resource path). Quoted, it runs to the closing quote.
// Otherwise it runs to the end of its word and on over each following word
// that holds a separator of its form ('\' or '/'; ':' before a name
// character): "C:\Program Files\Voriz\a.obj could not be opened." names
// "C:\Program Files\Voriz\a.obj". Punctuation that ends it (".,;:!?)") is no
// part of it. A file name with a space keeps its words after the first as
// they are, which the host path shares with the engine's.
#pragma once

#include <string>

namespace vorizimport {

// text with every engine path in it replaced by its host path; resource
// paths are taken in vorizFolder (an absolute host folder; empty: resource
// paths stay as they are).
std::string WithHostPaths(const std::string& text, const std::string& vorizFolder);

}  // namespace vorizimport
