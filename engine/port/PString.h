// Length-prefixed strings and their tokenizer.
//
// PString's buffer is at once a length-prefixed text (count byte, then the
// characters, as the toolbox library and resource formats use them) and a
// zero-terminated text (a 0 follows the characters). The count byte is
// min(length, 255) while the object keeps the true length, so a text longer
// than 255 characters stays whole for zero-terminated use; only the
// length-prefixed view is cut at 255.
//
// No operation throws. When a buffer cannot be allocated the string is left
// as it was (SetText, AssignLengthPrefixed and SetBytes also report it).
#pragma once

#include <cstdint>

class PString {
public:
    PString();                          // empty text, capacity 32
    explicit PString(int32_t capacity); // empty text, capacity + 2 zero bytes
    explicit PString(const char* text); // null: empty; capacity length + 2
    PString(const PString& other);      // capacity other's length + 2
    virtual ~PString();

    // Sets the text. A text not longer than the current length reuses the
    // buffer (capacity kept); a longer one gets a buffer of length + 2 bytes.
    // Null sets the empty text.
    void Assign(const char* text);
    // Sets the text in a fresh buffer of length + 2 bytes. Returns the
    // buffer (the count byte's address), or null when allocation failed.
    unsigned char* SetText(const char* text);
    // Sets the text from a length-prefixed text, in a fresh buffer of
    // count + 2 bytes. Null sets the empty text.
    void AssignLengthPrefixed(const unsigned char* text);
    // Sets the text to n bytes; a final 0 among them is taken as the
    // terminator, not as a character. False for null bytes, a negative n
    // or a failed allocation. The buffer is reused when it is large enough.
    bool SetBytes(const void* bytes, int32_t n);
    // Copies the other's text into a fresh buffer of its length + 2 bytes;
    // nothing for self-assignment.
    PString& operator=(const PString& other);

    // Address of the character at the 0-based index; an index outside the
    // text gives the last character's address (the count byte's for the
    // empty text).
    char* CharAt(int32_t index);
    // This text followed by the other's (or by text; null adds nothing).
    PString Concat(const PString& other) const;
    PString ConcatText(const char* text) const;
    // Adds the other's text at the end; returns the new length.
    int32_t Append(const PString& other);
    // Adds text at the end; nothing for null.
    void AppendText(const char* text);

    const unsigned char* LengthPrefixed() const { return buffer_; }
    const char* CString() const { return reinterpret_cast<const char*>(buffer_ + 1); }
    int32_t Length() const { return length_; }
    int32_t Capacity() const { return capacity_; }

private:
    // Replaces the buffer with a fresh one of bytes bytes holding the given
    // characters; false (nothing changed) when allocation fails.
    bool Replace(const char* characters, int32_t length, int32_t bytes);
    void SetLengthInPlace(int32_t length);

    unsigned char* buffer_ = nullptr;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
};

// 1 when both texts are equal (same length, same bytes), else 0.
int PStringEquals(const PString& a, const PString& b);
int PStringDiffers(const PString& a, const PString& b);

// Splits its text into tokens at delimiter characters.
class PStringTokenizer : public PString {
public:
    static constexpr int32_t kMaxTokenLength = 254;

    PStringTokenizer();  // capacity 255, position 0
    ~PStringTokenizer() override;

    // Next token: the characters from the position up to the next delimiter
    // or the end of the text (cut to kMaxTokenLength); the delimiters after it
    // are skipped. False when no character remains. A text that starts with a
    // delimiter yields an empty first token.
    bool NextToken(const char* delimiters);
    // NextToken, then the token copied to out (kMaxTokenLength + 1 bytes).
    bool NextTokenCopy(char* out, const char* delimiters);
    // Next token read as a number ("%f", "%d"); true when one value was read.
    // Integers out of range are clamped to the int32_t range.
    bool NextFloat(float* out, const char* delimiters);
    bool NextInt(int32_t* out, const char* delimiters);
    // Empties the token. An index inside the text becomes the position; any
    // other index makes the last character (0 for the empty text) the position.
    void SetPosition(int32_t index);

    const char* Token() const { return token_; }
    int32_t Position() const { return position_; }

private:
    int32_t position_ = 0;
    char token_[kMaxTokenLength + 1] = {};
};
