/*
 * Exercises offscreen worlds, their pixel maps, port switching, colours and pixel copies, mostly
 * by reading the structures and raw pixel bytes after each call. A world carries its own pixel
 * map, region and port state; making it current redirects the colour, clip and geometry calls to
 * it until the screen's port is set again. Screen depth, free-memory figure, forced lock failures
 * and call counters are process-wide, so the fixture resets them around each test. The copy tests
 * build a pair of worlds, fill the source, copy, and compare the destination with a table.
 */
#include "platform/toolbox/ToolboxGraphics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxGraphicsTesting.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32ScreenTesting.h"

namespace {

// Resets process state on both sides of a test: before, so that earlier settings such as screen
// depth or the memory figure cannot leak in, and after, so that worlds a test leaves undisposed
// are freed.
class ToolboxGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// Takes left, top, right, bottom, whereas ToolboxRect stores top, left, bottom, right. Passing
// arguments in the struct's order would swap the axes without a compile error.
ToolboxRect Rect(int16_t left, int16_t top, int16_t right, int16_t bottom) { return ToolboxRect{top, left, bottom, right}; }

// A world that the fixture's reset frees.
ToolboxWorld* World(int16_t depth, int16_t width, int16_t height) {
    ToolboxWorld* world = nullptr;
    const ToolboxRect bounds = Rect(0, 0, width, height);
    EXPECT_EQ(ToolboxNewWorld(&world, depth, &bounds, nullptr, nullptr, 0), kToolboxNoError);
    return world;
}

// Gives the address of a pixel's first byte. The row bytes also carry the pixel-map flag, which
// must be masked off before multiplying. In a 16-bit map with a pitch of 12, pixel (4, 2) lies at
// 12 * 2 + 2 * 4 = 32. There is no bounds check, and x and y count from the map's top left corner,
// not from its bounds.
uint8_t* PixelAt(const ToolboxPixelMap* map, int32_t x, int32_t y) {
    return static_cast<uint8_t*>(map->baseAddress) + (map->rowBytes & kToolboxRowBytesMask) * y +
           (map->pixelSize / 8) * x;
}

TEST_F(ToolboxGraphicsTest, WorldsOfEachDepth) {
    // A screen depth that differs from the usual 32 makes the depth 0 case below prove that the
    // main device's depth is used.
    Win32SetScreenBitsPerPixel(16);
    struct Case {
        const char* label;
        int16_t depth;
        int16_t width;
        int16_t status;
        int16_t pixelSize;
        // Bytes per row without the flag, rounded up to a multiple of four: five pixels take 5,
        // 10, 15 or 20 bytes at the four depths and give 8, 12, 16 and 20.
        int32_t pitch;
        bool greyTable;
        bool dib;
    };
    // The last two rows sit on either side of the pitch limit: 8191 * 4 = 32764 fits in 15 bits,
    // and 8192 * 4 = 32768 does not. A bad depth and an impossible size give different status
    // codes.
    const Case cases[] = {
        {"8 bits: the grey table", 8, 5, kToolboxNoError, 8, 8, true, false},
        {"16 bits", 16, 5, kToolboxNoError, 16, 12, false, false},
        {"24 bits", 24, 5, kToolboxNoError, 24, 16, false, false},
        {"32 bits: a DIB section", 32, 5, kToolboxNoError, 32, 20, false, true},
        {"0: the main device's depth", 0, 5, kToolboxNoError, 16, 12, false, false},
        {"no such depth", 7, 5, kToolboxBadDepth, 0, 0, false, false},
        {"negative depth", -1, 5, kToolboxBadDepth, 0, 0, false, false},
        {"no width", 32, 0, kToolboxOutOfMemory, 0, 0, false, false},
        {"8191 pixels of 32 bits: the widest pitch", 32, 8191, kToolboxNoError, 32, 32764, false, true},
        {"8192 pixels of 32 bits: the pitch passes 15 bits", 32, 8192, kToolboxOutOfMemory, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxWorld* world = reinterpret_cast<ToolboxWorld*>(this);  // must be cleared on failure
        const ToolboxRect bounds = Rect(0, 0, c.width, 3);
        EXPECT_EQ(ToolboxNewWorld(&world, c.depth, &bounds, nullptr, nullptr, 0), c.status);
        if (c.status != kToolboxNoError) {
            EXPECT_EQ(world, nullptr);
            continue;
        }
        ASSERT_NE(world, nullptr);
        ToolboxPixelMap* map = ToolboxWorldPixelMap(world);
        // With no caller's map in place, the world's pixel map is the one embedded in it, so it
        // lives exactly as long as the world does.
        ASSERT_EQ(map, &world->own);
        EXPECT_EQ(map->pixelSize, c.pixelSize);
        EXPECT_EQ(map->rowBytes, c.pitch | kToolboxPixelMapFlag);
        EXPECT_EQ(map->bounds.right, c.width);
        EXPECT_EQ(map->bounds.bottom, 3);
        EXPECT_NE(map->baseAddress, nullptr);
        // The null test comes first because the deeper maps may have no colour table to read an id
        // from.
        EXPECT_EQ(map->colorTable != nullptr && map->colorTable->id == kToolboxGreyTableId, c.greyTable);
        EXPECT_EQ(map->bitmap != nullptr, c.dib);
        EXPECT_EQ(map->version == kToolboxPixelMapDibVersion, c.dib);
        EXPECT_EQ(ToolboxRegionBounds(world->region).right, c.width) << "the region takes the bounds";
        EXPECT_EQ(ToolboxFindWorld(world), world);
        // The last pixel of the last row is checked, which also reaches the far end of the
        // allocation.
        EXPECT_EQ(PixelAt(map, c.width - 1, 2)[0], 0) << "zeroed pixels";
        ToolboxDisposeWorld(world);
        // The disposed pointer serves merely as a lookup key here; nothing behind it may be read
        // any more.
        EXPECT_EQ(ToolboxFindWorld(world), nullptr);
    }
    ToolboxDisposeWorld(nullptr);  // ignored
    EXPECT_EQ(ToolboxWorldPixelMap(nullptr), nullptr);

    // Pixels above the free-memory figure cannot be had.
    ToolboxSetFreeMemoryFigure(4 * 4 * 4 - 1, 0);
    // The figure is 63 bytes. A 4 x 4 world needs 64 at 32 bits and is refused, but 16 at 8 bits,
    // which fits.
    ToolboxWorld* refused = nullptr;
    const ToolboxRect four = Rect(0, 0, 4, 4);
    EXPECT_EQ(ToolboxNewWorld(&refused, 32, &four, nullptr, nullptr, 0), kToolboxOutOfMemory);
    EXPECT_EQ(ToolboxNewWorld(&refused, 8, &four, nullptr, nullptr, 0), kToolboxNoError);
}

TEST_F(ToolboxGraphicsTest, TheMainDeviceHasThePixelMapOfTheScreen) {
    for (const int32_t bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        Win32SetScreenBitsPerPixel(bits);
        // The device is fetched again after each change of screen depth, so its pixel map has to
        // follow the new depth rather than keep the first one.
        const ToolboxDevice* device = ToolboxMainDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_NE(device->pixelMap, nullptr);
        EXPECT_EQ(device->pixelMap->pixelSize, bits);
        EXPECT_EQ(device->pixelMap->bounds.right, device->rect.right);
    }
}

TEST_F(ToolboxGraphicsTest, EachWorldIsAPortOfItsOwn) {
    ToolboxWorld* world = World(32, 4, 2);
    ToolboxForeColor(1, 2, 3);
    // A non-null start value shows that the call really stores null for the screen's port.
    void* port = reinterpret_cast<void*>(1);
    ToolboxDevice* device = nullptr;
    ToolboxGetWorld(&port, &device);
    EXPECT_EQ(port, nullptr) << "the screen's port at start";
    EXPECT_EQ(device, ToolboxMainDevice());

    ToolboxSetWorld(world, nullptr);
    EXPECT_EQ(ToolboxCurrentPort(), world);
    EXPECT_EQ(ToolboxCurrentPixelMap(), &world->own);
    EXPECT_EQ(ToolboxPortPixMapOf(world), &world->own);
    uint16_t rgb[3];
    ToolboxGetForeColor(rgb);
    EXPECT_EQ(rgb[0], 0) << "a world's own colours: black on white";
    ToolboxGetBackColor(rgb);
    EXPECT_EQ(rgb[0], 0xFFFF);
    // Differs from the screen's 1, 2, 3, so the two later switches can tell whose colours came
    // back.
    ToolboxForeColor(7, 8, 9);
    ToolboxClipRect(&world->own.bounds);
    // The port geometry calls work on the current world.
    ToolboxPortSize(10, 6);
    // Size and position are independent: a 10 x 6 port moved to (2, 3) ends at 2 + 10 = 12 and 3 +
    // 6 = 9.
    ToolboxMovePortTo(2, 3);
    EXPECT_EQ(world->port.portRect.left, 2);
    EXPECT_EQ(world->port.portRect.top, 3);
    EXPECT_EQ(world->port.portRect.right, 12);
    EXPECT_EQ(world->port.portRect.bottom, 9);

    ToolboxSetWorld(nullptr, nullptr);
    ToolboxGetForeColor(rgb);
    EXPECT_EQ(rgb[0], 1) << "the screen's colours kept";
    EXPECT_NE(ToolboxCurrentPixelMap(), &world->own);
    // The value 2 is no known world, so the lookup falls back to the screen's pixel map instead of
    // treating the pointer as a port.
    EXPECT_EQ(ToolboxPortPixMapOf(reinterpret_cast<void*>(2)), ToolboxCurrentPixelMap()) << "any other port: the screen's";
    ToolboxSetWorld(world, nullptr);
    ToolboxGetForeColor(rgb);
    EXPECT_EQ(rgb[2], 9) << "the world's colours kept";
    // The world is disposed while it is current on purpose; the port has to fall back to the
    // screen or it would be left pointing at freed memory.
    ToolboxDisposeWorld(world);
    EXPECT_EQ(ToolboxCurrentPort(), nullptr) << "disposing the current world makes the screen current";
}

TEST_F(ToolboxGraphicsTest, UpdatingAWorld) {
    ToolboxWorld* world = World(16, 4, 4);
    ToolboxPixelMap* own = ToolboxWorldPixelMap(world);
    // A marker byte, by which kept pixels can be told from a fresh zeroed block.
    PixelAt(own, 1, 1)[0] = 0x5A;
    void* pixels = own->baseAddress;
    ToolboxPixelMap other{};
    world->portPixMap = &other;  // a caller's pixel map in place
    const ToolboxRect same = Rect(0, 0, 4, 4);
    EXPECT_EQ(ToolboxUpdateWorld(&world, 16, &same, nullptr, nullptr, 0), kToolboxNoError);
    EXPECT_EQ(ToolboxWorldPixelMap(world), own) << "the world's own pixel map again";
    EXPECT_EQ(own->baseAddress, pixels) << "same depth and bounds keep the pixels";
    EXPECT_EQ(PixelAt(own, 1, 1)[0], 0x5A);

    const ToolboxRect wider = Rect(0, 0, 6, 4);
    // Here both depth and width change. The pointer taken earlier stays usable because the map is
    // embedded in the world and is refilled in place.
    EXPECT_EQ(ToolboxUpdateWorld(&world, 32, &wider, nullptr, nullptr, 0), kToolboxNoError);
    EXPECT_EQ(own->pixelSize, 32);
    EXPECT_EQ(own->bounds.right, 6);
    EXPECT_NE(own->bitmap, nullptr);

    // From here on no pixel memory can be had, so an update that needs a new block must fail and
    // leave the old map and pixels standing.
    ToolboxSetFreeMemoryFigure(0, 0);
    const ToolboxRect big = Rect(0, 0, 60, 40);
    EXPECT_EQ(ToolboxUpdateWorld(&world, 32, &big, nullptr, nullptr, 0), kToolboxOutOfMemory);
    EXPECT_EQ(own->bounds.right, 6) << "left as it was";
    EXPECT_EQ(ToolboxUpdateWorld(&world, 7, &same, nullptr, nullptr, 0), kToolboxBadDepth);
    // The fixture's own address is non-null but belongs to no world. An update reports that with
    // the same status as a bad depth.
    ToolboxWorld* unknown = reinterpret_cast<ToolboxWorld*>(this);
    EXPECT_EQ(ToolboxUpdateWorld(&unknown, 32, &same, nullptr, nullptr, 0), kToolboxBadDepth);
    // Two updates succeeded and three failed; refused calls count as well.
    EXPECT_EQ(ToolboxGraphicsCalls().updates, 5) << "every call counted";
}

TEST_F(ToolboxGraphicsTest, PixelMapsLocksAndPixelMemory) {
    ToolboxPixelMap* map = ToolboxNewPixelMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->baseAddress, nullptr);
    EXPECT_EQ(map->colorTable, nullptr);
    // A lock needs a base address, so a new map cannot be locked until memory is attached to it.
    EXPECT_FALSE(ToolboxLockPixels(map)) << "no pixels to lock";
    EXPECT_FALSE(ToolboxLockPixels(nullptr));

    auto* memory = static_cast<uint8_t*>(ToolboxNewPixelMemory(64));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory[0] | memory[63], 0) << "zeroed";
    // Pixel memory is allocated apart from the map, and the caller joins them by setting the base
    // address.
    map->baseAddress = memory;
    EXPECT_EQ(ToolboxPixelBaseAddress(map), memory);
    EXPECT_EQ(ToolboxPixelBaseAddress(nullptr), nullptr);
    EXPECT_TRUE(ToolboxLockPixels(map));
    EXPECT_TRUE(map->locked);
    ToolboxUnlockPixels(map);
    EXPECT_FALSE(map->locked);
    ToolboxUnlockPixels(nullptr);

    // Arms a countdown that makes the next two locks fail even though the map has pixels. The
    // third succeeds, and the counter shows the two forced failures but not the two refused
    // earlier for lack of pixels.
    ToolboxFailPixelLocks(2);
    EXPECT_FALSE(ToolboxLockPixels(map));
    EXPECT_FALSE(ToolboxLockPixels(map));
    EXPECT_TRUE(ToolboxLockPixels(map)) << "only the next two fail";
    EXPECT_EQ(ToolboxGraphicsCalls().failedLocks, 2);

    const ToolboxPixelMap* grey = nullptr;
    ToolboxWorld* world = World(8, 2, 2);
    grey = ToolboxWorldPixelMap(world);
    ToolboxCopyColorTable(grey, map);
    // Pointer equality is meant: copying a colour table hands over the pointer and makes no second
    // table, so a map's table must not be changed or freed as if it were private.
    EXPECT_EQ(map->colorTable, grey->colorTable) << "tables are shared";
    ToolboxCopyColorTable(nullptr, map);  // ignored
    EXPECT_EQ(map->colorTable, grey->colorTable);
    // Multiplying by 257 spreads an 8-bit level over 16 bits: 200 * 257 = 51400, which is 0xC8C8,
    // and 255 would give 0xFFFF.
    EXPECT_EQ(ToolboxGetColorTable(kToolboxGreyTableId)->rgb[200][1], 200 * 257);
    EXPECT_EQ(ToolboxGetColorTable(41), nullptr);

    ToolboxDisposePixelMemory(memory);
    // Memory and map are released separately, so the map's base address is cleared once its block
    // is gone.
    map->baseAddress = nullptr;
    ToolboxDisposePixelMap(map);
}

TEST_F(ToolboxGraphicsTest, MemoryAgainstTheFreeFigure) {
    struct Case {
        const char* label;
        int32_t figure;
        int32_t bytes;
        bool made;
    };
    // A figure of -1 selects the roomy default. The limit is inclusive: 100 bytes of 100 are
    // granted and 101 are not. Zero and negative sizes give null however much is free.
    const Case cases[] = {
        {"default figure", -1, 1 << 20, true},
        {"exactly the figure", 100, 100, true},
        {"one byte above", 100, 101, false},
        {"nothing asked", -1, 0, false},
        {"a negative size", -1, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxSetFreeMemoryFigure(c.figure, 0);
        if (c.figure >= 0) {
            EXPECT_EQ(ToolboxFreeMemory(), c.figure);
        } else {
            EXPECT_GT(ToolboxFreeMemory(), 1 << 20);
        }
        void* memory = ToolboxNewPixelMemory(c.bytes);
        EXPECT_EQ(memory != nullptr, c.made);
        ToolboxDisposePixelMemory(memory);
    }
    ToolboxSetFreeMemoryFigure(0, 0);
    // The pixel map structure itself counts against the figure, not just pixel memory.
    EXPECT_EQ(ToolboxNewPixelMap(), nullptr) << "not even a pixel map";
    ToolboxDisposePixelMemory(nullptr);
}

TEST_F(ToolboxGraphicsTest, ColourCodes) {
    struct Case {
        int32_t code;
        uint16_t rgb[3];
    };
    // The last row is a code outside the set. It gives black, so an unknown code still changes the
    // colour.
    const Case cases[] = {{33, {0, 0, 0}},           {30, {0xFFFF, 0xFFFF, 0xFFFF}}, {205, {0xFFFF, 0, 0}},
                          {341, {0, 0xFFFF, 0}},     {409, {0, 0, 0xFFFF}},          {273, {0, 0xFFFF, 0xFFFF}},
                          {137, {0xFFFF, 0, 0xFFFF}}, {69, {0xFFFF, 0xFFFF, 0}},      {1234, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Starting from 1, 1, 1, a value no code yields, shows that each code really sets all
        // three channels, black ones included.
        ToolboxForeColor(1, 1, 1);
        ToolboxBackColor(1, 1, 1);
        ToolboxForeColorCode(c.code);
        ToolboxBackColorCode(c.code);
        uint16_t fore[3], back[3];
        ToolboxGetForeColor(fore);
        ToolboxGetBackColor(back);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fore[i], c.rgb[i]) << i;
            EXPECT_EQ(back[i], c.rgb[i]) << i;
        }
    }
}

// One 0x00RRGGBB pixel written into a 1 x 1 map of a depth, copied into a
// 1 x 1 map of another, read back as 0x00RRGGBB.
TEST_F(ToolboxGraphicsTest, CopiesConvertBetweenDepths) {
    struct Case {
        const char* label;
        int16_t from;
        int16_t to;
        uint32_t pixel;     // written into the source as its depth holds it
        uint32_t expected;  // read from the destination
    };
    // Worked values: going to 16 bits, 0x80 becomes 16 and widens to 16 << 3 | 16 >> 2 = 0x84, and
    // 0x40 becomes 8 and widens to 0x42. Pure red going to 8 bits gives 77 * 255 >> 8 = 76, or
    // 0x4C, which the read repeats in three channels.
    const Case cases[] = {
        {"32 to 24", 32, 24, 0x00123456u, 0x00123456u},
        {"32 to 16: five bits a channel, widened back", 32, 16, 0x00FF8040u, 0x00FF8442u},
        {"32 to 8: grey level 77 r + 151 g + 28 b >> 8", 32, 8, 0x00FF0000u, 0x004C4C4Cu},
        {"8 to 32 through the grey table", 8, 32, 0x00C8C8C8u, 0x00C8C8C8u},
        {"16 to 32", 16, 32, 0x00F80000u, 0x00FF0000u},
        {"24 to 32", 24, 32, 0x00010203u, 0x00010203u},
        {"24 to 16", 24, 16, 0x0008F810u, 0x0008FF10u},
        {"8 to 8: indices as they stand", 8, 8, 0x00050505u, 0x00050505u},
    };
    // Reads and writes of one pixel in the library's layouts.
    auto write = [](ToolboxPixelMap* map, uint32_t rgb) {
        uint8_t* p = PixelAt(map, 0, 0);
        switch (map->pixelSize) {
            // Keeps the low byte alone, so 8-bit cases give the index three times over to make the
            // written and the read values look alike.
            case 8: p[0] = static_cast<uint8_t>(rgb); break;
            case 16: {
                // Takes the top five bits of each channel and packs them as 5-5-5 with red
                // highest. The two bytes are then stored low byte first.
                const uint32_t v = (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
                p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            // Stores red, green, blue in rising addresses, unlike the 32-bit case, where the value
            // is copied in the machine's own byte order.
            case 24: p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb); break;
            default: std::memcpy(p, &rgb, 4);
        }
    };
    auto read = [](const ToolboxPixelMap* map) -> uint32_t {
        const uint8_t* p = PixelAt(map, 0, 0);
        switch (map->pixelSize) {
            case 8: return uint32_t{p[0]} * 0x010101u;
            case 16: {
                const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
                // Repeating the top bits in the low ones maps 0 to 0 and 31 to 255; a plain shift
                // would stop at 248.
                auto five = [](uint32_t c) { return c << 3 | c >> 2; };
                return five(v >> 10 & 31) << 16 | five(v >> 5 & 31) << 8 | five(v & 31);
            }
            case 24: return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            default: {
                uint32_t v = 0;
                std::memcpy(&v, p, 4);
                // The top byte is dropped, so a copy may leave whatever it likes there without
                // failing the comparison.
                return v & 0xFFFFFFu;
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxWorld* from = World(c.from, 1, 1);
        ToolboxWorld* to = World(c.to, 1, 1);
        write(ToolboxWorldPixelMap(from), c.pixel);
        const ToolboxRect one = Rect(0, 0, 1, 1);
        // Both rectangles are one pixel, so no scaling takes part, and a null mask leaves the copy
        // unclipped.
        ToolboxCopyPixels(ToolboxWorldPixelMap(from), ToolboxWorldPixelMap(to), &one, &one, 0, nullptr);
        EXPECT_EQ(read(ToolboxWorldPixelMap(to)), c.expected);
        ToolboxDisposeWorld(from);
        ToolboxDisposeWorld(to);
    }
}

// Copies between 32-bit maps whose pixel at (x, y) is 0x10 y + x.
TEST_F(ToolboxGraphicsTest, CopiesScaleAndStayInTheirBounds) {
    struct Case {
        const char* label;
        ToolboxRect sourceRect;
        ToolboxRect destinationRect;
        const ToolboxRect* mask;
        uint32_t expected[4][4];  // the destination afterwards (0xEE: untouched)
    };
    static const ToolboxRect kMaskTopLeft = Rect(0, 0, 2, 2);
    // Scaling picks source pixels without blending. Halving maps destination column 1 to source
    // column 1 * 4 / 2 = 2. Doubling from column 1 maps columns 0 to 3 to 1, 1, 2, 2. In the moved
    // case destination (2, 1) receives source (0, 0), and what falls past column or row 3 is
    // dropped, not squeezed in.
    const Case cases[] = {
        {"the same size: as it stands", Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), nullptr,
         {{0x00, 0x01, 0x02, 0x03}, {0x10, 0x11, 0x12, 0x13}, {0x20, 0x21, 0x22, 0x23}, {0x30, 0x31, 0x32, 0x33}}},
        {"halved: every second pixel", Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), nullptr,
         {{0x00, 0x02, 0xEE, 0xEE}, {0x20, 0x22, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}}},
        {"doubled: each pixel twice", Rect(1, 1, 3, 3), Rect(0, 0, 4, 4), nullptr,
         {{0x11, 0x11, 0x12, 0x12}, {0x11, 0x11, 0x12, 0x12}, {0x21, 0x21, 0x22, 0x22}, {0x21, 0x21, 0x22, 0x22}}},
        {"moved, the rest cut at the bounds", Rect(0, 0, 4, 4), Rect(2, 1, 6, 5), nullptr,
         {{0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0x00, 0x01}, {0xEE, 0xEE, 0x10, 0x11}, {0xEE, 0xEE, 0x20, 0x21}}},
        {"inside the mask only", Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), &kMaskTopLeft,
         {{0x00, 0x01, 0xEE, 0xEE}, {0x10, 0x11, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}}},
        {"an empty source rectangle copies nothing", Rect(2, 2, 2, 4), Rect(0, 0, 4, 4), nullptr,
         {{0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxWorld* from = World(32, 4, 4);
        ToolboxWorld* to = World(32, 4, 4);
        ToolboxPixelMap* source = ToolboxWorldPixelMap(from);
        ToolboxPixelMap* destination = ToolboxWorldPixelMap(to);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // Source values go no higher than 0x33, so 0xEE cannot be mistaken for a copied
                // pixel.
                const uint32_t in = uint32_t(0x10 * y + x), untouched = 0xEE;
                std::memcpy(PixelAt(source, x, y), &in, 4);
                std::memcpy(PixelAt(destination, x, y), &untouched, 4);
            }
        // Stays null for cases without a mask, which means no clipping; disposing the null region
        // afterwards is accepted.
        ToolboxRegion* mask = nullptr;
        if (c.mask) {
            mask = ToolboxNewRegion();
            ToolboxRectRegion(mask, c.mask);
        }
        ToolboxCopyPixels(source, destination, &c.sourceRect, &c.destinationRect, 0, mask);
        ToolboxDisposeRegion(mask);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                uint32_t out = 0;
                std::memcpy(&out, PixelAt(destination, x, y), 4);
                EXPECT_EQ(out, c.expected[y][x]) << x << "," << y;
            }
        ToolboxDisposeWorld(from);
        ToolboxDisposeWorld(to);
    }
    // The cases above have already raised the counter, so the difference is checked and not the
    // total.
    const int32_t before = ToolboxGraphicsCalls().copies;
    const ToolboxRect one = Rect(0, 0, 1, 1);
    ToolboxCopyPixels(nullptr, nullptr, &one, &one, 0, nullptr);  // nothing to copy: counted, harmless
    EXPECT_EQ(ToolboxGraphicsCalls().copies, before + 1);
}

}  // namespace
