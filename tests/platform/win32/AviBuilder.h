// Builds AVI files for tests: a video stream of given frames (and, if
// asked, an audio stream before it), with an "idx1" index or without, the
// frames loose in "movi" or in "rec " lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/win32/WaveBuilder.h"

namespace avi_builder {

using wave_builder::Chunk;
using wave_builder::PutU16;
using wave_builder::PutU32;

enum class Index { Relative, Absolute, None };

struct Video {
    int32_t width = 2;
    int32_t height = 2;  // negative: top-down
    uint16_t bits = 24;
    uint32_t compression = 0;  // BI_RGB
    uint32_t clrUsed = 0;
    std::string palette;  // 4 bytes an entry (blue, green, red, 0)
    uint32_t scale = 1;
    uint32_t rate = 25;
    uint32_t length = 0xFFFFFFFF;       // strh dwLength; all: the frames' count
    uint32_t totalFrames = 0xFFFFFFFF;  // avih dwTotalFrames; all: the frames' count
    std::vector<std::string> frames;    // each frame chunk's data
    Index index = Index::Relative;
    bool audioFirst = false;  // an audio stream numbered 0, the video 1
    bool records = false;     // the frames inside "rec " lists
    bool video = true;        // false: the audio stream only
};

inline std::string List(const char* type, const std::string& body) { return Chunk("LIST", std::string(type, 4) + body); }

inline std::string BitmapHeader(const Video& v) {
    std::string out;
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(v.width));
    PutU32(out, static_cast<uint32_t>(v.height));
    PutU16(out, 1);
    PutU16(out, v.bits);
    PutU32(out, v.compression);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, v.clrUsed);
    PutU32(out, 0);
    return out + v.palette;
}

inline std::string StreamHeader(const char* type, uint32_t scale, uint32_t rate, uint32_t length) {
    std::string out(type, 4);
    out += std::string(4, '\0');  // handler
    PutU32(out, 0);               // flags
    PutU32(out, 0);               // priority, language
    PutU32(out, 0);               // initial frames
    PutU32(out, scale);
    PutU32(out, rate);
    PutU32(out, 0);  // start
    PutU32(out, length);
    for (int i = 0; i < 5; ++i) PutU32(out, 0);  // buffer, quality, sample size, frame rectangle
    return out;
}

inline std::string Avi(const Video& v) {
    const auto count = static_cast<uint32_t>(v.frames.size());
    std::string avih;
    PutU32(avih, 40000);  // microseconds per frame
    PutU32(avih, 0);
    PutU32(avih, 0);
    PutU32(avih, 0x10);  // has an index
    PutU32(avih, v.totalFrames == 0xFFFFFFFF ? count : v.totalFrames);
    PutU32(avih, 0);
    PutU32(avih, (v.audioFirst ? 1u : 0u) + (v.video ? 1u : 0u));
    PutU32(avih, 0);
    PutU32(avih, static_cast<uint32_t>(v.width));
    PutU32(avih, static_cast<uint32_t>(v.height < 0 ? -v.height : v.height));
    avih += std::string(16, '\0');

    std::string streams;
    if (v.audioFirst) streams += List("strl", Chunk("strh", StreamHeader("auds", 1, 8000, 8)) + Chunk("strf", "xxxxxxxxxxxxxxxx"));
    if (v.video) {
        streams += List("strl", Chunk("strh", StreamHeader("vids", v.scale, v.rate,
                                                           v.length == 0xFFFFFFFF ? count : v.length)) +
                                    Chunk("strf", BitmapHeader(v)));
    }
    const std::string hdrl = List("hdrl", Chunk("avih", avih) + streams);

    const std::string id = v.audioFirst ? "01db" : "00db";
    std::string movi = "movi";
    std::string idx1;
    auto addIndex = [&idx1](const std::string& chunkId, uint32_t offset, uint32_t size) {
        idx1 += chunkId;
        PutU32(idx1, 0x10);
        PutU32(idx1, offset);
        PutU32(idx1, size);
    };
    // Offsets: from the "movi" form type (relative) or the file's start
    // (12 bytes of "RIFF" header, then hdrl, then 8 of the "movi" header).
    const uint32_t moviFormType = 12 + static_cast<uint32_t>(hdrl.size()) + 8;
    for (const std::string& frame : v.frames) {
        std::string chunks;
        if (v.audioFirst) chunks += Chunk("00wb", "ab");
        const uint32_t inner = static_cast<uint32_t>(chunks.size()) + (v.records ? 12u : 0u);
        chunks += Chunk(id.c_str(), frame);
        const uint32_t at = static_cast<uint32_t>(movi.size()) + inner;
        if (v.audioFirst) addIndex("00wb", static_cast<uint32_t>(movi.size()) + (v.records ? 12u : 0u), 2);
        addIndex(id, v.index == Index::Absolute ? moviFormType + at : at, static_cast<uint32_t>(frame.size()));
        movi += v.records ? List("rec ", chunks) : chunks;
    }
    std::string body = hdrl + Chunk("LIST", movi);
    if (v.index != Index::None) body += Chunk("idx1", idx1);
    return wave_builder::Riff(body, "AVI ");
}

}  // namespace avi_builder
