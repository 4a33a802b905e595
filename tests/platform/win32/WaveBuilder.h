// Builds RIFF and WAVE bytes for tests: chunks with true or false sizes,
// format records and sample data.
#pragma once

#include <cstdint>
#include <string>

namespace wave_builder {

inline void PutU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

inline constexpr uint32_t kTrueSize = 0xFFFFFFFEu;  // marker: the body's own size

// A chunk: id, size (the body's unless given), body, and a pad byte after an
// odd body when pad is set.
inline std::string Chunk(const char* id, const std::string& body, uint32_t size = kTrueSize, bool pad = true) {
    std::string out(id, 4);
    PutU32(out, size == kTrueSize ? static_cast<uint32_t>(body.size()) : size);
    out += body;
    if (pad && (body.size() & 1)) out += '\0';
    return out;
}

// A "RIFF" form of type form around chunks.
inline std::string Riff(const std::string& chunks, const char* form = "WAVE", uint32_t size = kTrueSize,
                        const char* id = "RIFF") {
    return Chunk(id, std::string(form, 4) + chunks, size, false);
}

// The 16-byte PCM format record (block alignment and tag may be given
// falsely).
inline std::string Format(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t blockAlign = 0,
                          uint32_t tag = 1) {
    if (blockAlign == 0) blockAlign = channels * (bits / 8);
    std::string out;
    PutU16(out, tag);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, bits);
    return out;
}

// The 40-byte extensible format record with a PCM (or other) sub-format.
inline std::string ExtensibleFormat(uint32_t channels, uint32_t rate, uint32_t bits, bool pcm = true) {
    std::string out = Format(channels, rate, bits, 0, 0xFFFE);
    PutU16(out, 22);
    PutU16(out, bits);
    PutU32(out, channels == 1 ? 0x4u : 0x3u);
    const unsigned char pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    for (unsigned char c : pcmGuid) out += static_cast<char>(c);
    if (!pcm) out[24] = 3;  // IEEE float
    return out;
}

// count bytes of data: byte i is i mod 251 (a pattern with no period of 2
// or 4, so a misplaced read shows).
inline std::string Pattern(uint32_t count) {
    std::string out(count, '\0');
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<char>(i % 251);
    return out;
}

// A whole PCM WAVE file with count frames of samples.
inline std::string PcmWave(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t count) {
    return Riff(Chunk("fmt ", Format(channels, rate, bits)) + Chunk("data", Pattern(count * channels * (bits / 8))));
}

}  // namespace wave_builder
