/*
 * Prints a three-line block; a failure midway leaves the earlier lines written.
 */
#include "engine/fileio/VersionBlock.h"

#include "engine/fileio/FileStream.h"

int32_t WriteVersionBlock(FileStream* stream) {
    if (!stream) return -1;
    if (!stream->Printf("version\n\t{\n")) return -1;
    // 4.2f widens to about 4.1999998, which %g rounds to 4.2.
    if (!stream->Printf("\tnumber %g\n", static_cast<double>(kWrittenSceneVersion))) return -1;
    return stream->Printf("\t}\n") ? 0 : -1;
}
