// The actor's preview drawing against a recording renderer: materials and
// the selection display, the default material, the renderer set-up of a
// call, the ground shadow, per-vertex colours and the polygon pass.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorPreview.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/figures/Prop.h"
#include "engine/math/WorkingCopy.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/SceneState.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "tests/engine/actors/ActorDrawTestSupport.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/RecordingPreviewRenderer.h"

namespace {

constexpr float kPvNear = 1.0f / 256.0f;  // the shadow's near black

// A map buffer whose pixels are always locked.
class PvPictureBuffer : public OffscreenBuffer {
public:
    // Both members are already initialised when this body runs, so the descriptor can be set up
    // over pixels. The 16-byte array holds two rows of 8 bytes, a row being two pixels of 32 bits.
    PvPictureBuffer() { picture.Init(pixels, 8, 2, 2, 32, 32, 4, 1, 0); }
    void Dispose() override {}
    void RestorePort() override {}
    void LockPixels() override {}
    void UnlockPixels() override {}
    // Hands out the address of this object's own member, so a test can tell which buffer was bound
    // by comparing r_.texture with &buffer->picture.
    ImageDescriptor* LockedPixels() override { return &picture; }
    uint8_t pixels[16] = {};
    ImageDescriptor picture;
};

// Marks polygons whose flags have bit 0x100.
class PvFlagPredicate : public SelectionPredicate {
public:
    // Bit 0x100 is apart from the bits 0x10 and 0x8 which the selection display can mark by, so a
    // polygon marked here is marked through the predicate and nothing else. The actor argument is
    // ignored.
    bool Test(const Actor*, const GeometryPolygon* polygon) const override { return (polygon->flags & 0x100) != 0; }
};

// Gives a Vec3 the element type and order of a recorded call's float list, so that one EXPECT_EQ
// compares all three components and prints them on failure.
std::vector<float> PvList(const Vec3& v) { return {v.x, v.y, v.z}; }
// Gives a brace list the type of a recorded call's integer list. The parentheses of the call also
// keep the commas of the list from splitting the EXPECT_EQ macro's arguments.
std::vector<int64_t> PvInts(std::initializer_list<int64_t> list) { return list; }

// Draws actor_ into the recording renderer r_ and reads the logged calls back. A drawing test
// installs a mesh first, then sets mode, flags and scene options, and calls Draw, which starts a
// fresh log. Tests that call Actor::SetPreviewMaterial directly can do without a mesh, but must
// clear the log themselves between checks.
class ActorPreviewTest : public ActorDrawFixture<RecordingPreviewRenderer> {
protected:
    void SetUp() override {
        ActorDrawFixture::SetUp();
        // Shaded is the mode of a test that sets none, such as the guard test and the two camera
        // set-up tests.
        actor_->displayMode = kModeShaded;
    }
    void TearDown() override {
        // Tests point this global at an ImageMapLibrary that is a local of the test body. That
        // library is gone once the body returns, so the pointer is cleared before the base
        // TearDown runs.
        GetSceneState().ImageMaps = nullptr;
        ActorDrawFixture::TearDown();
    }
    // The actor's mesh and its working copy (the actor owns both).
    GeometryWorkingCopy* Install(Geometry* mesh) {
        // Must come before AddRecord and PlainAndShinyMaterials, which work on actor_->geometry.
        // Tests with texture data attach it to the mesh before installing it.
        actor_->geometry = mesh;
        actor_->meshCopy = BuildGeometryWorkingCopy(mesh);
        return actor_->meshCopy;
    }
    // Records "plain" (its texture map) and "shiny" (its reflection map) of
    // one picture in maps, given to the mesh's polygons in turn (0 plain, 1
    // shiny); the actor TEXTURESHADED, seen from z = 5, no ground shadow.
    void PlainAndShinyMaterials(ImageMapLibrary& maps, std::initializer_list<uint16_t> materials) {
        // The library is the caller's, since it has to live until after the Draw calls of the
        // test. The actor's mesh must be installed already, because its polygons are written
        // without a null check.
        GetSceneState().ImageMaps = &maps;
        const int32_t tex = maps.AddImage("tex", nullptr);
        maps.GetImage(tex)->buffer = new PvPictureBuffer;
        // The order of these two calls gives the entry numbers: on a mesh without materials
        // "plain" becomes entry 0 and "shiny" entry 1, which is what the materials list refers to.
        AddRecord("plain")->textureMap = tex;
        AddRecord("shiny")->reflectionMap = tex;
        int32_t i = 0;
        // The list may be shorter than the polygon array, leaving the remaining polygons as they
        // are, but not longer, as the index is not checked against the polygon count.
        for (const uint16_t material : materials) GeometryPolygonAt(actor_->geometry, i++)->material = material;
        actor_->displayMode = kModeTextureShaded;
        GetSceneState().options.groundShadows = 0;
        // The eye at (0, 0, 5) is the same point the tests pass to ReflectionCoordinate to work
        // out the coordinates they expect.
        camera_->vertexWorldMatrix = Translation(0.0f, 0.0f, 5.0f);
    }
    // An own material record bound to the mesh's entries named name.
    MaterialRecord* AddRecord(const char* name) {
        // Marks the actor as having materials of its own, to go with the record put on its list
        // below.
        actor_->flags |= kActorCustomMaterial;
        MaterialRecord* m = CreateMaterialRecord();
        // Cuts a name that is too long to the size of the field and still ends it with a zero.
        std::snprintf(m->name, sizeof m->name, "%s", name);
        // New records go to the front, so the actor's list runs from the latest record to the
        // first.
        m->next = actor_->materials;
        actor_->materials = m;
        // Without a mesh the record goes on the actor's list alone. With one, the mesh entry of
        // that name is found or made and pointed at the record, which is how a polygon's material
        // index leads to it.
        if (actor_->geometry) {
            const int32_t entry = FindOrAddGeometryMaterial(actor_->geometry, name);
            actor_->geometry->materials[entry].record = m;
        }
        return m;
    }
    void Draw(uint8_t linesOnly = 0) {
        // The log is emptied first, so counts and first or last calls read after Draw belong to
        // this one call.
        r_.log.clear();
        actor_->DrawPreview(actor_->geometry, actor_->meshCopy, linesOnly);
    }
    // The draws of a kind, as their index lists.
    std::vector<std::vector<int64_t>> Draws(const char* name) const {
        // Keeps the order of the calls and drops their colours, so a whole pass can be compared
        // with a literal list of index lists.
        std::vector<std::vector<int64_t>> out;
        for (const PreviewCall& c : r_.Calls(name)) out.push_back(c.i);
        return out;
    }
    // A focal value of 0 is what turns the fixture's camera into the parallel one that
    // ParallelCameraSetUp tests.
    void SetFocalZero() { AddChannelTo(camera_, kTranslateXChannelCode, "focal", 4, 0.0f); }
};

// --- Materials ------------------------------------------------------------

MaterialRecord PvTestRecord() {
    // The fourth component of each colour is a weight on the other three. With 0.5, Kd 0.8, 0.6,
    // 0.4 is expected as 0.4, 0.3, 0.2, while Ks has weight 1 and comes through unchanged. The
    // exponent 3 is expected as 30, and tMax 0.25 as an opacity of 0.75.
    MaterialRecord m;
    const float kd[4] = {0.8f, 0.6f, 0.4f, 0.5f}, ks[4] = {1.0f, 0.5f, 0.25f, 1.0f}, ka[4] = {0.2f, 0.4f, 0.6f, 0.5f},
                refl[4] = {0.6f, 0.6f, 0.6f, 0.5f};
    std::copy(kd, kd + 4, m.KdColor);
    std::copy(ks, ks + 4, m.KsColor);
    std::copy(ka, ka + 4, m.KaColor);
    std::copy(refl, refl + 4, m.ReflectionColor);
    m.NsExponent = 3.0f;
    m.tMax = 0.25f;
    return m;
}
// The weighted colours of PvTestRecord. Multiplying by 0.5 or 1 loses no bits, so the tests can
// compare them exactly.
const Vec3 kPvKd{0.4f, 0.3f, 0.2f}, kPvKs{1.0f, 0.5f, 0.25f}, kPvKa{0.1f, 0.2f, 0.3f}, kPvRefl{0.3f, 0.3f, 0.3f};
// 16-bit channels are divided by 65536: 65535 stays just below 1, 32768 gives 0.5, and the
// background's 16384 gives 0.25.
const Vec3 kPvActorColour{65535.0f / 65536.0f, 0.0f, 0.5f}, kPvBg{0.25f, 0.25f, 0.25f}, kPvBlack{}, kPvWhite{1, 1, 1};
// A start value that none of the expected results contains, so finding it afterwards proves that
// the call did not write the polygon colour.
const Vec3 kPvUntouched{7.0f, 7.0f, 7.0f};
// The actor colour as it is passed in; kPvActorColour is the same colour as it should reach the
// renderer.
constexpr std::array<uint16_t, 3> kPvColour16{65535, 0, 32768};

// What one display mode must send to the renderer and hand back. The colour in out is the one the
// caller draws polygons with; the others are read from the recorded calls.
struct PvMaterialRow {
    const char* label;
    int32_t mode;
    bool depthCue;
    Vec3 spec;
    bool amb;  // an ambient call, with ambColour
    Vec3 ambColour;
    Vec3 emit;
    Vec3 out;
    int32_t drawMode;
    bool shadeLevels;
};

// Runs the same record through each mode of the table, without a polygon, so that no selection
// colour can come in.
TEST_F(ActorPreviewTest, SetPreviewMaterialGivesEachModeItsRow) {
    // 16384/65536 is 0.25, the grey that the HIDLINE row expects as its emission.
    GetSceneState().options.bgColor[0] = GetSceneState().options.bgColor[1] = GetSceneState().options.bgColor[2] =
        16384;
    // Two patterns run through the rows. Lit modes return Kd and put Ka into the emission, or into
    // the ambient call with black emission for the outline, sketch and cartoon modes. Unlit modes
    // use black specular and ambient and carry their colour in the emission, returning black,
    // except HIDLINE, which leaves out as it was.
    const PvMaterialRow rows[] = {
        {"SHADED", kModeShaded, false, kPvKs, false, {}, kPvKa, kPvKd, 0, false},
        {"SMOOTHLINED", kModeSmoothLined, false, kPvKs, false, {}, kPvKa, kPvKd, 0, false},
        {"SHADEDOUTLINE", kModeShadedOutline, false, kPvKs, true, kPvKa, kPvBlack, kPvKd, 7, false},
        {"SKETCHSHADED", kModeSketchShaded, false, kPvKs, true, kPvKa, kPvBlack, kPvKd, 2, false},
        {"CARTOONNOLINE", kModeCartoonNoLine, false, kPvKs, true, kPvKa, kPvBlack, kPvKd, 2, false},
        {"FLATSHADED", kModeFlatShaded, false, kPvKs, false, {}, kPvKa, kPvKd, 3, false},
        {"FLATLINED", kModeFlatLined, false, kPvKs, false, {}, kPvKa, kPvKd, 3, false},
        {"TEXTURESHADED without a map", kModeTextureShaded, false, kPvKs, false, {}, kPvKa, kPvKd, 0, false},
        {"SILHOUETTE", kModeSilhouette, false, kPvBlack, true, kPvBlack, kPvActorColour, kPvBlack, 3, false},
        {"SILHOUETTE with depth cue", kModeSilhouette, true, kPvBlack, true, kPvBlack, kPvActorColour, kPvBlack, 0, false},
        {"HIDLINE leaves out alone", kModeHidLine, false, kPvBlack, true, kPvBlack, kPvBg, kPvUntouched, 3, false},
        {"WIREFRAME", kModeWireframe, false, kPvBlack, true, kPvBlack, kPvActorColour, kPvBlack, 3, true},
        {"EDGESONLY", kModeEdgesOnly, false, kPvBlack, true, kPvBlack, kPvActorColour, kPvBlack, 3, true},
        {"USEPARENT", kDisplayModeUseParent, false, kPvBlack, true, kPvBlack, kPvActorColour, kPvBlack, 3, true},
    };
    const MaterialRecord m = PvTestRecord();
    for (const PvMaterialRow& row : rows) {
        // Set for each row rather than once, because SILHOUETTE changes its display mode from 3 to
        // 0 when the depth cue is on.
        GetSceneState().options.depthCue = row.depthCue ? 1 : 0;
        r_.log.clear();
        // Reset for each row; a value left by the row before would hide that HIDLINE writes
        // nothing.
        Vec3 out = kPvUntouched;
        Actor::SetPreviewMaterial(&m, kPvColour16, &out, row.mode, scene_.get(), nullptr, actor_);
        EXPECT_EQ(r_.log.front().name, "SetShadingModel") << row.label;
        EXPECT_EQ(r_.Last("SetSpecular").f, (std::vector<float>{30.0f, 2.0f})) << row.label;
        EXPECT_EQ(r_.Last("SetSpecularColor").f, PvList(row.spec)) << row.label;
        EXPECT_EQ(r_.Count("SetAmbientReflectance"), row.amb ? 1 : 0) << row.label;
        if (row.amb) {
            EXPECT_EQ(r_.Last("SetAmbientReflectance").f, PvList(row.ambColour)) << row.label;
        }
        EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(row.emit)) << row.label;
        EXPECT_EQ(PvList(out), PvList(row.out)) << row.label;
        EXPECT_EQ(r_.Last("SetDisplayMode").i, PvInts({row.drawMode})) << row.label;
        EXPECT_EQ(r_.Count("Lines.SetShadeLevels"), row.shadeLevels ? 1 : 0) << row.label;
        // Opacity is sent twice: first 1, then the record's own value, 1 - 0.25 = 0.75. The size
        // is asserted before the second entry is read.
        const auto opacity = r_.Calls("SetOpacity");
        ASSERT_EQ(opacity.size(), 2u) << row.label;
        EXPECT_EQ(opacity[0].f[0], 1.0f) << row.label;
        EXPECT_EQ(opacity[1].f[0], 0.75f) << row.label;
    }
}

// What a mode must do with a marked polygon: the selection colour goes into either the emission or
// the returned colour, and the other one is black.
struct PvSelectionRow {
    const char* label;
    int32_t mode;
    Vec3 emit;
    Vec3 out;
    int32_t drawMode;
};

// Walks the selection display through its ways of marking in turn: flag 0x10, flag 0x8, then group
// words. Each step changes the settings left by the step before, so the order of the blocks
// matters.
TEST_F(ActorPreviewTest, SelectionDisplayColoursMarkedPolygonsRedAndTheRestGrey) {
    // Two polygons over the same corners, so that they differ in nothing but their flags and group
    // words.
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 1, 2}});
    Install(mesh);
    GeometryPolygon* flagged = GeometryPolygonAt(mesh, 0);
    GeometryPolygon* plain = GeometryPolygonAt(mesh, 1);
    flagged->flags |= 0x10;
    PolygonSelectionDisplay& d = scene_->polygonSelection;
    d.on = 1;
    d.actor = actor_;
    d.markByFlag10 = 1;
    const MaterialRecord m = PvTestRecord();
    // Marked polygons keep the display mode number of the unselected table. WIREFRAME swaps its
    // colours, though: unselected it emits the actor colour and returns black, here it emits black
    // and returns the selection colour.
    const PvSelectionRow rows[] = {
        {"SHADED", kModeShaded, kPvBlack, kSelectionMarked, 0},
        {"FLATSHADED", kModeFlatShaded, kPvBlack, kSelectionMarked, 3},
        {"SHADEDOUTLINE", kModeShadedOutline, kPvBlack, kSelectionMarked, 7},
        {"TEXTURESHADED", kModeTextureShaded, kPvBlack, kSelectionMarked, 0},
        {"SILHOUETTE", kModeSilhouette, kSelectionMarked, kPvBlack, 3},
        {"HIDLINE", kModeHidLine, kSelectionMarked, kPvBlack, 3},
        {"WIREFRAME", kModeWireframe, kPvBlack, kSelectionMarked, 3},
    };
    for (const PvSelectionRow& row : rows) {
        r_.log.clear();
        Vec3 out = kPvUntouched;
        Actor::SetPreviewMaterial(&m, kPvColour16, &out, row.mode, scene_.get(), flagged, actor_, mesh);
        EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(row.emit)) << row.label;
        EXPECT_EQ(PvList(out), PvList(row.out)) << row.label;
        EXPECT_EQ(r_.Last("SetDisplayMode").i, PvInts({row.drawMode})) << row.label;
        // The record's Ka, which this mode otherwise sends as ambient, must not tint the selection
        // colour.
        if (row.mode == kModeShadedOutline) {
            EXPECT_EQ(r_.Last("SetAmbientReflectance").f, PvList(kPvBlack));
        }
    }

    // Unmarked polygons of the selection actor are grey, by flag 0x10 or 0x8.
    Vec3 out;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), plain, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kSelectionUnmarked));
    // Marking moves from flag 0x10 to flag 0x8, so the two polygons change roles: plain now counts
    // as marked and flagged, which still has 0x10, does not.
    d.markByFlag10 = 0;
    d.markByFlag8 = 1;
    plain->flags |= 0x8;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), plain, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kSelectionMarked)) << "flag 0x8";
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), flagged, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kSelectionUnmarked)) << "flag 0x10 no longer marks";

    // By group: word 0, mask 2 (slot 1).
    d.markByFlag8 = 0;
    // With both flag switches off, the group decides: a polygon is marked when its group word of
    // this number has the mask's bit.
    d.groupWord = 0;
    d.groupMask = 2;
    // Puts only the flagged polygon into the group. The word 2 and the mask 2 share their bit, so
    // the next call finds it marked.
    ASSERT_TRUE(SetPolygonGroupWord(mesh, flagged, 0, 2));
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), flagged, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kSelectionMarked)) << "in the group";
    r_.log.clear();
    out = kPvUntouched;
    // HIDLINE tells the cases apart: a polygon that is not in the group gets the background fill
    // here, although in the shaded modes it would be drawn in the grey of unmarked ones.
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeHidLine, scene_.get(), plain, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kPvUntouched)) << "outside the group: no polySel, HIDLINE keeps out";
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kPvBlack)) << "the background (black here)";
    d.groupWord = 5;  // beyond the group words: nothing is in it
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), flagged, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kSelectionUnmarked));

    // Another actor: the selection applies, unmarked.
    Actor* other = NewActor("other", kPropCode);
    // Back to a valid word, so flagged is in the group again and the grey below can come only from
    // the actor being a different one.
    d.groupWord = 0;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), flagged, other, mesh);
    EXPECT_EQ(PvList(out), PvList(kSelectionUnmarked)) << "another actor";
    r_.log.clear();
    out = kPvUntouched;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeHidLine, scene_.get(), flagged, other, mesh);
    EXPECT_EQ(PvList(out), PvList(kPvUntouched)) << "another actor in HIDLINE";
}

// The predicate works with its own switch, without polygonSelection.on. Unlike marking by flag or
// group, it leaves the HIDLINE fill at the background even for a polygon it marks.
TEST_F(ActorPreviewTest, PredicateMarksPolygonsButNeverTheHidlineFill) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    Install(mesh);
    GeometryPolygon* polygon = GeometryPolygonAt(mesh, 0);
    polygon->flags |= 0x100;
    PvFlagPredicate predicate;
    scene_->polygonSelection.predicate = &predicate;
    scene_->polygonSelection.predicateOn = 1;
    const MaterialRecord m = PvTestRecord();
    Vec3 out = kPvUntouched;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeHidLine, scene_.get(), polygon, actor_, mesh);
    EXPECT_EQ(PvList(out), PvList(kPvUntouched));
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kPvBlack)) << "the background, not the selection";
    // The same polygon in SILHOUETTE does take the marked colour, so the HIDLINE result above is
    // due to the mode and not to a predicate that failed.
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeSilhouette, scene_.get(), polygon, actor_, mesh);
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kSelectionMarked));
    polygon->flags = 0;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeSilhouette, scene_.get(), polygon, actor_, mesh);
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kSelectionUnmarked));
    // The predicate stays set but is switched off, which must bring back the actor's own colour
    // rather than the unmarked grey.
    scene_->polygonSelection.predicateOn = 0;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeSilhouette, scene_.get(), polygon, actor_, mesh);
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kPvActorColour)) << "predicate off";
    // Without polygon or actor the selection never applies.
    scene_->polygonSelection.predicateOn = 1;
    // The switch is on again, yet a null polygon gives the predicate nothing to test, and the
    // actor colour is used.
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeSilhouette, scene_.get(), nullptr, actor_, mesh);
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kPvActorColour));
}

// Covers the early exits and limits that the mode table does not reach: no material, the scene
// flag, no scene, the opacity limit and the largest actor colour.
TEST_F(ActorPreviewTest, SetPreviewMaterialSpecialCases) {
    MaterialRecord m = PvTestRecord();
    Vec3 out = kPvUntouched;
    // Null material: only the shading model.
    Actor::SetPreviewMaterial(nullptr, kPvColour16, &out, kModeShaded, scene_.get(), nullptr, actor_);
    // Asserted because the next check reads entry 0. The log was empty before, as nothing had been
    // drawn yet.
    ASSERT_EQ(r_.log.size(), 1u);
    EXPECT_EQ(r_.log[0].name, "SetShadingModel");
    EXPECT_EQ(PvList(out), PvList(kPvUntouched));

    // Scene flag 0x800: white emission, Gouraud, no lights, no opacity.
    scene_->flags |= kSceneGuidePropsHidden;
    r_.log.clear();
    // HIDLINE is asked for on purpose: its black background emission and display mode 3 are
    // replaced by white and 0, so the scene flag outranks this mode.
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeHidLine, scene_.get(), nullptr, actor_);
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, PvList(kPvWhite));
    EXPECT_EQ(PvList(out), PvList(kPvBlack));
    EXPECT_EQ(r_.Last("SetDisplayMode").i, PvInts({0}));
    // This shading model call comes on top of the one that opens each material, and has to be last
    // to stay in force.
    EXPECT_EQ(r_.log.back().name, "SetShadingModel");
    EXPECT_EQ(r_.log.back().i, PvInts({2}));
    EXPECT_EQ(r_.Count("SetOpacity"), 0);
    // Without a scene the flag is not seen.
    r_.log.clear();
    // The flag is still set in scene_, but with a null scene the call takes the ordinary SHADED
    // path and returns Kd.
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, nullptr, nullptr, actor_);
    EXPECT_EQ(PvList(out), PvList(kPvKd));
    scene_->flags &= ~kSceneGuidePropsHidden;

    // Opacity from tMax: above 0.9 counts as 0.9.
    for (const auto& [tMax, opacity] : {std::pair{1.0f, 1.0f - 0.9f}, std::pair{0.0f, 1.0f}, std::pair{0.9f, 1.0f - 0.9f}}) {
        m.tMax = tMax;
        r_.log.clear();
        Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeShaded, scene_.get(), nullptr, actor_);
        EXPECT_FLOAT_EQ(r_.Last("SetOpacity").f[0], opacity) << "tMax " << tMax;
    }
    // The actor colour 65535 becomes 65535/65536.
    Actor::SetPreviewMaterial(&m, {65535, 65535, 0}, &out, kModeSilhouette, scene_.get(), nullptr, actor_);
    EXPECT_EQ(r_.Last("SetEmissiveColor").f, (std::vector<float>{65535.0f / 65536.0f, 65535.0f / 65536.0f, 0.0f}));
}

// Follows one record from texture map to reflection map to neither. When both maps have a picture
// the reflection map wins, and the returned colour changes from Kd to the reflection colour with
// it.
TEST_F(ActorPreviewTest, TextureShadedBindsTheTextureOrTheReflectionMap) {
    ImageMapLibrary maps(scene_.get());
    GetSceneState().ImageMaps = &maps;
    // The library deletes the buffers it holds.
    const int32_t none = maps.AddImage("none", nullptr);
    const int32_t tex = maps.AddImage("tex", nullptr), env = maps.AddImage("env", nullptr);
    // Index 1 means no map in a record, so the library must hand out higher ones, or the cases
    // below would not test what they say.
    ASSERT_GT(none, 1);
    auto* texture = new PvPictureBuffer;
    auto* environment = new PvPictureBuffer;
    maps.GetImage(tex)->buffer = texture;
    maps.GetImage(env)->buffer = environment;
    MaterialRecord m = PvTestRecord();
    m.textureMap = tex;
    Vec3 out;
    // reflectionMap 1 is none: the texture map is used, out = Kd.
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeTextureShaded, scene_.get(), nullptr, actor_);
    EXPECT_EQ(r_.texture, &texture->picture);
    EXPECT_EQ(r_.Last("SetTexture").i, PvInts({0, 0, 0}));
    EXPECT_EQ(r_.Last("SetDisplayMode").i, PvInts({6}));
    EXPECT_EQ(PvList(out), PvList(kPvKd));
    // textureMap stays set, which shows that the reflection map takes precedence.
    m.reflectionMap = env;
    Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeTextureShaded, scene_.get(), nullptr, actor_);
    EXPECT_EQ(r_.texture, &environment->picture);
    EXPECT_EQ(PvList(out), PvList(kPvRefl));
    // An index without a loaded picture: untextured.
    m.reflectionMap = 1;
    // Three ways to have no picture: the index for no map, an entry whose buffer is null, and an
    // index past the entries. All fall back to display mode 0, as SHADED uses.
    for (int32_t index : {1, none, 99}) {
        m.textureMap = index;
        r_.log.clear();
        Actor::SetPreviewMaterial(&m, kPvColour16, &out, kModeTextureShaded, scene_.get(), nullptr, actor_);
        EXPECT_EQ(r_.Count("SetTexture"), 0) << index;
        EXPECT_EQ(r_.Last("SetDisplayMode").i, PvInts({0})) << index;
    }
}

// The exact order of calls that the default material must make in one mode, with and without a
// material record.
struct PvDefaultRow {
    const char* label;
    int32_t mode;
    bool guideHidden;
    std::vector<std::string> withRecord;     // calls in order (the material part included)
    std::vector<std::string> withoutRecord;  // calls in order
    Vec3 out;                                // with the record
};

// SetPreviewDefaultMaterial shares most of SetPreviewMaterial's results, but sends neither the
// opening shading model nor the opacity. It also returns black for HIDLINE, where
// SetPreviewMaterial leaves the colour untouched.
TEST_F(ActorPreviewTest, DefaultMaterialFollowsItsTableWithOrWithoutARecord) {
    Install(MakeSquare());
    const std::vector<std::string> shadedCalls{"SetSpecular", "SetSpecularColor", "SetEmissiveColor", "SetDisplayMode"};
    const std::vector<std::string> outlineCalls{"SetSpecular", "SetSpecularColor", "SetAmbientReflectance",
                                                "SetEmissiveColor", "SetDisplayMode"};
    const std::vector<std::string> unlitCalls{"SetSpecular", "SetSpecularColor", "SetAmbientReflectance",
                                              "SetEmissiveColor", "SetDisplayMode"};
    // SILHOUETTE is tested with the scene flag set and still makes its own calls, so it is decided
    // before the flag. TEXTURESHADED sends its display mode first and nothing at all without a
    // record. WIREFRAME without a record leaves out just the SetSpecular call.
    const PvDefaultRow rows[] = {
        {"SHADED", kModeShaded, false, shadedCalls, {"SetDisplayMode"}, kPvKd},
        {"SHADEDOUTLINE", kModeShadedOutline, false, outlineCalls, {"SetDisplayMode"}, kPvKd},
        {"SKETCHSHADED", kModeSketchShaded, false, outlineCalls, {"SetDisplayMode"}, kPvKd},
        {"SILHOUETTE before flag 0x800", kModeSilhouette, true, unlitCalls, {"SetDisplayMode"}, kPvBlack},
        {"flag 0x800", kModeHidLine, true, {"SetSpecular", "SetSpecularColor", "SetAmbientReflectance",
                                            "SetEmissiveColor", "SetDisplayMode", "SetShadingModel"},
         {"SetDisplayMode", "SetShadingModel"}, kPvBlack},
        {"HIDLINE", kModeHidLine, false, unlitCalls, {"SetDisplayMode"}, kPvBlack},
        {"FLATSHADED", kModeFlatShaded, false, shadedCalls, {"SetDisplayMode"}, kPvKd},
        {"TEXTURESHADED", kModeTextureShaded, false,
         {"SetDisplayMode", "SetSpecular", "SetSpecularColor", "SetEmissiveColor"}, {}, kPvKd},
        {"WIREFRAME", kModeWireframe, false,
         {"SetSpecular", "SetSpecularColor", "SetAmbientReflectance", "SetEmissiveColor", "SetDisplayMode",
          "Lines.SetShadeLevels"},
         {"SetSpecularColor", "SetAmbientReflectance", "SetEmissiveColor", "SetDisplayMode", "Lines.SetShadeLevels"},
         kPvBlack},
    };
    MaterialRecord record = PvTestRecord();
    for (const PvDefaultRow& row : rows) {
        for (bool withRecord : {true, false}) {
            actor_->displayMode = row.mode;
            // Sets or clears the flag for each row, so that no row inherits it from the one
            // before.
            if (row.guideHidden)
                scene_->flags |= kSceneGuidePropsHidden;
            else
                scene_->flags &= ~kSceneGuidePropsHidden;
            PreviewPass pass;
            ASSERT_TRUE(BeginPreviewPass(actor_, actor_->geometry, actor_->meshCopy, 0, &pass));
            // Replaces what BeginPreviewPass found, so the same pass can be tried with the test
            // record and with none.
            pass.records = withRecord ? &record : nullptr;
            // Cleared after the pass has begun, so only the calls of SetPreviewDefaultMaterial are
            // compared.
            r_.log.clear();
            SetPreviewDefaultMaterial(pass);
            std::vector<std::string> names;
            for (const PreviewCall& c : r_.log) names.push_back(c.name);
            EXPECT_EQ(names, withRecord ? row.withRecord : row.withoutRecord)
                << row.label << (withRecord ? " with a record" : " without");
            // Without records the loop starts in the actor colour, except
            // where the row's unbracketed steps set it.
            const Vec3 expected = withRecord ? row.out : row.mode == kModeWireframe ? kPvBlack : kPvActorColour;
            EXPECT_EQ(PvList(pass.polygonColour), PvList(expected)) << row.label << (withRecord ? " with" : " without");
            EXPECT_EQ(r_.Count("SetOpacity"), 0) << row.label;
        }
    }
}

// --- The call -------------------------------------------------------------

TEST_F(ActorPreviewTest, GuardsLeaveNothingDrawn) {
    Install(MakeSquare());
    GetFiguresState().inDepthPass = 1;
    actor_->flags &= ~kActorCastsShadow;
    Draw();
    EXPECT_TRUE(r_.log.empty()) << "shadow pass, no castsShadow";
    actor_->flags |= kActorCastsShadow;
    Draw();
    EXPECT_GT(r_.Count("DrawPolygon"), 0) << "shadow pass, castsShadow";
    // The depth pass would otherwise go on deciding the null and camera cases below.
    GetFiguresState().inDepthPass = 0;

    r_.log.clear();
    // Called directly, because Draw passes the installed mesh and copy and could not leave one
    // out.
    actor_->DrawPreview(nullptr, actor_->meshCopy, 0);
    actor_->DrawPreview(actor_->geometry, nullptr, 0);
    EXPECT_TRUE(r_.log.empty());
    scene_->currentCamera = nullptr;
    Draw();
    EXPECT_TRUE(r_.log.empty()) << "no camera";
}

// Draws twice: first with a hither too small to be used as it is and the depth cue on, then with
// an ordinary hither and the actor taken out of the depth cue.
TEST_F(ActorPreviewTest, PerspectiveSetUp) {
    Install(MakeSquare());
    // A hither of 0.001 is raised to a depth scale of 0.0025, while the 0.5 used further down goes
    // through unchanged.
    camera_->hither = 0.001f;
    GetSceneState().options.depthCue = 1;
    GetSceneState().SceneDepthNearest = 2.0f;
    GetSceneState().SceneDepthFarthest = 10.0f;
    Draw();
    EXPECT_EQ(r_.Last("SetDepthScale").f, (std::vector<float>{0.0025f})) << "hither 0.001";
    EXPECT_EQ(r_.Last("SetLineDepthBias").f, (std::vector<float>{1.0f}));
    EXPECT_EQ(r_.Last("SetLineDepthBias").i, PvInts({12}));
    EXPECT_EQ(r_.Last("SetRasterFlags").i, PvInts({0x10}));
    EXPECT_EQ(r_.Last("SetFogEnabled").i, PvInts({1}));
    // The depth range is 10 - 2 = 8, and a quarter more makes 10. The fog then runs from -10 -
    // 0.075 = -10.075 to 10 - 10 - 0.075 = -0.075.
    const float reach = 8.0f * 1.25f;
    EXPECT_EQ(r_.Last("SetFogRange").f, (std::vector<float>{(-10.0f - 0.075f) / 1.0f, (reach - 10.0f - 0.075f) / 1.0f}));
    const PreviewCall view = r_.Last("SetObjectTransform");
    // The recorded floats are the 16 of the matrix followed by three scale factors, so entries 16
    // to 18 are the factors. They are all -1 here, against 1, 1, -1 for a parallel camera.
    EXPECT_EQ(std::vector<float>(view.f.begin() + 16, view.f.begin() + 19), (std::vector<float>{-1, -1, -1}));
    camera_->hither = 0.5f;
    // The depth cue option stays on, so the fog is turned off by this actor's own setting.
    actor_->includeInDepthCue = 0;
    Draw();
    EXPECT_EQ(r_.Last("SetDepthScale").f, (std::vector<float>{0.5f}));
    EXPECT_EQ(r_.Last("SetFogEnabled").i, PvInts({0})) << "not in the depth cue";
    EXPECT_EQ(r_.log.back().name, "SetColorSource") << "the call ends without a colour array";
}

TEST_F(ActorPreviewTest, ParallelCameraSetUp) {
    Install(MakeSquare());
    SetFocalZero();
    GetSceneState().options.depthCue = 1;
    GetSceneState().SceneDepthNearest = 2.0f;
    GetSceneState().SceneDepthFarthest = 10.0f;
    // A value unlike the expected -10, so the check below can tell that the draw overwrote it with
    // minus the farthest depth.
    scene_->matrices[1][14] = 3.0f;
    Draw();
    EXPECT_EQ(r_.Last("SetDepthScale").f, (std::vector<float>{1.1f}));
    EXPECT_EQ(r_.Last("SetLineDepthBias").f, (std::vector<float>{0.0f}));
    // The same reach of 8 * 1.25 = 10 as in perspective, but without the 0.075 offset, so the fog
    // ends at 0.
    EXPECT_EQ(r_.Last("SetFogRange").f, (std::vector<float>{-10.0f, 10.0f - 10.0f}));
    EXPECT_EQ(scene_->matrices[1][14], -10.0f) << "written into the scene";
    const PreviewCall view = r_.Last("SetObjectTransform");
    EXPECT_EQ(view.f[14], -10.0f);
    EXPECT_EQ(std::vector<float>(view.f.begin() + 16, view.f.begin() + 19), (std::vector<float>{1, 1, -1}));
    EXPECT_EQ(r_.Last("SetViewDirectionFromMatrix").i, PvInts({0})) << "not negated for a parallel camera";
    // The fixture's actor casts a ground shadow in perspective, where two transforms are recorded;
    // with a parallel camera the shadow is left out.
    EXPECT_EQ(r_.Count("SetObjectTransform"), 1) << "no ground shadow";
}

TEST_F(ActorPreviewTest, ProjectPointsDividesByW) {
    Matrix4 a, b;
    MatIdentity(a);
    MatIdentity(b);
    // Makes W take the value of z, so the divisor can be chosen through the point.
    b[11] = 1.0f;  // w = z
    b[15] = 0.0f;
    const Vec3 points[] = {{2.0f, 4.0f, 2.0f}, {5.0f, 5.0f, 0.0f}};
    Vec3 out[2];
    ProjectPoints(points, out, 2, a, b);
    // With W = 2, x and y become 2/2 and 4/2. The third value is -0.5, not z/W, which would be 1.
    EXPECT_EQ(PvList(out[0]), (std::vector<float>{1.0f, 2.0f, -0.5f}));
    // z = 0 makes W 0, and the point is set to the origin instead of being divided by zero.
    EXPECT_EQ(PvList(out[1]), (std::vector<float>{0.0f, 0.0f, 0.0f})) << "W exactly 0";
}

TEST_F(ActorPreviewTest, NormalsToColorsTurnsAndBlends) {
    // The scale of 2 must not reach the result: without normalised columns the normal would be two
    // units long and its colour would leave the range 0 to 1.
    Matrix4 m = Scaling(2.0f);  // columns normalise to the identity
    const Vec3 normals[] = {{0.0f, 0.0f, 1.0f}};
    Vec3 out[1];
    EXPECT_TRUE(NormalsToColors(out, normals, 1, m, false, 0.0f));
    // A component of 0 becomes 0.5, and a z of 1 becomes 0.
    EXPECT_EQ(PvList(out[0]), (std::vector<float>{0.5f, 0.5f, 0.0f}));
    out[0] = {1.0f, 1.0f, 1.0f};
    NormalsToColors(out, normals, 1, m, true, 0.5f);
    // An equal mix of the white set above and the new colour: 0.5 * 1 + 0.5 * 0.5 = 0.75 for x and
    // y, and 0.5 * 1 + 0.5 * 0 = 0.5 for z.
    EXPECT_EQ(PvList(out[0]), (std::vector<float>{0.75f, 0.75f, 0.5f}));
}

// Checks which of the two parts of a pass, fill and edges, are turned on by the mode and by the
// scene flag together.
TEST_F(ActorPreviewTest, FilledAndEdgesFollowTheMode) {
    Install(MakeSquare());
    struct Row {
        int32_t mode;
        bool guideHidden;
        bool filled;
        bool edges;
    };
    // The scene flag takes the edges from WIREFRAME and fills it instead, while EDGESONLY under
    // the flag has neither part.
    const Row rows[] = {{kModeWireframe, false, false, true},   {kModeEdgesOnly, true, false, false},
                        {kModeSilhouette, false, true, false},  {kModeHidLine, false, true, true},
                        {kModeShaded, false, true, false},      {kModeSketchShaded, false, true, true},
                        {kModeTextureShaded, false, true, false}, {kModeWireframe, true, true, false},
                        {kModeSmoothLined, false, true, true}};
    for (const Row& row : rows) {
        actor_->displayMode = row.mode;
        scene_->flags = row.guideHidden ? (scene_->flags | kSceneGuidePropsHidden) : (scene_->flags & ~kSceneGuidePropsHidden);
        PreviewPass pass;
        ASSERT_TRUE(BeginPreviewPass(actor_, actor_->geometry, actor_->meshCopy, 0, &pass));
        EXPECT_EQ(pass.filled, row.filled) << row.mode;
        EXPECT_EQ(pass.edges, row.edges) << row.mode;
    }
    // An indicator copy always has edges.
    actor_->displayMode = kModeShaded;
    scene_->flags &= ~kSceneGuidePropsHidden;
    PreviewPass pass;
    GeometryWorkingCopy* indicator = BuildGeometryWorkingCopy(actor_->geometry);
    // The copy is known as an indicator by being this member of the actor. SHADED has no edges in
    // the rows above, so the edges found below come from that alone.
    actor_->originIndicatorCopy = indicator;
    ASSERT_TRUE(BeginPreviewPass(actor_, actor_->geometry, indicator, 0, &pass));
    EXPECT_TRUE(pass.edges);
    EXPECT_EQ(PvList(pass.lineScale), (std::vector<float>{1, 1, 1}));
}

TEST_F(ActorPreviewTest, MirrorActorForwards) {
    auto* mirror = static_cast<MirrorActor*>(NewActor("mirror", kMirrorActorCode));
    mirror->displayMode = kModeShaded;
    Geometry* mesh = MakeSquare();
    GeometryWorkingCopy* copy = BuildGeometryWorkingCopy(mesh);
    mirror->geometry = mesh;
    mirror->meshCopy = copy;
    // With the ground shadow on, the fan could be drawn a second time for the shadow and the count
    // would not be the mirror's own.
    GetSceneState().options.groundShadows = 0;
    r_.log.clear();
    // The call goes through the base class, as from a caller that knows only Actor.
    Actor* asActor = mirror;
    asActor->DrawPreview(mesh, copy, 0);
    EXPECT_EQ(r_.Count("DrawPolygon"), 2) << "the square as a fan of two";
}

// --- Polygons -------------------------------------------------------------

Geometry* PvPentagon() {
    // Five corners make a fan of 5 - 2 = 3 triangles, easy to tell from a single undivided
    // polygon.
    return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1.5f, 1, 0}, {0.5f, 2, 0}, {-0.5f, 1, 0}}, {{0, 1, 2, 3, 4}});
}

TEST_F(ActorPreviewTest, PolygonsAreFannedOnlyWhenShaded) {
    Install(PvPentagon());
    GetSceneState().options.groundShadows = 0;
    actor_->displayMode = kModeShaded;
    Draw();
    EXPECT_EQ(Draws("DrawPolygon"), (std::vector<std::vector<int64_t>>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
    actor_->displayMode = kModeHidLine;
    Draw();
    EXPECT_EQ(Draws("DrawPolygon"), (std::vector<std::vector<int64_t>>{{0, 1, 2, 3, 4}}));
    actor_->displayMode = kModeShadedOutline;
    Draw();
    const auto outline = Draws("DrawPolygon");
    ASSERT_FALSE(outline.empty());
    // This mode draws the mesh more than once, so only the last call is looked at, which must be
    // the undivided outline polygon.
    EXPECT_EQ(outline.back(), (std::vector<int64_t>{0, 1, 2, 3, 4})) << "after the background fill";
    actor_->displayMode = kModeWireframe;
    Draw();
    EXPECT_EQ(r_.Count("DrawPolygon"), 0);
}

// The fixture's actor casts a shadow by default here, so an object transform is recorded for the
// shadow and a second for the actor. Each case then removes one condition and must leave one
// transform.
TEST_F(ActorPreviewTest, GroundShadowOnlyForShadowCasters) {
    Install(PvPentagon());
    actor_->displayMode = kModeShaded;
    Draw();
    EXPECT_EQ(r_.Count("SetObjectTransform"), 2) << "shadow and actor";
    const PreviewCall direction = r_.Calls("SetViewDirectionFromMatrix").front();
    EXPECT_EQ(direction.i, PvInts({1}));
    // The reciprocal of the 0.00001 by which the shadow's y is flattened in the transform checked
    // next.
    EXPECT_EQ(direction.f[5], 100000.0f);
    const PreviewCall shadow = r_.Calls("SetObjectTransform").front();
    // Scaling y by 0.00001 presses the mesh flat onto the ground plane while x and z keep their
    // size.
    EXPECT_EQ(shadow.f[5], 0.00001f * scene_->matrices[1][5]);
    // The filled shadow: the fan in the near black, flat.
    const auto polygons = r_.Calls("DrawPolygon");
    // Three triangles of the pentagon's fan for the shadow, then three for the actor; the shadow
    // comes first, so entry 0 belongs to it.
    ASSERT_EQ(polygons.size(), 6u);
    EXPECT_EQ(polygons[0].f, (std::vector<float>{kPvNear, kPvNear, kPvNear}));

    // Each case puts back what it changed, so the cases do not depend on one another.
    struct Case {
        const char* label;
        std::function<void()> set;
        std::function<void()> reset;
    };
    const Case cases[] = {
        {"GROUND", [&] { actor_->SetInternalName("GROUND:2", 0); }, [&] { actor_->SetInternalName("box", 0); }},
        {"no flag 0x10000", [&] { actor_->flags &= ~kActorCastsShadow; }, [&] { actor_->flags |= kActorCastsShadow; }},
        {"groundShadows off", [&] { GetSceneState().options.groundShadows = 0; },
         [&] { GetSceneState().options.groundShadows = 1; }},
    };
    for (const Case& c : cases) {
        c.set();
        Draw();
        EXPECT_EQ(r_.Count("SetObjectTransform"), 1) << c.label;
        c.reset();
    }
    // A curve prop casts none.
    Actor* curve = NewActor("curve", kCurvePropCode);
    curve->displayMode = kModeShaded;
    Geometry* mesh = PvPentagon();
    GeometryWorkingCopy* copy = BuildGeometryWorkingCopy(mesh);
    curve->geometry = mesh;
    curve->meshCopy = copy;
    // Given the flag on purpose, so that the missing shadow is due to the kind of actor.
    curve->flags |= kActorCastsShadow;
    r_.log.clear();
    curve->DrawPreview(mesh, copy, 0);
    EXPECT_EQ(r_.Count("SetObjectTransform"), 1) << "curve prop";
}

TEST_F(ActorPreviewTest, GroundShadowWithDepthCueAndAsLines) {
    Install(PvPentagon());
    actor_->displayMode = kModeShaded;
    GetSceneState().options.depthCue = 1;
    Draw();
    // Without the depth cue the near black is the polygon colour; with it the polygon colour is
    // black and the near black moves to the emission.
    EXPECT_EQ(r_.Calls("DrawPolygon").front().f, PvList(kPvBlack)) << "depth cue: emission carries the shadow";
    EXPECT_EQ(r_.Calls("SetEmissiveColor").front().f, (std::vector<float>{kPvNear, kPvNear, kPvNear}));

    // As lines: every edge in the near black, lights off meanwhile; the
    // edge pass then draws the mesh's five edges again.
    actor_->displayMode = kModeWireframe;
    GetSceneState().options.depthCue = 0;
    Draw();
    const auto segments = r_.Calls("Edge.DrawSegment");
    // Five shadow edges followed by the five of the edge pass, so entry 0 is the shadow's first
    // edge, from vertex 0 to vertex 1.
    ASSERT_EQ(segments.size(), 10u);
    EXPECT_EQ(segments[0].f, (std::vector<float>{kPvNear, kPvNear, kPvNear}));
    EXPECT_EQ(segments[0].i, PvInts({0, 1, 0}));
    const auto lights = r_.Calls("SetLightCount");
    // Both passes turn the lights off and on again, which makes four calls. If the count of 2 were
    // not restored, later shaded drawing would be unlit.
    ASSERT_EQ(lights.size(), 4u) << "shadow, then edge pass";
    EXPECT_EQ(lights[0].i, PvInts({0}));
    EXPECT_EQ(lights[1].i, PvInts({2})) << "restored";
    EXPECT_EQ(r_.drawer.GetLineScale().x, 1.0f);

    // With depth cue each edge takes its first vertex's shaded colour,
    // limited to 255/256.
    GetSceneState().options.depthCue = 1;
    // Pushes the shaded colours above 1, so the limit on a line's channels has to act.
    r_.shadeTint = 2.0f;
    Draw();
    const auto cued = r_.Calls("Edge.DrawSegment");
    ASSERT_EQ(cued.size(), 10u);
    EXPECT_EQ(cued[0].f, (std::vector<float>{kLineChannelMax, kLineChannelMax, kLineChannelMax}));
    // One call for each of the ten edges, in the shadow and in the edge pass alike.
    EXPECT_EQ(r_.Count("ShadeVertices"), 10);
}

// The digits map to styles as '1' to 4, '2' to 1, '3' to 2 and '4' to 3, and count only while
// Shift is down. Key states outlast a Draw, so the test lets go of each key itself.
TEST_F(ActorPreviewTest, ShiftWithDigitsChoosesTheSketchStyle) {
    Install(PvPentagon());
    actor_->displayMode = kModeSketchShaded;
    Win32SetKeyDown('2', true);
    Win32SetKeyDown('3', true);
    // Both digits are down but Shift is not, so the style must stay at the 4 it started with.
    Draw();
    EXPECT_EQ(GetSceneState().sketchStyle, 4) << "without Shift";
    Win32SetKeyDown(VK_SHIFT, true);
    Draw();
    EXPECT_EQ(GetSceneState().sketchStyle, 2) << "'3' is tested last";
    Win32SetKeyDown('3', false);
    Draw();
    EXPECT_EQ(GetSceneState().sketchStyle, 1);
    Win32SetKeyDown('2', false);
    Win32SetKeyDown('1', true);
    Draw();
    EXPECT_EQ(GetSceneState().sketchStyle, 4);
    Win32SetKeyDown('1', false);
    Win32SetKeyDown('4', true);
    Draw();
    // The keys are released before the check, so a failing one cannot leave them down, and the
    // Draw below runs with no key pressed.
    Win32SetKeyDown('4', false);
    Win32SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(GetSceneState().sketchStyle, 3);
    Draw();
    EXPECT_EQ(GetSceneState().sketchStyle, 3) << "kept after the keys are up";
}

TEST_F(ActorPreviewTest, GuidePropsHiddenColoursVerticesByTheirProjectedPoints) {
    Install(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}));
    AddRecord("skin");
    scene_->flags |= kSceneGuidePropsHidden;
    GeometryWorkingCopy* copy = actor_->meshCopy;
    auto* points = DynArray::CreateOf<Vec3>(3, 0);
    // Positive and negative coordinates are chosen separately because they are scaled differently:
    // 32 adds half of itself to the middle value 64, giving 80, while -32 takes off a quarter,
    // giving 56.
    points[0] = {128.0f, 32.0f, 0.0f};
    points[1] = {0.0f, 0.0f, 0.0f};
    points[2] = {-32.0f, -256.0f, 0.0f};
    // The copy owns this array, so the old one is freed before the prepared one takes its place.
    DynArray::Free(copy->actorArrays[kCopyProjectedPoints]);
    copy->actorArrays[kCopyProjectedPoints] = points;
    Draw();
    const PreviewCall colours = r_.Calls("SetColorSource").front();
    EXPECT_EQ(colours.i, PvInts({1, 3, 3}));
    // Numerators out of 130: 64 + 128/2 = 128 and 64 + 32/2 = 80 for the first point, 64 twice for
    // the origin, 64 - 32/4 = 56 and 64 - 256/4 = 0 for the last. The third channel is 0.5
    // throughout.
    const std::vector<float> expected{128.0f / 130.0f, 80.0f / 130.0f, 0.5f, 64.0f / 130.0f, 64.0f / 130.0f, 0.5f,
                                      56.0f / 130.0f, 0.0f, 0.5f};
    ASSERT_EQ(colours.f.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(colours.f[k], expected[k]) << k;
    EXPECT_EQ(r_.Calls("DrawPolygon").back().f, std::vector<float>{}) << "per-vertex colours: no polygon colour";
    EXPECT_EQ(r_.log.back().i, PvInts({0, 3, 0})) << "the array is taken back";
}

TEST_F(ActorPreviewTest, TextureShadedWithoutTextureDataFallsBackToShaded) {
    // The mesh has no texture data. The quad gets the plain record and the triangle the shiny one,
    // so the last polygon drawn is the reflection-mapped one.
    Install(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 1, 2}}));
    ImageMapLibrary maps(scene_.get());
    PlainAndShinyMaterials(maps, {0, 1});
    Draw();
    // The plain record goes over as SHADED (no texture), the reflection-
    // mapped one as TEXTURESHADED with computed coordinates.
    ASSERT_EQ(r_.Count("SetTexture"), 1);
    const int64_t bind = r_.IndexOf("SetTexture");
    const auto load = r_.IndexOf("LoadTexCoords", static_cast<size_t>(bind));
    ASSERT_GE(load, 0);
    const PreviewCall coordinates = r_.log[static_cast<size_t>(load)];
    // Two coordinates for each of the triangle's three corners.
    ASSERT_EQ(coordinates.f.size(), 6u);
    const auto triangle = r_.Calls("DrawPolygon").back();
    // There are no texture vertices in front of the computed coordinates, so their indices start
    // at 0.
    EXPECT_EQ(triangle.i, PvInts({0, 1, 2, 0, 1, 2})) << "corners, then the reflection indices";
    float u = 0.0f, v = 0.0f;
    // Works out the second corner, vertex 1 at (1, 0, 0), whose pair is at positions 2 and 3 of
    // the loaded coordinates.
    ReflectionCoordinate({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, actor_->meshCopy->vertexNormals[1], &u, &v);
    EXPECT_FLOAT_EQ(coordinates.f[2], u);
    EXPECT_FLOAT_EQ(coordinates.f[3], v);
    EXPECT_EQ(r_.Last("SetCornerIndicesA").i, PvInts({0})) << "no index list of the call stays with the renderer";
}

TEST_F(ActorPreviewTest, ReflectionStraightUpGivesUOneHalf) {
    float u = 0.0f, v = 0.0f;
    // Eye, reflection and normal all lie on +y, so the horizontal parts are 0 and u must come out
    // as a plain 0.5 rather than something undefined; v reaches its upper end.
    ReflectionCoordinate({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, &u, &v);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 1.0f);
    // Seen along +x the reflection points back at the eye: atan2(0, -1).
    ReflectionCoordinate({5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, &u, &v);
    // The angle of pi adds a quarter to the 0.5 of the first case, and a level reflection puts v
    // halfway.
    EXPECT_FLOAT_EQ(u, 0.75f);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(ActorPreviewTest, PointsOnlyForTheCurrentActorAndLinesAsStrips) {
    // The first polygon has two corners and is drawn as a line strip; the second is turned into
    // points below.
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1}, {0, 1, 2}});
    Install(mesh);
    GeometryPolygonAt(mesh, 1)->kind = kPolygonPoints;
    GetSceneState().options.groundShadows = 0;
    Draw();
    EXPECT_EQ(r_.Count("DrawPoints"), 0);
    EXPECT_EQ(Draws("DrawLineStrip"), (std::vector<std::vector<int64_t>>{{0, 1}}));
    GetActorState().CurrentActor = actor_;
    Draw();
    EXPECT_EQ(Draws("DrawPoints"), (std::vector<std::vector<int64_t>>{{0, 1, 2}}));
    // This is global state, so the actor must not stay behind in it when the test ends.
    GetActorState().CurrentActor = nullptr;
}

// Looks at the background fill that comes before the outline polygons, where the selection shows
// in the emission. The two ways of marking differ for an unmarked polygon: by flag it is grey, by
// group it keeps the background colour.
TEST_F(ActorPreviewTest, ShadedOutlineBackgroundFillMarksTheSelectionActor) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 1, 2}});
    Install(mesh);
    GeometryPolygonAt(mesh, 0)->flags |= 0x10;
    // Keeps the shadow's own calls out of the list, so entries 0 and 1 are the fills of the two
    // polygons.
    GetSceneState().options.groundShadows = 0;
    // 32768/65536 gives a background of (0, 0, 0.5), which differs from both selection colours.
    GetSceneState().options.bgColor[2] = 32768;
    actor_->displayMode = kModeShadedOutline;
    PolygonSelectionDisplay& d = scene_->polygonSelection;
    d.on = 1;
    d.actor = actor_;
    d.markByFlag10 = 1;
    Draw();
    auto fills = r_.Calls("SetEmissiveColor");
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0].f, PvList(kSelectionMarked));
    EXPECT_EQ(fills[1].f, PvList(kSelectionUnmarked)) << "unmarked by flag: grey";
    // Flag 0x10 stays on the polygon but is no longer looked at; from here the group word decides.
    d.markByFlag10 = 0;
    d.groupMask = 1;
    ASSERT_TRUE(SetPolygonGroupWord(mesh, GeometryPolygonAt(mesh, 0), 0, 1));
    Draw();
    fills = r_.Calls("SetEmissiveColor");
    EXPECT_EQ(fills[0].f, PvList(kSelectionMarked));
    EXPECT_EQ(fills[1].f, (std::vector<float>{0.0f, 0.0f, 0.5f})) << "unmarked by group: the background";
    d.actor = nullptr;
    Draw();
    fills = r_.Calls("SetEmissiveColor");
    EXPECT_EQ(fills[0].f, (std::vector<float>{0.0f, 0.0f, 0.5f})) << "another actor's polygons";
}

// An index that leads to no entry must neither read past the array nor change the colour in use:
// the polygon is drawn in the colour left by the polygon before it.
TEST_F(ActorPreviewTest, MaterialIndexPastTheEntriesCountsAsNoRecord) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    Install(mesh);
    MaterialRecord* record = AddRecord("skin");
    record->KdColor[0] = 0.5f;
    GeometryPolygonAt(mesh, 1)->material = 40;  // after validation, as a later edit would leave it
    GetSceneState().options.groundShadows = 0;
    Draw();
    const auto draws = r_.Calls("DrawPolygon");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].f, draws[1].f) << "the colour of the record before";
    EXPECT_EQ(r_.Calls("SetShadingModel").size(), 3u) << "the missing record changes only the shading model";
}

TEST_F(ActorPreviewTest, PolygonPastTheTexturePolygonsHasNoTextureCorners) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 1, 2, 3}});
    // Texture data for the first polygon only.
    GeometryTextureData* t = NewGeometryTextureData();
    // The new texture data comes with arrays of its own, which are freed before the pointers are
    // replaced.
    DynArray::Free(t->textureVertices);
    DynArray::Free(t->textureCornerIndices);
    DynArray::Free(t->texturePolygons);
    t->textureVertices = DynArray::CreateOf<TextureVertex>(4, 0);
    t->textureVertexCount = 4;
    t->textureCornerIndices = DynArray::CreateOf<int32_t>(4, 0);
    // Texture indices run 3, 2, 1, 0 against corners 0, 1, 2, 3, so mixing up the two lists would
    // show in the draws.
    for (int32_t k = 0; k < 4; ++k) t->textureCornerIndices[k] = 3 - k;
    t->textureCornerCount = 4;
    t->texturePolygons = DynArray::CreateOf<TexturePolygon>(1, 0);
    // Starts at texture corner 0 and has four of them; the mesh's second polygon has no
    // counterpart here.
    t->texturePolygons[0] = {0, 4};
    t->texturePolygonCount = 1;
    mesh->textureData = t;
    Install(mesh);
    GetSceneState().options.groundShadows = 0;
    Draw();
    // Each triangle lists its vertex indices and then its texture indices, which are fanned the
    // same way: corners 0, 2, 3 take texture indices 3, 1, 0. The second polygon's triangles have
    // vertex indices alone.
    EXPECT_EQ(Draws("DrawPolygon"), (std::vector<std::vector<int64_t>>{
                                        {0, 1, 2, 3, 2, 1}, {0, 2, 3, 3, 1, 0}, {0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(r_.Last("SetTextureScale").f, (std::vector<float>{1.0f, -1.0f}));

    // Unfanned (HIDLINE), the second polygon must not keep the first one's
    // texture corners: it has more corners than they cover once the first
    // is a triangle.
    actor_->displayMode = kModeHidLine;
    // Three corners from position 1 of the list 3, 2, 1, 0, which gives the indices 2, 1, 0
    // expected below.
    t->texturePolygons[0] = {1, 3};
    GeometryPolygonAt(mesh, 0)->cornerCount = 3;
    Draw();
    EXPECT_EQ(Draws("DrawPolygon"), (std::vector<std::vector<int64_t>>{{0, 1, 2, 2, 1, 0}, {0, 1, 2, 3}}));
}

// A reflection-mapped polygon between two textured ones: its coordinates
// go after the mesh's texture vertices, so the textured polygon after it
// finds its own coordinates at its texture indices.
TEST_F(ActorPreviewTest, ATexturedPolygonAfterAReflectionMappedOneKeepsItsCoordinates) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
    GeometryTextureData* t = NewGeometryTextureData();
    DynArray::Free(t->textureVertices);
    DynArray::Free(t->textureCornerIndices);
    DynArray::Free(t->texturePolygons);
    const float uv[4][2] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    t->textureVertices = DynArray::CreateOf<TextureVertex>(4, 0);
    for (int32_t k = 0; k < 4; ++k) t->textureVertices[k] = {uv[k][0], uv[k][1]};
    t->textureVertexCount = 4;
    // The middle polygon has indices 0, 1, 2 here that must not be used, as its coordinates are
    // computed. The last one runs 3, 2, 1, so it is not mistaken for either of the others.
    const int32_t corners[9] = {0, 1, 2, 0, 1, 2, 3, 2, 1};
    t->textureCornerIndices = DynArray::CreateOf<int32_t>(9, 0);
    std::copy(corners, corners + 9, t->textureCornerIndices);
    t->textureCornerCount = 9;
    t->texturePolygons = DynArray::CreateOf<TexturePolygon>(3, 0);
    for (int32_t i = 0; i < 3; ++i) t->texturePolygons[i] = {3 * i, 3};
    t->texturePolygonCount = 3;
    mesh->textureData = t;
    Install(mesh);
    ImageMapLibrary maps(scene_.get());
    PlainAndShinyMaterials(maps, {0, 1, 0});
    Draw();
    // The four texture vertices take indices 0 to 3, so the middle polygon's computed pairs get 4,
    // 5 and 6, while the last polygon keeps its own 3, 2, 1.
    EXPECT_EQ(Draws("DrawPolygon"), (std::vector<std::vector<int64_t>>{
                                        {0, 1, 2, 0, 1, 2}, {0, 2, 3, 4, 5, 6}, {1, 2, 3, 3, 2, 1}}));
    // The coordinates in force at the last polygon: the texture vertices,
    // then the reflection pairs of the second polygon's corners.
    const int64_t last = r_.IndexOf("DrawPolygon", static_cast<size_t>(r_.IndexOf("DrawPolygon") + 1)) + 1;
    int64_t load = -1;
    for (int64_t k = 0; k < last; ++k)
        if (r_.log[static_cast<size_t>(k)].name == "LoadTexCoords") load = k;
    ASSERT_GE(load, 0);
    const std::vector<float>& loaded = r_.log[static_cast<size_t>(load)].f;
    // Four texture vertices and three computed corners, two floats each: 8 + 6 = 14.
    ASSERT_EQ(loaded.size(), 14u);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(loaded[static_cast<size_t>(2 * k)], uv[k][0]) << k;
        EXPECT_EQ(loaded[static_cast<size_t>(2 * k + 1)], uv[k][1]) << k;
    }
    for (int32_t k = 0; k < 3; ++k) {
        // Despite its name this is a position in the corner list, from 3 to 5 for the second
        // polygon. The vertex itself, 0, 2 or 3, is looked up through cornerVertexIndices below.
        const uint32_t vertex = static_cast<uint32_t>(GeometryPolygonAt(mesh, 1)->firstCorner + k);
        float u = 0.0f, v = 0.0f;
        ReflectionCoordinate({0.0f, 0.0f, 5.0f}, actor_->meshCopy->positions[mesh->cornerVertexIndices[vertex]],
                             actor_->meshCopy->vertexNormals[mesh->cornerVertexIndices[vertex]], &u, &v);
        // The computed pairs begin at float 8, just after the four texture vertices.
        EXPECT_FLOAT_EQ(loaded[static_cast<size_t>(8 + 2 * k)], u) << k;
        EXPECT_FLOAT_EQ(loaded[static_cast<size_t>(9 + 2 * k)], v) << k;
    }
}

}  // namespace
