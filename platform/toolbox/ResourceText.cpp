/*
 * Converts a ResourceFork to a line-based text and back. ParseResourceText runs a Parser over the
 * lines: Tokenize splits each into words and quoted texts, and Parser::Run collects blocks into
 * entries until their 'end'. FormatResourceText writes the same syntax, using a strings block only
 * where SplitStringList can account for every byte and hex lines otherwise. Quoted text is UTF-8
 * in the file but Windows-1252 bytes in the fork, so Quote and DecodeQuoted must stay inverses of
 * each other.
 */
#include "platform/toolbox/ResourceText.h"

#include "platform/toolbox/TextEncoding.h"

#include "base/ByteCursor.h"
#include "base/LocaleFreeNumbers.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kStringListType = MakeFourCharCode("STR#");
// Names and list entries are limited to what a one-byte length can tell.
constexpr size_t kMaxShortText = 255;
// The list's entry count is stored in two bytes.
constexpr size_t kMaxListEntries = 0xFFFF;
constexpr size_t kHexBytesPerLine = 16;

// The kind is kept beside the text so that a quoted "end" or "name" is not taken for the keyword.
enum class TokenKind { Word, DoubleQuoted, SingleQuoted };

struct Token {
    TokenKind kind = TokenKind::Word;
    std::string text;  // words: as written; quoted: the decoded bytes
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Decodes a quoted text that starts at line[at] (the quote); at moves past
// the closing quote.
bool DecodeQuoted(std::string_view line, size_t& at, std::string& out, std::string& message) {
    const char quote = line[at++];
    out.clear();
    // Collects characters as written, so that UTF-8 sequences of several bytes are converted
    // whole. Escapes bypass it and add their byte straight to out, which is how \x can give bytes
    // that no character stands for.
    std::string literal;
    auto flush = [&]() {
        std::string bytes;
        if (!Utf8ToWindowsLatin(literal, bytes)) {
            message = "text is not UTF-8 or has a character outside Windows-1252";
            return false;
        }
        out += bytes;
        literal.clear();
        return true;
    };
    while (at < line.size()) {
        const char c = line[at++];
        // An escaped quote never gets here, since the backslash branch consumes it; the other kind
        // of quote is an ordinary character.
        if (c == quote) return flush();
        if (c != '\\') {
            literal.push_back(c);
            continue;
        }
        // The pending characters must go out before the escaped byte, or the two would change
        // places.
        if (!flush()) return false;
        // A backslash as the last character of the line ends up as an unterminated text.
        if (at >= line.size()) break;
        const char e = line[at++];
        switch (e) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case '\'': out.push_back('\''); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x': {
                // The length is tested first, so neither digit is read past the end of the line.
                if (at + 2 > line.size() || HexValue(line[at]) < 0 || HexValue(line[at + 1]) < 0) {
                    message = "\\x needs two hex digits";
                    return false;
                }
                // \x4A gives 4 * 16 + 10 = 74, the letter J.
                out.push_back(char(HexValue(line[at]) * 16 + HexValue(line[at + 1])));
                at += 2;
                break;
            }
            default: message = std::string("unknown escape \\") + e; return false;
        }
    }
    message = "unterminated quoted text";
    return false;
}

// Splits one line into tokens. Blanks part them, but a quote also ends a word, so name"x" gives
// the word name and the quoted text x. A failure leaves the reason in message.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& message) {
    tokens.clear();
    size_t at = 0;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size()) return true;
        Token token;
        if (line[at] == '"' || line[at] == '\'') {
            token.kind = line[at] == '"' ? TokenKind::DoubleQuoted : TokenKind::SingleQuoted;
            if (!DecodeQuoted(line, at, token.text, message)) return false;
        } else {
            while (at < line.size() && !IsBlank(line[at]) && line[at] != '"' && line[at] != '\'')
                token.text.push_back(line[at++]);
        }
        tokens.push_back(std::move(token));
    }
}

// Reads a decimal number or one with 0x in front, either with an optional minus sign. Nothing is
// returned for quoted texts and for words with anything else in them.
std::optional<int64_t> ParseNumber(const Token& token) {
    if (token.kind != TokenKind::Word || token.text.empty()) return std::nullopt;
    std::string_view s = token.text;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is not taken as a prefix; it goes on as decimal and fails at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Twelve digits keep the sum within int64_t without a check at each step: the largest, twelve
    // hex Fs, is 2^48 - 1.
    if (s.empty() || s.size() > 12) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        int digit = HexValue(c);
        // HexValue also knows the letters, so the comparison with base is what refuses 1a as a
        // decimal number.
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

// Fills the caller's fork and error directly. One Parser serves one text, since line counts on
// from where it stands.
struct Parser {
    ResourceFork& fork;
    ResourceTextError& error;
    int line = 0;

    // The result is always false, so a caller can report and leave in one statement.
    bool Fail(std::string message) {
        error.line = line;
        error.message = std::move(message);
        return false;
    }

    // Both bounds are included; value is written only on success.
    bool Number(const Token& token, int64_t low, int64_t high, const char* what, int64_t& value) {
        std::optional<int64_t> n = ParseNumber(token);
        if (!n || *n < low || *n > high)
            return Fail(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        value = *n;
        return true;
    }

    // Reads "<id> [name "text"] [attributes n]" from tokens[first].
    bool Header(const std::vector<Token>& tokens, size_t first, ResourceEntry& entry) {
        int64_t value = 0;
        if (first >= tokens.size()) return Fail("resource id missing");
        if (!Number(tokens[first], -32768, 32767, "resource id", value)) return false;
        entry.id = int16_t(value);
        bool haveAttributes = false;
        // Goes by pairs of key and value, in either order and each at most once. hasName doubles
        // as the mark for a repeated name, while attributes needs a flag of its own because 0 is a
        // valid value.
        for (size_t i = first + 1; i < tokens.size(); i += 2) {
            const Token& key = tokens[i];
            // An odd token left at the end has no value; testing it here makes tokens[i + 1] valid
            // below.
            if (key.kind != TokenKind::Word || i + 1 >= tokens.size())
                return Fail("expected name \"text\" or attributes <number>");
            if (key.text == "name" && !entry.hasName) {
                if (tokens[i + 1].kind != TokenKind::DoubleQuoted) return Fail("the name is a quoted text");
                // Counted after decoding, so an é is one byte here though it takes two in the
                // text.
                if (tokens[i + 1].text.size() > kMaxShortText) return Fail("name longer than 255 bytes");
                entry.hasName = true;
                entry.name = tokens[i + 1].text;
            } else if (key.text == "attributes" && !haveAttributes) {
                if (!Number(tokens[i + 1], 0, 255, "attributes", value)) return false;
                entry.attributes = uint8_t(value);
                haveAttributes = true;
            } else {
                return Fail("unexpected or repeated '" + key.text + "'");
            }
        }
        return true;
    }

    // Appends one line of a resource block to data. Hex words and double-quoted texts may be
    // mixed: 0a1b "A" adds the bytes 0A 1B 41.
    bool Content(const std::vector<Token>& tokens, std::vector<uint8_t>& data) {
        for (const Token& token : tokens) {
            if (token.kind == TokenKind::DoubleQuoted) {
                data.insert(data.end(), token.text.begin(), token.text.end());
                continue;
            }
            // Pairs cannot be split by blanks: "0 a" is refused, not read as 0A.
            if (token.kind != TokenKind::Word || token.text.size() % 2 != 0)
                return Fail("expected hex byte pairs or a quoted text, got '" + token.text + "'");
            for (size_t k = 0; k < token.text.size(); k += 2) {
                int high = HexValue(token.text[k]), low = HexValue(token.text[k + 1]);
                if (high < 0 || low < 0) return Fail("'" + token.text + "' is not hex");
                data.push_back(uint8_t(high * 16 + low));
            }
        }
        return true;
    }

    // Goes through the text line by line, with block telling how a line is to be read. Headers
    // start a fresh entry, and only the 'end' of its block puts it into the fork. The first
    // failure stops the run with the line it was on.
    bool Run(std::string_view text) {
        enum class Block { None, Resource, Strings } block = Block::None;
        ResourceEntry entry;
        std::vector<std::string> entries;
        bool haveFileAttributes = false;
        std::vector<Token> tokens;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view raw = text.substr(at, end - at);
            // Steps over the line feed; after a last line without one, at passes the size and the
            // loop ends.
            at = end + 1;
            ++line;
            // Accepts files with CR LF line ends.
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            size_t first = 0;
            while (first < raw.size() && IsBlank(raw[first])) ++first;
            // A # starts a comment only as the first non-blank character, inside blocks as well;
            // further along the line it is ordinary text.
            if (first == raw.size() || raw[first] == '#') continue;

            std::string message;
            if (!Tokenize(raw, tokens, message)) return Fail(message);
            // The word must stand alone and unquoted, so a string list can hold the entry "end".
            const bool isEnd = tokens.size() == 1 && tokens[0].kind == TokenKind::Word && tokens[0].text == "end";

            if (block == Block::Resource) {
                if (isEnd) {
                    // Leaves entry moved from, which is harmless because each header assigns a new
                    // one before it is used again.
                    fork.entries.push_back(std::move(entry));
                    block = Block::None;
                } else if (!Content(tokens, entry.data)) {
                    return false;
                }
                continue;
            }
            if (block == Block::Strings) {
                if (isEnd) {
                    entry.data.clear();
                    // Builds the list as a two-byte count, high byte first, then a length byte
                    // before each text: "ab" and "c" become 00 02 02 61 62 01 63. The limits
                    // checked below as the lines came in keep these casts from losing bits.
                    entry.data.push_back(uint8_t(entries.size() >> 8));
                    entry.data.push_back(uint8_t(entries.size()));
                    for (const std::string& s : entries) {
                        entry.data.push_back(uint8_t(s.size()));
                        entry.data.insert(entry.data.end(), s.begin(), s.end());
                    }
                    fork.entries.push_back(std::move(entry));
                    block = Block::None;
                    continue;
                }
                if (tokens.size() != 1 || tokens[0].kind != TokenKind::DoubleQuoted)
                    return Fail("a string list holds one quoted text per line");
                if (tokens[0].text.size() > kMaxShortText) return Fail("list entry longer than 255 bytes");
                // Tested before the entry is added, so the count never passes 65535.
                if (entries.size() >= kMaxListEntries) return Fail("more than 65535 list entries");
                entries.push_back(tokens[0].text);
                continue;
            }

            // There is at least one token here, because blank lines were skipped above.
            const Token& keyword = tokens[0];
            if (keyword.kind != TokenKind::Word) return Fail("expected a statement");
            if (keyword.text == "file-attributes") {
                int64_t value = 0;
                // A flag is needed, as a value of 0 could not be told from none given.
                if (haveFileAttributes) return Fail("file-attributes given twice");
                if (tokens.size() != 2) return Fail("file-attributes takes one number");
                if (!Number(tokens[1], 0, 0xFFFF, "file attributes", value)) return false;
                fork.fileAttributes = uint16_t(value);
                haveFileAttributes = true;
            } else if (keyword.text == "resource") {
                entry = ResourceEntry{};
                if (tokens.size() < 2 || tokens[1].kind != TokenKind::SingleQuoted || tokens[1].text.size() != 4)
                    return Fail("resource type must be four characters in single quotes");
                const std::string& t = tokens[1].text;
                // The first character becomes the highest byte: 'ABCD' gives 0x41424344.
                // FormatResourceText takes the type apart in the same order.
                entry.type = LoadU32(reinterpret_cast<const uint8_t*>(t.data()), ByteOrder::Big);
                if (!Header(tokens, 2, entry)) return false;
                block = Block::Resource;
            } else if (keyword.text == "strings") {
                entry = ResourceEntry{};
                entry.type = kStringListType;
                entries.clear();
                if (!Header(tokens, 1, entry)) return false;
                block = Block::Strings;
            } else if (keyword.text == "end") {
                return Fail("'end' outside a block");
            } else {
                return Fail("unknown statement '" + keyword.text + "'");
            }
        }
        // line still stands at the last line of the text, so that is the one the error names.
        if (block != Block::None) return Fail("block not closed with 'end'");
        return true;
    }
};

// Picks bytes that would be invisible or ambiguous as characters: controls, the no-break space,
// the soft hyphen, and bytes from 0x80 up that Windows-1252 maps to a control. 0x80 is the euro
// sign, U+20AC, and so stays a character.
bool NeedsEscape(uint8_t b) {
    return b < 0x20 || b == 0x7F || (b >= 0x80 && WindowsLatinToUnicode(b) < 0xA0) || b == 0xA0 || b == 0xAD;
}

// Writes bytes so that DecodeQuoted gives the same ones back. Only the quote in use is escaped: an
// apostrophe stays as it is between double quotes.
std::string Quote(std::string_view bytes, char quote) {
    std::string out(1, quote);
    char hex[8];
    for (char c : bytes) {
        const auto b = uint8_t(c);
        if (c == '\\' || c == quote) {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (NeedsEscape(b)) {
            FormatText(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            // One byte at a time is enough, since each Windows-1252 character is a single byte.
            out += WindowsLatinToUtf8(std::string_view(&c, 1));
        }
    }
    out.push_back(quote);
    return out;
}

// The entries of a 'STR#' resource whose bytes are exactly a string list.
bool SplitStringList(const std::vector<uint8_t>& data, std::vector<std::string_view>& entries) {
    entries.clear();
    // Too short for the count, so not a list at all.
    if (data.size() < 2) return false;
    const size_t count = LoadU16(data.data(), ByteOrder::Big);
    size_t at = 2;
    for (size_t i = 0; i < count; ++i) {
        // The first test guards the reading of the length byte, the second the text behind it. An
        // entry may end exactly at the end of the data.
        if (at >= data.size() || at + 1 + data[at] > data.size()) return false;
        // The views point into data and last only as long as it is neither changed nor freed.
        entries.emplace_back(reinterpret_cast<const char*>(data.data()) + at + 1, data[at]);
        at += 1 + size_t{data[at]};
    }
    // Bytes after the last entry would be lost in a strings block, so their presence sends the
    // resource to the hex form.
    return at == data.size();
}

// Writes what Parser::Header reads, starting with the id. Attributes of 0 are left out.
std::string HeaderSuffix(const ResourceEntry& entry) {
    std::string out(" ");
    out += std::to_string(entry.id);
    if (entry.hasName) {
        out += " name ";
        out += Quote(entry.name, '"');
    }
    if (entry.attributes != 0) {
        char hex[8];
        FormatText(hex, sizeof hex, "0x%02x", entry.attributes);
        out += std::string(" attributes ") + hex;
    }
    return out + "\n";
}

}  // namespace

bool ParseResourceText(std::string_view text, ResourceFork& fork, ResourceTextError& error) {
    fork = ResourceFork{};
    error = ResourceTextError{};
    Parser parser{fork, error};
    if (parser.Run(text)) return true;
    // Drops the entries finished before the failure, so the caller gets either the whole fork or
    // an empty one; error keeps its line and message.
    fork = ResourceFork{};
    return false;
}

std::string FormatResourceText(const ResourceFork& fork) {
    std::string out;
    char buffer[16];
    if (fork.fileAttributes != 0) {
        FormatText(buffer, sizeof buffer, "0x%04x", fork.fileAttributes);
        out += std::string("file-attributes ") + buffer + "\n";
    }
    std::vector<std::string_view> entries;
    for (const ResourceEntry& entry : fork.entries) {
        // Puts a blank line between blocks, which the parser skips; the first block gets none
        // unless file attributes come before it.
        if (!out.empty()) out += "\n";
        // The type alone does not decide: a string list with damaged or extra bytes falls through
        // to the hex form, which holds any data.
        if (entry.type == kStringListType && SplitStringList(entry.data, entries)) {
            out += "strings" + HeaderSuffix(entry);
            for (std::string_view s : entries) out += "  " + Quote(s, '"') + "\n";
            out += "end\n";
            continue;
        }
        const char type[4] = {char(entry.type >> 24), char(entry.type >> 16), char(entry.type >> 8), char(entry.type)};
        out += "resource " + Quote(std::string_view(type, 4), '\'') + HeaderSuffix(entry);
        // Twenty bytes give a line of 16 and a line of 4. A resource without data gets no line at
        // all, and the parser reads that back as empty.
        for (size_t i = 0; i < entry.data.size(); i += kHexBytesPerLine) {
            out += " ";
            for (size_t k = i; k < entry.data.size() && k < i + kHexBytesPerLine; ++k) {
                FormatText(buffer, sizeof buffer, " %02x", entry.data[k]);
                out += buffer;
            }
            out += "\n";
        }
        out += "end\n";
    }
    return out;
}
