// MapBufferMaker: the renderer's maker of image-map buffers
// (OffscreenBufferMaker of the scene model). Its buffers are OffscreenWorld
// records; a map's picture comes from the file its entry names, looked for
// in the Voriz folder by the import's rule (EngineMapFile, MapFileLookup.h)
// and read through the path mapping, decoded by the picture library (PNG,
// TIFF, JPEG or BMP), checked against the read budget by the size its
// header gives before it is decoded, and stretched smoothly onto the whole
// buffer, top row first from the pixel map's base address.
#pragma once

#include "engine/scene/OffscreenBuffer.h"

class MapBufferMaker final : public OffscreenBufferMaker {
public:
    OffscreenBuffer* NewBuffer() override;
    bool LoadPicture(OffscreenBuffer* buffer, const DualPathSpec& file) override;
};

// The one maker the engine universe installs.
MapBufferMaker* RendererMapBufferMaker();
