/*
 * Reads RIFF files by keeping a size and a position for each open file and walking chunk headers
 * from that position. A caller opens a file, descends into the form, then descends into a chunk
 * inside it, reads, and ascends to reach the chunks that follow. Descending, ascending, reading
 * and seeking all share the one position, so their order matters. Bounds are worked out in 64
 * bits, so sums of 32-bit offsets and sizes from the file cannot wrap.
 */
#include "platform/win32/Win32Mmio.h"

#include <algorithm>

#include "base/ByteCursor.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32State.h"

namespace {

constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kFormTypeBytes = 4;
constexpr uint64_t kLargestPosition = 0x7FFFFFFF;  // positions are signed 32-bit
constexpr uint32_t kStreamedSize = 0xFFFFFFFFu;
constexpr FOURCC kMmioDataChunk = mmioFOURCC('d', 'a', 't', 'a');

}  // namespace

// Declared outside the unnamed namespace because HMMIO in the header points to this type. It owns
// the file handle and closes it on destruction.
struct Win32MmioRecord : Win32Object {
    HANDLE file = INVALID_HANDLE_VALUE;
    uint64_t size = 0;
    uint64_t position = 0;

    ~Win32MmioRecord() override {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }

    // Reads up to count bytes at offset; the bytes read.
    uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t count) const {
        // A position past the end is legal and reads nothing; the check also keeps the subtraction
        // below from wrapping.
        if (offset >= size) return 0;
        count = static_cast<uint32_t>(std::min<uint64_t>(count, size - offset));
        auto high = static_cast<int32_t>(offset >> 32);
        // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so only the last
        // error tells a failure apart.
        if (SetFilePointer(file, static_cast<int32_t>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER &&
            GetLastError() != ERROR_SUCCESS)
            return 0;
        uint32_t done = 0;
        if (!ReadFile(file, buffer, count, &done, nullptr)) return 0;
        return done;
    }
};

namespace {

// The cast gives null for an object of another kind, so callers treat such a handle like one that
// is not open.
Win32MmioRecord* FindMmio(HMMIO handle) {
    return handle ? dynamic_cast<Win32MmioRecord*>(Win32FindObject(handle)) : nullptr;
}

struct ChunkHeader {
    FOURCC id = 0;
    uint32_t size = 0;
    FOURCC formType = 0;
};

bool IsForm(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

// The chunk header at offset, when its bytes (and a form's type) lie
// before end.
bool ReadHeader(const Win32MmioRecord& file, uint64_t offset, uint64_t end, ChunkHeader* header) {
    uint8_t bytes[kChunkHeaderBytes + kFormTypeBytes];
    if (offset > end || end - offset < kChunkHeaderBytes) return false;
    // Near the end of the parent only the 8 header bytes may be left. That is enough for a plain
    // chunk, but for a form the cursor then runs out at the form type and the header is refused.
    const uint64_t available = std::min<uint64_t>(sizeof bytes, end - offset);
    const uint32_t got = file.ReadAt(offset, bytes, static_cast<uint32_t>(available));
    ByteCursor cursor(bytes, got, ByteOrder::Little);
    header->id = cursor.U32();
    header->size = cursor.U32();
    if (!cursor.Ok()) return false;
    header->formType = IsForm(header->id) ? cursor.U32() : 0;
    return cursor.Ok();
}

// The data size of a chunk whose data starts at dataOffset inside a parent
// that ends at end; false when the chunk runs past the parent and may not
// be cut (see the header).
bool FittedSize(const ChunkHeader& header, uint64_t dataOffset, uint64_t end, bool topLevel, uint32_t* size) {
    // Needs dataOffset at or below end, which the loop in mmioDescend ensures by asking for 8
    // bytes first.
    const uint64_t room = end - dataOffset;
    // In a 100-byte file, a form at offset 0 with size 0 has 92 bytes of room and gets size 92. A
    // "LIST" inside a parent is not cut.
    const bool cuttable = header.id == kMmioDataChunk || (topLevel && IsForm(header.id));
    if (cuttable && (header.size == 0 || header.size == kStreamedSize || header.size > room)) {
        *size = static_cast<uint32_t>(std::min<uint64_t>(room, UINT32_MAX));
        return true;
    }
    if (header.size > room) return false;
    *size = header.size;
    return true;
}

bool Matches(const ChunkHeader& header, const MMCKINFO& sought, uint32_t flags) {
    if (flags & MMIO_FINDRIFF) return header.id == FOURCC_RIFF && header.formType == sought.fccType;
    if (flags & MMIO_FINDLIST) return header.id == FOURCC_LIST && header.formType == sought.fccType;
    if (flags & MMIO_FINDCHUNK) return header.id == sought.ckid;
    return true;
}

}  // namespace

HMMIO mmioOpenA(const char* fileName, MMIOINFO* info, uint32_t flags) {
    auto fail = [info](uint32_t error) -> HMMIO {
        if (info) info->wErrorRet = error;
        return nullptr;
    };
    // MMIO_READ is 0, so once MMIO_ALLOCBUF is masked out any remaining bit refuses the open.
    if (!fileName || (flags & ~MMIO_ALLOCBUF) != MMIO_READ) return fail(MMIOERR_CANNOTOPEN);
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Any failure of CreateFileA is reported as a missing file, whatever its cause.
    if (file == INVALID_HANDLE_VALUE) return fail(MMIOERR_FILENOTFOUND);
    auto* record = new Win32MmioRecord;
    record->file = file;
    uint32_t high = 0;
    const uint32_t low = GetFileSize(file, &high);
    record->size = (uint64_t{high} << 32) | low;
    ++Win32CurrentState().multimedia.mmioOpens;
    if (info) info->wErrorRet = 0;
    return static_cast<HMMIO>(Win32RegisterObject(record));
}

// Looks only at chunks on one level, skipping over the contents of forms that do not match. ck and
// the position are written only on a match, so after a failed search the caller can try again from
// the same place.
uint32_t mmioDescend(HMMIO handle, MMCKINFO* ck, const MMCKINFO* parent, uint32_t flags) {
    Win32MmioRecord* file = FindMmio(handle);
    if (!file || !ck) return MMIOERR_CHUNKNOTFOUND;
    uint64_t end = file->size;
    if (parent) end = std::min<uint64_t>(end, uint64_t{parent->dwDataOffset} + parent->cksize);
    const MMCKINFO sought = *ck;
    uint64_t offset = file->position;
    // Each step moves at least one header forward.
    while (offset < end && end - offset >= kChunkHeaderBytes) {
        ChunkHeader header;
        if (!ReadHeader(*file, offset, end, &header)) return MMIOERR_CHUNKNOTFOUND;
        const uint64_t dataOffset = offset + kChunkHeaderBytes;
        uint32_t size = 0;
        if (!FittedSize(header, dataOffset, end, parent == nullptr, &size)) return MMIOERR_CHUNKNOTFOUND;
        if (Matches(header, sought, flags)) {
            // A match beyond the signed 32-bit range is refused, which also keeps the offset
            // within dwDataOffset.
            if (dataOffset > kLargestPosition) return MMIOERR_CHUNKNOTFOUND;
            // A form's size counts its 4-byte type, so a smaller size would leave the position
            // past the form's own end.
            if (IsForm(header.id) && size < kFormTypeBytes) return MMIOERR_CHUNKNOTFOUND;
            ck->ckid = header.id;
            ck->cksize = size;
            ck->fccType = header.formType;
            ck->dwDataOffset = static_cast<uint32_t>(dataOffset);
            ck->dwFlags = 0;
            // For a form at offset 0 the data starts at 8 and the position becomes 12, the header
            // of its first inner chunk.
            file->position = dataOffset + (IsForm(header.id) ? kFormTypeBytes : 0);
            return MMSYSERR_NOERROR;
        }
        if (!(flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST))) break;
        // Data at 20 with size 5 ends at 25, and the pad byte puts the next header at 26.
        offset = dataOffset + size + (size & 1u);
    }
    return MMIOERR_CHUNKNOTFOUND;
}

uint32_t mmioAscend(HMMIO handle, MMCKINFO* ck, uint32_t) {
    Win32MmioRecord* file = FindMmio(handle);
    if (!file || !ck) return MMIOERR_CANNOTSEEK;
    // Computed from ck alone, so it does not matter how much of the chunk was read. It fits forms
    // too, as dwDataOffset and cksize both include the form type.
    file->position = uint64_t{ck->dwDataOffset} + ck->cksize + (ck->cksize & 1u);
    return MMSYSERR_NOERROR;
}

int32_t mmioRead(HMMIO handle, char* buffer, int32_t count) {
    Win32MmioRecord* file = FindMmio(handle);
    if (!file || count < 0 || (!buffer && count > 0)) return -1;
    // The read is bounded by the file, not by the chunk, so callers must limit count to what is
    // left of cksize.
    const uint32_t got = file->ReadAt(file->position, buffer, static_cast<uint32_t>(count));
    file->position += got;
    return static_cast<int32_t>(got);
}

int32_t mmioSeek(HMMIO handle, int32_t offset, int32_t origin) {
    Win32MmioRecord* file = FindMmio(handle);
    if (!file) return -1;
    int64_t base = 0;
    if (origin == kMmioSeekFromCurrent)
        base = static_cast<int64_t>(file->position);
    else if (origin == kMmioSeekFromEnd)
        base = static_cast<int64_t>(file->size);
    else if (origin != kMmioSeekFromStart)
        return -1;
    // Seeking -8 from the end of a 100-byte file gives 92. A refused target leaves the position as
    // it was.
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(kLargestPosition)) return -1;
    file->position = static_cast<uint64_t>(target);
    return static_cast<int32_t>(target);
}

uint32_t mmioClose(HMMIO handle, uint32_t) {
    // The lookup keeps handles of other kinds from being closed through this call.
    if (!FindMmio(handle)) return MMSYSERR_INVALHANDLE;
    CloseHandle(handle);
    return MMSYSERR_NOERROR;
}
