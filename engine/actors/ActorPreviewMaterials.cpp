// The preview's materials: one record and a display mode into the
// renderer's material state (Actor::SetPreviewMaterial), the default
// material a call starts from, and the polygon-selection display.
#include <array>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorPreview.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/PreviewRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Every material's shininess goes over as (NsExponent x 10, 2.0).
constexpr float kShininessScale = 10.0f;
// Transparency beyond this still leaves a tenth of the colour.
constexpr float kMaxTransparency = 0.9f;
constexpr uint32_t kLineShadeLevels = 128;
// Dividing by 65536 keeps a full channel of 65535 just below 1.
constexpr float kColor16Scale = 1.0f / 65536.0f;
// The polygon flags the selection display can mark by.
constexpr uint32_t kSelectionFlag10 = 0x10;
constexpr uint32_t kSelectionFlag8 = 0x8;

const Vec3 kMaterialBlack{0.0f, 0.0f, 0.0f};
const Vec3 kMaterialWhite{1.0f, 1.0f, 1.0f};

// r, g, b each multiplied by the fourth value.
Vec3 Weighted(const float* c) { return {c[0] * c[3], c[1] * c[3], c[2] * c[3]}; }

// A null scene counts as the flag being clear.
bool GuidePropsHidden(const Scene* scene) { return scene && (scene->flags & kSceneGuidePropsHidden) != 0; }

// The renderer's material colours, one call each.
struct MaterialSetter {
    // The setter only borrows the renderer and stores no material state of its own, so the order
    // of its calls is the order the renderer sees.
    PreviewRenderer& r;
    void Shine(const MaterialRecord& m) const { r.SetSpecular(m.NsExponent * kShininessScale, kPreviewShininessStrength); }
    void Spec(const Vec3& c) const { r.SetSpecularColor(PreviewRgb(c).data()); }
    void Amb(const Vec3& c) const { r.SetAmbientReflectance(PreviewRgb(c).data()); }
    void Emit(const Vec3& c) const { r.SetEmissiveColor(PreviewRgb(c).data()); }
    void ShadeLevels() const {
        // A renderer without a line object is allowed; the shade levels are then skipped.
        if (PreviewLines* lines = r.GetPreviewLines()) lines->SetShadeLevels(kLineShadeLevels);
    }
    // The rows' common steps. Lit: shine; spec Ks; emit Ka; out = Kd.
    void Lit(const MaterialRecord& m, Vec3& out) const {
        // Ka goes to the emissive colour here and the ambient reflectance is left as it was,
        // unlike in Outlined, which sends Ka to the ambient reflectance and blacks out the
        // emission.
        Shine(m);
        Spec(Weighted(m.KsColor));
        Emit(Weighted(m.KaColor));
        out = Weighted(m.KdColor);
    }
    // Outlined: shine; spec Ks; amb Ka; emit black; out = Kd.
    void Outlined(const MaterialRecord& m, Vec3& out) const {
        Shine(m);
        Spec(Weighted(m.KsColor));
        Amb(Weighted(m.KaColor));
        Emit(kMaterialBlack);
        out = Weighted(m.KdColor);
    }
    // Unlit: shine; spec and amb black; emit the colour.
    void Unlit(const MaterialRecord& m, const Vec3& emit) const {
        // The visible colour travels as emission alone. Callers usually set the polygon colour to
        // black beside it, so that lighting adds nothing to it.
        Shine(m);
        Spec(kMaterialBlack);
        Amb(kMaterialBlack);
        Emit(emit);
    }
    // Scene flag 0x800: unlit white, Gouraud, no lights.
    void GuideHidden(const MaterialRecord* m, Vec3& out) const {
        // Without a record the material colours and the polygon colour stay as they are, but the
        // draw mode and shading model are still set.
        if (m) {
            Unlit(*m, kMaterialWhite);
            out = kMaterialBlack;
        }
        r.SetDisplayMode(kDrawGouraud);
        r.SetShadingModel(2);
    }
};

bool DepthCueOn() { return GetSceneState().options.depthCue != 0; }
Vec3 BackgroundColour() { return ColorFrom16(GetSceneState().options.bgColor); }

// The picture of image map index (1-based; 1 or less: none) as its buffer's
// locked pixels; null without a loaded picture with pixels.
const ImageDescriptor* MapPicture(int32_t index) {
    const ImageMapLibrary* maps = GetSceneState().ImageMaps;
    if (!maps || index <= 1) return nullptr;
    const MapEntry* entry = maps->GetImage(index);
    if (!entry || !entry->buffer) return nullptr;
    OffscreenBuffer* buffer = entry->buffer;
    const ImageDescriptor* pixels = buffer->LockedPixels();
    // Pixels are locked on first use and stay locked on return, since the renderer is handed the
    // descriptor itself.
    if (!pixels) {
        // The library unlocks its buffers when it lets them go.
        buffer->LockPixels();
        pixels = buffer->LockedPixels();
    }
    // A lock can yield a descriptor without pixels, which counts as no picture.
    return pixels && pixels->pixels ? pixels : nullptr;
}

// Binds the picture as the colour map and answers the draw mode: textured
// with a picture, else Gouraud.
int32_t BindMap(PreviewRenderer& r, int32_t index) {
    // Without a picture the renderer's current texture is left bound; the Gouraud answer is what
    // keeps it from being drawn. The caller has to pass the answer to SetDisplayMode.
    const ImageDescriptor* picture = MapPicture(index);
    if (!picture) return kDrawGouraud;
    r.SetTexture(picture, 0, 0, kPreviewTextureSlot);
    return kDrawLitTexture;
}

bool InSelectedGroup(const Geometry* geometry, const GeometryPolygon* polygon, const PolygonSelectionDisplay& d) {
    // The word index is checked against the geometry before the word is read, so a negative or too
    // large index means not in the group.
    if (!geometry || d.groupWord < 0 || d.groupWord >= GeometryGroupWordCount(geometry)) return false;
    // One shared bit is enough: a group word of 0x6 with mask 0x4 gives 0x4, so the polygon is in
    // the group.
    return (GetPolygonGroupWord(geometry, polygon, d.groupWord) & d.groupMask) != 0;
}

}  // namespace

// Half intensity, 32768, becomes exactly 0.5, and 0 stays 0.
Vec3 ColorFrom16(const uint16_t colour[3]) {
    return {static_cast<float>(colour[0]) * kColor16Scale, static_cast<float>(colour[1]) * kColor16Scale,
            static_cast<float>(colour[2]) * kColor16Scale};
}

// The selection display takes precedence over the predicate, which is consulted only while the
// display is off. The colour is filled in even when neither applies, so callers have to test
// applies before using it.
PolygonSelection SelectPolygon(const Scene* scene, const Geometry* geometry, const GeometryPolygon* polygon,
                               const Actor* actor) {
    PolygonSelection s;
    if (!scene || !polygon || !actor) return s;
    const PolygonSelectionDisplay& d = scene->polygonSelection;
    bool marked = false;
    if (d.on) {
        s.applies = true;
        // Polygons of other actors keep applies set but stay unmarked, so they are shown in dark
        // grey while one actor's selection is displayed.
        if (actor == d.actor) {
            // The first enabled source wins: flag 0x10, then flag 0x8, then the group. The two
            // flag sources set polySel for unmarked polygons as well, the group for marked ones
            // alone, and hidden-line mode depends on that difference.
            if (d.markByFlag10) {
                marked = (polygon->flags & kSelectionFlag10) != 0;
                s.polySel = true;
            } else if (d.markByFlag8) {
                marked = (polygon->flags & kSelectionFlag8) != 0;
                s.polySel = true;
            } else if (InSelectedGroup(geometry, polygon, d)) {
                marked = true;
                s.polySel = true;
            }
        }
    } else if (d.predicateOn && d.predicate) {
        // polySel stays false here, so a predicate colours the shaded modes but leaves hidden-line
        // polygons in the background colour.
        s.applies = true;
        marked = d.predicate->Test(actor, polygon);
    }
    s.colour = marked ? kSelectionMarked : kSelectionUnmarked;
    return s;
}

// Splits one material between the renderer's state and the polygon colour returned through
// polygonColour. The scene flag overrides everything, then the selection colour may replace the
// material's, then the mode picks the lighting terms and draw mode, and the opacity comes last.
void Actor::SetPreviewMaterial(const MaterialRecord* material, std::array<uint16_t, 3> colour, Vec3* polygonColour,
                               int32_t mode, Scene* scene, const GeometryPolygon* polygon, const Actor* actor,
                               const Geometry* geometry) {
    PreviewRenderer* renderer = GetSceneState().GlobalRenderer;
    if (!renderer) return;
    PreviewRenderer& r = *renderer;
    // Reset before the material check, so a null material still undoes the shading model that
    // GuideHidden may have set for an earlier polygon.
    r.SetShadingModel(0);
    if (!material) return;
    // Takes the polygon colour when the caller passes no place for it, so the branches below can
    // write without testing.
    Vec3 unused;
    Vec3& out = polygonColour ? *polygonColour : unused;
    const MaterialSetter set{r};
    const MaterialRecord& m = *material;
    PolygonSelection sel;
    if (scene) {
        // Returns before the opacity is touched, so under this flag the material's transparency is
        // not applied.
        if (GuidePropsHidden(scene)) {
            set.GuideHidden(&m, out);
            return;
        }
        // Without an explicit geometry the actor's own is used for the group words. A null scene
        // skips the selection altogether.
        sel = SelectPolygon(scene, geometry ? geometry : actor ? actor->geometry : nullptr, polygon, actor);
    }
    r.SetOpacity(1.0f);
    const Vec3 actorColour = ColorFrom16(colour);
    switch (mode) {
        case kModeShaded:
        case kModeSmoothLined:
        case kModeFlatShaded:
        case kModeFlatLined:
            // The selection colour replaces Kd, and the emission is blacked out so that Ka does
            // not tint it. The Ks highlight remains.
            if (sel.applies) {
                set.Shine(m);
                set.Spec(Weighted(m.KsColor));
                set.Emit(kMaterialBlack);
                out = sel.colour;
            } else {
                set.Lit(m, out);
            }
            r.SetDisplayMode(mode == kModeShaded || mode == kModeSmoothLined ? kDrawGouraud : kDrawFlat);
            break;
        case kModeShadedOutline:
        case kModeSketchShaded:
        case kModeCartoonNoLine:
            // In these modes Ka is ambient reflectance, so that has to be blacked out as well for
            // the selection colour to stand alone.
            if (sel.applies) {
                set.Shine(m);
                set.Spec(Weighted(m.KsColor));
                set.Amb(kMaterialBlack);
                set.Emit(kMaterialBlack);
                out = sel.colour;
            } else {
                set.Outlined(m, out);
            }
            r.SetDisplayMode(mode == kModeShadedOutline ? kDrawOutlined : kDrawToon);
            break;
        case kModeTextureShaded:
            set.Shine(m);
            set.Spec(Weighted(m.KsColor));
            // Tested before any map is bound, so a selection shows as plain Gouraud colour and not
            // through a picture.
            if (sel.applies) {
                set.Emit(kMaterialBlack);
                out = sel.colour;
                r.SetDisplayMode(kDrawGouraud);
                break;
            }
            // A reflection map takes precedence over the texture map: with reflectionMap 3 and
            // textureMap 2, picture 3 is bound and ReflectionColor is the base colour. If that
            // picture cannot be had, BindMap answers Gouraud and the texture map is not tried.
            if (m.reflectionMap > 1) {
                out = Weighted(m.ReflectionColor);
                r.SetDisplayMode(BindMap(r, m.reflectionMap));
            } else {
                out = Weighted(m.KdColor);
                r.SetDisplayMode(BindMap(r, m.textureMap));
            }
            set.Emit(Weighted(m.KaColor));
            break;
        case kModeSilhouette:
            set.Unlit(m, sel.applies ? sel.colour : actorColour);
            out = kMaterialBlack;
            r.SetDisplayMode(DepthCueOn() ? kDrawGouraud : kDrawFlat);
            break;
        case kModeHidLine:
            // Polygons are normally painted in the background colour, so they cover what lies
            // behind them without showing. Only a selection by flags or group makes them visible.
            if (sel.applies && sel.polySel) {
                set.Unlit(m, sel.colour);
                out = kMaterialBlack;
            } else {
                set.Unlit(m, BackgroundColour());
            }
            r.SetDisplayMode(kDrawFlat);
            break;
        default:
            // The reverse of silhouette mode: a selection colour goes into the polygon colour with
            // black emission, while the actor's colour goes out as emission.
            set.Unlit(m, sel.applies ? kMaterialBlack : actorColour);
            out = sel.applies ? sel.colour : kMaterialBlack;
            r.SetDisplayMode(kDrawFlat);
            set.ShadeLevels();
            break;
    }
    // Only the upper end is limited: tMax 1.0 is cut to 0.9 and leaves opacity 0.1, while 0.3
    // gives 0.7.
    const float t = m.tMax > kMaxTransparency ? kMaxTransparency : m.tMax;
    r.SetOpacity(1.0f - t);
}

// Sets the state the polygons start from, without selection, opacity or a shading model reset,
// which belong to SetPreviewMaterial. Most branches accept a missing record and still choose the
// draw mode.
void SetPreviewDefaultMaterial(PreviewPass& pass) {
    if (!pass.renderer || !pass.actor) return;
    PreviewRenderer& r = *pass.renderer;
    const MaterialSetter set{r};
    const MaterialRecord* m = pass.records;
    const int32_t mode = pass.actor->GetDisplayMode(0);
    Vec3& out = pass.polygonColour;
    const Vec3 actorColour = ColorFrom16(pass.actor->color);
    // Silhouette and the modes before it come first; scene flag 0x800 takes
    // every other mode.
    switch (mode) {
        case kModeShaded:
        case kModeSmoothLined:
            // Without a record the polygon colour keeps the actor's colour from BeginPreviewPass.
            if (m) set.Lit(*m, out);
            r.SetDisplayMode(kDrawGouraud);
            return;
        case kModeShadedOutline:
        case kModeSketchShaded:
        case kModeCartoonNoLine:
            if (m) set.Outlined(*m, out);
            r.SetDisplayMode(mode == kModeShadedOutline ? kDrawOutlined : kDrawToon);
            return;
        case kModeSilhouette:
            if (m) {
                set.Unlit(*m, actorColour);
                out = kMaterialBlack;
            }
            r.SetDisplayMode(DepthCueOn() ? kDrawGouraud : kDrawFlat);
            return;
        default:
            break;
    }
    // Tested after the first switch, so the modes handled there keep their own look here, whereas
    // SetPreviewMaterial tests the flag ahead of the mode.
    if (GuidePropsHidden(pass.scene)) {
        set.GuideHidden(m, out);
        return;
    }
    switch (mode) {
        case kModeHidLine:
            if (m) {
                set.Unlit(*m, BackgroundColour());
                out = kMaterialBlack;
            }
            r.SetDisplayMode(kDrawFlat);
            return;
        case kModeFlatShaded:
        case kModeFlatLined:
            if (m) set.Lit(*m, out);
            r.SetDisplayMode(kDrawFlat);
            return;
        case kModeTextureShaded:
            if (m) {
                // Only the texture map is looked at here; a reflection map is left to
                // SetPreviewMaterial. Without a record the draw mode stays as it was.
                r.SetDisplayMode(BindMap(r, m->textureMap));
                set.Lit(*m, out);
            }
            return;
        default:
            // Only the shininess needs a record. The actor's colour goes out as emission either
            // way, so wireframe and edges-only modes keep their colour without materials.
            if (m) set.Shine(*m);
            set.Spec(kMaterialBlack);
            set.Amb(kMaterialBlack);
            set.Emit(actorColour);
            out = kMaterialBlack;
            r.SetDisplayMode(kDrawFlat);
            set.ShadeLevels();
            return;
    }
}
