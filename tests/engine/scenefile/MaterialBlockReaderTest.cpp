/*
 * Reads material blocks and checks what they leave on their owner. Most tests hand the text of one
 * block to ReadMaterialBlock through ReadFor and then look in the owner's material chain; the last
 * two read a scene text with ReadText, so that the section reader takes part too. The prop and the
 * image-map library live through a whole test, so a later block works on the records and indices
 * that earlier ones left behind.
 */
#include "engine/scenefile/MaterialBlockReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "tests/engine/scenefile/MapTestSupport.h"

namespace {

// The owner of the blocks is set as the current object of an outer reader. That is how one helper
// serves a prop, a figure and no owner at all.
class MaterialBlockTest : public MapLibraryTest {
protected:
    void SetUp() override {
        MapLibraryTest::SetUp();
        ball_ = AddUniverseActor<Prop>(*scene_, "ball");
    }
    // Reads one block (the text after the keyword's name) for owner; the
    // token that follows the block.
    std::string ReadFor(SceneObject* owner, const char* name, const std::string& block) {
        // The extra word shows where reading stopped: a block that ended early or ran past its
        // closing brace would not leave "after" as the next token.
        StreamPtr stream = Over(block + "\nafter");
        KeywordReader outer;
        outer.scene = scene_.get();
        outer.SetCurrentObject(owner);
        // The block returns no object, so its effect has to be looked up on the owner. EXPECT is
        // used because an ASSERT cannot return from a function that gives back a string.
        EXPECT_EQ(ReadMaterialBlock(stream.get(), &outer, "material", name, nullptr), nullptr);
        char token[32] = {};
        stream->ReadToken(token, sizeof token);
        return token;
    }
    // Null when the ball has no material of that name.
    MaterialRecord* Ball(const char* name) const {
        MaterialRecord* found = nullptr;
        ball_->FindMaterial(name, &found);
        return found;
    }
    int32_t Count(const MaterialRecord* chain) const {
        int32_t n = 0;
        for (; chain; chain = chain->next) ++n;
        return n;
    }

    Actor* ball_ = nullptr;
};

// The cases depend on their order. "no name" adds the nameless record, so "empty name" finds it
// and adds none; added counts the growth over both reads of a case.
TEST_F(MaterialBlockTest, BlockNamesTheMaterialItReadsInto) {
    const std::string longName(40, 'm');
    const struct {
        const char* label;
        const char* name;
        const char* stored;
        int32_t added;
    } cases[] = {
        // A block without a name makes the nameless material like any other;
        // the next one finds it.
        {"no name", nullptr, "", 1},
        {"empty name", "", "", 0},
        {"plain name", "skin", "skin", 1},
        {"long name cut to 31", longName.c_str(), "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t before = Count(ball_->materials);
        EXPECT_EQ(ReadFor(ball_, c.name, "{\nNsExponent 7\n}"), "after");
        MaterialRecord* read = Ball(c.stored);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->NsExponent, 7.0f);
        // A second block of the same name reads into the same material.
        EXPECT_EQ(ReadFor(ball_, c.name, "{\nNsExponent 8\n}"), "after");
        EXPECT_EQ(read->NsExponent, 8.0f);
        EXPECT_EQ(Count(ball_->materials), before + c.added);
    }
}

// An owner (actor or figure) that holds a material with an empty name (a
// mesh's "usemtl" line naming nothing gives it one) has its block written
// without a name: such a block reads into that material, "Preview" keeps
// its values and no material is added.
TEST_F(MaterialBlockTest, ABlockWithoutANameReadsIntoTheOwnersNamelessMaterial) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    GeometryMaterialEntry nameless, preview;
    std::strcpy(preview.name, "Preview");
    ball_->AddMaterial(&nameless);
    ball_->AddMaterial(&preview);
    // The actor's records are taken from the entries after AddMaterial has run, while the figure's
    // AddMaterial returns its record directly.
    const struct {
        const char* label;
        SceneObject* owner;
        MaterialRecord* nameless;
        MaterialRecord* preview;
    } owners[] = {
        {"actor", ball_, nameless.record, preview.record},
        {"figure", figure, figure->AddMaterial(""), figure->AddMaterial("Preview")},
    };
    for (const auto& o : owners) {
        ASSERT_TRUE(o.nameless && o.preview);
        o.preview->NsExponent = 5.0f;
        for (const char* name : {static_cast<const char*>(nullptr), ""}) {
            SCOPED_TRACE(std::string(o.label) + (name ? ", empty name" : ", no name"));
            // Put back before each read, or the 7 from the pass without a name would satisfy the
            // check of the pass with an empty one.
            o.nameless->NsExponent = 30.0f;
            const int32_t before = Count(o.owner == ball_ ? ball_->materials : figure->materials);
            EXPECT_EQ(ReadFor(o.owner, name, "{\nNsExponent 7\n}"), "after");
            EXPECT_EQ(o.nameless->NsExponent, 7.0f);
            EXPECT_NE(o.nameless->materialFlags & kMaterialSettled, 0u);
            EXPECT_EQ(o.preview->NsExponent, 5.0f);
            EXPECT_EQ(Count(o.owner == ball_ ? ball_->materials : figure->materials), before);
        }
    }
}

// Only KdColor is given, so the other values checked are those of a new record. The flags are
// compared as a whole word: the default kMaterialReflectThruLights, the kMaterialSettled that
// reading a block adds, and no other bit.
TEST_F(MaterialBlockTest, NewMaterialKeepsDefaultsOfLinesItLacks) {
    ReadFor(ball_, "skin", "{\nKdColor 0.1 0.2 0.3 0.4\n}");
    const MaterialRecord* m = Ball("skin");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->KdColor[0], 0.1f);
    EXPECT_EQ(m->KdColor[3], 0.4f);
    // The random colours of a new record are the model's; their alphas are 1.
    for (const float* colour : {m->TextureColor, m->ReflectionColor})
        for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], 1.0f);
    EXPECT_EQ(m->KaColor[3], 1.0f);
    EXPECT_EQ(m->KsColor[3], 1.0f);
    EXPECT_EQ(m->NsExponent, 30.0f);
    EXPECT_EQ(m->bumpStrength, 1.0f);
    EXPECT_EQ(m->reflectionStrength, 1.0f);
    EXPECT_EQ(m->tMin, 0.0f);
    EXPECT_EQ(m->tMax, 0.0f);
    EXPECT_EQ(m->tExpo, 0.6f);
    EXPECT_EQ(m->textureMap, 1);
    EXPECT_EQ(m->bumpMap, 1);
    EXPECT_EQ(m->materialFlags, kMaterialReflectThruLights | kMaterialSettled);
}

// 1e39 lies above the largest float (about 3.4e38) and 1e-39 below the smallest normal one (about
// 1.2e-38), so both are stored as 0, like -5. All cases read into the same "skin", so the last one
// needs the 0.75 stored by the case before it.
TEST_F(MaterialBlockTest, ValuesOutsideThePositiveNormalRangeBecomeZero) {
    const struct {
        const char* line;
        float MaterialRecord::*field;
        float expected;
    } cases[] = {
        {"NsExponent -5", &MaterialRecord::NsExponent, 0.0f},
        {"tMin 0", &MaterialRecord::tMin, 0.0f},
        {"tExpo 1e39", &MaterialRecord::tExpo, 0.0f},
        {"bumpStrength 2.5", &MaterialRecord::bumpStrength, 2.5f},
        {"reflectionStrength 1e-39", &MaterialRecord::reflectionStrength, 0.0f},
        {"tMax 0.75", &MaterialRecord::tMax, 0.75f},
        {"tMax word", &MaterialRecord::tMax, 0.75f},  // unread: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ReadFor(ball_, "skin", std::string("{\n") + c.line + "\n}");
        EXPECT_EQ(Ball("skin")->*c.field, c.expected);
    }
}

TEST_F(MaterialBlockTest, ColourLinesSetAllFourComponentsOrNothing) {
    ReadFor(ball_, "skin",
            "{\nKaColor 0.1 0.1 0.1 1\nKdColor 0.2 0.2 0.2 1\nKsColor 0.3 0.3 0.3 1\n"
            "TextureColor 0.4 0.4 0.4 1\nReflectionColor 0.5 0.5 0.5 0.9\n}");
    const MaterialRecord* m = Ball("skin");
    EXPECT_EQ(m->KaColor[0], 0.1f);
    EXPECT_EQ(m->KdColor[1], 0.2f);
    EXPECT_EQ(m->KsColor[2], 0.3f);
    EXPECT_EQ(m->TextureColor[0], 0.4f);
    EXPECT_EQ(m->ReflectionColor[3], 0.9f);
    // The third number cannot be read, so the two good 0.7 values before it are dropped too and
    // KdColor stays 0.2 0.2 0.2 1.
    ReadFor(ball_, "skin", "{\nKdColor 0.7 0.7 word 1\n}");
    EXPECT_EQ(m->KdColor[0], 0.2f);
    EXPECT_EQ(m->KdColor[3], 1.0f);
}

TEST_F(MaterialBlockTest, SwitchesAndStoredIndices) {
    // Any number but 0 turns a switch on, hence the 7. reflectThruLights is on in a new record, so
    // its 0 shows that a line can also clear a default.
    ReadFor(ball_, "skin", "{\nksIgnoreTexture 7\nreflectThruKd 1\nreflectThruLights 0\n}");
    MaterialRecord* m = Ball("skin");
    EXPECT_EQ(m->materialFlags, kMaterialKsIgnoreTexture | kMaterialReflectThruKd | kMaterialSettled);
    // -1 counts as on as well. The "x" is no number and leaves reflectThruKd as the first block
    // set it.
    ReadFor(ball_, "skin", "{\nksIgnoreTexture 0\nreflectThruLights -1\nreflectThruKd x\n}");
    EXPECT_EQ(m->materialFlags, kMaterialReflectThruLights | kMaterialReflectThruKd | kMaterialSettled);
    // Indices are stored as read, also beyond the library's lists, whose
    // lookups answer none there.
    ReadFor(ball_, "skin", "{\ntextureIndex 5\nbumpIndex -3\n}");
    EXPECT_EQ(m->textureMap, 5);
    EXPECT_EQ(m->bumpMap, -3);
    EXPECT_EQ(library_->GetImage(m->textureMap), nullptr);
    EXPECT_EQ(library_->GetBump(m->bumpMap), nullptr);
}

// Index 1 is taken in both lists before the block is read, so the first new image and the first
// new bump get 2. ":r.tif" becomes image 3, and the second ":t.tif" finds image 2 again instead of
// adding a fourth.
TEST_F(MaterialBlockTest, MapLinesStoreTheLibraryIndex) {
    ReadFor(ball_, "skin",
            "{\ntextureMap :t.tif\n 0 0 \nbumpMap :b.bum\n 0 0 \nreflectionMap :r.tif\n 0 0 \n"
            "transparencyMap :t.tif\n 0 0 \n}");
    MaterialRecord* m = Ball("skin");
    EXPECT_EQ(m->textureMap, 2);
    EXPECT_EQ(m->bumpMap, 2);
    EXPECT_EQ(m->reflectionMap, 3);
    EXPECT_EQ(m->transparencyMap, 2);
    // NO_MAP takes no second line; a name without its numbers registers
    // nothing and the tokens after it are read as lines of the block.
    ReadFor(ball_, "skin", "{\ntextureMap NO_MAP\nbumpMap :c.tif\nreflectionMap :r.tif\n 0 0 \n}");
    // Both lines put their index back from 2 to 1: NO_MAP by its meaning, the bump line because
    // its numbers are missing. The reflectionMap line after it is still read and finds image 3
    // again.
    EXPECT_EQ(m->textureMap, 1);
    EXPECT_EQ(m->bumpMap, 1);
    EXPECT_EQ(m->reflectionMap, 3);
    EXPECT_EQ(library_->BumpCount(), 2);
}

TEST_F(MaterialBlockTest, WithoutLibraryOrMaterialNothingIsStored) {
    // With no library the map line has nowhere to register its image and leaves the 4 from
    // textureIndex alone.
    GetSceneState().ImageMaps = nullptr;
    ReadFor(ball_, "skin", "{\ntextureIndex 4\ntextureMap :t.tif\n 0 0 \n}");
    EXPECT_EQ(Ball("skin")->textureMap, 4);

    // An owner that is neither figure nor actor: the block is read whole.
    GetSceneState().ImageMaps = library_.get();
    EXPECT_EQ(ReadFor(nullptr, "skin", "{\nKdColor 0 0 0 1\ntextureMap :t.tif\n 0 0 \n}"), "after");
    EXPECT_EQ(library_->ImageCount(), 1);  // the map line is not looked at
}

// The rule holds from version 2.0 up to but not including 3.0, which is why 1.9 and 3.0 stand next
// to the limits. The block names "skin", which the figure lacks: that record is made in every
// version, and only in the range do "Preview" and "hair" get the values too.
TEST_F(MaterialBlockTest, FilesOfVersionTwoGiveOneBlockToEveryFigureMaterial) {
    const struct {
        float version;
        bool everyMaterial;
    } cases[] = {{1.9f, false}, {2.0f, true}, {2.9f, true}, {3.0f, false}, {4.2f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Made anew for each version, so that values spread by the 2.x passes cannot show up in
        // the 3.0 and 4.2 ones.
        Figure* figure = AddFigure(*scene_, "Figure 1");
        MaterialRecord* preview = figure->AddMaterial("Preview");
        MaterialRecord* hair = figure->AddMaterial("hair");
        GetFileIoState().SceneFileVersion = c.version;
        ReadFor(figure, "skin", "{\nKdColor 0.25 0.5 0.75 1\nksIgnoreTexture 1\ntextureIndex 3\n}");
        MaterialRecord* skin = nullptr;
        ASSERT_TRUE(figure->FindMaterial("skin", &skin));
        EXPECT_EQ(skin->KdColor[1], 0.5f);
        for (MaterialRecord* other : {preview, hair}) {
            EXPECT_EQ(other->KdColor[1] == 0.5f, c.everyMaterial) << other->name;
            EXPECT_EQ(other->textureMap == 3, c.everyMaterial) << other->name;
            EXPECT_EQ((other->materialFlags & kMaterialSettled) != 0, c.everyMaterial) << other->name;
        }
        // The values are shared out, the names are not.
        EXPECT_STREQ(preview->name, "Preview");
        EXPECT_STREQ(hair->name, "hair");
    }
}

// Skipping has to count braces: the one that closes "nested" must not end the preset block, or the
// textureMap line after it would be read as part of the prop. "hidden 1" follows the block to show
// that the prop's section goes on at the right place.
TEST_F(MaterialBlockTest, PresetMaterialBlocksAreSkippedWhole) {
    GetFileIoState().SceneFileOptions |= kOptionLibraryRead;  // the section applies to ball_
    EXPECT_EQ(ReadText("{\nprop ball\n{\npresetMaterial glass\n{\nKdColor 0 0 0 1\nnested\n{\ntMax 3\n}\n"
                       "textureMap :t.tif\n 0 0 \n}\nhidden 1\n}\n}\n"),
              0);
    EXPECT_EQ(ball_->materials, nullptr);
    EXPECT_EQ(library_->ImageCount(), 1);
    EXPECT_TRUE(ball_->flags & kActorHidden);
}

// The mesh brings the materials "cloth" and "skin". No block names "cloth", so it takes 0.5 and 12
// from "Preview". "skin" has its own block, which gives only a colour, and its exponent is the
// default 30 and not 12, although "Preview" stands first in the text. Preview's values therefore
// must not reach a material whose own block is still to come.
TEST_F(MaterialBlockTest, PreviewFillsOnlyMaterialsNoBlockDefined) {
    const ScopedGeometryCache cache(scene_);
    GetFileIoState().SceneFileOptions |= kOptionLibraryRead;  // the section applies to ball_
    PutVoriz("two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl cloth\nf 1 2 3\nusemtl skin\nf 3 2 1\n");
    EXPECT_EQ(ReadText("{\nprop ball\n{\nobjFileGeom 0 0 :two.obj\nmaterial Preview\n{\nKdColor 0.5 0.5 0.5 1\n"
                       "NsExponent 12\n}\nmaterial skin\n{\nKdColor 0.9 0 0 1\n}\n}\n}\n"),
              0);
    ASSERT_NE(Ball("cloth"), nullptr);
    EXPECT_EQ(Ball("cloth")->KdColor[0], 0.5f);
    EXPECT_EQ(Ball("cloth")->NsExponent, 12.0f);
    EXPECT_STREQ(Ball("cloth")->name, "cloth");
    EXPECT_EQ(Ball("skin")->KdColor[0], 0.9f);
    EXPECT_EQ(Ball("skin")->NsExponent, 30.0f);
}

}  // namespace
