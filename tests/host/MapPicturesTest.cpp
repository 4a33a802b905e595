/*
 * Tests how picture files named by map records are judged and what the host is then told.
 * CheckMapPicture turns a path into a fault, MapPictureFaultText turns fault and path into a
 * sentence, and MapPictureReports joins the two and remembers what it has told. The small builders
 * put together BMP, PNG and TIFF bytes that are sound in structure only, and the fixture's folder
 * writes them where the tests reach them by T: paths. Spoiled files are made by cutting a sound
 * one or by handing a builder one wrong field.
 */
#include "host/MapPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/EngineReports.h"
#include "platform/host/HostUi.h"
#include "platform/win32/Win32Path.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"

namespace {

// Shifts work on the value, so the order is lowest byte first on any machine: 0x01020304 gives 04
// 03 02 01. The braces list the characters one by one, so zero bytes are kept and the length is 4
// for every value.
std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string Le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// An uncompressed BMP: file header, 40-byte info header, rows of 4-byte
// multiples (8 x 8 at 24 bits: 24-byte rows, 54 + 192 = 246 bytes).
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t offset = 54, size_t pixelBytes = 192) {
    // The size field counts 54 + pixelBytes whatever offset is passed, so an offset of 20 spoils
    // that one field alone. A negative height goes through uint32_t unchanged in its bits: -8 is
    // stored as 0xFFFFFFF8, which marks rows stored from the top down.
    return "BM" + Le32(static_cast<uint32_t>(54 + pixelBytes)) + Le32(0) + Le32(offset) + Le32(40) +
           Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(bits) + Le32(0) +
           Le32(static_cast<uint32_t>(pixelBytes)) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) +
           std::string(pixelBytes, '\x40');
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
// A chunk is length, type, data and checksum, and the length counts the data alone: 0x0d stands
// for the 13 filler bytes. The literals start with zero bytes, so their length must be given or
// the string would end up empty. "crc!" is no real checksum, so the sound PNG below passes only
// while checksums are not verified.
const std::string kPngHeader = std::string("\0\0\0\x0dIHDR", 8) + std::string(13, '\1') + "crc!";
const std::string kPngData = std::string("\0\0\0\x04IDAT", 8) + "abcd" + "crc!";
const std::string kPngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);

// A little-endian TIFF: header, then one directory of entries at offset 8.
std::string Tiff(uint32_t directory, uint16_t entries, size_t entryBytes) {
    // The entry count always lands at offset 8, after 2 + 2 + 4 header bytes, so 8 is the sound
    // value for directory and any other points elsewhere. A sound file of one entry needs 12 bytes
    // for it and 4 for the offset of the next directory.
    return "II" + Le16(42) + Le32(directory) + Le16(entries) + std::string(entryBytes, '\0');
}

class MapPicturesTest : public HostUniverseTest {};

// Each kind of picture file, sound and spoiled, as the check sees it, and
// the text the host is told.
TEST_F(MapPicturesTest, FaultsOfPictureFiles) {
    folder_->MakeFolder("maps/folder.bmp");
    const std::string fullBmp = Bmp(8, 8, 24);
    // Some cases guard sums. The huge BMP needs (2^31 - 1)^2 * 4 bytes, which in 32 bits wraps to
    // 4 and would seem to fit in 192. The 65535 TIFF entries need 786420 bytes where 16 follow.
    // Cutting 24 bytes takes exactly one row of the 8 x 8 picture.
    struct Case {
        const char* label;
        // The ending matters when the bytes are not recognised: plain text in a .TIF, in capitals
        // too, is malformed, while a .tga is passed over. BMP bytes in a .tif are sound, so the
        // content goes before the name.
        const char* name;  // under T:\maps
        bool written;      // false: no file there
        std::string bytes;
        MapPictureFault fault;
    } cases[] = {
        {"a sound BMP", "sound.bmp", true, fullBmp, MapPictureFault::None},
        {"a top-down BMP", "topdown.bmp", true, Bmp(8, -8, 24), MapPictureFault::None},
        {"no such file", "gone.bmp", false, "", MapPictureFault::Missing},
        {"a folder of that name", "folder.bmp", false, "", MapPictureFault::Missing},
        {"an empty file", "empty.tif", true, "", MapPictureFault::Truncated},
        {"a BMP missing its last row", "rows.bmp", true, fullBmp.substr(0, fullBmp.size() - 24),
         MapPictureFault::Truncated},
        {"a BMP cut in its header", "header.bmp", true, fullBmp.substr(0, 20), MapPictureFault::Truncated},
        {"a BMP whose pixels start inside its header", "offset.bmp", true, Bmp(8, 8, 24, 20),
         MapPictureFault::Malformed},
        {"a BMP of no width", "narrow.bmp", true, Bmp(0, 8, 24), MapPictureFault::Malformed},
        {"a BMP of 2^31 - 1 by 2^31 - 1 pixels in 246 bytes", "huge.bmp", true, Bmp(0x7FFFFFFF, 0x7FFFFFFF, 32),
         MapPictureFault::Truncated},
        {"a sound PNG", "sound.png", true, kPngSignature + kPngHeader + kPngData + kPngEnd, MapPictureFault::None},
        {"a PNG without its end chunk", "cut.png", true, kPngSignature + kPngHeader + kPngData,
         MapPictureFault::Truncated},
        {"a PNG whose first chunk is not its header", "data.png", true, kPngSignature + kPngData + kPngHeader + kPngEnd,
         MapPictureFault::Malformed},
        {"three bytes of a PNG signature", "three.png", true, kPngSignature.substr(0, 3), MapPictureFault::Truncated},
        {"a sound TIFF", "sound.tif", true, Tiff(8, 1, 12 + 4), MapPictureFault::None},
        {"a TIFF whose directory lies beyond its end", "far.tif", true, Tiff(4000, 1, 16), MapPictureFault::Truncated},
        {"a TIFF of 65535 entries holding one", "many.tif", true, Tiff(8, 0xFFFF, 16), MapPictureFault::Truncated},
        {"a TIFF whose directory is its header", "inside.tif", true, Tiff(4, 1, 16), MapPictureFault::Malformed},
        {"a JPEG with its end marker and padding", "sound.jpg", true,
         std::string("\xff\xd8\xff\xe0xyz\xff\xd9\0\0", 11), MapPictureFault::None},
        {"a JPEG without its end marker", "cut.jpg", true, std::string("\xff\xd8\xff\xe0xyzxyz", 10),
         MapPictureFault::Truncated},
        {"a GIF without its trailer", "cut.gif", true, "GIF89a" + std::string(20, '\1'), MapPictureFault::Truncated},
        {"text named as a TIFF", "text.TIF", true, "not a picture at all", MapPictureFault::Malformed},
        {"BMP bytes named as a TIFF", "named.tif", true, fullBmp, MapPictureFault::None},
        {"an unknown kind is left to the host", "skin.tga", true, std::string(30, '\0'), MapPictureFault::None},
    };
    for (const Case& c : cases)
        if (c.written) folder_->MakeFile(std::string("maps/") + c.name, c.bytes);
    // Indexed by the numeric value of the fault, so the order must follow the enumeration. The
    // empty first text stands for a sound file, for which the whole message must be empty. No case
    // in the table leads to "file cannot be read".
    const std::string texts[] = {"", "file not found", "file cannot be read", "file is truncated",
                                 "not a valid picture"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder_->Win(std::string("maps\\") + c.name);
        EXPECT_EQ(CheckMapPicture(path.c_str()), c.fault);
        const std::string what = texts[static_cast<int>(c.fault)];
        EXPECT_EQ(MapPictureFaultText(c.fault, path.c_str()),
                  what.empty() ? "" : "Can't load map picture '" + path + "': " + what + ".");
    }
    // A path that is empty or null counts as a missing file and must not be dereferenced.
    EXPECT_EQ(CheckMapPicture(""), MapPictureFault::Missing);
    EXPECT_EQ(CheckMapPicture(nullptr), MapPictureFault::Missing);
}

// A map's record may start with the Voriz folder as the host gave it (a
// host path, joined with '\\' to the rest): the text names the file by its
// full Windows path, as the engine names the files it opens, and that path
// is the file's host path mapped back.
TEST_F(MapPicturesTest, AFileOfAHostFolderIsNamedByItsWindowsPath) {
    // 100 of 246 bytes keep the whole 54-byte header and 46 bytes of pixels, so the fault comes
    // from the pixel data.
    folder_->MakeFile("Voriz/maps/cut.bmp", Bmp(8, 8, 24).substr(0, 100));
    const std::string text = "Can't load map picture '";
    for (const auto& [name, what] : {std::pair{"gone.bmp", "file not found"}, {"cut.bmp", "file is truncated"}}) {
        SCOPED_TRACE(name);
        const std::string record = folder_->Host("Voriz") + "\\maps\\" + name;
        const std::string said = MapPictureFaultText(CheckMapPicture(record.c_str()), record.c_str());
        // rfind with position 0 looks for the text at the very start and nowhere else, which makes
        // it a prefix test.
        ASSERT_EQ(said.rfind(text, 0), 0u) << said;
        const std::string ending = std::string("': ") + what + ".";
        // The length must exceed both fixed parts together, or the subtraction that cuts out the
        // path below would wrap around. These checks are ASSERTs because the later lines index and
        // cut by what they establish.
        ASSERT_GT(said.size(), text.size() + ending.size()) << said;
        ASSERT_EQ(said.substr(said.size() - ending.size()), ending) << said;
        const std::string named = said.substr(text.size(), said.size() - text.size() - ending.size());
        ASSERT_GT(named.size(), 3u);
        EXPECT_TRUE(named[1] == ':' && named[2] == '\\') << named;
        EXPECT_EQ(named.find('/'), std::string::npos) << named;
        std::string host;
        // Mapping the named path back must give the original host file, which shows that the text
        // names the same file and not merely a path that looks right.
        ASSERT_TRUE(Win32MapPath(named.c_str(), &host));
        EXPECT_EQ(host, folder_->Host("Voriz/maps/") + name);
    }
}

// Faulty files are told once each, while an observer lives; sound ones and
// repeated looks are not.
TEST_F(MapPicturesTest, EachFaultyFileIsToldOnce) {
    folder_->MakeFile("sound.bmp", Bmp(8, 8, 24));
    folder_->MakeFile("cut.bmp", Bmp(8, 8, 24).substr(0, 100));
    ScriptedHostUi ui;
    HostInstallUi(&ui);
    MapPictureReports reports;
    reports.Check("T:\\gone.bmp");  // no observer: neither looked at nor remembered
    {
        // The memory of told files lies in reports, which outlives this block, while telling
        // depends on the observer. Had the earlier look at gone.bmp been remembered, that file
        // would be missing from the list below.
        const EngineReportObserver observer;
        for (const char* path :
             {"T:\\gone.bmp", "T:\\sound.bmp", "T:\\cut.bmp", "", "T:\\gone.bmp", "T:\\cut.bmp", "T:\\sound.bmp"})
            reports.Check(path);
    }
    // The interface is a local of this test, so the host must let go of it before it is destroyed.
    // Its recorded calls can still be read afterwards.
    HostInstallUi(nullptr);
    std::vector<std::string> infos;
    for (const UiCall& call : ui.Calls("info")) infos.push_back(call.text);
    EXPECT_EQ(infos, (std::vector<std::string>{"Can't load map picture 'T:\\gone.bmp': file not found.",
                                               "Can't load map picture 'T:\\cut.bmp': file is truncated."}));
}

}  // namespace
