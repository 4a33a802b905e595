/*
 * Opens AVI files for reading, builds a table of where the video frames lie, and hands out single
 * uncompressed frames as packed bitmaps. AVIFileOpenA does the parsing once: ReadMovie reads the
 * headers, picks the first video stream, then fills the frame table from the index or by walking
 * the movie data. File, stream and frame-reader records are separate handles that share one
 * Win32AviMovie, so the mmio file closes when the last of them is gone. Callers go from file to
 * stream to frame reader, and each picture is read from disk when it is asked for.
 */
#include "platform/win32/Win32Avi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/ByteCursor.h"
#include "platform/win32/Win32AviTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Mmio.h"
#include "platform/win32/Win32State.h"

namespace {

constexpr FOURCC kAviForm = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kHeaderList = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kMainHeader = mmioFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC kStreamList = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kStreamHeader = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kStreamFormat = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kMovieList = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kRecordList = mmioFOURCC('r', 'e', 'c', ' ');
constexpr FOURCC kIndex = mmioFOURCC('i', 'd', 'x', '1');

// These sizes are minimums for the chunks: a longer "avih", "strh" or "strf" is accepted, a
// shorter one is not used.
constexpr uint32_t kMainHeaderBytes = 40;    // through dwHeight
constexpr uint32_t kStreamHeaderBytes = 36;  // through dwLength
constexpr uint32_t kBitmapHeaderBytes = 40;
constexpr uint32_t kIndexEntryBytes = 16;
// The index is read in blocks of 4096 * 16 = 65536 bytes, so the buffer stays small whatever size
// the index chunk claims.
constexpr uint32_t kIndexBlockEntries = 4096;
constexpr uint32_t kAviChunkHeaderBytes = 8;
constexpr uint32_t kMaxPaletteEntries = 256;
// Two-digit stream numbers address the data chunks.
constexpr uint32_t kMaxAddressedStreams = 100;

Win32MultimediaState& AviMultimedia() { return Win32CurrentState().multimedia; }

// Reads exactly count bytes at offset.
bool ReadExact(HMMIO file, uint32_t offset, void* buffer, uint32_t count) {
    // The mmio calls take signed 32-bit values; a larger offset or count would turn negative in
    // the casts below.
    if (offset > 0x7FFFFFFFu || count > 0x7FFFFFFFu) return false;
    if (mmioSeek(file, static_cast<int32_t>(offset), kMmioSeekFromStart) < 0) return false;
    // A short read counts as failure, so callers never parse bytes that were not filled in.
    return mmioRead(file, static_cast<char*>(buffer), static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

// The chunk id of the frames of stream number, compressed or not.
bool IsFrameChunk(FOURCC id, uint32_t number) {
    // Stream 7 gives "07" and stream 12 gives "12". Numbers of 100 and up would not yield two
    // digits; ReadStreams never picks such a stream.
    const char tens = static_cast<char>('0' + number / 10), ones = static_cast<char>('0' + number % 10);
    return id == mmioFOURCC(tens, ones, 'd', 'b') || id == mmioFOURCC(tens, ones, 'd', 'c');
}

// Bytes of one row of bits: whole 32-bit words.
uint64_t RowBytes(int64_t width, uint32_t bits) { return ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4; }

}  // namespace

// What an open file holds: its headers, the video stream's format and where
// its frames are. Streams and frame readers share it with the file.
struct Win32AviMovie {
    // Owned by this object; stays null when the open fails, which the destructor allows for.
    HMMIO file = nullptr;
    AVIFILEINFOA info;
    bool hasVideo = false;
    uint32_t videoNumber = 0;  // the video stream's number in the file
    BITMAPINFOHEADER format;
    std::vector<RGBQUAD> palette;   // as many entries as the file gives, at most 256
    // The position passed to AVIStreamGetFrame indexes this table directly. An offset the index
    // names twice is kept twice, so repeated frames keep their place.
    std::vector<uint32_t> frames;   // file offsets of the frame chunks' headers
    uint32_t movieStart = 0;        // the "movi" list's data ...
    uint32_t movieEnd = 0;          // ... and its end

    // The count goes up before the file is opened, and the destructor takes it down again, so a
    // failed open leaves it balanced.
    Win32AviMovie() { ++AviMultimedia().aviOpenFiles; }
    ~Win32AviMovie() {
        if (file) mmioClose(file, 0);
        if (AviMultimedia().aviOpenFiles > 0) --AviMultimedia().aviOpenFiles;
    }
    // A copy would close the same mmio handle a second time and lower the open count twice.
    Win32AviMovie(const Win32AviMovie&) = delete;
    Win32AviMovie& operator=(const Win32AviMovie&) = delete;
};

struct Win32AviFileRecord : Win32Object {
    std::shared_ptr<Win32AviMovie> movie;
    // Starts at 1 for the caller that receives the handle; Release counts it down.
    uint32_t references = 1;
};

struct Win32AviStreamRecord : Win32Object {
    std::shared_ptr<Win32AviMovie> movie;
    uint32_t references = 1;
};

// Has no reference count, unlike the file and stream records: one AVIStreamGetFrameClose ends it.
struct Win32AviFrameRecord : Win32Object {
    std::shared_ptr<Win32AviMovie> movie;
    uint64_t pictureBytes = 0;
    uint64_t rowBytes = 0;
    // Entries in the colour table of the packed bitmap; stays 0 above 8 bits, where the bits
    // follow the header directly.
    uint32_t colours = 0;
    std::vector<uint8_t> packed;  // header, colour table and bits of the last frame
};

namespace {

template <typename Record>
Record* FindAvi(void* handle) {
    // The cast also checks the kind of handle: a stream handle given to a file call yields null
    // instead of being read as a file record.
    return handle ? dynamic_cast<Record*>(Win32FindObject(static_cast<HANDLE>(handle))) : nullptr;
}

// "avih": size and, failing a video stream, timing.
bool ReadMainHeader(Win32AviMovie& movie, const MMCKINFO& headerList) {
    MMCKINFO chunk;
    chunk.ckid = kMainHeader;
    if (mmioDescend(movie.file, &chunk, &headerList, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
    if (chunk.cksize < kMainHeaderBytes) return false;
    uint8_t bytes[kMainHeaderBytes];
    if (!ReadExact(movie.file, chunk.dwDataOffset, bytes, sizeof bytes)) return false;
    ByteCursor cursor(bytes, sizeof bytes, ByteOrder::Little);
    AVIFILEINFOA& info = movie.info;
    const uint32_t microsecondsPerFrame = cursor.U32();
    info.dwMaxBytesPerSec = cursor.U32();
    cursor.Skip(4);  // padding granularity
    info.dwFlags = cursor.U32();
    info.dwLength = cursor.U32();
    cursor.Skip(4);  // initial frames
    info.dwStreams = cursor.U32();
    info.dwSuggestedBufferSize = cursor.U32();
    info.dwWidth = cursor.U32();
    info.dwHeight = cursor.U32();
    // Rate divided by scale is frames per second: 40000 microseconds per frame gives 1000000 /
    // 40000 = 25. ReadStreams replaces both values when it finds a video stream.
    info.dwScale = microsecondsPerFrame;
    info.dwRate = 1000000;
    info.dwCaps = AVIFILECAPS_CANREAD;
    // Four bytes, so the terminating zero is copied as well.
    std::memcpy(info.szFileType, "AVI", 4);
    mmioAscend(movie.file, &chunk, 0);
    return cursor.Ok();
}

// "strf" of the video stream: the bitmap header and its palette.
bool ReadVideoFormat(Win32AviMovie& movie, const MMCKINFO& streamList) {
    MMCKINFO chunk;
    chunk.ckid = kStreamFormat;
    if (mmioDescend(movie.file, &chunk, &streamList, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
    if (chunk.cksize < kBitmapHeaderBytes) return false;
    uint8_t bytes[kBitmapHeaderBytes];
    if (!ReadExact(movie.file, chunk.dwDataOffset, bytes, sizeof bytes)) return false;
    ByteCursor cursor(bytes, sizeof bytes, ByteOrder::Little);
    BITMAPINFOHEADER& format = movie.format;
    format.biSize = cursor.U32();
    format.biWidth = cursor.I32();
    format.biHeight = cursor.I32();
    format.biPlanes = cursor.U16();
    format.biBitCount = cursor.U16();
    format.biCompression = cursor.U32();
    format.biSizeImage = cursor.U32();
    format.biXPelsPerMeter = cursor.I32();
    format.biYPelsPerMeter = cursor.I32();
    format.biClrUsed = cursor.U32();
    format.biClrImportant = cursor.U32();
    // The palette follows the header (biSize bytes, at least 40) inside the
    // chunk; only what is there is read.
    const uint32_t headerBytes = std::max(format.biSize, kBitmapHeaderBytes);
    // The size comparison also keeps the unsigned subtraction below from wrapping. A chunk of 104
    // bytes with a 40-byte header gives (104 - 40) / 4 = 16 entries.
    if (format.biBitCount <= 8 && headerBytes < chunk.cksize) {
        const uint32_t present = std::min((chunk.cksize - headerBytes) / 4, kMaxPaletteEntries);
        uint8_t table[kMaxPaletteEntries * 4];
        // A failed palette read does not reject the stream; the palette stays empty and
        // AVIStreamGetFrame then supplies black entries.
        if (present > 0 && ReadExact(movie.file, chunk.dwDataOffset + headerBytes, table, present * 4)) {
            movie.palette.resize(present);
            for (uint32_t i = 0; i < present; ++i) {
                movie.palette[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
            }
        }
    }
    return cursor.Ok();
}

// The "strl" lists: the first video stream's timing and format.
bool ReadStreams(Win32AviMovie& movie, const MMCKINFO& headerList) {
    // ReadMainHeader has moved the file position, so the search restarts at the first chunk of
    // "hdrl", just past its 4-byte list type.
    mmioSeek(movie.file, static_cast<int32_t>(headerList.dwDataOffset + 4), kMmioSeekFromStart);
    MMCKINFO list;
    list.fccType = kStreamList;
    // Each "strl" list advances the number, video or not, because chunk ids count all streams:
    // with sound first and video second, the video is number 1 and its frames are "01db" or
    // "01dc".
    for (uint32_t number = 0; mmioDescend(movie.file, &list, &headerList, MMIO_FINDLIST) == MMSYSERR_NOERROR;
         ++number) {
        MMCKINFO header;
        header.ckid = kStreamHeader;
        uint8_t bytes[kStreamHeaderBytes];
        // Once a video stream has been taken, later lists are merely stepped over. A list whose
        // "strh" is absent or too short is skipped without failing the file.
        if (!movie.hasVideo && number < kMaxAddressedStreams &&
            mmioDescend(movie.file, &header, &list, MMIO_FINDCHUNK) == MMSYSERR_NOERROR &&
            header.cksize >= kStreamHeaderBytes && ReadExact(movie.file, header.dwDataOffset, bytes, sizeof bytes)) {
            ByteCursor cursor(bytes, sizeof bytes, ByteOrder::Little);
            if (cursor.U32() == streamtypeVIDEO) {
                cursor.Skip(16);  // handler, flags, priority, language, initial frames
                const uint32_t scale = cursor.U32();
                const uint32_t rate = cursor.U32();
                cursor.Skip(4);  // start
                const uint32_t length = cursor.U32();
                // Back to the start of this list, since looking up and reading "strh" moved the
                // position; "strf" is thus found wherever it stands in the list.
                mmioSeek(movie.file, static_cast<int32_t>(list.dwDataOffset + 4), kMmioSeekFromStart);
                // An unreadable format fails the whole open. The video flag is set only
                // afterwards, so a movie with hasVideo always has its format filled in.
                if (!ReadVideoFormat(movie, list)) return false;
                movie.hasVideo = true;
                movie.videoNumber = number;
                movie.info.dwScale = scale;
                movie.info.dwRate = rate;
                movie.info.dwLength = length;
            }
        }
        mmioAscend(movie.file, &list, 0);
        // The structure is both search key and result of mmioDescend, so the key is set again
        // before the next search.
        list.fccType = kStreamList;
    }
    return true;
}

// Keeps a frame chunk whose header lies at offset, when it lies inside
// "movi".
void AddFrame(Win32AviMovie& movie, uint64_t offset, uint64_t size) {
    // The sum is made in 64 bits so that a huge size from the index cannot wrap past the check.
    // With "movi" data from 1000 to 2000, a header at 1500 fits with size 492 (1500 + 8 + 492 =
    // 2000) but not with 493.
    if (offset < movie.movieStart || offset + kAviChunkHeaderBytes + size > movie.movieEnd) return;
    movie.frames.push_back(static_cast<uint32_t>(offset));
}

// The id of the chunk whose header lies at offset inside "movi", else 0.
FOURCC ChunkIdAt(const Win32AviMovie& movie, uint64_t offset) {
    uint8_t id[4];
    if (offset < movie.movieStart || offset + kAviChunkHeaderBytes > movie.movieEnd ||
        !ReadExact(movie.file, static_cast<uint32_t>(offset), id, sizeof id))
        return 0;
    return ByteCursor(id, sizeof id, ByteOrder::Little).U32();
}

// "idx1": entries of the video stream, in order. Offsets count from the
// "movi" form type, or, in some writers' files, from the file's start: the
// first video entry that names its chunk either way decides which.
bool ReadIndex(Win32AviMovie& movie, const MMCKINFO& index) {
    // Division drops an incomplete last entry: 40 bytes hold 2 entries.
    const uint32_t entries = index.cksize / kIndexEntryBytes;
    std::vector<uint8_t> block;
    bool baseKnown = false;
    uint64_t base = 0;
    for (uint32_t first = 0; first < entries; first += kIndexBlockEntries) {
        const uint32_t count = std::min(kIndexBlockEntries, entries - first);
        block.resize(size_t{count} * kIndexEntryBytes);
        if (!ReadExact(movie.file, index.dwDataOffset + first * kIndexEntryBytes, block.data(),
                       static_cast<uint32_t>(block.size())))
            return false;
        ByteCursor cursor(block.data(), block.size(), ByteOrder::Little);
        for (uint32_t i = 0; i < count; ++i) {
            const FOURCC id = cursor.U32();
            cursor.Skip(4);  // flags
            const uint32_t offset = cursor.U32();
            const uint32_t size = cursor.U32();
            if (!IsFrameChunk(id, movie.videoNumber)) continue;
            if (!baseKnown) {
                // Entries before the first whose chunk is found either way
                // are dropped.
                if (ChunkIdAt(movie, uint64_t{movie.movieStart} - 4 + offset) == id) {
                    base = movie.movieStart - 4;
                } else if (ChunkIdAt(movie, offset) != id) {
                    continue;
                }
                // From here on the base is fixed and later entries are checked for range alone;
                // AVIStreamGetFrame compares the id again before it uses a frame.
                baseKnown = true;
            }
            AddFrame(movie, base + offset, size);
        }
    }
    return true;
}

// Without an index: one walk of "movi", looking one level into "rec " lists.
void WalkMovie(Win32AviMovie& movie, const MMCKINFO& movieList) {
    mmioSeek(movie.file, static_cast<int32_t>(movie.movieStart), kMmioSeekFromStart);
    MMCKINFO chunk;
    // With no search flag, mmioDescend takes the next chunk whatever its id, so the walk meets
    // frames, sound and lists in file order.
    while (mmioDescend(movie.file, &chunk, &movieList, 0) == MMSYSERR_NOERROR) {
        if (chunk.ckid == FOURCC_LIST && chunk.fccType == kRecordList) {
            MMCKINFO inner;
            while (mmioDescend(movie.file, &inner, &chunk, 0) == MMSYSERR_NOERROR) {
                if (IsFrameChunk(inner.ckid, movie.videoNumber))
                    AddFrame(movie, inner.dwDataOffset - kAviChunkHeaderBytes, inner.cksize);
                // Ascending moves past the chunk's data; without it the next descend would take
                // picture bytes for a chunk header.
                mmioAscend(movie.file, &inner, 0);
            }
        } else if (IsFrameChunk(chunk.ckid, movie.videoNumber)) {
            // The data offset lies 8 bytes past the chunk's header, and the table keeps header
            // offsets.
            AddFrame(movie, chunk.dwDataOffset - kAviChunkHeaderBytes, chunk.cksize);
        }
        mmioAscend(movie.file, &chunk, 0);
    }
}

// Descends through the form in stages. The headers must come first, because the frame search needs
// the video stream's number, and the bounds of "movi" must be set before AddFrame can test against
// them.
bool ReadMovie(Win32AviMovie& movie) {
    MMCKINFO form;
    form.fccType = kAviForm;
    if (mmioDescend(movie.file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
    MMCKINFO headerList;
    headerList.fccType = kHeaderList;
    if (mmioDescend(movie.file, &headerList, &form, MMIO_FINDLIST) != MMSYSERR_NOERROR) return false;
    if (!ReadMainHeader(movie, headerList) || !ReadStreams(movie, headerList)) return false;

    // Rewinds to the first chunk of the form, because reading the headers left the position inside
    // "hdrl".
    mmioSeek(movie.file, static_cast<int32_t>(form.dwDataOffset + 4), kMmioSeekFromStart);
    MMCKINFO movieList;
    movieList.fccType = kMovieList;
    if (mmioDescend(movie.file, &movieList, &form, MMIO_FINDLIST) != MMSYSERR_NOERROR) return false;
    // A list's data begins with its 4-byte type, which its size includes. Data at 2048 with size
    // 100 gives frames room from 2052 to 2148.
    movie.movieStart = movieList.dwDataOffset + 4;
    movie.movieEnd = movieList.dwDataOffset + movieList.cksize;
    // A file without video still opens, so AVIFileInfoA works on it, while AVIFileGetStream
    // answers AVIERR_NODATA.
    if (!movie.hasVideo) return true;

    // Leaves "movi" so that the index is searched for among the chunks after it.
    mmioAscend(movie.file, &movieList, 0);
    MMCKINFO index;
    index.ckid = kIndex;
    // An index that is present decides alone: if it cannot be read the open fails, and WalkMovie
    // is not tried in its place.
    if (mmioDescend(movie.file, &index, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) return ReadIndex(movie, index);
    WalkMovie(movie, movieList);
    return true;
}

// Frees a record made by the calls above once nothing refers to it.
template <typename Record>
uint32_t Release(Record* record) {
    // Null arrives here when FindAvi did not accept the handle; the answer is then 0, the same as
    // for a last release.
    if (!record) return 0;
    if (--record->references > 0) return record->references;
    CloseHandle(record);
    return 0;
}

}  // namespace

// Only a count: the other calls here do not check it.
void AVIFileInit() { ++AviMultimedia().aviUsers; }

void AVIFileExit() {
    // Surplus calls leave the count at 0 rather than wrapping it to the largest unsigned value.
    if (AviMultimedia().aviUsers > 0) --AviMultimedia().aviUsers;
}

HRESULT AVIFileOpenA(PAVIFILE* file, const char* fileName, uint32_t mode, const void* handler) {
    if (!file) return AVIERR_BADPARAM;
    *file = nullptr;
    if (!fileName || handler) return AVIERR_BADPARAM;
    // Masks out the one sharing flag allowed and requires the rest to be OF_READ: 0x20 passes,
    // 0x21 leaves 1 and is refused.
    if ((mode & ~OF_SHARE_DENY_WRITE) != OF_READ) return AVIERR_BADFLAGS;
    std::shared_ptr<Win32AviMovie> movie;
    try {
        movie = std::make_shared<Win32AviMovie>();
        movie->file = mmioOpenA(fileName, nullptr, MMIO_READ);
        // On this and the following failures the shared pointer goes out of scope, which closes
        // the file if it was opened and corrects the count.
        if (!movie->file) return AVIERR_FILEOPEN;
        if (!ReadMovie(*movie)) return AVIERR_BADFORMAT;
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading is reported as a bad format too.
        return AVIERR_BADFORMAT;
    }
    auto* record = new Win32AviFileRecord;
    record->movie = std::move(movie);
    *file = static_cast<PAVIFILE>(Win32RegisterObject(record));
    return AVIERR_OK;
}

HRESULT AVIFileInfoA(PAVIFILE handle, AVIFILEINFOA* info, int32_t size) {
    Win32AviFileRecord* file = FindAvi<Win32AviFileRecord>(handle);
    if (!file) return AVIERR_BADHANDLE;
    if (!info || size < 0) return AVIERR_BADPARAM;
    std::memcpy(info, &file->movie->info, std::min<size_t>(static_cast<size_t>(size), sizeof(AVIFILEINFOA)));
    // A short buffer still receives its part: with size 40 the first 40 bytes are copied and
    // AVIERR_BUFFERTOOSMALL is returned.
    return size < static_cast<int32_t>(sizeof(AVIFILEINFOA)) ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE handle, PAVISTREAM* stream, uint32_t type, int32_t index) {
    if (!stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    Win32AviFileRecord* file = FindAvi<Win32AviFileRecord>(handle);
    if (!file) return AVIERR_BADHANDLE;
    // Just the first video stream is kept, so index 0 is the sole one that can succeed.
    if (!file->movie->hasVideo || index != 0 || (type != 0 && type != streamtypeVIDEO)) return AVIERR_NODATA;
    auto* record = new Win32AviStreamRecord;
    // Each call makes a new record with its own reference, and sharing the movie lets the caller
    // release the file handle first.
    record->movie = file->movie;
    *stream = static_cast<PAVISTREAM>(Win32RegisterObject(record));
    return AVIERR_OK;
}

uint32_t AVIFileRelease(PAVIFILE handle) { return Release(FindAvi<Win32AviFileRecord>(handle)); }

uint32_t AVIStreamRelease(PAVISTREAM handle) { return Release(FindAvi<Win32AviStreamRecord>(handle)); }

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM handle, const BITMAPINFOHEADER* wanted) {
    Win32AviStreamRecord* stream = FindAvi<Win32AviStreamRecord>(handle);
    if (!stream) return nullptr;
    const BITMAPINFOHEADER& format = stream->movie->format;
    const uint32_t bits = format.biBitCount;
    if (format.biCompression != BI_RGB || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return nullptr;
    // Only compression and depth are compared; a different width or height in the request is not
    // refused, and frames come in the stored size.
    if (wanted && (wanted->biCompression != BI_RGB || wanted->biBitCount != bits)) return nullptr;
    const int64_t width = format.biWidth;
    // Widened before negation, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t height = format.biHeight < 0 ? -int64_t{format.biHeight} : int64_t{format.biHeight};
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t rowBytes = RowBytes(width, bits);
    // Testing the row first bounds the product, which then fits in 64 bits. A 101 x 240 picture at
    // 24 bits has rows of 304 bytes (303 rounded up to whole words) and 72960 bytes in all.
    if (rowBytes > kAviMaxPictureBytes || rowBytes * static_cast<uint64_t>(height) > kAviMaxPictureBytes)
        return nullptr;
    auto* record = new Win32AviFrameRecord;
    record->movie = stream->movie;
    record->rowBytes = rowBytes;
    record->pictureBytes = rowBytes * static_cast<uint64_t>(height);
    // A count of 0 becomes 256, 16 stays 16 and 1000 is cut to 256.
    if (bits == 8) record->colours = format.biClrUsed == 0 ? kMaxPaletteEntries : std::min(format.biClrUsed, kMaxPaletteEntries);
    return static_cast<PGETFRAME>(Win32RegisterObject(record));
}

void* AVIStreamGetFrame(PGETFRAME handle, int32_t position) {
    Win32AviFrameRecord* reader = FindAvi<Win32AviFrameRecord>(handle);
    if (!reader) return nullptr;
    Win32AviMovie& movie = *reader->movie;
    if (position < 0 || static_cast<size_t>(position) >= movie.frames.size()) return nullptr;
    // The chunk header again: the id of the video stream and a size that
    // holds the picture and lies inside "movi".
    const uint32_t offset = movie.frames[static_cast<size_t>(position)];
    uint8_t header[kAviChunkHeaderBytes];
    if (!ReadExact(movie.file, offset, header, sizeof header)) return nullptr;
    ByteCursor cursor(header, sizeof header, ByteOrder::Little);
    const FOURCC id = cursor.U32();
    const uint32_t size = cursor.U32();
    // A chunk longer than the picture is accepted and its surplus is not read.
    if (!IsFrameChunk(id, movie.videoNumber) || size < reader->pictureBytes ||
        uint64_t{offset} + kAviChunkHeaderBytes + size > movie.movieEnd)
        return nullptr;

    const size_t tableBytes = size_t{reader->colours} * 4;
    // With 256 colours the bits start at 40 + 1024 = 1064; with no table they start at 40.
    const size_t bitsStart = kBitmapHeaderBytes + tableBytes;
    try {
        // The size is the same on each call for a reader, so the buffer is reused and the new
        // frame overwrites the last one.
        reader->packed.resize(bitsStart + reader->pictureBytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint8_t* bits = reader->packed.data() + bitsStart;
    if (!ReadExact(movie.file, offset + kAviChunkHeaderBytes, bits, static_cast<uint32_t>(reader->pictureBytes)))
        return nullptr;
    const BITMAPINFOHEADER& format = movie.format;
    const auto rows = static_cast<size_t>(reader->pictureBytes / reader->rowBytes);
    // Rows are exchanged from the outside inward: of three rows, 0 and 2 change places and 1
    // stays. There is at least one row, since AVIStreamGetFrameOpen refuses height 0, so rows - 1
    // cannot wrap.
    if (format.biHeight < 0) {
        // Top-down in the file: turn it bottom-up.
        for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(bits + top * reader->rowBytes, bits + (top + 1) * reader->rowBytes,
                             bits + bottom * reader->rowBytes);
        }
    }
    BITMAPINFOHEADER out;
    out.biSize = kBitmapHeaderBytes;
    out.biWidth = format.biWidth;
    // Always positive, which marks the bitmap as bottom-up, matching the row order made above.
    out.biHeight = static_cast<int32_t>(rows);
    out.biPlanes = 1;
    out.biBitCount = format.biBitCount;
    out.biCompression = BI_RGB;
    out.biSizeImage = static_cast<uint32_t>(reader->pictureBytes);
    out.biClrUsed = reader->colours;
    std::memcpy(reader->packed.data(), &out, sizeof out);
    uint8_t* table = reader->packed.data() + kBitmapHeaderBytes;
    // Cleared before the copy so that a short palette leaves black behind it: 20 entries given for
    // 256 colours fill 80 bytes and leave 944 at zero.
    std::fill(table, table + tableBytes, uint8_t{0});
    const size_t given = std::min<size_t>(movie.palette.size(), reader->colours);
    if (given > 0) std::memcpy(table, movie.palette.data(), given * 4);
    return reader->packed.data();
}

HRESULT AVIStreamGetFrameClose(PGETFRAME handle) {
    if (!FindAvi<Win32AviFrameRecord>(handle)) return AVIERR_BADHANDLE;
    CloseHandle(handle);
    return AVIERR_OK;
}

uint32_t Win32AviUsers() { return AviMultimedia().aviUsers; }

// Counts movies, not handles: a file with two stream handles and a frame reader counts once.
uint32_t Win32AviOpenFiles() { return AviMultimedia().aviOpenFiles; }
