/*
 * Decodes bitmap bytes into rows of 32-bit pixels, alpha in the top byte, then red, green and
 * blue, top row first. ParseBmpHeader does the shared checks and derives row size and colour
 * count; QueryBmpSize and ReadBmp both start from it and then apply the pixel limit. ReadBmp
 * relies on those checks when it indexes the file, so loosening one there can send its reads out
 * of bounds. Outputs are reset first and filled only on success.
 */
#include "platform/pictures/BmpPicture.h"

#include <bit>
#include <new>

namespace {
namespace bmp_io {

// 14 + 40 = 54: the masks follow the 40 basic info bytes, also when the info header is longer.
constexpr size_t kMaskOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize;  // bit-field masks
constexpr uint32_t kAlphaMaskInfoSize = 56;                              // headers that carry an alpha mask
constexpr uint32_t kMaxColours = 256;

// Built byte by byte, so neither alignment nor the machine's byte order matters. Widening before
// the shift keeps the top byte out of the sign bit of an int.
uint32_t Little32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool KnownDepth(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int32_t shift = 0;
    uint32_t top = 0;  // mask >> shift

    explicit Channel(uint32_t m) : mask(m) {
        // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so
        // shift and top stay 0. Mask 0x7C00 gives shift 10 and top 31.
        if (m != 0) {
            shift = std::countr_zero(m);
            top = m >> shift;
        }
    }
    // Contiguous bits (or none).
    bool Valid() const { return mask == 0 || (top & (top + 1)) == 0; }
    uint32_t Of(uint32_t value) const {
        // Scales 0..top to 0..255, rounding down: with top 31, 31 gives 255 and 16 gives 4080 / 31
        // = 131. The product is 64-bit because a wide mask would overflow 32 bits, and top 0 must
        // not reach the division.
        return top == 0 ? 0 : static_cast<uint32_t>(uint64_t{(value & mask) >> shift} * 255 / top);
    }
};

}  // namespace bmp_io
}  // namespace

using namespace bmp_io;

PictureResult ParseBmpHeader(const uint8_t* head, size_t headSize, uint64_t fileSize, BmpHeader* out) {
    if (!out) return MakePictureResult(PictureStatus::Broken, "no header to answer");
    *out = BmpHeader{};
    // The signature comes before the length check, so a short file of another kind is WrongKind
    // and not Cut.
    if (!head || headSize < 2 || head[0] != 'B' || head[1] != 'M')
        return MakePictureResult(PictureStatus::WrongKind, "not a bitmap file");
    // 18 bytes cover the two values read next, at offsets 10 and 14.
    if (headSize < kBmpFileHeaderSize + 4 || fileSize < kBmpFileHeaderSize + 4)
        return MakePictureResult(PictureStatus::Cut, "the file ends inside its header");
    BmpHeader h;
    h.pixelOffset = Little32(head + 10);
    h.infoSize = Little32(head + 14);
    if (h.infoSize != kBmpCoreHeaderSize && h.infoSize < kBmpInfoHeaderSize)
        return MakePictureResult(PictureStatus::Broken, "unknown info header");
    // Summed in 64 bits, since an infoSize near the 32-bit limit would wrap and pass. A 40-byte
    // info header needs pixelOffset of at least 54.
    if (h.pixelOffset < kBmpFileHeaderSize + uint64_t{h.infoSize})
        return MakePictureResult(PictureStatus::Broken, "the pixels start inside the header");
    const size_t fields = h.infoSize == kBmpCoreHeaderSize ? kBmpFileHeaderSize + kBmpCoreHeaderSize
                                                           : kBmpFileHeaderSize + kBmpInfoHeaderSize;
    // The head needs only the fields read below (26 or 54 bytes), but the file must hold the whole
    // info header and reach the pixels.
    if (headSize < fields || fileSize < kBmpFileHeaderSize + uint64_t{h.infoSize} || fileSize < h.pixelOffset)
        return MakePictureResult(PictureStatus::Cut, "the file ends inside its header");
    uint32_t planes = 0;
    int64_t height = 0;
    if (h.infoSize == kBmpCoreHeaderSize) {
        h.width = Little16(head + 18);
        height = Little16(head + 20);
        planes = Little16(head + 22);
        h.bits = Little16(head + 24);
    } else {
        h.width = static_cast<int32_t>(Little32(head + 18));
        height = static_cast<int32_t>(Little32(head + 22));
        planes = Little16(head + 26);
        h.bits = Little16(head + 28);
        h.compression = Little32(head + 30);
        h.colours = Little32(head + 46);
    }
    // INT32_MIN is refused because its positive counterpart does not fit the int32_t height.
    if (h.width <= 0 || height == 0 || height == INT32_MIN || planes != 1 || !KnownDepth(h.bits))
        return MakePictureResult(PictureStatus::Broken, "the header gives no usable size or depth");
    h.topDown = height < 0;
    h.height = static_cast<int32_t>(height < 0 ? -height : height);
    if (h.bits <= 8) {
        // No count given means a full table: 4 bits give 16 entries. The cap below matches the
        // size of ReadBmp's palette array.
        if (h.colours == 0) h.colours = 1u << h.bits;
        if (h.colours > kMaxColours) return MakePictureResult(PictureStatus::Broken, "too many colours");
    } else {
        h.colours = 0;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes.
    h.pitch = (uint64_t{h.bits} * uint64_t(h.width) + 31) / 32 * 4;
    // Compressed rows have no size of their own to check.
    if (h.compression == kBmpRgb || h.compression == kBmpBitFields) {
        // Counts the whole rows that fit, padding included: 46 bytes at pitch 16 hold 2 rows, so a
        // height of 3 is Cut. The subtraction cannot wrap after the pixelOffset check, and pitch
        // is at least 4.
        if ((fileSize - h.pixelOffset) / h.pitch < uint64_t(h.height))
            return MakePictureResult(PictureStatus::Cut, "the file ends inside its rows");
    }
    *out = h;
    return MakePictureResult(PictureStatus::Ok, "");
}

PictureResult QueryBmpSize(const void* bytes, size_t size, PictureSize* out) {
    if (!out) return MakePictureResult(PictureStatus::Broken, "no size to answer");
    *out = PictureSize{};
    BmpHeader h;
    // The whole file is in memory, so size serves as both head and file length. Compressed bitmaps
    // get their size answered here although ReadBmp refuses them.
    PictureResult r = ParseBmpHeader(static_cast<const uint8_t*>(bytes), size, size, &h);
    if (!r.Ok()) return r;
    if (uint64_t(h.width) * uint64_t(h.height) > kPictureMaxPixels)
        return MakePictureResult(PictureStatus::TooLarge, "the picture is larger than the limit");
    out->width = h.width;
    out->height = h.height;
    return r;
}

PictureResult ReadBmp(const void* bytes, size_t size, Picture* picture) {
    if (!picture) return MakePictureResult(PictureStatus::Broken, "no picture to read into");
    *picture = Picture{};
    const auto* file = static_cast<const uint8_t*>(bytes);
    BmpHeader h;
    PictureResult r = ParseBmpHeader(file, size, size, &h);
    if (!r.Ok()) return r;
    if (h.compression != kBmpRgb && !(h.compression == kBmpBitFields && (h.bits == 16 || h.bits == 32)))
        return MakePictureResult(PictureStatus::Broken, "compressed bitmaps are not read");
    if (uint64_t(h.width) * uint64_t(h.height) > kPictureMaxPixels)
        return MakePictureResult(PictureStatus::TooLarge, "the picture is larger than the limit");

    // The colour table of a palette picture, after the info header.
    uint32_t palette[kMaxColours] = {};
    if (h.colours > 0) {
        // Core headers store colours as 3 bytes, the others as 4 with the last one ignored.
        const size_t entry = h.infoSize == kBmpCoreHeaderSize ? 3 : 4;
        const uint64_t at = kBmpFileHeaderSize + uint64_t{h.infoSize};
        // Ending the table by pixelOffset, already known to lie within the file, keeps the loop's
        // reads in bounds.
        if (at + uint64_t{h.colours} * entry > h.pixelOffset)
            return MakePictureResult(PictureStatus::Broken, "the colour table runs into the pixels");
        for (uint32_t i = 0; i < h.colours; ++i) {
            const uint8_t* c = file + at + i * entry;
            palette[i] = 0xFF000000u | uint32_t{c[2]} << 16 | uint32_t{c[1]} << 8 | c[0];
        }
    }
    // Channel masks: given for bit-field pictures, else the fixed layouts.
    Channel red(0x7C00), green(0x03E0), blue(0x001F), alpha(0);
    // The defaults above are 5 bits a channel for 16-bit pixels; 32-bit pixels use 8 bits each,
    // and their top byte is ignored.
    if (h.bits == 32) red = Channel(0xFF0000), green = Channel(0xFF00), blue = Channel(0xFF);
    if (h.compression == kBmpBitFields) {
        if (kMaskOffset + 12 > h.pixelOffset)
            return MakePictureResult(PictureStatus::Broken, "the bit-field masks run into the pixels");
        red = Channel(Little32(file + kMaskOffset));
        green = Channel(Little32(file + kMaskOffset + 4));
        blue = Channel(Little32(file + kMaskOffset + 8));
        // An info header of 56 bytes puts pixelOffset at 70 or more, so the four bytes at 66 are
        // inside the file.
        if (h.infoSize >= kAlphaMaskInfoSize) alpha = Channel(Little32(file + kMaskOffset + 12));
        if (!red.Valid() || !green.Valid() || !blue.Valid() || !alpha.Valid())
            return MakePictureResult(PictureStatus::Broken, "bit-field masks that are not contiguous");
    }

    Picture out;
    try {
        out.pixels.resize(size_t(h.width) * size_t(h.height));
    } catch (const std::bad_alloc&) {
        return MakePictureResult(PictureStatus::OutOfMemory, "out of memory");
    }
    for (int32_t y = 0; y < h.height; ++y) {
        // Bottom-up files store the last row first: with height 3, output row 0 comes from stored
        // row 2.
        const int32_t memoryRow = h.topDown ? y : h.height - 1 - y;
        const uint8_t* row = file + h.pixelOffset + uint64_t(memoryRow) * h.pitch;
        uint32_t* target = out.pixels.data() + size_t(y) * size_t(h.width);
        for (int32_t x = 0; x < h.width; ++x) {
            uint32_t pixel = 0;
            if (h.bits <= 8) {
                const uint32_t bitAt = uint32_t(x) * h.bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bitAt 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                const uint32_t index = (row[bitAt / 8] >> (8 - h.bits - bitAt % 8)) & ((1u << h.bits) - 1);
                // A short table may leave indices without an entry; those pixels become opaque
                // black.
                pixel = index < h.colours ? palette[index] : 0xFF000000u;
            } else if (h.bits == 24) {
                const uint8_t* p = row + size_t(x) * 3;
                pixel = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            } else {
                const uint32_t value = h.bits == 16 ? Little16(row + size_t(x) * 2) : Little32(row + size_t(x) * 4);
                // Without an alpha mask the pixel is opaque; Of would give 0, fully transparent.
                const uint32_t a = alpha.mask != 0 ? alpha.Of(value) : 0xFF;
                pixel = a << 24 | red.Of(value) << 16 | green.Of(value) << 8 | blue.Of(value);
            }
            target[x] = pixel;
        }
    }
    out.width = h.width;
    out.height = h.height;
    *picture = std::move(out);
    return MakePictureResult(PictureStatus::Ok, "");
}
