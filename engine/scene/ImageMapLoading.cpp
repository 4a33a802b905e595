// The load walks, sampling and bump normals of ImageMapLibrary.
#include <algorithm>
#include <cmath>

#include "base/PowerOfTwo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorPreview.h"
#include "engine/figures/Figure.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int16_t kMapDepth = 32;
constexpr int16_t kFallbackMapDepth = 16;

// Into 0..1: below 0 and above 1 wrap, 1 itself stays; not finite: 0.
float Wrap(float c) {
    if (!std::isfinite(c)) return 0.0f;
    if (c < 0.0f) {
        // fmod keeps the sign, so -0.25 stays -0.25 here and becomes 0.75 with the added 1.
        c = std::fmod(c, 1.0f);
        if (c < 0.0f) c += 1.0f;
    } else if (c > 1.0f) {
        // 1.25 gives 0.25 and 2.0 gives 0, while 1.0 itself does not get here.
        c = std::fmod(c, 1.0f);
    }
    return c;
}

// The four pixels around (u, v) and the weights between them.
struct Footprint {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float fx = 0.0f, fy = 0.0f;
};

// Needs the sizes that SetSize stored. With widthMinus1 127 and u 0.5, x is 63.5: columns 63 and
// 64 at weight 0.5. v runs upward while rows run downward, so v 1 is row 0.
Footprint Locate(const MapEntry& entry, float u, float v) {
    Footprint f;
    const float x = Wrap(u) * entry.widthMinus1;
    const float y = (1.0f - Wrap(v)) * entry.heightMinus1;
    f.x0 = static_cast<int32_t>(x);
    f.y0 = static_cast<int32_t>(y);
    // On the last column or row the second pixel falls back onto the first, so nothing beyond the
    // map is read and the blend mixes a pixel with itself.
    f.x1 = std::min(f.x0 + 1, static_cast<int32_t>(entry.widthMinus1));
    f.y1 = std::min(f.y0 + 1, static_cast<int32_t>(entry.heightMinus1));
    f.fx = x - static_cast<float>(f.x0);
    f.fy = y - static_cast<float>(f.y0);
    return f;
}

// Takes the corners in ReadCorners order, blends along x in both rows, then between the rows.
// Corners 0, 100, 100, 200 with fx 0.25 and fy 0.5 give 25 and 125, then 75.
float Blend(const Footprint& f, float a, float b, float c, float d) {
    const float top = a + (b - a) * f.fx;
    const float bottom = c + (d - c) * f.fx;
    return top + (bottom - top) * f.fy;
}

// The four corner pixels, top-left, top-right, bottom-left, bottom-right.
void ReadCorners(OffscreenBuffer* buffer, const Footprint& f, uint16_t corners[4][3]) {
    buffer->GetPixel(f.x0, f.y0, corners[0]);
    buffer->GetPixel(f.x1, f.y0, corners[1]);
    buffer->GetPixel(f.x0, f.y1, corners[2]);
    buffer->GetPixel(f.x1, f.y1, corners[3]);
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Scaled to length 1; a zero vector stays zero.
void Normalise(float v[3]) {
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // Avoids a division by zero. In BumpNormal a frame axis parallel to the normal gives a zero
    // cross product, which then simply adds nothing.
    if (squared <= 0.0f) return;
    const float scale = 1.0f / std::sqrt(squared);
    for (int i = 0; i < 3; ++i) v[i] *= scale;
}

// A buffer of width x height at 32 bits, else 16; null when neither can be
// made.
OffscreenBuffer* MakeBuffer(OffscreenBufferMaker* maker, int32_t width, int32_t height) {
    OffscreenBuffer* buffer = maker->NewBuffer();
    if (!buffer) return nullptr;
    // The same buffer object is created again at the lower depth when the first attempt leaves it
    // without a world. The caller owns the buffer it gets back.
    for (const int16_t depth : {kMapDepth, kFallbackMapDepth}) {
        buffer->Create(static_cast<int16_t>(width), static_cast<int16_t>(height), 1, depth);
        if (buffer->HasWorld()) return buffer;
    }
    buffer->Dispose();
    delete buffer;
    return nullptr;
}

void Discard(OffscreenBuffer* buffer) {
    if (!buffer) return;
    buffer->Dispose();
    delete buffer;
}

void Alert(bool image) { SinkAlert(kMapAlertKind, kMapAlertId, kMapAlertList, image ? kMapImageAlert : kMapBumpAlert); }

}  // namespace

int32_t ImageMapLibrary::SampleImage(int32_t index, float u, float v, float* r, float* g, float* b) {
    // This exit leaves r, g and b untouched, so a caller that ignores the result must have set
    // them beforehand.
    if (index < 1) return -1;
    const MapEntry* entry = GetImage(index);
    if (!entry || !entry->buffer) {
        *r = *g = *b = 1.0f;
        return -1;
    }
    OffscreenBuffer* buffer = entry->buffer;
    // Pixels are read between BeginDrawing and EndDrawing. Both early exits lie before this call,
    // so the pair stays balanced.
    buffer->BeginDrawing();
    const Footprint f = Locate(*entry, u, v);
    uint16_t c[4][3];
    ReadCorners(buffer, f, c);
    float* out[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        *out[i] = Blend(f, float(c[0][i]), float(c[1][i]), float(c[2][i]), float(c[3][i])) / 256.0f;
    buffer->EndDrawing();
    return 0;
}

void ImageMapLibrary::BumpNormal(int32_t index, float u, float v, const float normal[3], float out[3], float strength,
                                 const float* frame) {
    // Copied first so that the exit for a missing or unloaded map already leaves a valid result.
    std::copy_n(normal, 3, out);
    const MapEntry* entry = index < 1 ? nullptr : GetBump(index);
    if (!entry || !entry->buffer) return;
    OffscreenBuffer* buffer = entry->buffer;
    const Footprint f = Locate(*entry, u, v);
    buffer->BeginDrawing();
    uint16_t c[4][3];
    ReadCorners(buffer, f, c);
    float s[4], t[4];
    for (int i = 0; i < 4; ++i) {
        // Maps a channel from 0..255 to -2..2. The flat value 127 written by ConvertHeightToSlopes
        // comes out at about -0.008, not exactly 0.
        s[i] = (float(c[i][0]) / 255.0f - 0.5f) * 4.0f;
        t[i] = (float(c[i][1]) / 255.0f - 0.5f) * 4.0f;
    }
    const float S = Blend(f, s[0], s[1], s[2], s[3]) * strength;
    const float T = Blend(f, t[0], t[1], t[2], t[3]) * strength;
    float p[3], q[3];
    if (frame) {
        // P is normal x V and Q is normal x U. For normal (0,0,1), U (1,0,0) and V (0,1,0) they
        // are (-1,0,0) and (0,1,0), so the sum below is (-S,-T,1): the normal leans away from the
        // rising slope.
        Cross(normal, frame + 3, p);
        Normalise(p);
        Cross(normal, frame, q);
        Normalise(q);
    } else {
        // The same cross products with the x axis as U and the y axis as V, but not normalised: P
        // shrinks to zero as the normal nears the y axis, and Q as it nears the x axis.
        p[0] = -normal[2], p[1] = 0.0f, p[2] = normal[0];
        q[0] = 0.0f, q[1] = normal[2], q[2] = -normal[1];
    }
    for (int i = 0; i < 3; ++i) out[i] = normal[i] + S * p[i] - T * q[i];
    Normalise(out);
    buffer->EndDrawing();
}

// Builds the buffer completely before storing it in the entry, so each failure path has only local
// buffers to discard. The new buffer belongs to the entry until ReleaseImage or
// ReleaseLoadedImages.
void ImageMapLibrary::LoadEntry(ObjList* list, int32_t index, bool image) {
    MapEntry* entry = At(list, index);
    if (!entry) {
        Alert(image);
        return;
    }
    // Many materials may share a map, so one already loaded is kept. An entry without file data is
    // passed over without an alert.
    if (entry->buffer || !entry->hasFileData) return;
    OffscreenBufferMaker* maker = GetSceneState().MapBufferMaker;
    if (!maker) return;
    // Clearing hasFileData makes later walks skip this entry. A picture that fails to load below
    // keeps its file data instead, so the next walk tries it again.
    auto fail = [entry, image](OffscreenBuffer* made) {
        Discard(made);
        OutOfMemoryFlag() = 1;
        ReportOutOfMemory(1);
        entry->buffer = nullptr;
        entry->hasFileData = 0;
        Alert(image);
    };
    OffscreenBuffer* buffer = MakeBuffer(maker, kMapBufferSide, kMapBufferSide);
    if (!buffer) return fail(nullptr);
    // A file that cannot be read or decoded is missing, not out of memory.
    if (!maker->LoadPicture(buffer, entry->fileData)) {
        Discard(buffer);
        Alert(image);
        return;
    }
    const bool reduce = image && sizeLimit > 0;
    if (reduce) {
        // The limit is capped at the working side first: 500 counts as 128. Bump maps do not come
        // this way and keep their full size.
        const int32_t side = PowerOfTwoAtMost(std::min(kMapBufferSide, sizeLimit));
        OffscreenBuffer* reduced = MakeBuffer(maker, side, side);
        if (!reduced) return fail(buffer);
        ToolboxRect from, to;
        buffer->GetBounds(&from);
        reduced->GetBounds(&to);
        // The copy goes to the current port, so the reduced buffer must be the one being drawn to.
        // The full-size buffer is discarded only after the copy.
        reduced->BeginDrawing();
        buffer->CopyToPort(&from, &to, nullptr);
        reduced->EndDrawing();
        Discard(buffer);
        buffer = reduced;
    }
    entry->buffer = buffer;
    ToolboxRect bounds;
    // The size comes from the buffer that was kept, so sampling a reduced map scales by its own
    // side.
    buffer->GetBounds(&bounds);
    const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    // Bump maps leave before the lock, which is why ReleaseLoadedImages unlocks image maps only.
    if (!image) {
        SetBumpSize(index, width, height);
        return;
    }
    SetImageSize(index, width, height);
    buffer->LockPixels();
    // A reduced map is read upside down through its descriptor.
    if (ImageDescriptor* pixels = buffer->LockedPixels(); reduce && pixels) {
        pixels->topDown = pixels->IsTopDown() ? 0 : 1;
        pixels->Derive();
    }
}

uint8_t ImageMapLibrary::LoadImageMaps(MaterialRecord* first, uint8_t images, uint8_t bumps) {
    // The flag stops a new walk, but it is not tested between the materials of a chain already
    // under way.
    if (OutOfMemoryFlag()) return OutOfMemoryFlag();
    if (!owner || !first) return 0;
    for (MaterialRecord* m = first; m; m = m->next) {
        if (images)
            for (const int32_t index : {m->textureMap, m->reflectionMap, m->transparencyMap})
                if (index > 0) LoadEntry(images_, index, true);
        if (bumps && m->bumpMap > 0) LoadEntry(bumps_, m->bumpMap, false);
    }
    return OutOfMemoryFlag();
}

void ImageMapLibrary::LoadActorMaps(Actor* actor) {
    if (!actor || (actor->flags & kActorOff)) return;
    // Other actors are left out here; for a figure's parts, LoadFigureMaps covers the figure's own
    // material chain once at its end.
    if (!IsKindOf(actor->GetTypeCode(), kPropFamily) && !(actor->flags & kActorCustomMaterial)) return;
    const SceneState& state = GetSceneState();
    if (!state.options.customRenderedDisplay && actor->GetDisplayMode() != kModeTextureShaded) return;
    // The two switches are those the last LoadSceneMaps stored, also when this method is called
    // directly.
    LoadImageMaps(actor->materials, state.LoadMapImages, state.LoadMapBumps);
}

void ImageMapLibrary::LoadFigureMaps(Figure* figure) {
    if (!figure || !figure->IsDisplayOn()) return;
    for (int32_t i = 1; figure->actors && i <= figure->actors->Count(); ++i)
        LoadActorMaps(static_cast<Actor*>(figure->actors->GetAt(i)));
    for (int32_t i = 1; figure->setupParts && i <= figure->setupParts->Count(); ++i) {
        auto* actor = static_cast<Actor*>(figure->setupParts->GetAt(i));
        if (!actor) continue;
        // Changed only so that the part passes the display mode test in LoadActorMaps, then put
        // back. The tests on its flags and type still apply.
        const int32_t mode = actor->displayMode;
        actor->displayMode = kModeTextureShaded;
        LoadActorMaps(actor);
        actor->displayMode = mode;
    }
    const SceneState& state = GetSceneState();
    if (state.options.customRenderedDisplay || figure->DisplayMode() == kModeTextureShaded)
        LoadImageMaps(figure->materials, state.LoadMapImages, state.LoadMapBumps);
}

void ImageMapLibrary::LoadSceneMaps(uint8_t images, uint8_t bumps) {
    SceneState& state = GetSceneState();
    // Stored in the shared state because the actor and figure walks take no switches of their own.
    // They stay set after the walk, and are stored even without an owner.
    state.LoadMapImages = images;
    state.LoadMapBumps = bumps;
    if (!owner) return;
    for (int32_t i = 1; owner->actors && i <= owner->actors->Count(); ++i)
        LoadActorMaps(static_cast<Actor*>(owner->actors->GetAt(i)));
    for (int32_t i = 1; owner->figures && i <= owner->figures->Count(); ++i)
        LoadFigureMaps(static_cast<Figure*>(owner->figures->GetAt(i)));
}

void ImageMapLibrary::ReleaseImage(int32_t index) {
    MapEntry* entry = GetImage(index);
    if (!entry || !entry->buffer) return;
    // Matches the lock LoadEntry left on the pixels. With buffer back at null and the file data
    // kept, a later walk can load the map again.
    entry->buffer->UnlockPixels();
    Discard(entry->buffer);
    entry->buffer = nullptr;
}

void ImageMapLibrary::ReleaseLoadedImages() {
    for (int32_t i = 1; i <= ImageCount(); ++i) ReleaseImage(i);
    for (int32_t i = 1; i <= BumpCount(); ++i) {
        MapEntry* entry = GetBump(i);
        if (!entry || !entry->buffer) continue;
        Discard(entry->buffer);
        entry->buffer = nullptr;
    }
}

void ConvertHeightToSlopes(OffscreenBuffer* buffer) {
    if (!buffer) return;
    buffer->LockPixels();
    const ImageDescriptor* pixels = buffer->LockedPixels();
    // The last column copies from column width - 2, so a map one pixel wide must be left out.
    if (pixels && pixels->valid && pixels->depth == 32 && pixels->width > 1) {
        auto read = [pixels](int32_t x, int32_t y) {
            const uint8_t* p = pixels->PixelAddress(x, y);  // blue, green, red, alpha
            return float(std::max({p[0], p[1], p[2]}));
        };
        // Working in place depends on this order: each pixel reads only itself and neighbours to
        // the right and below, which still hold heights, and is overwritten after its own reading.
        for (int32_t y = 0; y + 1 < pixels->height; ++y) {
            for (int32_t x = 0; x + 1 < pixels->width; ++x) {
                const float a = read(x, y), b = read(x + 1, y), c = read(x, y + 1), d = read(x + 1, y + 1);
                uint8_t* p = pixels->PixelAddress(x, y);
                // Heights 100 and 140 in both rows give (40 + 40) / 4 + 127 = 147 for red and 127
                // for green. The extremes are -0.5 and 254.5, which truncate to 0 and 254, so the
                // byte cannot wrap.
                p[2] = static_cast<uint8_t>(std::trunc(((d - c) + (b - a)) * 0.25f + 127.0f));
                p[1] = static_cast<uint8_t>(std::trunc(((b - d) + (a - c)) * 0.25f + 127.0f));
                p[0] = p[3] = 0;
            }
            // Runs after the row's slopes are done, because the last column's height is still
            // needed for the pixel to its left.
            std::copy_n(pixels->PixelAddress(pixels->width - 2, y), 4, pixels->PixelAddress(pixels->width - 1, y));
        }
    }
    // Reached for skipped formats too, so the lock taken above is undone in each case.
    buffer->UnlockPixels();
}
