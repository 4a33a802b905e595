/*
 * Reads textureInfo blocks, and calls the map line handler directly, to check which names reach
 * the image map library and in what form. A map line gives a file name and is followed by two
 * numbers; the name is converted, then found or added in the image list or the bump list. The
 * tests watch the library's counts and last indexes together with MapFoundFlag in the shared file
 * I/O state. Both lists count from 1 and hold one entry from the start, so the first map read
 * becomes entry 2.
 */
#include "engine/scenefile/TextureMapLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scenefile/MapTestSupport.h"

namespace {

class TextureMapLinesTest : public MapLibraryTest {
protected:
    int32_t ReadInfo(const std::string& lines) { return ReadText("{\ntextureInfo\n{\n" + lines + "\n}\n}\n"); }
    std::vector<std::string> Images() const { return Names(false); }
    std::vector<std::string> Bumps() const { return Names(true); }
    std::vector<std::string> Names(bool bumps) const {
        std::vector<std::string> names;
        const int32_t count = bumps ? library_->BumpCount() : library_->ImageCount();
        // Starts at 2 to leave out the entry that is there before anything is read.
        for (int32_t i = 2; i <= count; ++i)
            names.emplace_back((bumps ? library_->GetBump(i) : library_->GetImage(i))->name);
        return names;
    }
};

TEST_F(TextureMapLinesTest, NamesAreConvertedToTheFormTheEngineOpens) {
    // A localised name can replace the whole file name or just its stem: "BRLarge.tif" becomes
    // "BRGross.tif", while the full match yields a .pict name that still has to end up as .tif.
    SetLocalizedNameForTesting(3020, 21, "BRGross");            // "BRLarge"
    SetLocalizedNameForTesting(3020, 27, "Kinder Textur.pict");  // "Casual Child Texture.pict"
    const struct {
        const char* label;
        const char* line;
        const char* registered;
    } cases[] = {
        {"PICT becomes tif", "\":Runtime:textures:skin.PICT\"", "Runtime\\textures\\skin.tif"},
        {"pict becomes tif", ":Runtime:textures:hair.pict", "Runtime\\textures\\hair.tif"},
        {"Pict stays", ":Runtime:textures:eyes.Pict", "Runtime\\textures\\eyes.Pict"},
        {"no extension", ":Runtime:textures:plain", "Runtime\\textures\\plain"},
        {"long extension kept", ":a:b.tiff5", "a\\b.tiff5"},
        {"whole name localised", "Casual Child Texture.pict", "Kinder Textur.tif"},
        {"stem localised", "BRLarge.tif", "BRGross.tif"},
        {"string resource", "\"GetStringRes(1029,2)\"", "Runtime\\textures\\grid.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The library keeps growing across the cases, so the expected index is relative to the
        // count before the read. This works because the converted names all differ; a repeated one
        // would add no entry.
        const int32_t before = library_->ImageCount();
        EXPECT_EQ(ReadInfo(std::string("textureMap ") + c.line + "\n 0 0 "), 0);
        ASSERT_EQ(library_->ImageCount(), before + 1);
        EXPECT_STREQ(library_->GetImage(before + 1)->name, c.registered);
        EXPECT_STREQ(library_->GetImage(before + 1)->fileData.winPath, c.registered);
        EXPECT_EQ(library_->GetImage(before + 1)->hasFileData, 1);
        EXPECT_EQ(library_->lastImageIndex, before + 1);
    }
}

TEST_F(TextureMapLinesTest, TextureInfoRegistersImagesAndBumpsOnce) {
    // The second :a.tif adds nothing but still counts as the last map: a.tif is entry 2 and b.tif
    // entry 3, and lastImageIndex goes back to 2.
    EXPECT_EQ(ReadInfo("textureMap :a.tif\n 0 0 \n"
                       "bumpMap :a.bum\n 0 0 \n"
                       "textureMap :b.tif\n 0 0 \n"
                       "textureMap :a.tif\n 0 0 \n"
                       "reflectionMap :c.tif\n 0 0 \n"),  // not a keyword of the block
              0);
    EXPECT_EQ(Images(), (std::vector<std::string>{"a.tif", "b.tif"}));
    EXPECT_EQ(Bumps(), (std::vector<std::string>{"a.bum"}));
    EXPECT_EQ(library_->lastImageIndex, 2);
    EXPECT_EQ(library_->lastBumpIndex, 2);
    EXPECT_EQ(GetFileIoState().MapFoundFlag, 1);
}

TEST_F(TextureMapLinesTest, LinesThatRegisterNothing) {
    // Each case ends with a complete bump entry that must still be registered, which shows that
    // the reader finds its place again after the rejected line. The overlong name has 1 + 300 + 4
    // = 305 characters, so its tail stands where the two numbers are expected.
    const struct {
        const char* label;
        std::string lines;
    } cases[] = {
        // "NO_MAP" takes no second line: the next line is an entry of its own.
        {"NO_MAP", "textureMap NO_MAP\nbumpMap :b.bum\n 0 0 "},
        // The following tokens are read as further entries.
        {"name without its numbers", "textureMap :a.tif\nbumpMap :b.bum\n 0 0 "},
        {"one number", "textureMap :a.tif\n 0\nbumpMap :b.bum\n 0 0 "},
        // The rest of the line is cut at 255 characters; what follows is no number.
        {"name longer than the line buffer", "textureMap :" + std::string(300, 'x') + ".tif\n 0 0 \nbumpMap :b.bum\n 0 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadInfo(c.lines), 0);
        // The count of 1 is the entry present from the start. One library serves the whole loop,
        // so b.bum is read in every case but listed once.
        EXPECT_EQ(library_->ImageCount(), 1);
        EXPECT_EQ(Bumps(), (std::vector<std::string>{"b.bum"}));
    }
}

TEST_F(TextureMapLinesTest, HandlerClearsTheFlagAndNeedsAMapKeywordAndALibrary) {
    const struct {
        const char* label;
        const char* keyword;
        bool withLibrary;
        uint8_t found;
    } cases[] = {
        {"texture map", "textureMap", true, 1},
        {"transparency map", "transparencyMap", true, 1},
        {"other keyword", "shadowMap", true, 0},
        {"no library", "textureMap", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GetSceneState().ImageMaps = c.withLibrary ? library_.get() : nullptr;
        // Set beforehand, so that a 0 afterwards proves the handler cleared it.
        GetFileIoState().MapFoundFlag = 1;
        StreamPtr stream = Over(":t.tif\n 0 0 \nnext");
        KeywordReader reader;
        // The result is null whether or not a map was found; the outcome shows in the flag.
        EXPECT_EQ(FindMapFile(stream.get(), &reader, c.keyword, nullptr, nullptr), nullptr);
        EXPECT_EQ(GetFileIoState().MapFoundFlag, c.found);
        char token[16];
        ASSERT_TRUE(stream->ReadToken(token, sizeof token));
        EXPECT_STREQ(token, "next");  // the two numbers were read in every case
    }
    EXPECT_EQ(library_->ImageCount(), 2);  // both found maps are "t.tif"
}

TEST_F(TextureMapLinesTest, ConversionStaysWithinItsBuffer) {
    // 255 characters, the most a line gives: converted within the buffer.
    char name[kMapNameBytes];
    // 1 + 249 + 5 = 255 characters, and the copy below adds the terminator, 256 bytes in all.
    // Conversion works in place and shortens the name: the leading colon goes and .PICT becomes
    // .tif, leaving 253.
    std::string longest = ":" + std::string(249, 'n') + ".PICT";
    ASSERT_EQ(longest.size(), 255u);
    std::memcpy(name, longest.c_str(), longest.size() + 1);
    EXPECT_TRUE(ConvertMapName(name));
    EXPECT_EQ(std::string(name), std::string(249, 'n') + ".tif");
}

}  // namespace
