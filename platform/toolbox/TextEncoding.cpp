/*
 * Converts between Windows-1252 and UTF-8 one character at a time, with the Unicode code point as
 * the middle step. Both directions share one 32-entry table for the bytes 0x80-0x9F, indexed by
 * byte one way and searched by character the other; the remaining bytes equal their code point.
 */
#include "platform/toolbox/TextEncoding.h"

namespace {

constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Needs no four-byte form, because the highest character a byte maps to is 0x2122. For example
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

char32_t WindowsLatinToUnicode(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t(byte);
}

// Character 0x80 gives -1, because byte 0x80 stands for 0x20AC, while 0x81 is found in the table
// at its own number.
int32_t UnicodeToWindowsLatin(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return int32_t(character);
    for (int32_t i = 0; i < 32; ++i)
        if (kHighControls[i] == character) return 0x80 + i;
    return -1;
}

std::string WindowsLatinToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, WindowsLatinToUnicode(uint8_t(c)));
    return out;
}

bool Utf8ToWindowsLatin(std::string_view text, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = uint8_t(text[i]);
        char32_t c = 0;
        size_t extra = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F, extra = 1, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F, extra = 2, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07, extra = 3, minimum = 0x10000;
        } else {
            return false;
        }
        // Since i is below the size here, the subtraction cannot wrap.
        if (extra > text.size() - 1 - i) return false;  // cut short
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // For example C0 80 decodes to 0, below the two-byte minimum 0x80.
        if (c < minimum) return false;  // overlong form
        // Surrogates and values above 0x10FFFF need no test of their own, since neither has a byte
        // in the set.
        const int32_t byte = UnicodeToWindowsLatin(c);
        if (byte < 0) return false;
        out.push_back(char(byte));
        i += 1 + extra;
    }
    return true;
}
