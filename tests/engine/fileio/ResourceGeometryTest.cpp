/*
 * Sample meshes are encoded into binary blocks and decoded again by two routes:
 * DecodeGeometryBlock takes a whole block and returns its first mesh, while an ActrCursor is moved
 * by hand through the header, the records and, in format 7, the material sections that follow all
 * records. The cursor calls must come in that order, since each starts where the last one stopped.
 * Damaged input is made by changing words or bytes of a good block. Meshes are plain pointers
 * here, and each test frees its own with FreeGeometry.
 */
#include "engine/fileio/ResourceGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "tests/engine/fileio/GeometrySamples.h"

namespace {

// The encoder is called twice: with no buffer it returns the size needed, then it fills a buffer
// of that size and must report the same number. A mesh the format cannot hold gives size 0 and so
// an empty block.
std::vector<uint8_t> Encode(const std::vector<const Geometry*>& meshes, const std::vector<const char*>& names,
                            int32_t format) {
    const auto count = static_cast<int32_t>(meshes.size());
    const size_t size = EncodeGeometryBlock(meshes.data(), names.data(), count, format, nullptr, 0);
    std::vector<uint8_t> block(size);
    EXPECT_EQ(EncodeGeometryBlock(meshes.data(), names.data(), count, format, block.data(), block.size()), size);
    return block;
}

// The word is stored lowest byte first whatever the host's byte order; -1000, which is 0xFFFFFC18,
// becomes 18 FC FF FF. The caller must make sure that four bytes exist at the offset, as nothing
// is checked here.
void PutWord(std::vector<uint8_t>& block, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

ActrCursor CursorOver(const std::vector<uint8_t>& block) { return ActrCursor(block.data(), block.size()); }

class ResourceGeometryTest : public ::testing::Test {
protected:
    PortStateScope port_;
    FileIoStateScope fileio_;
};

TEST_F(ResourceGeometryTest, EveryFormatDecodesTheFieldsItHolds) {
    for (int32_t format = kActrFirstFormat; format <= kActrLastFormat; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        // Formats 2 and 3 have room for 32 group slots only; the later ones take more, so they are
        // tried with 96, three mask words per polygon.
        const int32_t capacity = format <= 3 ? 32 : 96;
        Geometry* source = MakeSampleMesh(capacity, 260);
        const std::vector<uint8_t> block = Encode({source}, {"Torso"}, format);
        ASSERT_FALSE(block.empty());

        ActrCursor cursor = CursorOver(block);
        int32_t count = 0, f = 0;
        ASSERT_TRUE(ReadActrHeader(cursor, &count, &f));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(f, format);
        char name[kActrNameBytes];
        Geometry* decoded = DecodeEncodedGeometry(cursor, name, format);
        ASSERT_NE(decoded, nullptr);
        EXPECT_STREQ(name, "Torso");
        EXPECT_EQ(decoded->groupCapacity, capacity);
        // In format 7 the record decoder leaves the polygon materials unread, because they lie
        // after the last record. Without this call the cursor would stop short of the end of the
        // block.
        if (format == 7) {
            EXPECT_TRUE(ReadPolygonMaterials(decoded, cursor));
        }
        EXPECT_EQ(cursor.status, kGeometryResourceOk);
        EXPECT_EQ(cursor.bytes.Position(), block.size());  // every byte belongs to the layout
        ExpectDecodedMesh(source, decoded, FieldsOf(format, true));
        FreeGeometry(decoded);

        // The whole-block decoder gives the same mesh (materials pruned).
        int32_t status = -99;
        decoded = DecodeGeometryBlock(block.data(), block.size(), &status);
        EXPECT_EQ(status, kGeometryResourceOk);
        ExpectDecodedMesh(source, decoded, FieldsOf(format, true));
        if (decoded) {
            // The sample has three polygons, so after unused materials are pruned at most three
            // can remain.
            EXPECT_LE(decoded->materialCount, 3);
        }
        FreeGeometry(decoded);
        FreeGeometry(source);
    }
}

TEST_F(ResourceGeometryTest, APositiveFirstWordIsFormatTwoWithoutAFormatWord) {
    Geometry* source = MakeSampleMesh(32, 4);
    std::vector<uint8_t> block = Encode({source}, {"Hip"}, 2);
    // An encoded block starts with the negated record count and then a format word. Removing bytes
    // 4 to 7 and storing a positive 1 in the first word gives the short header, which has to be
    // read as format 2.
    block.erase(block.begin() + 4, block.begin() + 8);
    PutWord(block, 0, 1);
    int32_t status = -99;
    Geometry* decoded = DecodeGeometryBlock(block.data(), block.size(), &status);
    EXPECT_EQ(status, kGeometryResourceOk);
    ExpectDecodedMesh(source, decoded, FieldsOf(2, true));
    FreeGeometry(decoded);
    FreeGeometry(source);
}

TEST_F(ResourceGeometryTest, TheRecordDecoderAddsTheCacheOffsetAndTheBlockDecoderDoesNot) {
    Geometry* source = MakeSampleMesh(32, 2);
    const std::vector<uint8_t> block = Encode({source}, {"x"}, 7);
    // Constructing the cache changes decodeOffset in the shared file state, so it has to happen
    // before the record is decoded below.
    GeometryCache cache;  // sets the offset
    EXPECT_EQ(GetFileIoState().decodeOffset.y, 0.3487f);
    ActrCursor cursor = CursorOver(block);
    int32_t count = 0, format = 0;
    ASSERT_TRUE(ReadActrHeader(cursor, &count, &format));
    Geometry* shifted = DecodeEncodedGeometry(cursor, nullptr, format);
    // The mesh is expected 0.3487 higher in y. Its materials are not compared, since the section
    // after the record was not read.
    ExpectDecodedMesh(source, shifted, FieldsOf(7, false), 0.3487f);
    Geometry* plain = DecodeGeometryBlock(block.data(), block.size(), nullptr);
    ExpectDecodedMesh(source, plain, FieldsOf(7, true));
    FreeGeometry(shifted);
    FreeGeometry(plain);
    FreeGeometry(source);
}

TEST_F(ResourceGeometryTest, TheFirstRecordOfSeveralTakesTheFirstMaterialSection) {
    Geometry* first = MakeSampleMesh(64, 260);
    Geometry* second = MakeSampleMesh(32, 7, 100.0f);
    const std::vector<uint8_t> block = Encode({first, second}, {"a", "b"}, 7);
    // The block holds both records first and both material sections after them. To give the first
    // mesh its materials, the decoder has to pass over the second record.
    Geometry* decoded = DecodeGeometryBlock(block.data(), block.size(), nullptr);
    ExpectDecodedMesh(first, decoded, FieldsOf(7, true));
    FreeGeometry(decoded);

    // Record by record: names, skip, then the sections in order.
    ActrCursor cursor = CursorOver(block);
    int32_t count = 0, format = 0;
    ASSERT_TRUE(ReadActrHeader(cursor, &count, &format));
    ASSERT_EQ(count, 2);
    // Skipping must advance exactly as far as decoding would, or the next record would be read
    // from the wrong place.
    EXPECT_TRUE(SkipEncodedGeometry(cursor, format));
    char name[kActrNameBytes];
    Geometry* b = DecodeEncodedGeometry(cursor, name, format);
    EXPECT_STREQ(name, "b");
    // The sections come in record order. Passing null steps over the one for "a"; leaving this
    // call out would give "b" the materials of "a".
    EXPECT_TRUE(ReadPolygonMaterials(nullptr, cursor));
    EXPECT_TRUE(ReadPolygonMaterials(b, cursor));
    EXPECT_EQ(cursor.bytes.Position(), block.size());
    ExpectDecodedMesh(second, b, FieldsOf(7, true));
    FreeGeometry(b);
    FreeGeometry(first);
    FreeGeometry(second);
}

TEST_F(ResourceGeometryTest, AMaterialSectionOfAnotherLengthIsSkipped) {
    Geometry* source = MakeSampleMesh(32, 260);
    std::vector<uint8_t> block = Encode({source}, {"x"}, 7);
    // The section is the last 4 + 4 * 3 bytes; claim two polygons instead.
    const size_t section = block.size() - 16;
    // The count now says two polygons, and cutting off 4 bytes makes the section 4 + 4 * 2 long to
    // match. The section is well formed in itself but does not fit a mesh of three polygons, so
    // the mesh is kept without those materials.
    PutWord(block, section, 2);
    block.resize(block.size() - 4);
    Geometry* decoded = DecodeGeometryBlock(block.data(), block.size(), nullptr);
    ExpectDecodedMesh(source, decoded, FieldsOf(7, false));
    FreeGeometry(decoded);
    FreeGeometry(source);
}

TEST_F(ResourceGeometryTest, MalformedBlocksGiveAnErrorAndNoMesh) {
    Geometry* source = MakeSampleMesh(64, 3);
    const std::vector<uint8_t> good = Encode({source}, {"x"}, 7);
    FreeGeometry(source);
    // Offsets in the format 7 record of a capacity-64 mesh.
    constexpr size_t kCapacity = 8, kVertexCount = 8 + 4 + 32;
    // Each count word is followed by its array: six vertices of 12 bytes, nine corners of 4, then
    // three polygons of 14 bytes plus 8 for a 64-bit group mask. This puts the corner count at
    // 120, the polygon count at 160 and the texture flag at 230. A change to the sample mesh or
    // the layout must be followed here.
    const size_t cornerCount = kVertexCount + 4 + 6 * 12;
    const size_t polygonCount = cornerCount + 4 + 9 * 4;
    const size_t textureFlag = polygonCount + 4 + 3 * (14 + 8);
    const size_t texturePolygonCount = textureFlag + 4 + 4 + 4 * 8 + 4 + 7 * 4;

    struct Case {
        const char* label;
        size_t at;
        int32_t value;
    };
    // One word of a good block is changed per case, so a refusal can only come from that word. The
    // most negative count is listed because its positive value does not fit in 32 bits, and the
    // huge counts because their byte sizes must be checked before anything is allocated or read.
    const Case cases[] = {
        {"record count beyond the block", 0, -1000},
        {"most negative record count", 0, INT32_MIN},
        {"format 1", 4, 1},
        {"format 8", 4, 8},
        {"capacity not a multiple of 32", kCapacity, 40},
        {"negative capacity", kCapacity, -32},
        {"capacity too large", kCapacity, kActrMaxGroupCapacity + 32},
        {"negative vertex count", kVertexCount, -1},
        {"vertex count past the end", kVertexCount, 0x7FFFFFFF},
        {"corner count past the end", cornerCount, 1 << 28},
        {"polygon count past the end", polygonCount, 1 << 20},
        {"texture polygons not one per polygon", texturePolygonCount, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> block = good;
        PutWord(block, c.at, c.value);
        int32_t status = -99;
        EXPECT_EQ(DecodeGeometryBlock(block.data(), block.size(), &status), nullptr);
        EXPECT_EQ(status, kGeometryResourceCorrupt);
    }
    // Every truncation is refused, never read past.
    for (size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE("truncated to " + std::to_string(size));
        std::vector<uint8_t> block(good.begin(), good.begin() + static_cast<ptrdiff_t>(size));
        int32_t status = -99;
        EXPECT_EQ(DecodeGeometryBlock(block.data(), block.size(), &status), nullptr);
        EXPECT_EQ(status, kGeometryResourceCorrupt);
    }
    // A block of no records has nothing to give.
    std::vector<uint8_t> empty(8);
    PutWord(empty, 0, 0);
    int32_t status = -99;
    EXPECT_EQ(DecodeGeometryBlock(empty.data(), empty.size(), &status), nullptr);
    EXPECT_EQ(status, kGeometryResourceNotFound);
    // The huge counts above must be refused by comparing them with the block, not by trying an
    // allocation that fails; a failed one would leave this flag set.
    EXPECT_EQ(OutOfMemoryFlag(), 0);
}

// Kinds 0 to 3 are the four polygon kinds; any other is corrupt input, in
// every format (the kind byte found through the layout).
TEST_F(ResourceGeometryTest, APolygonKindOutsideZeroToThreeIsCorrupt) {
    for (int32_t format = kActrFirstFormat; format <= kActrLastFormat; ++format) {
        Geometry* source = MakeSampleMesh(format <= 3 ? 32 : 64, 3);
        const std::vector<uint8_t> good = Encode({source}, {"x"}, format);
        FreeGeometry(source);
        // The block is walked here with the lower-level view, which gives the positions of the
        // parts instead of a mesh. That way the kind byte can be found in every format without
        // fixed offsets.
        ByteCursor cursor(good.data(), good.size(), ByteOrder::Little);
        ActrHeader header;
        ActrRecordView record;
        ASSERT_TRUE(ReadActrHeader(cursor, header));
        ASSERT_TRUE(ReadActrRecord(cursor, format, record));
        const ActrPolygonLayout& layout = ActrPolygonLayoutOf(format);
        size_t kindAt = 0;
        for (uint8_t f = 0; f < layout.fieldCount; ++f)
            if (layout.fields[f].field == ActrPolygonField::Kind) kindAt = layout.fields[f].offset;
        // The last polygon's kind.
        const size_t at = record[ActrPart::Polygons].at +
                          static_cast<size_t>(record.polygonBytes) * static_cast<size_t>(record[ActrPart::Polygons].value - 1) +
                          kindAt;
        // 3 is the highest valid kind, 4 the first one beyond it, and 255 the largest value the
        // byte can hold.
        for (uint8_t kind : {uint8_t{3}, uint8_t{4}, uint8_t{255}}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " kind " << int{kind});
            std::vector<uint8_t> block = good;
            block[at] = kind;
            int32_t status = -99;
            Geometry* decoded = DecodeGeometryBlock(block.data(), block.size(), &status);
            EXPECT_EQ(decoded != nullptr, kind <= kPolygonPoints);
            EXPECT_EQ(status, kind <= kPolygonPoints ? kGeometryResourceOk : kGeometryResourceCorrupt);
            if (decoded) {
                EXPECT_EQ(GeometryPolygonAt(decoded, decoded->polygonCount - 1)->kind, kind);
            }
            FreeGeometry(decoded);

            // The same bytes go through the record decoder, which reports through the cursor's
            // status instead of an output argument. Both routes have to agree on what is corrupt.
            ActrCursor records = CursorOver(block);
            int32_t count = 0, f = 0;
            ASSERT_TRUE(ReadActrHeader(records, &count, &f));
            char name[kActrNameBytes];
            Geometry* first = DecodeEncodedGeometry(records, name, f);
            EXPECT_EQ(first != nullptr, kind <= kPolygonPoints);
            EXPECT_EQ(records.status, kind <= kPolygonPoints ? kGeometryResourceOk : kGeometryResourceCorrupt);
            FreeGeometry(first);
        }
    }
}

TEST_F(ResourceGeometryTest, IndicesOutsideTheArraysAreRepairedNotFollowed) {
    Geometry* source = MakeSampleMesh(32, 3);
    // The mesh has six vertices, so index 600 names none. Corner 4 belongs to polygon 1, because
    // the triangle before it takes corners 0 to 2.
    source->cornerVertexIndices[4] = 600;                // quad corner names no vertex
    GeometryPolygonAt(source, 2)->firstCorner = 1000;    // line outside the corners
    source->textureData->textureCornerIndices[0] = -5;  // texture corner names nothing
    // The encoder stores the bad indices as they are, so the repair seen below is the decoder's
    // work.
    const std::vector<uint8_t> block = Encode({source}, {"x"}, 5);
    Geometry* decoded = DecodeGeometryBlock(block.data(), block.size(), nullptr);
    ASSERT_NE(decoded, nullptr);
    // A bad vertex index costs the polygon all its corners and hides it, but the polygon stays in
    // the array, so the numbers of the others do not shift.
    EXPECT_TRUE(GeometryPolygonAt(decoded, 1)->flags & kPolygonHidden);
    EXPECT_EQ(int32_t{GeometryPolygonAt(decoded, 1)->cornerCount}, 0);
    EXPECT_EQ(int32_t{GeometryPolygonAt(decoded, 2)->cornerCount}, 0);
    // The bad texture corner empties only the texture polygon; the polygon itself stays visible,
    // as the next check shows.
    EXPECT_EQ(decoded->textureData->texturePolygons[0].cornerCount, 0);
    EXPECT_FALSE(GeometryPolygonAt(decoded, 0)->flags & kPolygonHidden);
    FreeGeometry(decoded);
    FreeGeometry(source);
}

TEST_F(ResourceGeometryTest, TheEncoderRefusesWhatAFormatCannotHold) {
    Geometry* wide = MakeSampleMesh(64, 2);
    const Geometry* meshes[] = {wide};
    const char* names[] = {"x"};
    EXPECT_EQ(EncodeGeometryBlock(meshes, names, 1, 2, nullptr, 0), 0u);  // 64 group slots
    EXPECT_EQ(EncodeGeometryBlock(meshes, names, 1, 3, nullptr, 0), 0u);
    EXPECT_EQ(EncodeGeometryBlock(meshes, names, 1, 8, nullptr, 0), 0u);
    const size_t size = EncodeGeometryBlock(meshes, names, 1, 7, nullptr, 0);
    ASSERT_GT(size, 0u);
    // A buffer one byte too small must give 0, not a block that is cut short.
    std::vector<uint8_t> small(size - 1);
    EXPECT_EQ(EncodeGeometryBlock(meshes, names, 1, 7, small.data(), small.size()), 0u);
    const Geometry* none[] = {nullptr};
    EXPECT_EQ(EncodeGeometryBlock(none, names, 1, 7, nullptr, 0), 0u);
    // A long record name is cut to 31 characters and terminated.
    const char* longName[] = {"a-record-name-longer-than-thirty-two-bytes"};
    std::vector<uint8_t> block(EncodeGeometryBlock(meshes, longName, 1, 7, nullptr, 0));
    EncodeGeometryBlock(meshes, longName, 1, 7, block.data(), block.size());
    ActrCursor cursor = CursorOver(block);
    int32_t count = 0, format = 0;
    ASSERT_TRUE(ReadActrHeader(cursor, &count, &format));
    char name[kActrNameBytes];
    Geometry* decoded = DecodeEncodedGeometry(cursor, name, format);
    // 31 characters and the terminator fill the 32 bytes of the name field.
    EXPECT_EQ(std::string(name), std::string(longName[0]).substr(0, 31));
    FreeGeometry(decoded);
    FreeGeometry(wide);
}

}  // namespace
