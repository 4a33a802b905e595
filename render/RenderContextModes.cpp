// Display-mode validation and the shade table of the render context.
#include "render/DibImage.h"
#include "render/RenderContext.h"
#include "render/ShadeImage.h"

namespace {

// The display mode that the bound data supports, the rules applied one
// after another to the same value.
int32_t SupportedMode(int32_t m, bool colourTexture, bool shadeTable, bool normals) {
    if (!colourTexture) {
        if (m == kDrawTexture) m = kDrawFlat;
        else if (m == kDrawLitTexture) m = kDrawGouraud;
        else if (m == kDrawShadeTexture || m == kDrawShadeTint) m = kDrawShadeTable;
    }
    if (!shadeTable) {
        if (m == kDrawShadeTable) m = kDrawGouraud;
        else if (m == kDrawShadeTexture || m == kDrawShadeTint) m = kDrawLitTexture;
    }
    if (!normals) {
        if (m == kDrawGouraud) m = kDrawFlat;
        else if (m == kDrawLitTexture) m = kDrawTexture;
    }
    return m;
}

}  // namespace

bool RenderContext::ValidateDisplayMode() {
    // The shade spans read 256 rows and columns of the table.
    const bool shadeTableReady = shadeTableBound && shadeTable.valid && shadeTable.width == kShadeImageSide &&
                                 shadeTable.height == shadeTable.width;
    const int32_t m = SupportedMode(displayMode, HasColorTexture(), shadeTableReady, normalSource.data != nullptr);
    if (bumpSource.valid && bumpSlopes.valid &&
        (bumpSource.width != bumpSlopes.width || bumpSource.height != bumpSlopes.height)) {
        ClearBumpMap();
        UpdateStage(3);
    }
    SetDisplayMode(m);
    return true;
}

bool RenderContext::BuildShadeTable() {
    if (shadeImage && !shadeImage->valid) FreeShadeTable();
    if (!shadeImage) shadeImage = new DibImage(kShadeImageSide, kShadeImageSide, 32, 1, 0);
    if (shadeImage && shadeImage->valid) {
        lightTables.sphereDiameter = shadeImage->width + 2;
        BuildShadeImage(lightTables, shadeImage->descriptor, shadeImage->width / 2, shadeImage->height / 2);
        return SetTexture(&shadeImage->descriptor, 0, 0, kShadeTableSlot);
    }
    FreeShadeTable();
    SetTexture(nullptr, 0, 0, kShadeTableSlot);
    return false;
}

const ImageDescriptor* RenderContext::GetShadeTableImage() const {
    return shadeImage ? &shadeImage->descriptor : nullptr;
}

void RenderContext::FreeShadeTable() {
    if (!shadeImage) return;
    // The rasterisers must not keep reading the freed pixels.
    if (shadeTableBound && shadeImage->descriptor.pixels && shadeTable.pixels == shadeImage->descriptor.pixels)
        SetTexture(nullptr, 0, 0, kShadeTableSlot);
    delete shadeImage;
    shadeImage = nullptr;
}
