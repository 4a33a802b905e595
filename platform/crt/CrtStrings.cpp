/*
 * Compares folded bytes up to the first difference or the terminator; "B" against "a" gives 98 -
 * 97 = 1.
 */
#include "platform/crt/CrtStrings.h"

namespace {

int32_t FoldedByte(char c) { return static_cast<unsigned char>(CrtFoldAscii(c)); }

}  // namespace

int32_t CrtStricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int32_t difference = FoldedByte(*a) - FoldedByte(*b);
        if (difference != 0 || *a == '\0') return difference;
    }
}
