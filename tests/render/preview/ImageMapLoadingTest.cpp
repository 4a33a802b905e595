// The image-map library's load walks and sampling over the renderer's
// buffers (MapBufferMaker, OffscreenWorld).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/ProcessState.h"
#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/pictures/PictureEncodersTesting.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "platform/win32/Win32Path.h"
#include "render/preview/MapBufferMaker.h"
#include "render/preview/OffscreenWorld.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// Answers messages without a user and keeps the alerts for the tests to compare. The other calls
// leave no trace, so an empty list says nothing about AlertText, Ask, Request or Notify.
class RecordingSink : public MessageSink {
public:
    int32_t Alert(int16_t, int16_t, int16_t listId, int16_t index) override {
        // List 1031 with index 6 becomes 103106. The two parts can be told apart as long as the
        // index stays below 100.
        alerts.push_back(listId * 100 + index);
        return 1;
    }
    int32_t AlertText(int16_t, int16_t, const char*) override { return 0; }
    int32_t Ask(int16_t, int16_t) override { return 0; }
    int32_t Request(int32_t, int32_t) override { return 0; }
    void Notify(int16_t, int16_t) override {}
    std::vector<int32_t> alerts;  // list x 100 + index
};

class ImageMapLoadingTest : public ::testing::Test {
protected:
    // The reset comes first, so that the sink and the maker are set on fresh state. A load without
    // a maker leaves the entry's buffer null.
    void SetUp() override {
        ResetAllProcessState();
        SetMessageSink(&sink_);
        GetSceneState().MapBufferMaker = RendererMapBufferMaker();
    }
    // The sink is a member of the fixture and was handed over by address, so it is taken out
    // before the fixture is destroyed.
    void TearDown() override {
        RemoveMessageSink();
        ResetAllProcessState();
    }

    // A picture file in the test's own folder and its map record.
    DualPathSpec MapFile(const char* name, const std::vector<uint8_t>& bytes) {
        // The bytes are written under the host path, while the record gets the Windows path of the
        // same file.
        const std::string host = folder_.Host(name);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a load opens it.
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        std::string win;
        // An EXPECT, because gtest's ASSERT macros return without a value and this function has to
        // return a record.
        EXPECT_TRUE(Win32HostToWinPath(host, &win));
        DualPathSpec spec;
        std::snprintf(spec.winPath, sizeof spec.winPath, "%s", win.c_str());
        return spec;
    }

    RecordingSink sink_;
    Win32TestFolder folder_;
};

// A picture of width x height pixels (0xAARRGGBB, top row first).
Picture PictureOf(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
    // The caller must pass exactly width x height values; nothing here compares the count with the
    // size.
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels = std::move(pixels);
    return p;
}

// A library whose owner is a bare scene.
struct Library {
    // The scene is declared before the library that takes its address, so it is built first and
    // destroyed last.
    Scene scene{nullptr, nullptr};
    ImageMapLibrary maps{&scene};
};

// Loads a four-column ramp through a material and samples it along one row, then asks for indices
// that have no pixels.
TEST_F(ImageMapLoadingTest, SamplingWrapsAndBlends) {
    Library lib;
    // 4 x 1: red 0, 100, 200, 250.
    const Picture p = PictureOf(4, 1, {0xFF000000u, 0xFF640000u, 0xFFC80000u, 0xFFFA0000u});
    const DualPathSpec file = MapFile("ramp.bmp", EncodeBmp(p, 24, false));
    const int32_t index = lib.maps.AddImage("ramp", &file);
    MaterialRecord m;
    m.textureMap = index;
    // The load goes by what the material refers to: it is the textureMap set above that makes this
    // entry load. The last two arguments ask for images and for bumps.
    lib.maps.LoadImageMaps(&m, 1, 0);
    MapEntry* entry = lib.maps.GetImage(index);
    ASSERT_NE(entry->buffer, nullptr);
    // This is the index of the last column after stretching, 128 - 1, and not the picture's own 4
    // - 1.
    EXPECT_FLOAT_EQ(entry->widthMinus1, 127.0f);
    // The picture is stretched to 128 x 128: sample where a column is exact.
    auto red = [&lib, index](float u) {
        float r = 0, g = 0, b = 0;
        EXPECT_EQ(lib.maps.SampleImage(index, u, 0.5f, &r, &g, &b), 0);
        return r;
    };
    // Whole turns drop out on both sides of the range: 1.25 samples as 0.25, and -0.25 as 0.75.
    EXPECT_FLOAT_EQ(red(1.25f), red(0.25f));
    EXPECT_FLOAT_EQ(red(-0.25f), red(0.75f));
    // Plain wrapping would turn 1.0 into 0.0 and give the first column's red, 0. The divisor is
    // 256, so a byte of 250 reads as 0.9765625 and full red stays just below 1.
    EXPECT_FLOAT_EQ(red(1.0f), 250.0f / 256.0f) << "1.0 samples the last column";
    EXPECT_FLOAT_EQ(red(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(red(std::nanf("")), red(0.0f)) << "not finite samples as 0";
    EXPECT_FLOAT_EQ(red(INFINITY), red(0.0f));

    float r = 0, g = 0, b = 0;
    // Both failing calls return -1, so the colour alone tells them apart. Here r keeps its 0,
    // which also proves that the 1 seen after the next call was written by that call.
    EXPECT_EQ(lib.maps.SampleImage(0, 0.5f, 0.5f, &r, &g, &b), -1);
    EXPECT_EQ(r, 0.0f) << "nothing written below 1";
    EXPECT_EQ(lib.maps.SampleImage(1, 0.5f, 0.5f, &r, &g, &b), -1);
    EXPECT_EQ(r, 1.0f) << "no pixels: white";
    // Releasing takes the buffers but not the entries, which is why the entry pointer may still be
    // read below.
    lib.maps.ReleaseLoadedImages();
    EXPECT_EQ(entry->buffer, nullptr);
}

// A 40 x 30 picture would be stretched to 128 x 128 without a limit; a limit of 100 brings it down
// to 64 x 64.
TEST_F(ImageMapLoadingTest, SizeLimitReducesAndTurnsTheDescriptor) {
    Library lib;
    // The limit is read during the load, so it has to be set before LoadImageMaps.
    lib.maps.sizeLimit = 100;
    const DualPathSpec file = MapFile("grad.jpg", EncodeJpeg(GradientPicture(40, 30), false));
    MaterialRecord m;
    m.textureMap = lib.maps.AddImage("grad", &file);
    lib.maps.LoadImageMaps(&m, 1, 0);
    MapEntry* entry = lib.maps.GetImage(m.textureMap);
    ASSERT_NE(entry->buffer, nullptr);
    ToolboxRect bounds;
    entry->buffer->GetBounds(&bounds);
    EXPECT_EQ(bounds.right, 64);
    EXPECT_EQ(bounds.bottom, 64);
    EXPECT_FLOAT_EQ(entry->heightMinus1, 63.0f);
    // No LockPixels call comes before this one: the descriptor exists because the load keeps an
    // image's buffer locked for sampling.
    const ImageDescriptor* d = entry->buffer->LockedPixels();
    ASSERT_NE(d, nullptr) << "left locked";
    EXPECT_TRUE(d->IsTopDown()) << "a DIB world's bottom-up descriptor, turned over";
    // With the top row first in the descriptor, the first row starts where the pixels start.
    EXPECT_EQ(d->firstRow, d->pixels);
}

// A bump whose red and green average 127.5 has no slope, so BumpNormal must return the direction
// it was given. The sample at 0.5, 0.5 weighs all four pixels alike: (127 + 128 + 128 + 127) / 4 =
// 127.5.
TEST_F(ImageMapLoadingTest, FlatBumpLeavesTheNormal) {
    Library lib;
    // 2 x 2 of red and green 127 and 128 crosswise: 127.5 at the centre.
    const Picture p = PictureOf(2, 2, {0xFF7F7F00u, 0xFF808000u, 0xFF808000u, 0xFF7F7F00u});
    const DualPathSpec file = MapFile("flat.bmp", EncodeBmp(p, 32, true));
    MaterialRecord m;
    m.bumpMap = lib.maps.AddBump("flat", &file);
    lib.maps.LoadImageMaps(&m, 0, 1);
    MapEntry* entry = lib.maps.GetBump(m.bumpMap);
    ASSERT_NE(entry->buffer, nullptr);
    EXPECT_EQ(entry->buffer->LockedPixels(), nullptr) << "bumps are not left locked";
    // Sample a 2 x 2 map of exactly these values: the loaded picture is
    // stretched, so its corner is written again as it stands.
    lib.maps.SetBumpSize(m.bumpMap, 2, 2);
    auto* world = static_cast<OffscreenWorld*>(entry->buffer);
    // The entry and the buffer must agree on the size, so both are told 2 x 2. The world's memory
    // stays as it was made, and the rows below still step by its own rowBytes.
    world->width = world->height = 2;
    ToolboxPixelMap* map = ToolboxWorldPixelMap(world->world);
    // Each row takes two pixels of four bytes, hence the 8. The mask strips the flag bits that
    // rowBytes carries beside the byte count.
    for (int32_t y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(map->baseAddress) + (map->rowBytes & kToolboxRowBytesMask) * y,
                    p.pixels.data() + 2 * y, 8);
    // The length of 2 tells the two outcomes apart: a sampled map gives a z of 1, and index 0
    // hands back the 2 unchanged.
    const float normal[3] = {0.0f, 0.0f, 2.0f};
    float out[3];
    lib.maps.BumpNormal(m.bumpMap, 0.5f, 0.5f, normal, out, 1.0f, nullptr);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2], 1.0f, 1e-6f) << "only normalised";
    lib.maps.BumpNormal(0, 0.5f, 0.5f, normal, out, 1.0f, nullptr);
    EXPECT_EQ(out[2], 2.0f) << "no map: the normal as given";
    // The buffer gets its real size back before the library that holds it is destroyed.
    world->width = world->height = 128;
}

// Three ways to end without a buffer, each with its own trace: an alert for an unreadable file or
// a missing entry, an alert with the flag raised when memory runs out, and a null buffer when
// there is no maker.
TEST_F(ImageMapLoadingTest, AlertsOutOfMemoryAndNoMaker) {
    Library lib;
    DualPathSpec missing;
    std::snprintf(missing.winPath, sizeof missing.winPath, "M:\\no\\such.bmp");
    MaterialRecord m;
    m.textureMap = lib.maps.AddImage("gone", &missing);
    m.reflectionMap = 40;  // no such entry
    m.bumpMap = 40;
    lib.maps.LoadImageMaps(&m, 1, 1);
    // The two image maps, texture and reflection, give index 6 each, and the bump map gives index
    // 8.
    EXPECT_EQ(sink_.alerts, (std::vector<int32_t>{103106, 103106, 103108}));
    EXPECT_EQ(OutOfMemoryFlag(), 0) << "a file that cannot be read is not out of memory";
    EXPECT_EQ(lib.maps.GetImage(m.textureMap)->buffer, nullptr);

    // No world can be made: out of memory, the entry loses its file.
    sink_.alerts.clear();
    // Index 1 raises no alert for these two, so the single alert expected below belongs to the
    // texture.
    m.reflectionMap = m.bumpMap = 1;
    const DualPathSpec file = MapFile("ok.bmp", EncodeBmp(GradientPicture(4, 4), 24, false));
    m.textureMap = lib.maps.AddImage("ok", &file);
    // A free figure of 0 refuses every new world; -1 further down lifts the limit again.
    ToolboxSetFreeMemoryFigure(0, 0);
    EXPECT_EQ(lib.maps.LoadImageMaps(&m, 1, 0), 1);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    EXPECT_EQ(lib.maps.GetImage(m.textureMap)->hasFileData, 0);
    EXPECT_EQ(sink_.alerts, (std::vector<int32_t>{103106}));
    ToolboxSetFreeMemoryFigure(-1, 0);
    // While the flag is up nothing is loaded.
    EXPECT_EQ(lib.maps.LoadImageMaps(&m, 1, 0), 1);
    // The flag has to be lowered by hand. Left up, it would block the next load, and the null
    // buffer below would prove nothing about the maker.
    OutOfMemoryFlag() = 0;

    // Without a maker the entries get no buffer.
    GetSceneState().MapBufferMaker = nullptr;
    // A new entry is needed, because "ok" lost its file data in the refused load.
    m.textureMap = lib.maps.AddImage("ok2", &file);
    lib.maps.LoadImageMaps(&m, 1, 0);
    EXPECT_EQ(lib.maps.GetImage(m.textureMap)->buffer, nullptr);
}

TEST_F(ImageMapLoadingTest, SixteenBitMapsSampleWithinTheirRows) {
    // The 32-bit worlds refused (their DIB sections pass the free figure),
    // the 16-bit fallback taken: reads step two bytes a pixel.
    Library lib;
    const Picture p = PictureOf(1, 1, {0xFFF8F8F8u});
    const DualPathSpec file = MapFile("white.bmp", EncodeBmp(p, 24, false));
    MaterialRecord m;
    m.textureMap = lib.maps.AddImage("white", &file);
    // 128 x 128 x 4 bytes do not fit; 128 x 128 x 2 do.
    ToolboxSetFreeMemoryFigure(128 * 128 * 3, 0);
    lib.maps.LoadImageMaps(&m, 1, 0);
    ToolboxSetFreeMemoryFigure(-1, 0);
    MapEntry* entry = lib.maps.GetImage(m.textureMap);
    ASSERT_NE(entry->buffer, nullptr);
    EXPECT_EQ(static_cast<OffscreenWorld*>(entry->buffer)->GetDepth(), 16);
    float r = 0, g = 0, b = 0;
    // This is the pixel where a wrong step shows: four bytes a pixel would run past the end of a
    // 16-bit row.
    EXPECT_EQ(lib.maps.SampleImage(m.textureMap, 1.0f, 0.0f, &r, &g, &b), 0);  // the last pixel of the last row
    // 248 is 31 x 8, so five bits keep 31, the largest value they hold, and widening makes that
    // 255.
    EXPECT_FLOAT_EQ(r, 255.0f / 256.0f) << "248 kept as 5 bits, widened again";
}

// Turns a small height field into slopes and checks one inner pixel, the last column and the last
// row.
TEST_F(ImageMapLoadingTest, HeightToSlopes) {
    OffscreenWorld b;
    b.Create(3, 2, 1, 32);
    // Heights: row 0: 0, 40, 80; row 1: 0, 40, 80 (blue channel).
    ToolboxPixelMap* map = ToolboxWorldPixelMap(b.world);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // The address comes from the descriptor, which exists only between lock and unlock, so
            // it is fetched anew for each pixel.
            b.LockPixels();
            uint8_t* p = b.LockedPixels()->PixelAddress(x, y);
            // Both rows get the same heights, so the slope down the rows is 0 whichever row counts
            // as the first.
            p[0] = static_cast<uint8_t>(40 * x);
            b.UnlockPixels();
        }
    // The buffer is handed over unlocked and locked again afterwards to read the result.
    ConvertHeightToSlopes(&b);
    b.LockPixels();
    const ImageDescriptor* d = b.LockedPixels();
    // a = 0, b = 40, c = 0, d = 40: red = (40 + 40) / 4 + 127, green = (0 + 0) / 4 + 127.
    EXPECT_EQ(d->PixelAddress(0, 0)[2], 147);
    EXPECT_EQ(d->PixelAddress(0, 0)[1], 127);
    EXPECT_EQ(d->PixelAddress(0, 0)[0], 0);
    // A slope needs a neighbour to the right, which column 2 of 3 does not have.
    EXPECT_EQ(d->PixelAddress(2, 0)[2], d->PixelAddress(1, 0)[2]) << "the last column copies its neighbour";
    // The blue byte still holds the height written above, 40 x 2 = 80.
    EXPECT_EQ(d->PixelAddress(2, 1)[0], 80) << "the last row is left";
    b.UnlockPixels();
    (void)map;
}

// Each case adds one actor with its own map. A prop loads in mode 10 or under the custom display
// option unless it is off; another actor needs flag 32.
TEST_F(ImageMapLoadingTest, SceneWalk) {
    Library lib;
    const DualPathSpec file = MapFile("walk.bmp", EncodeBmp(GradientPicture(4, 4), 24, false));
    struct Case {
        const char* label;
        bool prop;
        uint32_t flags;
        int32_t mode;
        bool custom;
        bool loads;
    };
    const Case cases[] = {
        {"textured prop", true, 0, 10, false, true},
        {"prop in another mode", true, 0, 4, false, false},
        {"prop in another mode, custom display", true, 0, 4, true, true},
        {"prop that is off", true, kActorOff, 10, false, false},
        {"actor without flag 32", false, 0, 10, false, false},
        {"actor with flag 32", false, kActorCustomMaterial, 10, false, true},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* actor = new Actor(c.prop ? kPropCode : kActorFamily | 1, &lib.scene, nullptr);  // owned by the scene
        actor->flags = c.flags;
        actor->displayMode = c.mode;
        actor->materials = new MaterialRecord();
        // The library lives through all cases and earlier actors stay in the scene, so a fresh
        // name keeps an earlier load from passing as this one's.
        const std::string name = "map" + std::to_string(n++);
        actor->materials->textureMap = lib.maps.AddImage(name.c_str(), &file);
        lib.scene.actors->Append(actor);
        GetSceneState().options.customRenderedDisplay = c.custom ? 1 : 0;
        lib.maps.LoadSceneMaps(1, 0);
        EXPECT_EQ(lib.maps.GetImage(actor->materials->textureMap)->buffer != nullptr, c.loads);
    }
}

// A figure's walk: its parts as actors, its second list with the display
// mode forced to 10 meanwhile, and its own materials when the figure's mode
// (or the document's, for mode 9) is 10 or the custom display mode is set;
// nothing of a figure whose display is off.
TEST_F(ImageMapLoadingTest, FigureWalk) {
    const DualPathSpec file = MapFile("figure.bmp", EncodeBmp(GradientPicture(4, 4), 24, false));
    struct Case {
        const char* label;
        bool on;
        int32_t figureMode;
        int32_t documentMode;
        bool custom;
        bool figureMaterials;  // the figure's own chain loads
        bool parts;            // a part with flag 32 and a second-list prop load
    };
    const Case cases[] = {
        {"mode 10", true, 10, 4, false, true, true},
        {"mode 4: parts only", true, 4, 10, false, false, true},
        {"mode 9 over a document in mode 10", true, kFigureDisplayUseParent, 10, false, true, true},
        {"mode 9 over a document in mode 4", true, kFigureDisplayUseParent, 4, false, false, true},
        {"mode 4 under the custom display mode", true, 4, 4, true, true, true},
        {"display off", false, 10, 10, true, false, false},
    };
    // Each case has its own library and scene, which lets the map names repeat.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib;
        lib.scene.displayMode = c.documentMode;
        auto* figure = new Figure(&lib.scene, nullptr);  // owned by the scene
        figure->Init("Fig");
        lib.scene.figures->Append(figure);
        figure->SetDisplayOn(c.on);
        figure->displayMode = c.figureMode;
        figure->materials = new MaterialRecord();
        figure->materials->textureMap = lib.maps.AddImage("own", &file);
        // The bump hangs on the second record, so it loads only if the walk follows next.
        figure->materials->next = new MaterialRecord();
        figure->materials->next->bumpMap = lib.maps.AddBump("ownBump", &file);

        // A body part with flag 32 in mode 10, and one without the flag.
        auto* part = new Actor(kActorFamily | 1, &lib.scene, nullptr);
        part->flags = kActorCustomMaterial;
        part->displayMode = 10;
        part->materials = new MaterialRecord();
        part->materials->textureMap = lib.maps.AddImage("part", &file);
        figure->AddActor(part);
        auto* plain = new Actor(kActorFamily | 1, &lib.scene, nullptr);
        // Mode 10 as well, so that the missing flag is the one thing that keeps this part from
        // loading.
        plain->displayMode = 10;
        plain->materials = new MaterialRecord();
        plain->materials->textureMap = lib.maps.AddImage("plain", &file);
        figure->AddActor(plain);
        // A prop of the second list, in mode 4 of its own.
        auto* setup = new Actor(kPropCode, &lib.scene, nullptr);
        ASSERT_EQ(figure->AddSetupPart(setup), 0);
        // A prop in mode 4 does not load by itself without the custom option, so a load here shows
        // that the walk forced mode 10.
        setup->displayMode = 4;
        setup->materials = new MaterialRecord();
        setup->materials->textureMap = lib.maps.AddImage("setup", &file);

        GetSceneState().options.customRenderedDisplay = c.custom ? 1 : 0;
        lib.maps.LoadSceneMaps(1, 1);
        GetSceneState().options.customRenderedDisplay = 0;
        // Looks a map up by name; an entry that is not found counts as not loaded.
        auto loaded = [&lib](const char* name, bool bump = false) {
            const MapEntry* e = bump ? lib.maps.FindBump(name) : lib.maps.FindImage(name);
            return e && e->buffer != nullptr;
        };
        EXPECT_EQ(loaded("own"), c.figureMaterials);
        EXPECT_EQ(loaded("ownBump", true), c.figureMaterials) << "the whole chain";
        EXPECT_EQ(loaded("part"), c.parts);
        EXPECT_FALSE(loaded("plain")) << "a part without flag 32 never";
        EXPECT_EQ(loaded("setup"), c.parts) << "the second list in mode 10";
        EXPECT_EQ(setup->displayMode, 4) << "its own mode back";
        EXPECT_TRUE(sink_.alerts.empty());
        lib.maps.ReleaseLoadedImages();
    }
}

}  // namespace
