#include "host/MapPictures.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/EngineReports.h"
#include "platform/host/GString.h"
#include "platform/pictures/BmpPicture.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Handle.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32WholeFile.h"

namespace {

// Enough for the largest header looked at (a BMP's file and info headers).
constexpr size_t kHeadBytes = 54;
// JPEG files may carry a few bytes after their end marker.
constexpr size_t kTailBytes = 64;

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr uint8_t kTiffLittle[] = {'I', 'I', 42, 0};
constexpr uint8_t kTiffBig[] = {'M', 'M', 0, 42};
constexpr uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
constexpr uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr uint8_t kBmp[] = {'B', 'M'};

constexpr const char* kPictureExtensions[] = {"bmp", "tif", "tiff", "jpg", "jpeg", "png", "gif"};

// An open file, closed on every way out.
class OpenFile {
public:
    explicit OpenFile(const char* path)
        : handle_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~OpenFile() {
        if (Open()) CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Exactly count bytes at offset into out.
    bool ReadAt(uint64_t offset, uint8_t* out, size_t count) const {
        auto high = static_cast<int32_t>(offset >> 32);
        const uint32_t low =
            SetFilePointer(handle_, static_cast<int32_t>(static_cast<uint32_t>(offset)), &high, FILE_BEGIN);
        if ((low | uint64_t{static_cast<uint32_t>(high)} << 32) != offset) return false;
        uint32_t done = 0;
        return ReadFile(handle_, out, static_cast<uint32_t>(count), &done, nullptr) && done == count;
    }

private:
    HANDLE handle_;
};

template <size_t N>
bool Starts(const uint8_t* bytes, size_t size, const uint8_t (&signature)[N]) {
    return size >= N && std::memcmp(bytes, signature, N) == 0;
}

// The first bytes, shorter than the signature, are its beginning.
template <size_t N>
bool StartsCut(const uint8_t* bytes, size_t size, const uint8_t (&signature)[N]) {
    return size < N && std::memcmp(bytes, signature, size) == 0;
}

uint32_t Little32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Big32(const uint8_t* p) {
    return uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
}
uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[1] | p[0] << 8); }

bool NamesPictureKind(std::string_view path) {
    const size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string_view::npos || path[dot] != '.') return false;
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), extension) !=
           std::end(kPictureExtensions);
}

// File and info headers, then the rows of an uncompressed picture: the
// checks every reader of bitmap files makes.
MapPictureFault CheckBmp(const uint8_t* head, size_t headSize, uint64_t size) {
    BmpHeader header;
    switch (ParseBmpHeader(head, headSize, size, &header).status) {
        case PictureStatus::Ok: return MapPictureFault::None;
        case PictureStatus::Cut: return MapPictureFault::Truncated;
        default: return MapPictureFault::Malformed;
    }
}

// The header's first directory: its entry count and entries lie in the file.
MapPictureFault CheckTiff(const OpenFile& file, const uint8_t* head, size_t headSize, uint64_t size) {
    if (headSize < 8) return MapPictureFault::Truncated;
    const bool little = head[0] == 'I';
    const uint32_t directory = little ? Little32(head + 4) : Big32(head + 4);
    if (directory < 8) return MapPictureFault::Malformed;
    uint8_t count[2];
    if (uint64_t{directory} + 2 > size) return MapPictureFault::Truncated;
    if (!file.ReadAt(directory, count, 2)) return MapPictureFault::Unreadable;
    const uint16_t entries = little ? Little16(count) : Big16(count);
    if (entries == 0) return MapPictureFault::Malformed;
    return uint64_t{directory} + 2 + 12 * uint64_t{entries} + 4 > size ? MapPictureFault::Truncated
                                                                       : MapPictureFault::None;
}

}  // namespace

MapPictureFault CheckMapPicture(const char* winPath) {
    Win32PathFacts facts;
    if (!winPath || !*winPath || !Win32GetPathFacts(winPath, &facts) || facts.kind != Win32PathKind::File)
        return MapPictureFault::Missing;
    if (facts.size == 0) return MapPictureFault::Truncated;
    const OpenFile file(winPath);
    if (!file.Open()) return MapPictureFault::Unreadable;
    const uint64_t size = facts.size;
    uint8_t head[kHeadBytes];
    const size_t headSize = static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes));
    uint8_t tail[kTailBytes];
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kTailBytes));
    if (!file.ReadAt(0, head, headSize) || !file.ReadAt(size - tailSize, tail, tailSize))
        return MapPictureFault::Unreadable;

    if (Starts(head, headSize, kPngSignature)) {
        // The signature, the header chunk (length 13) and the end chunk.
        if (size < sizeof kPngSignature + 25) return MapPictureFault::Truncated;
        if (Big32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return MapPictureFault::Malformed;
        if (size < sizeof kPngSignature + 25 + sizeof kPngEnd ||
            std::memcmp(tail + tailSize - sizeof kPngEnd, kPngEnd, sizeof kPngEnd) != 0)
            return MapPictureFault::Truncated;
        return MapPictureFault::None;
    }
    if (Starts(head, headSize, kTiffLittle) || Starts(head, headSize, kTiffBig))
        return CheckTiff(file, head, headSize, size);
    if (Starts(head, headSize, kJpegStart)) {
        // The end marker: it cannot stand inside the coded data.
        for (size_t i = tailSize; i-- > 1;)
            if (tail[i - 1] == 0xFF && tail[i] == 0xD9) return MapPictureFault::None;
        return MapPictureFault::Truncated;
    }
    if (Starts(head, headSize, kGif87) || Starts(head, headSize, kGif89))
        return size < 14 || tail[tailSize - 1] != 0x3B ? MapPictureFault::Truncated : MapPictureFault::None;
    if (Starts(head, headSize, kBmp)) return CheckBmp(head, headSize, size);
    for (const bool cut : {StartsCut(head, headSize, kPngSignature), StartsCut(head, headSize, kTiffLittle),
                           StartsCut(head, headSize, kTiffBig), StartsCut(head, headSize, kJpegStart),
                           StartsCut(head, headSize, kGif87), StartsCut(head, headSize, kGif89)})
        if (cut) return MapPictureFault::Truncated;
    return NamesPictureKind(winPath) ? MapPictureFault::Malformed : MapPictureFault::None;
}

std::string MapPictureFaultText(MapPictureFault fault, const char* winPath) {
    const char* what = nullptr;
    switch (fault) {
        case MapPictureFault::None: return {};
        case MapPictureFault::Missing: what = "file not found"; break;
        case MapPictureFault::Unreadable: what = "file cannot be read"; break;
        case MapPictureFault::Truncated: what = "file is truncated"; break;
        case MapPictureFault::Malformed: what = "not a valid picture"; break;
    }
    // Named as the engine names the files it opens: by the full Windows
    // path the mapping took (a record may start with the Voriz folder as the
    // host gave it), which a program that shows the text maps to the host
    // path as it maps every engine path of a message.
    std::string full;
    const char* named = winPath && Win32FullPath(winPath, &full) ? full.c_str() : winPath ? winPath : "";
    // GString formats: std::string formatting would bring a unique symbol
    // into the module (EngineReports.cpp).
    return GString::Format("Can't load map picture '%s': %s.", named, what).str;
}

void MapPictureReports::Check(const char* winPath) {
    EngineReportObserver* observer = CurrentEngineReportObserver();
    if (!observer || !winPath || !*winPath || !seen_.insert(winPath).second) return;
    const std::string text = MapPictureFaultText(CheckMapPicture(winPath), winPath);
    if (!text.empty()) observer->Report(text);
}
