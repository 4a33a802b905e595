// rsrc: compiles a text description into a resource file, and dumps a
// resource file back to the same text.
//
//   rsrc compile <description.txt> <file.rsr>
//   rsrc dump <file.rsr> [<description.txt>]     (standard output without one)
//
// Text description: one statement per line; blank lines and lines whose
// first non-blank character is '#' are ignored; tokens are separated by
// blanks.
//
//   file-attributes <number>
//   resource '<type>' <id> [name "<text>"] [attributes <number>]
//     <content line> ...
//   end
//   strings <id> [name "<text>"] [attributes <number>]
//     "<entry>" ...
//   end
//
// Content lines hold hex bytes (pairs of hex digits, a token may hold several
// pairs) and quoted texts (their bytes, without a count), mixed as needed.
// A 'strings' block is a 'STR#' string list, one quoted entry per line; the
// tool writes the big-endian 16-bit count and the length-prefixed entries.
// Numbers are decimal or 0x-prefixed hex: ids -32768..32767, attributes
// 0..255, file attributes 0..65535. Types are four characters; names and
// list entries at most 255 bytes.
//
// Quoted texts are UTF-8 here and Windows-1252 in the resource file; a
// character outside Windows-1252 is an error. Escapes: \\ \" \' \n \r \t and
// \xHH (one raw byte).
//
// Example:
//   # port strings
//   strings 1031 name "Messages"
//     "first entry"
//     ""
//   end
//   resource 'CPHR' 128 attributes 0x20
//     00 00 00 01
//   end
//
// The file layout and the exact rules live with the library code:
// base/ResourceFork.h and platform/toolbox/ResourceText.h.
#include "platform/toolbox/ResourceFileIo.h"
#include "platform/win32/Win32WholeFile.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ResourceText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage() {
    std::fprintf(stderr,
                 "usage: rsrc compile <description.txt> <file.rsr>\n"
                 "       rsrc dump <file.rsr> [<description.txt>]\n");
    return kExitUsage;
}

int Compile(const std::string& input, const std::string& output) {
    std::vector<uint8_t> text;
    if (!Win32ReadWholeFileAtHostPath(input, kResourceMaxFileBytes, &text)) {
        std::fprintf(stderr, "rsrc: cannot read %s\n", input.c_str());
        return kExitFailure;
    }
    ResourceFork fork;
    ResourceTextError error;
    if (!ParseResourceText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), fork, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), error.line, error.message.c_str());
        return kExitFailure;
    }
    std::vector<uint8_t> bytes;
    ResourceForkStatus status = SerializeResourceFork(fork, bytes);
    if (status != ResourceForkStatus::Ok) {
        std::fprintf(stderr, "rsrc: %s: %s\n", input.c_str(), ResourceForkStatusText(status));
        return kExitFailure;
    }
    if (!Win32ReplaceWholeFileAtHostPath(output, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "rsrc: cannot write %s\n", output.c_str());
        return kExitFailure;
    }
    return 0;
}

int Dump(const std::string& input, const char* output) {
    std::vector<uint8_t> bytes;
    if (!Win32ReadWholeFileAtHostPath(input, kResourceMaxFileBytes, &bytes)) {
        std::fprintf(stderr, "rsrc: cannot read %s\n", input.c_str());
        return kExitFailure;
    }
    ResourceFork fork;
    ResourceForkStatus status = ParseResourceFork(bytes, fork);
    if (status != ResourceForkStatus::Ok) {
        std::fprintf(stderr, "rsrc: %s: %s\n", input.c_str(), ResourceForkStatusText(status));
        return kExitFailure;
    }
    const std::string text = FormatResourceText(fork);
    if (!output) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitFailure;
    }
    if (!Win32ReplaceWholeFileAtHostPath(output, text.data(), text.size())) {
        std::fprintf(stderr, "rsrc: cannot write %s\n", output);
        return kExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "compile") == 0) return Compile(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "dump") == 0)
        return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
    return Usage();
}
