/*
 * Copies, joins, compares and converts strings that start with a count byte and carry no
 * terminator. The two appends share a helper and differ in their limit; the two name copies share
 * another and differ in what they return. Destination sizes are never passed in, so the caller
 * must provide the room.
 */
#include "engine/port/PStrRoutines.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/ToolboxText.h"

namespace {

void AppendUpTo(unsigned char* destination, const unsigned char* source, int32_t limit) {
    if (!destination || !source) return;
    const int32_t have = destination[0];
    // With 250 characters held, 10 to add and a limit of 254, 4 are copied. A destination already
    // at or over the limit gives n of 0 or less and stays as it is.
    const int32_t n = std::min<int32_t>(source[0], limit - have);
    if (n <= 0) return;
    std::memmove(destination + 1 + have, source + 1, static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(have + n);
}

unsigned char* CopyNameChars(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return nullptr;
    const int32_t n = std::min<int32_t>(source[0], kPStrNameMaxChars);
    std::memmove(destination + 1, source + 1, static_cast<size_t>(n));
    // A 40-character name is cut to 32 and the answer is destination + 33; bytes from there on
    // keep their old values.
    destination[0] = static_cast<unsigned char>(n);
    return destination + 1 + n;
}

// Copies source into destination (when they differ) and converts the
// characters in place with convert; the count becomes its answer.
template <typename Convert>
void ConvertPString(const unsigned char* source, unsigned char* destination, Convert convert) {
    if (!source || !destination) return;
    if (source != destination) PStrAssign(destination, source);
    char* text = reinterpret_cast<char*>(destination + 1);
    const int16_t n = convert(text, destination[0]);
    // The clamp makes the answer fit the count byte: -1 is stored as 0 and 300 as 255.
    destination[0] = static_cast<unsigned char>(std::clamp<int32_t>(n, 0, kPStrMaxChars));
}

}  // namespace

int32_t PStrCopy(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return 0;
    const int32_t n = source[0];
    std::memmove(destination, source, static_cast<size_t>(n + 1));
    // An empty source still answers 1 for its count byte, so 0 means a null argument.
    return n + 1;
}

void PStrAssign(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return;
    // The count is saved first because, with destination one byte before source, the move
    // overwrites source[0]. It is stored last because, with destination one byte after source, it
    // lands on the first character.
    const unsigned char n = source[0];
    std::memmove(destination + 1, source + 1, n);
    destination[0] = n;
}

void PStrAppend(unsigned char* destination, const unsigned char* source) {
    AppendUpTo(destination, source, kPStrAppendMaxChars);
}

void PStrAppendUnchecked(unsigned char* destination, const unsigned char* source) {
    AppendUpTo(destination, source, kPStrMaxChars);
}

unsigned char* PStrCopyName(unsigned char* destination, const unsigned char* source) {
    return CopyNameChars(destination, source);
}

void PStrCopyName2(unsigned char* destination, const unsigned char* source) { CopyNameChars(destination, source); }

int32_t PStrEqual(const unsigned char* a, const unsigned char* b) {
    if (!a || !b) return 0;
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0 ? 1 : 0;
}

void PStrConvertIn(const unsigned char* source, unsigned char* destination) {
    ConvertPString(source, destination,
                   [](char* text, int32_t n) { return ToolboxConvertTextIn(text, text, n); });
}

void PStrConvertOut(const unsigned char* source, unsigned char* destination) {
    ConvertPString(source, destination, [](char* text, int32_t n) {
        return ToolboxConvertText(text, text, n, kConvertTextForWindows);
    });
}
