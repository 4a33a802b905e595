/*
 * Checks how a figure binds the material entries of its parts' meshes to one chain of records
 * shared by name, and how records are created, coloured and copied. Meshes start with unbound
 * entries; SyncMaterials looks each name up in the figure's chain, appends a record where there is
 * none and stores the pointer in the entry. The colour test replays the scene's random generator
 * by hand, so it depends on the exact number and order of draws. The last test covers the figure's
 * default material, which stands apart from the chain.
 */
#include "engine/figures/FigureMaterials.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/RandomNumbers.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "platform/crt/CrtRandTesting.h"
#include "platform/win32/Win32TimeTesting.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Sets the millisecond clock for the test and gives the running clock back.
class FixedClock {
public:
    explicit FixedClock(int64_t ms) { Win32SetTimeFigure(ms); }
    ~FixedClock() { Win32SetTimeFigure(-1); }
    void Set(int64_t ms) { Win32SetTimeFigure(ms); }
};

// Entries keep the order of the names, so the tests can address them by index: with {"skin",
// "shirt"}, materials[1] is the shirt.
Geometry* MeshWithMaterials(std::initializer_list<const char*> names) {
    Geometry* g = NewGeometry(32);
    for (const char* name : names) FindOrAddGeometryMaterial(g, name);
    return g;
}

int32_t ChainLength(const MaterialRecord* record) {
    int32_t n = 0;
    for (; record; record = record->next) ++n;
    return n;
}

class FigureMaterialsTest : public ModelTest {
protected:
    // The mesh is set directly and nothing is synced here, so the entries stay unbound until a
    // test calls SyncMaterials.
    Actor* NewPart(Geometry* mesh) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene_.get(), nullptr));
        a->geometry = mesh;
        figure_->actors->Append(a);
        a->figure = figure_;
        return a;
    }
    // The order of these members matters: the generator scope and the fixed clock are in place
    // before the Scene is constructed, and figure_'s initializer uses scene_. Destruction runs in
    // reverse, so the scene goes while both are still in force.
    CrtRandScope random_;
    FixedClock clock_{5000};
    std::unique_ptr<Scene> scene_ = std::make_unique<Scene>(nullptr, nullptr);
    Figure* figure_ = [this] {
        auto* f = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), nullptr));
        scene_->figures->Append(f);
        return f;
    }();
};

TEST_F(FigureMaterialsTest, ASharedNameResolvesToOneRecord) {
    Actor* chest = NewPart(MeshWithMaterials({"skin", "shirt"}));
    Actor* arm = NewPart(MeshWithMaterials({"shirt", "skin", "nails"}));
    figure_->SyncMaterials(chest);
    figure_->SyncMaterials(arm);
    // The chest adds skin and shirt; the arm finds both and adds only nails, so 2 + 1 = 3 records
    // in the order they were first met.
    ASSERT_EQ(ChainLength(figure_->materials), 3);
    EXPECT_STREQ(figure_->materials->name, "skin");
    EXPECT_STREQ(figure_->materials->next->name, "shirt");
    EXPECT_STREQ(figure_->materials->next->next->name, "nails");
    // The indices cross because the two meshes list the names in different order. The pointers are
    // compared, not the names, since a shared material must be one record.
    EXPECT_EQ(chest->geometry->materials[0].record, arm->geometry->materials[1].record);
    EXPECT_EQ(chest->geometry->materials[1].record, arm->geometry->materials[0].record);
    EXPECT_EQ(arm->geometry->materials[2].record, figure_->materials->next->next);

    // Syncing again finds every record: nothing new.
    figure_->SyncMaterials(arm);
    EXPECT_EQ(ChainLength(figure_->materials), 3);
}

TEST_F(FigureMaterialsTest, TheTrackingBoxIsBoundOnlyWhenTheMeshHasMaterials) {
    Actor* plain = NewPart(NewGeometry(32));
    plain->trackingBox = MeshWithMaterials({"box"});
    figure_->SyncMaterials(plain);
    EXPECT_EQ(figure_->materials, nullptr);
    // With no materials on the mesh itself the box is not looked at, so its entry stays unbound
    // and the chain empty.
    EXPECT_EQ(plain->trackingBox->materials[0].record, nullptr);

    Actor* dressed = NewPart(MeshWithMaterials({"skin"}));
    dressed->trackingBox = MeshWithMaterials({"box", "skin"});
    figure_->SyncMaterials(dressed);
    // The mesh brings skin and the box adds box; the box's own skin entry reuses the first record,
    // giving 2 rather than 3.
    EXPECT_EQ(ChainLength(figure_->materials), 2);
    EXPECT_EQ(dressed->trackingBox->materials[1].record, dressed->geometry->materials[0].record);
    EXPECT_STREQ(dressed->trackingBox->materials[0].record->name, "box");

    figure_->SyncMaterials(nullptr);
    EXPECT_EQ(ChainLength(figure_->materials), 2);
}

TEST_F(FigureMaterialsTest, LookupsAreCaseSensitive) {
    Actor* part = NewPart(MeshWithMaterials({"Skin"}));
    figure_->SyncMaterials(part);
    MaterialRecord* found = nullptr;
    EXPECT_FALSE(figure_->FindMaterial("skin", &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(figure_->FindMaterial("Skin", &found));
    EXPECT_EQ(found, part->geometry->materials[0].record);
}

// The colours come from the scene's own generator, whatever the clock and
// the process's generator: the same scene gives the same colours on every
// run, and the process's sequence goes on as if nothing had been drawn.
TEST_F(FigureMaterialsTest, RandomColoursComeFromTheScenesGenerator) {
    MaterialRecord* record = CreateMaterialRecord();
    // This exponent and the texture colour below are set so that the end of the check can show
    // that randomizing leaves them alone.
    record->NsExponent = 12.0f;
    record->TextureColor[0] = 0.5f;
    // A known seed in the process's generator: if it still reads 77 after the call, nothing was
    // drawn from it.
    CrtSrand(77);
    // Copied by value before the draws, so that the replay below can start from the same state.
    const CrtRandState sceneBefore = scene_->materialColours;
    RandomizeMaterialColours(record, scene_.get());
    EXPECT_EQ(GetCrtRandState().holdrand, 77u);
    EXPECT_NE(scene_->materialColours.holdrand, sceneBefore.holdrand);

    // The same draws by hand from the scene's generator: Kd red, green,
    // blue in 0 .. 1, then Ks in 0 .. 0.2.
    CrtRandState byHand = sceneBefore;
    // RandomInRange draws from whichever state is set, so byHand takes the place of the process's
    // state for the replay. The old pointer has to go back before byHand leaves scope.
    CrtRandState* const process = SetCrtRandState(&byHand);
    float expected[6];
    for (int k = 0; k < 3; ++k) expected[k] = static_cast<float>(RandomInRange(0.0, 1.0));
    for (int k = 3; k < 6; ++k) expected[k] = static_cast<float>(RandomInRange(0.0, 0.2));
    SetCrtRandState(process);
    // Six draws from the same start must end in the same state, so an extra or missing draw shows
    // here even if the colours agree.
    EXPECT_EQ(byHand.holdrand, scene_->materialColours.holdrand);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record->KdColor[k], expected[k]) << k;
        EXPECT_EQ(record->KsColor[k], expected[3 + k]) << k;
        EXPECT_GE(record->KdColor[k], 0.0f);
        EXPECT_LE(record->KdColor[k], 1.0f);
        EXPECT_GE(record->KsColor[k], 0.0f);
        EXPECT_LE(record->KsColor[k], 0.2f);
        EXPECT_EQ(record->KaColor[k], 0.0f);
    }
    EXPECT_EQ(record->KdColor[3], 1.0f);
    EXPECT_EQ(record->KsColor[3], 1.0f);
    EXPECT_EQ(record->KaColor[3], 1.0f);
    EXPECT_EQ(record->NsExponent, 12.0f);
    EXPECT_EQ(record->TextureColor[0], 0.5f);

    // Each material its own colours, within one millisecond as well.
    MaterialRecord* next = CreateMaterialRecord();
    RandomizeMaterialColours(next, scene_.get());
    // The scene's state has moved on by six draws, so this record continues the sequence instead
    // of repeating it.
    EXPECT_NE(next->KdColor[0], record->KdColor[0]);

    // Another scene made alike, at another time and after other draws,
    // gives the same colours in the same order.
    clock_.Set(912345);
    CrtSrand(5);
    Scene again(nullptr, nullptr);
    // A new scene starts its generator from the same state, although the clock now reads 912345
    // instead of 5000 and the process's seed is 5 instead of 77.
    EXPECT_EQ(again.materialColours.holdrand, sceneBefore.holdrand);
    MaterialRecord* twin = CreateMaterialRecord();
    RandomizeMaterialColours(twin, &again);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(twin->KdColor[k], record->KdColor[k]) << k;
        EXPECT_EQ(twin->KsColor[k], record->KsColor[k]) << k;
    }
    EXPECT_EQ(GetCrtRandState().holdrand, 5u);

    // Without a scene: the process's material generator, not the runtime's.
    RandomizeMaterialColours(twin, nullptr);
    EXPECT_EQ(GetCrtRandState().holdrand, 5u);
    // Only the range is checked, as this test does not set the state of the generator used here.
    EXPECT_GE(twin->KdColor[0], 0.0f);
    EXPECT_LE(twin->KdColor[0], 1.0f);

    RandomizeMaterialColours(nullptr, scene_.get());
    // These records were never linked into a figure's chain, so the test frees them itself.
    FreeMaterialRecord(record);
    FreeMaterialRecord(next);
    FreeMaterialRecord(twin);
    FreeMaterialRecord(nullptr);
}

TEST_F(FigureMaterialsTest, CreateMaterialAppendsAndBinds) {
    GeometryMaterialEntry first, second;
    CopyFixedText(first.name, "hair");
    CopyFixedText(second.name, "lips");
    figure_->CreateMaterial(&first);
    figure_->CreateMaterial(&second);
    ASSERT_NE(first.record, nullptr);
    // The first record becomes the head of the empty chain and the second is linked behind it,
    // while each entry receives its own record.
    EXPECT_EQ(figure_->materials, first.record);
    EXPECT_EQ(first.record->next, second.record);
    EXPECT_STREQ(second.record->name, "lips");
    EXPECT_EQ(second.record->KaColor[3], 1.0f);
    figure_->CreateMaterial(nullptr);
    EXPECT_EQ(ChainLength(figure_->materials), 2);
}

TEST_F(FigureMaterialsTest, DefaultMaterialColoursReadBackScaledByTheirFourthComponent) {
    // The setters take three components and leave the fourth alone. It is 1 at first, so the Kd
    // values read back exactly as set.
    figure_->SetDefaultKdColor(0.5f, 0.25f, 1.0f);
    figure_->SetDefaultKsColor(0.1f, 0.2f, 0.3f);
    figure_->SetDefaultTextureColor(1.0f, 0.0f, 0.5f);
    figure_->SetDefaultNsExponent(8.0f);
    figure_->SetDefaultBumpStrength(0.75f);
    float r = 0, g = 0, b = 0;
    figure_->GetDefaultKdColor(&r, &g, &b);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.25f);
    EXPECT_EQ(b, 1.0f);
    // With the fourth component at 0.5 the getter returns half of each stored value: 0.1, 0.2 and
    // 0.3 come back as 0.05, 0.1 and 0.15.
    figure_->defaultMaterial.KsColor[3] = 0.5f;
    figure_->GetDefaultKsColor(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.05f);
    EXPECT_FLOAT_EQ(g, 0.1f);
    EXPECT_FLOAT_EQ(b, 0.15f);
    figure_->GetDefaultTextureColor(&r, &g, &b);
    EXPECT_EQ(b, 0.5f);
    EXPECT_EQ(figure_->GetDefaultNsExponent(), 8.0f);
    EXPECT_EQ(figure_->GetDefaultBumpStrength(), 0.75f);

    figure_->defaultMaterial.buffers[0].text = NewMaterialText("skin.tif");
    MaterialRecord copy;
    figure_->CopyDefaultMaterial(&copy);
    EXPECT_EQ(copy.KdColor[1], 0.25f);
    EXPECT_EQ(copy.KsColor[3], 0.5f);
    ASSERT_NE(copy.buffers[0].text, nullptr);
    // The text is duplicated, not shared: the strings are equal but the pointers differ, so
    // freeing the copy's text below leaves the figure's intact.
    EXPECT_NE(copy.buffers[0].text, figure_->defaultMaterial.buffers[0].text);
    EXPECT_STREQ(copy.buffers[0].text, "skin.tif");
    FreeMaterialText(copy.buffers[0].text);
}

}  // namespace
