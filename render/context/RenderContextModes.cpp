// Display-mode validation and the shade table of the render context.
#include "render/context/RenderContext.h"
#include "render/image/DibImage.h"
#include "render/pipeline/ShadeImage.h"

namespace {

// The display mode that the bound data supports, the rules applied one
// after another to the same value.
int32_t SupportedMode(int32_t m, bool colourTexture, bool shadeTable, bool normals) {
    // The order of the three blocks matters, since each one works on the result of the one before.
    // With nothing bound, kDrawShadeTint becomes kDrawShadeTable here, kDrawGouraud in the next
    // block and kDrawFlat in the last.
    if (!colourTexture) {
        if (m == kDrawTexture)
            m = kDrawFlat;
        else if (m == kDrawLitTexture)
            m = kDrawGouraud;
        else if (m == kDrawShadeTexture || m == kDrawShadeTint)
            m = kDrawShadeTable;
    }
    // With a colour texture present the shade modes keep the texture and lose only the table, so
    // kDrawShadeTexture becomes kDrawLitTexture, which still needs normals below.
    if (!shadeTable) {
        if (m == kDrawShadeTable)
            m = kDrawGouraud;
        else if (m == kDrawShadeTexture || m == kDrawShadeTint)
            m = kDrawLitTexture;
    }
    if (!normals) {
        if (m == kDrawGouraud)
            m = kDrawFlat;
        else if (m == kDrawLitTexture)
            m = kDrawTexture;
    }
    return m;
}

}  // namespace

bool RenderContext::ValidateDisplayMode() {
    // The shade spans read 256 rows and columns of the table.
    const bool shadeTableReady = textures.shadeTableBound && textures.shadeTable.valid &&
                                 textures.shadeTable.width == kShadeImageSide &&
                                 textures.shadeTable.height == textures.shadeTable.width;
    const int32_t m = SupportedMode(raster.displayMode, HasColorTexture(), shadeTableReady,
                                    vertexArrays.normalSource.data != nullptr);
    // Slopes of another size than the bump source are dropped before the mode is set. ClearBumpMap
    // only resets the map and its holder, so the spans have to be chosen again here.
    if (textures.bumpSource.valid && textures.bumpSlopes.valid &&
        (textures.bumpSource.width != textures.bumpSlopes.width ||
         textures.bumpSource.height != textures.bumpSlopes.height)) {
        ClearBumpMap();
        ChooseSpans();
    }
    SetDisplayMode(m);
    return true;
}

// The shade image is made once and refilled on later calls; an invalid one is freed first so that
// a new one can take its place.
bool RenderContext::BuildShadeTable() {
    if (textures.shadeImage && !textures.shadeImage->valid) FreeShadeTable();
    if (!textures.shadeImage) textures.shadeImage = new DibImage(kShadeImageSide, kShadeImageSide, 32, 1, 0);
    if (textures.shadeImage && textures.shadeImage->valid) {
        // The diameter is set before the build, which receives these light tables. A side of 256
        // gives a diameter of 258 and a centre at 128, 128.
        shading.lightTables.sphereDiameter = textures.shadeImage->width + 2;
        BuildShadeImage(shading.lightTables, textures.shadeImage->descriptor, textures.shadeImage->width / 2,
                        textures.shadeImage->height / 2);
        return SetTexture(&textures.shadeImage->descriptor, 0, 0, kShadeTableSlot);
    }
    FreeShadeTable();
    // FreeShadeTable unbinds only a table that uses the context's own pixels; this call also
    // unbinds a table that came from elsewhere.
    SetTexture(nullptr, 0, 0, kShadeTableSlot);
    return false;
}

const ImageDescriptor* RenderContext::GetShadeTableImage() const {
    return textures.shadeImage ? &textures.shadeImage->descriptor : nullptr;
}

void RenderContext::FreeShadeTable() {
    if (!textures.shadeImage) return;
    // The rasterisers must not keep reading the freed pixels.
    if (textures.shadeTableBound && textures.shadeImage->descriptor.pixels &&
        textures.shadeTable.pixels == textures.shadeImage->descriptor.pixels)
        SetTexture(nullptr, 0, 0, kShadeTableSlot);
    delete textures.shadeImage;
    textures.shadeImage = nullptr;
}
